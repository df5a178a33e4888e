// The movie's web server on the loopback address, on GNU libmicrohttpd:
// the library reads requests and writes answers on a thread of its own
// (epoll), this file decides what each request gets, and ConnectionGuard
// holds the time and count limits the library has no setting for.
#include "app/player/Server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "app/player/ConnectionGuard.h"
#include "app/player/Http.h"
#include "app/player/HttpLibrary.h"
#include "app/player/Page.h"
#include "platform/FileHandle.h"
#include "platform/FileNames.h"
#include "platform/Streams.h"

namespace {

constexpr const char* LoopbackAddress = "127.0.0.1";
// Connections of all clients together; beyond, the oldest unfinished
// request's connection makes room.
constexpr std::size_t MaxConnections = 512;
// The most the library keeps open: connections ended for the limits above
// are closed by it a moment later, so it may briefly hold a few more.
constexpr unsigned LibraryConnections = MaxConnections + 2 * PlayerServer::ConnectionsPerClient;
// The library's buffer for a request's head (the longer get 431 or 414).
constexpr std::size_t RequestMemory = 32 * 1024;

// One address the server answers and what it answers with.
struct Route {
  enum Kind { Page, File } What = File;
  std::string ContentType;
  std::string Path;  // the file sent (File)
};

std::string PlainText(int status) {
  return std::to_string(status) + " " + HttpReason(status) + "\n";
}

// Marks a request that has had its answer (the library's per-request
// pointer).
char AnsweredMark;

}  // namespace

