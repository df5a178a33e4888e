// The movie's web server on the loopback address.
#include "app/player/Server.h"

#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "app/player/Page.h"
#include "platform/Streams.h"

namespace {

constexpr const char* LoopbackAddress = "127.0.0.1";
constexpr std::size_t FileChunk = 256 * 1024;

// One address the server answers and what it answers with.
struct Route {
  enum Kind { Page, File } What = File;
  std::string ContentType;
  std::string Path;  // the file sent (File)
};

// An open file, shared by the pieces of one response.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() {
    if (fd_ >= 0) close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

// Opens a regular file for reading, never blocking on a special one; -1 when
// that cannot be done. size receives its length.
int OpenForServing(const std::string& path, std::size_t& size) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    close(fd);
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  size = static_cast<std::size_t>(st.st_size);
  return fd;
}

void NotFound(httplib::Response& res) {
  res.status = 404;
  res.set_content("Not found\n", "text/plain; charset=utf-8");
}

}  // namespace

struct PlayerServer::Impl {
  std::string Movie;
  ShowPage PageTemplate;
  std::map<std::string, Route> Routes;  // by the exact request target
  httplib::Server Server;
  std::thread Thread;
  int Port = 0;
  std::mutex StopMutex;
  bool Stopped = false;

  // The page for the movie as it is now: a movie rebuilt with another stage
  // size gets a player of its aspect.
  std::string PageHtml() {
    ShowPage page = PageTemplate;
    try {
      const SwfStage stage = ReadSwfStage(Movie);
      page.Width = stage.Width;
      page.Height = stage.Height;
    } catch (const EFlashError&) {
      // The movie is being rewritten or gone: the size it had at the start.
    }
    return ShowPageHtml(page);
  }

  void Answer(const httplib::Request& req, httplib::Response& res) {
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", "no-cache");
    const auto route = Routes.find(req.target);
    if ((req.method != "GET" && req.method != "HEAD") || route == Routes.end()) {
      NotFound(res);
      return;
    }
    if (route->second.What == Route::Page) {
      res.set_content(PageHtml(), route->second.ContentType.c_str());
      return;
    }
    std::size_t size = 0;
    const int fd = OpenForServing(route->second.Path, size);
    if (fd < 0) {
      NotFound(res);
      return;
    }
    auto file = std::make_shared<OpenFile>(fd);
    res.set_content_provider(
        size, route->second.ContentType,
        [file, size](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          std::vector<char> buffer(std::min(length, FileChunk));
          if (offset >= size || buffer.empty()) return false;
          ssize_t n;
          do {
            n = pread(file->Fd(), buffer.data(), buffer.size(), static_cast<off_t>(offset));
          } while (n < 0 && errno == EINTR);
          // A file cut short since the start ends the connection.
          if (n <= 0) return false;
          return sink.write(buffer.data(), static_cast<std::size_t>(n));
        });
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

  const std::string name = ExtractFileName(swfPath);
  ShowPage& page = impl_->PageTemplate;
  page.Title = name;
  page.MovieUrl = UrlPathSegment(name);
  page.PlayerUrl = "ruffle/ruffle.js";
  page.Width = stage.Width;
  page.Height = stage.Height;
  page.Published = false;

  impl_->Routes["/"] = {Route::Page, "text/html; charset=utf-8", {}};
  impl_->Routes["/" + page.MovieUrl] = {Route::File, "application/x-shockwave-flash", swfPath};
  for (const std::string& script : scripts) {
    const bool wasm = script.size() > 5 && script.compare(script.size() - 5, 5, ".wasm") == 0;
    impl_->Routes["/ruffle/" + script] = {
        Route::File, wasm ? "application/wasm" : "text/javascript", player + "/" + script};
  }

  httplib::Server& server = impl_->Server;
  Impl* impl = impl_.get();
  server.set_pre_routing_handler([impl](const httplib::Request& req, httplib::Response& res) {
    impl->Answer(req, res);
    return httplib::Server::HandlerResponse::Handled;
  });
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty())
      res.set_content(std::to_string(res.status) + "\n", "text/plain; charset=utf-8");
  });
  // Only this process may listen on the port (no SO_REUSEPORT sharing).
  server.set_socket_options([](int sock) {
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // Idle browser connections hold a worker; let them go soon after a stop.
  server.set_keep_alive_timeout(2);

  if (port == 0) {
    impl_->Port = server.bind_to_any_port(LoopbackAddress);
  } else if (server.bind_to_port(LoopbackAddress, port)) {
    impl_->Port = port;
  }
  if (impl_->Port <= 0)
    throw EFlashError(std::string("cannot listen on ") + LoopbackAddress + ":" +
                      std::to_string(port) + (port ? " (is the port in use?)" : ""));
  impl_->Thread = std::thread([impl] { impl->Server.listen_after_bind(); });
  // A stop is only heard once the server runs: wait for that.
  for (int waited = 0; !server.is_running(); ++waited) {
    if (waited == 10000) {
      Stop();
      throw EFlashError(std::string("the server on ") + LoopbackAddress + ":" +
                        std::to_string(impl_->Port) + " did not start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
  impl_->Server.stop();
  if (impl_->Thread.joinable()) impl_->Thread.join();
}
