// The movie's web server on the loopback address: one thread, one poll()
// over the listening socket, a wake-up pipe and every connection, each
// connection a small state machine (reading its request's head, then
// writing the answer) that never blocks.
#include "app/player/Server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <list>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "app/player/Http.h"
#include "app/player/Page.h"
#include "platform/FileHandle.h"
#include "platform/FileNames.h"
#include "platform/Streams.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* LoopbackAddress = "127.0.0.1";
// The longest request head read; a longer one gets 431.
constexpr std::size_t MaxRequestHead = 16 * 1024;
// Connections of all clients together; beyond, the oldest unfinished
// request's connection makes room.
constexpr std::size_t MaxConnections = 512;
constexpr std::size_t FileChunk = 64 * 1024;

// One address the server answers and what it answers with.
struct Route {
  enum Kind { Page, File } What = File;
  std::string ContentType;
  std::string Path;  // the file sent (File)
};

struct Connection {
  TFileHandle Socket;
  uint32_t Client = 0;  // the peer's IPv4 address
  enum { Reading, Writing } State = Reading;
  std::string In;              // bytes of the request head so far
  Clock::time_point Deadline;  // reading: the head must be whole by then
  Clock::time_point LastSent;  // writing: when bytes last went out
  std::string Out;             // the head of the answer (and a small body)
  std::size_t OutSent = 0;
  TFileHandle File;  // the body's file, while it is sent
  uint64_t FileOffset = 0;
  uint64_t FileLeft = 0;
  std::vector<char> Chunk;  // file bytes read but not yet sent
  std::size_t ChunkSent = 0;
  bool CloseAfter = false;
  bool PeerClosed = false;  // the client has sent all it will send
};

std::string PlainText(int status) {
  return std::to_string(status) + " " + HttpReason(status) + "\n";
}

}  // namespace

struct PlayerServer::Impl {
  std::string Movie;
  ShowPage PageTemplate;
  std::string PageText;                 // the page's template
  std::map<std::string, Route> Routes;  // by the exact request target
  TFileHandle Listener;
  TFileHandle WakeRead, WakeWrite;
  std::thread Thread;
  int Port = 0;
  std::mutex StopMutex;
  bool Stopped = false;
  std::list<Connection> Connections;
  Clock::time_point AcceptPausedUntil;

  // The page for the movie as it is now: a movie rebuilt with another stage
  // size gets a player of its aspect.
  std::string PageHtml() {
    ShowPage page = PageTemplate;
    try {
      const SwfStage stage = ReadSwfStage(Movie);
      page.Width = stage.Width;
      page.Height = stage.Height;
      page.Background = stage.Background;
    } catch (const EFlashError&) {
      // The movie is being rewritten or gone: the size it had at the start.
    }
    return ShowPageHtml(page, PageText);
  }

  static void SetHead(Connection& c, int status, const std::string& type, uint64_t length,
                      const std::string& extra) {
    c.Out = "HTTP/1.1 " + std::to_string(status) + " " + HttpReason(status) + "\r\n";
    c.Out += "Content-Type: " + type + "\r\n";
    c.Out += "Content-Length: " + std::to_string(length) + "\r\n";
    c.Out += "X-Content-Type-Options: nosniff\r\n";
    c.Out += "Cache-Control: no-cache\r\n";
    c.Out += extra;
    c.Out += c.CloseAfter ? "Connection: close\r\n\r\n" : "\r\n";
  }

  static void Plain(Connection& c, int status, bool head, const std::string& extra = {}) {
    const std::string body = PlainText(status);
    SetHead(c, status, "text/plain; charset=utf-8", body.size(), extra);
    if (!head) c.Out += body;
  }

