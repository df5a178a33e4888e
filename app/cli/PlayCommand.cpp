// slideshow play: serves a movie's page on the loopback address and opens it
// in the browser; also what "build --open" and "build --html" do after a
// build.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/cli/Cli.h"
#include "app/player/Page.h"
#include "app/player/Server.h"
#include "platform/Desktop.h"
#include "platform/Streams.h"
#include "platform/TextConv.h"

namespace {

// SIGINT and SIGTERM while a movie is served: the handler only writes a byte
// into a pipe that the serving loop waits on, which then stops the server.
int StopPipe[2] = {-1, -1};
std::atomic<int> StopSignal{0};

extern "C" void OnStopSignal(int sig) {
  StopSignal.store(sig);
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(StopPipe[1], &byte, 1);
  errno = saved;
}

// Installs the handler for the time it lives and puts back the handlers that
// were there before (those that remove unfinished output files, say).
class StopSignals {
 public:
  StopSignals() {
    StopSignal.store(0);
    if (pipe2(StopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
      throw EFlashError(std::string("cannot make a pipe: ") + std::strerror(errno));
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
  }
  ~StopSignals() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
    close(StopPipe[0]);
    close(StopPipe[1]);
    StopPipe[0] = StopPipe[1] = -1;
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Waits until one of the signals has come.
  void Wait() {
    pollfd p{StopPipe[0], POLLIN, 0};
    while (StopSignal.load() == 0) {
      if (poll(&p, 1, -1) < 0 && errno != EINTR) break;
    }
  }

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

int ParsePort(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    throw EUsageError("invalid port '" + text + "' (1 to 65535)");
  const int port = std::stoi(text);
  if (port < 1 || port > 65535) throw EUsageError("invalid port '" + text + "' (1 to 65535)");
  return port;
}

}  // namespace

void PrintPlayHelp() {
  std::printf(
      "Usage: %s play [--port N] [--no-browser] FILE.swf\n"
      "Plays a movie in the web browser: serves a page with the Ruffle Flash player\n"
      "on 127.0.0.1 (this computer only) and opens it with the desktop's browser.\n"
      "The first line printed is 'Playing FILE at http://127.0.0.1:PORT/'. Serves\n"
      "until interrupted (Ctrl-C).\n"
      "\n"
      "      --port N       listen on port N (default: a free port)\n"
      "      --no-browser   do not open the browser (nor when no display is set)\n",
      ProgramName);
}

int RunPlay(const std::vector<std::string>& args) {
  std::string file;
  int port = 0;
  bool browser = true;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnd || a.empty() || a[0] != '-' || a == "-") {
      if (!file.empty()) throw EUsageError("play: one movie at a time");
      file = a;
    } else if (a == "--") {
      optionsEnd = true;
    } else if (a == "--help" || a == "-h") {
      PrintPlayHelp();
      return ExitOk;
    } else if (a == "--no-browser") {
      browser = false;
    } else if (a == "--port") {
      if (i + 1 >= args.size()) throw EUsageError("option '--port' needs a value");
      port = ParsePort(args[++i]);
    } else if (a.rfind("--port=", 0) == 0) {
      port = ParsePort(a.substr(7));
    } else {
      throw EUsageError("unknown option '" + a + "'");
    }
  }
  if (file.empty()) throw EUsageError("play: missing file name");
  return ServeMovie(file, port, browser);
}

namespace {

// Opens the page in the desktop's browser, or says in one line why it was not
// opened and where the show plays.
void OpenInBrowser(const std::string& url) {
  if (!HasDesktopDisplay()) {
    std::fprintf(stderr, "%s: no desktop to open a browser on; the show plays at %s\n", ProgramName,
                 url.c_str());
    return;
  }
  const std::string problem = OpenWithDesktop(url);
  if (!problem.empty())
    std::fprintf(stderr, "%s: no browser could be opened (%s); the show plays at %s\n", ProgramName,
                 PrintableText(problem).c_str(), url.c_str());
}

}  // namespace

int ServeMovie(const std::string& file, int port, bool openBrowser) {
  StopSignals signals;
  PlayerServer server(file, port);
  std::printf("Playing %s at %s\n", file.c_str(), server.Url().c_str());
  std::fflush(stdout);
  if (openBrowser) OpenInBrowser(server.Url());
  signals.Wait();
  server.Stop();
  return ExitOk;
}

void CheckPlayerUrl(const std::string& playerUrl) {
  try {
    PlayerScriptUrl(playerUrl);
  } catch (const EFlashError& e) {
    throw EUsageError(std::string("--player-url: ") + e.what());
  }
}

void PublishShowPage(const std::string& swfFile, const std::string& playerUrl) {
  WriteShowPage(swfFile, playerUrl);
}

int OpenBuiltMovie(const std::string& swfFile) {
  if (!HasDesktopDisplay() || DesktopSwfApplication().empty()) return ServeMovie(swfFile, 0, true);
  const std::string problem = OpenWithDesktop(swfFile);
  if (!problem.empty())
    std::fprintf(stderr, "%s: could not open %s: %s\n", ProgramName, swfFile.c_str(),
                 PrintableText(problem).c_str());
  return ExitOk;
}
