// Opening things on the desktop through the freedesktop.org helpers
// (xdg-open, xdg-mime), run without a shell.
#include "platform/Desktop.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

bool HasDesktopDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

namespace {

// What a desktop helper program did: its exit and the start of its output.
struct HelperRun {
  std::mutex Mutex;
  std::condition_variable Ended;
  bool Done = false;
  bool Started = false;
  int Status = 0;      // as waitpid gives it
  std::string Output;  // the first bytes it wrote to the pipe
};

constexpr std::size_t HelperOutputKept = 4096;

// Starts a program with stdin from /dev/null, one of stdout and stderr into
// a pipe and the other to /dev/null. A thread of its own drains the pipe
// until every writer has closed it, then reaps the program. No other
// descriptor is passed on.
std::shared_ptr<HelperRun> StartHelper(const std::vector<std::string>& argv, bool keepStdout) {
  auto run = std::make_shared<HelperRun>();
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    run->Done = true;
    run->Output = std::string("cannot make a pipe: ") + std::strerror(errno);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, keepStdout ? 2 : 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], keepStdout ? 1 : 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    run->Done = true;
    run->Output = std::string("cannot run ") + argv[0] + ": " + std::strerror(rc);
    return run;
  }
  run->Started = true;
  const int readFd = pipeFds[0];
  std::thread([run, pid, readFd] {
    char buffer[4096];
    std::string kept;
    while (true) {
      const ssize_t n = read(readFd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      const std::size_t room = HelperOutputKept - std::min(HelperOutputKept, kept.size());
      kept.append(buffer, std::min(room, static_cast<std::size_t>(n)));
    }
    close(readFd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> lock(run->Mutex);
    run->Status = status;
    run->Output = kept;
    run->Done = true;
    run->Ended.notify_all();
  }).detach();
  return run;
}

// The first non-empty line of a program's output, trimmed.
std::string FirstLine(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first != std::string::npos) {
      line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
      for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
      return line;
    }
    start = end + 1;
  }
  return {};
}

}  // namespace

std::string DesktopSwfApplication() {
  std::shared_ptr<HelperRun> run =
      StartHelper({"xdg-mime", "query", "default", "application/x-shockwave-flash"}, true);
  std::unique_lock<std::mutex> lock(run->Mutex);
  if (!run->Started) return {};
  if (!run->Ended.wait_for(lock, std::chrono::seconds(10), [&] { return run->Done; })) return {};
  if (!WIFEXITED(run->Status) || WEXITSTATUS(run->Status) != 0) return {};
  return FirstLine(run->Output);
}

std::string OpenWithDesktop(const std::string& target, int waitMilliseconds) {
  std::shared_ptr<HelperRun> run = StartHelper({"xdg-open", target}, false);
  std::unique_lock<std::mutex> lock(run->Mutex);
  if (!run->Started) return run->Output;
  if (!run->Ended.wait_for(lock, std::chrono::milliseconds(std::max(0, waitMilliseconds)),
                           [&] { return run->Done; }))
    return {};  // still running: it has started something that stays
  if (WIFEXITED(run->Status) && WEXITSTATUS(run->Status) == 0) return {};
  std::string problem =
      WIFEXITED(run->Status)
          ? "xdg-open ended with status " + std::to_string(WEXITSTATUS(run->Status))
          : "xdg-open was ended by signal " + std::to_string(WTERMSIG(run->Status));
  const std::string said = FirstLine(run->Output);
  if (!said.empty()) problem += ": " + said;
  return problem;
}