  // Turns the request head in c.In (up to its empty line, headEnd bytes)
  // into an answer.
  void Answer(Connection& c, std::size_t headEnd) {
    HttpRequest req;
    const bool ok = ParseHttpRequest(c.In.substr(0, headEnd), req);
    c.In.erase(0, headEnd);
    c.State = Connection::Writing;
    c.LastSent = Clock::now();
    c.OutSent = 0;
    // A body is never read: the connection ends after the answer.
    c.CloseAfter = !ok || !req.KeepAlive || req.HasBody || c.PeerClosed;
    if (!ok) return Plain(c, 400, false);
    const bool head = req.Method == "HEAD";
    if (!IsLoopbackHost(req.Host, Port) && req.HasHost) return Plain(c, 421, head);
    const auto route = Routes.find(req.Target);
    if ((req.Method != "GET" && !head) || route == Routes.end()) return Plain(c, 404, head);
    if (route->second.What == Route::Page) {
      const std::string html = PageHtml();
      SetHead(c, 200, route->second.ContentType, html.size(), {});
      if (!head) c.Out += html;
      return;
    }
    std::string reason;
    TFileHandle file = OpenRegularFile(route->second.Path, reason);
    struct stat st {};
    if (!file || fstat(file.Get(), &st) != 0 || st.st_size < 0) return Plain(c, 404, head);
    const auto size = static_cast<uint64_t>(st.st_size);
    // A Range is only used when it asks of this very file: with If-Range
    // (which names a version this server gives no names of) it is not.
    const ByteRange range =
        req.HasRange && !req.HasIfRange ? ResolveByteRange(req.Range, size) : ByteRange{};
    if (range.What == ByteRange::Unsatisfiable)
      return Plain(c, 416, head, "Content-Range: bytes */" + std::to_string(size) + "\r\n");
    uint64_t first = 0, length = size;
    std::string extra = "Accept-Ranges: bytes\r\n";
    if (range.What == ByteRange::Part) {
      first = range.First;
      length = range.Length;
      extra += "Content-Range: bytes " + std::to_string(first) + "-" +
               std::to_string(first + length - 1) + "/" + std::to_string(size) + "\r\n";
    }
    SetHead(c, range.What == ByteRange::Part ? 206 : 200, route->second.ContentType, length, extra);
    if (head || length == 0) return;
    c.File = std::move(file);
    c.FileOffset = first;
    c.FileLeft = length;
  }

  // Reads what the client has sent; false when the connection is to end.
  bool ReadFrom(Connection& c) {
    char buffer[4096];
    while (true) {
      const ssize_t n = recv(c.Socket.Get(), buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n < 0) return false;
      if (n == 0) {
        // Half closed: a request that came whole is still answered.
        c.PeerClosed = true;
        break;
      }
      // While an answer is written, what comes is the next request: kept,
      // up to the limit of a head.
      c.In.append(buffer, static_cast<std::size_t>(n));
      if (c.In.size() > MaxRequestHead) break;
    }
    return true;
  }

  // Answers the request whose head has come whole, if any.
  void TakeRequest(Connection& c) {
    if (c.State != Connection::Reading) return;
    std::size_t end = c.In.find("\r\n\r\n");
    std::size_t headEnd = end == std::string::npos ? end : end + 4;
    const std::size_t lf = c.In.find("\n\n");
    if (lf != std::string::npos && (headEnd == std::string::npos || lf + 2 < headEnd))
      headEnd = lf + 2;
    if (headEnd == std::string::npos) {
      if (c.In.size() > MaxRequestHead) {
        c.State = Connection::Writing;
        c.LastSent = Clock::now();
        c.OutSent = 0;
        c.CloseAfter = true;
        c.In.clear();
        Plain(c, 431, false);
      }
      return;
    }
    Answer(c, headEnd);
  }

  // Writes what the socket takes; false when the connection is to end.
  bool WriteTo(Connection& c) {
    while (true) {
      if (c.OutSent < c.Out.size()) {
        const ssize_t n =
            send(c.Socket.Get(), c.Out.data() + c.OutSent, c.Out.size() - c.OutSent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n <= 0) return false;
        c.OutSent += static_cast<std::size_t>(n);
        c.LastSent = Clock::now();
        continue;
      }
      if (c.ChunkSent < c.Chunk.size()) {
        const ssize_t n = send(c.Socket.Get(), c.Chunk.data() + c.ChunkSent,
                               c.Chunk.size() - c.ChunkSent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n <= 0) return false;
        c.ChunkSent += static_cast<std::size_t>(n);
        c.LastSent = Clock::now();
        continue;
      }
      if (c.FileLeft > 0) {
        c.Chunk.resize(static_cast<std::size_t>(std::min<uint64_t>(c.FileLeft, FileChunk)));
        c.ChunkSent = 0;
        ssize_t n;
        do {
          n = pread(c.File.Get(), c.Chunk.data(), c.Chunk.size(), static_cast<off_t>(c.FileOffset));
        } while (n < 0 && errno == EINTR);
        // A file cut short since the answer began ends the connection: the
        // client sees fewer bytes than announced.
        if (n <= 0) return false;
        c.Chunk.resize(static_cast<std::size_t>(n));
        c.FileOffset += static_cast<uint64_t>(n);
        c.FileLeft -= static_cast<uint64_t>(n);
        continue;
      }
      // The answer is out.
      if (c.CloseAfter) return false;
      c.File.Reset();
      std::vector<char>().swap(c.Chunk);
      c.ChunkSent = 0;
      c.Out.clear();
      c.OutSent = 0;
      c.State = Connection::Reading;
      c.Deadline = Clock::now() + std::chrono::seconds(RequestSeconds);
      TakeRequest(c);  // a request sent right behind the last
      if (c.State == Connection::Reading) return true;
    }
  }

