// Helpers of the player tests: a program running in the background with its
// standard output read line by line, environment variables set for a scope,
// raw HTTP requests to the loopback address, small movies and stand-ins for
// the desktop's helper programs.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "AppTestUtil.h"
#include "composer/FlashObjects.h"

// A program started with its standard output in a pipe; killed (SIGTERM)
// and reaped at the end unless Stop has been called.
class BackgroundProgram {
 public:
  BackgroundProgram(const std::vector<std::string>& argv, const std::string& folder) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      dup2(fds[1], 1);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      if (chdir(folder.c_str()) != 0) _exit(126);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
  }
  ~BackgroundProgram() {
    if (pid_ > 0 && status_ < 0) Stop(SIGTERM);
    if (out_ >= 0) close(out_);
  }
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  // The next line of its standard output, or "" when none came in time.
  std::string ReadLine(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      const std::size_t nl = pending_.find('\n');
      if (nl != std::string::npos) {
        std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return {};
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[512];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) return {};
      pending_.append(buf, static_cast<std::size_t>(n));
    }
  }

  // Sends sig and waits up to timeoutMs for the end; returns the exit
  // status, 128 + signal for a program ended by a signal, or -1 when it
  // did not end in time (it is then killed).
  int Stop(int sig, int timeoutMs = 15000) {
    if (status_ >= 0) return status_;
    kill(pid_, sig);
    int status = 0;
    for (int waited = 0; waited < timeoutMs; waited += 20) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
      }
      usleep(20000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    status_ = 1000;
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = -1;
  std::string pending_;
};

// Sets an environment variable (or unsets it: nullopt) until the end of the
// scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = std::string(old);
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A header's value ("" when it is not there); names compare in any case.
inline std::string HttpHeader(const std::string& reply, const std::string& name) {
  const std::size_t end = reply.find("\r\n\r\n");
  std::size_t pos = reply.find("\r\n");
  while (pos != std::string::npos && pos < end) {
    const std::size_t next = reply.find("\r\n", pos + 2);
    const std::string line = reply.substr(pos + 2, next - pos - 2);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos && colon == name.size() &&
        strncasecmp(line.c_str(), name.c_str(), name.size()) == 0)
      return line.substr(line.find_first_not_of(' ', colon + 1));
    pos = next;
  }
  return {};
}

// Sends raw bytes to 127.0.0.1:port and returns what comes back until the
// server closes the connection, a whole reply with a Content-Length has come
// (a server may keep the connection open after a 400), or 10 s pass.
inline std::string RawHttp(int port, const std::string& request) {
  const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(sock);
    return {};
  }
  std::size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t n = send(sock, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string reply;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{sock, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[65536];
    const ssize_t n = recv(sock, buf, sizeof buf, 0);
    if (n <= 0) break;
    reply.append(buf, static_cast<std::size_t>(n));
    const std::size_t head = reply.find("\r\n\r\n");
    if (head == std::string::npos) continue;
    const std::string length = HttpHeader(reply, "Content-Length");
    if (!length.empty() && request.rfind("HEAD ", 0) != 0 &&
        reply.size() >= head + 4 + std::stoull(length))
      break;
  }
  close(sock);
  return reply;
}

// A GET of one address on a connection that is closed after the answer.
inline std::string HttpGet(int port, const std::string& target) {
  return RawHttp(port,
                 "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

// The status code of a reply ("HTTP/1.1 404 Not Found" gives 404), or 0.
inline int HttpStatus(const std::string& reply) {
  if (reply.rfind("HTTP/1.", 0) != 0 || reply.size() < 12) return 0;
  return std::atoi(reply.c_str() + 9);
}

inline std::string HttpBody(const std::string& reply) {
  const std::size_t end = reply.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : reply.substr(end + 4);
}

// A movie of one empty frame with a stage of width x height pixels.
inline void SaveStageMovie(const std::string& file, int width, int height, bool compressed = false,
                           float fps = 20, uint16_t frames = 1) {
  TFlashMovie movie(0, 0, width * 20, height * 20, fps);
  movie.SetVersion(6);
  movie.Compressed = compressed;
  movie.AddFrames(frames);
  movie.BuildBody();
  movie.SaveToFile(file);
}

// An executable shell script (a stand-in for a desktop helper).
inline void WriteScript(const std::string& file, const std::string& body) {
  WriteFileText(file, "#!/bin/sh\n" + body);
  chmod(file.c_str(), 0755);
}

inline std::string ReadText(const std::string& file) {
  const Bytes b = ReadFileBytes(file);
  return std::string(b.begin(), b.end());
}