struct PlayerServer::Impl {
  std::string Movie;
  ShowPage PageTemplate;
  std::string PageText;                 // the page's template
  std::map<std::string, Route> Routes;  // by the exact request target
  TFileHandle Listener;                 // until the library takes it
  int Port = 0;
  const HttpLibrary* Library = nullptr;
  MHD_Daemon* Daemon = nullptr;
  std::unique_ptr<ConnectionGuard> Guard;
  // Each connection's request target as it came, undecoded (the library
  // gives it decoded and without its query); used on the library's thread
  // only.
  std::unordered_map<const MHD_Connection*, std::string> Targets;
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
    return ShowPageHtml(page, PageText);
  }

  // Queues an answer; response is the library's, given up here.
  MHD_Result Send(MHD_Connection* connection, int status, MHD_Response* response,
                  const std::string& type, const std::vector<std::string>& extra, bool close) {
    if (!response) return MHD_NO;  // no memory: the connection ends
    std::vector<std::string> headers = {
        "Content-Type", type, "X-Content-Type-Options", "nosniff", "Cache-Control", "no-cache"};
    headers.insert(headers.end(), extra.begin(), extra.end());
    if (close) headers.insert(headers.end(), {"Connection", "close"});
    bool ok = true;
    for (std::size_t i = 0; i + 1 < headers.size(); i += 2)
      ok =
          ok && Library->AddHeader(response, headers[i].c_str(), headers[i + 1].c_str()) == MHD_YES;
    const MHD_Result queued =
        ok ? Library->QueueResponse(connection, static_cast<unsigned>(status), response) : MHD_NO;
    Library->DestroyResponse(response);
    return queued;
  }

  MHD_Result SendText(MHD_Connection* connection, int status, const std::string& type,
                      const std::string& body, const std::vector<std::string>& extra = {},
                      bool close = false) {
    MHD_Response* response = Library->ResponseFromBuffer(
        body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    return Send(connection, status, response, type, extra, close);
  }

  MHD_Result Plain(MHD_Connection* connection, int status,
                   const std::vector<std::string>& extra = {}, bool close = false) {
    return SendText(connection, status, "text/plain; charset=utf-8", PlainText(status), extra,
                    close);
  }

  // The request's head as it came (header lines in their order), so that
  // the rules of Http.h judge it.
  std::string RequestHead(MHD_Connection* connection, const char* method, const char* version) {
    std::string head = std::string(method) + " " + Targets[connection] + " " + version + "\r\n";
    Library->ConnectionValues(
        connection, MHD_HEADER_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char* value) {
          std::string& text = *static_cast<std::string*>(cls);
          text += std::string(key) + ": " + (value ? value : "") + "\r\n";
          return MHD_YES;
        },
        &head);
    return head + "\r\n";
  }

  // Answers a request whose head has come whole.
  MHD_Result Answer(MHD_Connection* connection, const char* method, const char* version) {
    HttpRequest req;
    if (!ParseHttpRequest(RequestHead(connection, method, version), req))
      return Plain(connection, 400, {}, true);
    // A body is never read: the connection ends after the answer.
    const bool close = req.HasBody;
    if (!IsLoopbackHost(req.Host, Port) && req.HasHost) return Plain(connection, 421, {}, close);
    const bool head = req.Method == "HEAD";
    const auto route = Routes.find(req.Target);
    if ((req.Method != "GET" && !head) || route == Routes.end())
      return Plain(connection, 404, {}, close);
    if (route->second.What == Route::Page)
      return SendText(connection, 200, route->second.ContentType, PageHtml(), {}, close);
    std::string reason;
    TFileHandle file = OpenRegularFile(route->second.Path, reason);
    struct stat st {};
    if (!file || fstat(file.Get(), &st) != 0 || st.st_size < 0)
      return Plain(connection, 404, {}, close);
    const auto size = static_cast<uint64_t>(st.st_size);
    // A Range is only used when it asks of this very file: with If-Range
    // (which names a version this server gives no names of) it is not.
    const ByteRange range =
        req.HasRange && !req.HasIfRange ? ResolveByteRange(req.Range, size) : ByteRange{};
    if (range.What == ByteRange::Unsatisfiable)
      return Plain(connection, 416, {"Content-Range", "bytes */" + std::to_string(size)}, close);
    uint64_t first = 0, length = size;
    std::vector<std::string> extra = {"Accept-Ranges", "bytes"};
    if (range.What == ByteRange::Part) {
      first = range.First;
      length = range.Length;
      extra.insert(extra.end(), {"Content-Range", "bytes " + std::to_string(first) + "-" +
                                                      std::to_string(first + length - 1) + "/" +
                                                      std::to_string(size)});
    }
    const int status = range.What == ByteRange::Part ? 206 : 200;
    if (length == 0)
      return SendText(connection, status, route->second.ContentType, {}, extra, close);
    // The library sends the file (sendfile) and closes it. A file cut short
    // since the answer began ends the connection: the client sees fewer
    // bytes than announced.
    MHD_Response* response = Library->ResponseFromFile(length, file.Get(), first);
    if (response) file.Release();
    return Send(connection, status, response, route->second.ContentType, extra, close);
  }

  // The library's callbacks, on its thread.
  static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char*,
                              const char* method, const char* version, const char*,
                              size_t* uploadSize, void** request) {
    Impl& impl = *static_cast<Impl*>(cls);
    if (*request == &AnsweredMark) {
      *uploadSize = 0;  // a body's bytes: not read
      return MHD_YES;
    }
    *request = &AnsweredMark;
    impl.Guard->Answering(connection);
    try {
      return impl.Answer(connection, method, version);
    } catch (const std::exception&) {
      return MHD_NO;  // out of memory, say: this connection ends, the others go on
    }
  }

  static void* OnTarget(void* cls, const char* target, MHD_Connection* connection) {
    try {
      static_cast<Impl*>(cls)->Targets[connection] = target;
    } catch (const std::exception&) {
      // No memory: the request is answered 404, never with another file.
    }
    return nullptr;
  }

  static void OnAnswered(void* cls, MHD_Connection* connection, void**,
                         MHD_RequestTerminationCode) {
    Impl& impl = *static_cast<Impl*>(cls);
    impl.Guard->Answered(connection);
    impl.Targets.erase(connection);
  }

  static void OnConnection(void* cls, MHD_Connection* connection, void**,
                           MHD_ConnectionNotificationCode code) {
    Impl& impl = *static_cast<Impl*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
      impl.Guard->Closed(connection);
      impl.Targets.erase(connection);
      return;
    }
    const MHD_ConnectionInfo* socket =
        impl.Library->ConnectionInfo(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    const MHD_ConnectionInfo* peer =
        impl.Library->ConnectionInfo(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    uint32_t client = 0;
    if (peer && peer->client_addr && peer->client_addr->sa_family == AF_INET)
      client = ntohl(reinterpret_cast<const sockaddr_in*>(peer->client_addr)->sin_addr.s_addr);
    if (socket) impl.Guard->Opened(connection, socket->connect_fd, client);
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
  impl_->Listener.Reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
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
  Start();
}

void PlayerServer::Start() {
  Impl& impl = *impl_;
  impl.Library = &Http();
  impl.Guard = std::make_unique<ConnectionGuard>(std::chrono::seconds(RequestSeconds),
                                                 ConnectionsPerClient, MaxConnections);
  // The library is given a copy of the listening socket, which it closes
  // when it stops.
  const int listener = fcntl(impl.Listener.Get(), F_DUPFD_CLOEXEC, 0);
  if (listener < 0) throw EFlashError(std::string("cannot serve: ") + std::strerror(errno));
  // SIGPIPE is blocked on the library's thread; the error log is off, so
  // nothing reaches the terminal.
  impl.Daemon = impl.Library->StartDaemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, 0, nullptr, nullptr, &Impl::OnRequest, &impl,
      MHD_OPTION_LISTEN_SOCKET, listener, MHD_OPTION_CONNECTION_TIMEOUT,
      static_cast<unsigned>(StallSeconds), MHD_OPTION_CONNECTION_LIMIT, LibraryConnections,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, RequestMemory, MHD_OPTION_STRICT_FOR_CLIENT, 1,
      MHD_OPTION_URI_LOG_CALLBACK, &Impl::OnTarget, &impl, MHD_OPTION_NOTIFY_COMPLETED,
      &Impl::OnAnswered, &impl, MHD_OPTION_NOTIFY_CONNECTION, &Impl::OnConnection, &impl,
      MHD_OPTION_END);
  if (!impl.Daemon) {
    const int why = errno;
    // Closed here unless the library has: then the number may be another
    // thread's file already.
    struct stat mine {
    }, given{};
    if (fstat(impl.Listener.Get(), &mine) == 0 && fstat(listener, &given) == 0 &&
        mine.st_ino == given.st_ino && mine.st_dev == given.st_dev)
      close(listener);
    impl.Guard.reset();
    errno = why;
    throw EFlashError("cannot start serving on " + std::string(LoopbackAddress) + ":" +
                      std::to_string(impl.Port) + " (" + std::strerror(errno) + ")");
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
  // The library closes every connection and the listening socket and ends
  // its thread; the guard's thread ends first, so that it never shuts a
  // socket down while the library closes them.
  if (impl_->Guard) impl_->Guard->Stop();
  if (impl_->Daemon) impl_->Library->StopDaemon(impl_->Daemon);
  // The port is free again once the original is closed too.
  impl_->Daemon = nullptr;
  impl_->Guard.reset();
  impl_->Listener.Reset();
}