  // Makes room for a new connection of client: closes the connection (of
  // that client when it holds too many, else of anyone) that has waited
  // longest for a whole request. False when every one is busy answering.
  bool MakeRoom(uint32_t client) {
    std::size_t ofClient = 0;
    for (const Connection& c : Connections) ofClient += c.Client == client;
    const bool clientFull = ofClient >= static_cast<std::size_t>(ConnectionsPerClient);
    if (!clientFull && Connections.size() < MaxConnections) return true;
    auto oldest = Connections.end();
    for (auto it = Connections.begin(); it != Connections.end(); ++it) {
      if (it->State != Connection::Reading || (clientFull && it->Client != client)) continue;
      if (oldest == Connections.end() || it->Deadline < oldest->Deadline) oldest = it;
    }
    if (oldest == Connections.end()) return false;
    Connections.erase(oldest);
    return true;
  }

  void Accept() {
    while (true) {
      sockaddr_in peer{};
      socklen_t peerLength = sizeof peer;
      TFileHandle socket(accept4(Listener.Get(), reinterpret_cast<sockaddr*>(&peer), &peerLength,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC));
      if (!socket) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
          AcceptPausedUntil = Clock::now() + std::chrono::milliseconds(100);
        return;
      }
      const uint32_t client = ntohl(peer.sin_addr.s_addr);
      if (!MakeRoom(client)) continue;  // closed at once
      Connection& c = Connections.emplace_back();
      c.Socket = std::move(socket);
      c.Client = client;
      c.Deadline = Clock::now() + std::chrono::seconds(RequestSeconds);
    }
  }

  // The server's thread: serves until the wake-up pipe is written to.
  void Run() {
    std::vector<pollfd> fds;
    std::vector<std::list<Connection>::iterator> polled;
    while (true) {
      const Clock::time_point now = Clock::now();
      // Connections past their time go; the next time limit bounds the wait.
      Clock::time_point next = now + std::chrono::seconds(1);
      for (auto it = Connections.begin(); it != Connections.end();) {
        const Clock::time_point limit = it->State == Connection::Reading
                                            ? it->Deadline
                                            : it->LastSent + std::chrono::seconds(StallSeconds);
        if (limit <= now) {
          it = Connections.erase(it);
          continue;
        }
        next = std::min(next, limit);
        ++it;
      }
      fds.clear();
      polled.clear();
      fds.push_back({WakeRead.Get(), POLLIN, 0});
      // Out of descriptors, new connections wait in the backlog a while.
      fds.push_back({Listener.Get(), static_cast<short>(now < AcceptPausedUntil ? 0 : POLLIN), 0});
      for (auto it = Connections.begin(); it != Connections.end(); ++it) {
        short events = it->State == Connection::Writing ? POLLOUT : 0;
        // A full head waiting to be answered is not read on, nor a client
        // that has closed its side.
        if (it->In.size() <= MaxRequestHead && !it->PeerClosed) events |= POLLIN;
        fds.push_back({it->Socket.Get(), events, 0});
        polled.push_back(it);
      }
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
      const int ready = poll(fds.data(), fds.size(), static_cast<int>(std::max<int64_t>(1, wait)));
      if (ready < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[0].revents) return;
      for (std::size_t i = 0; i < polled.size(); ++i) {
        const short revents = fds[i + 2].revents;
        if (!revents) continue;
        Connection& c = *polled[i];
        bool keep = true;
        try {
          if (revents & (POLLIN | POLLHUP | POLLERR)) keep = ReadFrom(c);
          if (keep) TakeRequest(c);
          if (keep && c.PeerClosed && c.State == Connection::Reading) keep = false;
          if (keep && c.State == Connection::Writing) keep = WriteTo(c);
        } catch (const std::exception&) {
          keep = false;  // out of memory, say: this connection ends, the others go on
        }
        if (!keep) Connections.erase(polled[i]);
      }
      if (fds[1].revents & POLLIN) {
        try {
          Accept();
        } catch (const std::exception&) {
          // No memory for one more connection: it is closed, serving goes on.
        }
      }
    }
  }
};

PlayerServer::PlayerServer(const std::string& swfPath, int port, const std::string& playerFolder)
    : impl_(std::make_unique<Impl>()) {
  if (port < 0 || port > 65535)
    throw EFlashError("invalid port " + std::to_string(port) + " (0 to 65535)");
  impl_->Movie = swfPath;
  const SwfStage stage = ReadSwfStage(swfPath);
  const std::string player = playerFolder.empty() ? FindWebPlayer() : playerFolder;
  const std::vector<std::string> scripts = WebPlayerScripts(player);
  if (std::find(scripts.begin(), scripts.end(), "ruffle.js") == scripts.end())
    throw EFlashError(player + ": the web player's ruffle.js is missing");
  impl_->PageText = ReadPageTemplate(FindPageTemplate());

  const std::string name = ExtractFileName(swfPath);
  ShowPage& page = impl_->PageTemplate;
  page.Title = name;
  page.MovieUrl = UrlPathSegment(name);
  page.PlayerUrl = "ruffle/ruffle.js";
  page.Width = stage.Width;
  page.Height = stage.Height;
  page.Background = stage.Background;
  page.Published = false;
  ShowPageHtml(page, impl_->PageText);  // a template with unknown fields fails here

  impl_->Routes["/"] = {Route::Page, "text/html; charset=utf-8", {}};
  impl_->Routes["/" + page.MovieUrl] = {Route::File, "application/x-shockwave-flash", swfPath};
  for (const std::string& script : scripts) {
    const bool wasm = script.size() > 5 && script.compare(script.size() - 5, 5, ".wasm") == 0;
    impl_->Routes["/ruffle/" + script] = {
        Route::File, wasm ? "application/wasm" : "text/javascript", player + "/" + script};
  }

  const std::string where = std::string(LoopbackAddress) + ":" + std::to_string(port);
  auto fail = [&](const std::string& what) {
    throw EFlashError("cannot listen on " + where + " (" + what + ")");
  };
  impl_->Listener.Reset(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!impl_->Listener) fail(std::strerror(errno));
  // A port just left by another server can be taken again at once; but only
  // one process listens on it (no SO_REUSEPORT).
  const int yes = 1;
  setsockopt(impl_->Listener.Get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(impl_->Listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    fail(errno == EADDRINUSE ? "is the port in use?" : std::strerror(errno));
  if (listen(impl_->Listener.Get(), SOMAXCONN) != 0) fail(std::strerror(errno));
  socklen_t length = sizeof address;
  if (getsockname(impl_->Listener.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    fail(std::strerror(errno));
  impl_->Port = ntohs(address.sin_port);
  int wake[2];
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
    throw EFlashError(std::string("cannot make a pipe: ") + std::strerror(errno));
  impl_->WakeRead.Reset(wake[0]);
  impl_->WakeWrite.Reset(wake[1]);
  Start();
}

void PlayerServer::Start() {
  try {
    Impl* impl = impl_.get();
    impl_->Thread = std::thread([impl] { impl->Run(); });
  } catch (const std::system_error& e) {
    throw EFlashError(std::string("cannot start the server's thread: ") + e.what());
  }
}

PlayerServer::~PlayerServer() {
  Stop();
}

int PlayerServer::Port() const {
  return impl_->Port;
}

std::string PlayerServer::Url() const {
  return std::string("http://") + LoopbackAddress + ":" + std::to_string(impl_->Port) + "/";
}

const std::string& PlayerServer::MoviePath() const {
  return impl_->Movie;
}

void PlayerServer::Stop() {
  std::lock_guard<std::mutex> lock(impl_->StopMutex);
  if (impl_->Stopped) return;
  impl_->Stopped = true;
  if (impl_->Thread.joinable()) {
    const char byte = 1;
    while (write(impl_->WakeWrite.Get(), &byte, 1) < 0 && errno == EINTR) {
    }
    impl_->Thread.join();
  }
  impl_->Connections.clear();
  impl_->Listener.Reset();
}
