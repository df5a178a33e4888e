// Opening things on the desktop through the freedesktop.org helpers
// (xdg-open, xdg-mime), run without a shell.
#include "platform/Desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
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
#include <system_error>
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
  bool Done = false;  // it has ended (Status) or could not be watched
  bool Started = false;
  bool Drained = false;  // its pipe has no writer left, or watching stopped
  int Status = 0;        // as waitpid gives it
  std::string Output;    // the first bytes written to the pipe
};

constexpr std::size_t HelperOutputKept = 4096;

// The threads that watch helper programs, owned for as long as the program
// runs. A helper may start something that holds its pipe for hours (a
// browser started by xdg-open writes to its stderr as long as it runs), so
// a thread reads on after the helper has ended, never blocking anyone:
// finished threads are joined when the next one starts, and at the
// program's end every thread is told to stop (the stop pipe's writing end
// is closed) and joined.
class HelperThreads {
 public:
  HelperThreads() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) {
      stopRead_ = fds[0];
      stopWrite_ = fds[1];
    }
  }
  ~HelperThreads() {
    std::vector<Watch> all;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      all.swap(watches_);
      if (stopWrite_ >= 0) close(stopWrite_);
      stopWrite_ = -1;
    }
    for (Watch& w : all) w.Thread.join();
    if (stopRead_ >= 0) close(stopRead_);
  }
  HelperThreads(const HelperThreads&) = delete;
  HelperThreads& operator=(const HelperThreads&) = delete;

  // Readable (at its end) once the program ends; -1 when no pipe could be
  // made, so that threads cannot be stopped and are not started.
  int StopFd() const { return stopRead_; }

  // Takes a started thread over.
  void Add(std::thread thread, std::shared_ptr<HelperRun> run) {
    std::vector<Watch> finished;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto it = watches_.begin(); it != watches_.end();) {
        bool drained;
        {
          std::lock_guard<std::mutex> runLock(it->Run->Mutex);
          drained = it->Run->Drained;
        }
        if (drained) {
          finished.push_back(std::move(*it));
          it = watches_.erase(it);
        } else {
          ++it;
        }
      }
      watches_.push_back({std::move(thread), std::move(run)});
    }
    for (Watch& w : finished) w.Thread.join();  // ending, or ended
  }

 private:
  struct Watch {
    std::thread Thread;
    std::shared_ptr<HelperRun> Run;
  };
  std::mutex mutex_;
  std::vector<Watch> watches_;
  int stopRead_ = -1;
  int stopWrite_ = -1;
};

HelperThreads& Helpers() {
  static HelperThreads helpers;
  return helpers;
}

// Reads what the pipe holds now; false at its end (no writer left).
bool DrainPipe(int fd, std::string& kept) {
  char buffer[4096];
  while (true) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
    const std::size_t room = HelperOutputKept - std::min(HelperOutputKept, kept.size());
    kept.append(buffer, std::min(room, static_cast<std::size_t>(n)));
  }
}

// The watching thread: reads the pipe, reaps the program as soon as it ends
// (Done, with what it wrote so far), and reads the pipe on to its end so
// that whatever the program started never writes into a closed pipe. Ends
// early when the program ends (stopFd).
void WatchHelper(const std::shared_ptr<HelperRun>& run, pid_t pid, int readFd, int stopFd) {
  const int exitFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  std::string kept;
  bool open = true, exited = false;
  int status = 0;
  while (open || !exited) {
    if (!exited) {
      pid_t r;
      while ((r = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
      }
      if (r == pid || r < 0) {
        exited = true;
        if (open) open = DrainPipe(readFd, kept);  // what it wrote before its end
        std::lock_guard<std::mutex> lock(run->Mutex);
        run->Status = status;
        run->Output = kept;
        run->Done = true;
        run->Ended.notify_all();
        continue;
      }
    }
    pollfd fds[3] = {
        {stopFd, POLLIN, 0}, {open ? readFd : -1, POLLIN, 0}, {exited ? -1 : exitFd, POLLIN, 0}};
    // Without a pidfd (an old kernel) the program's end is looked for
    // every tenth of a second.
    const int ready = poll(fds, 3, exited || exitFd >= 0 ? -1 : 100);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    if (fds[0].revents) break;
    if (fds[1].revents) open = DrainPipe(readFd, kept);
  }
  if (exitFd >= 0) close(exitFd);
  close(readFd);
  std::lock_guard<std::mutex> lock(run->Mutex);
  run->Drained = true;
  run->Done = true;  // also when the program's end stopped the watch
  run->Ended.notify_all();
}

// Starts a program with stdin from /dev/null, one of stdout and stderr into
// a pipe and the other to /dev/null, watched by a thread HelperThreads
// owns. No other descriptor is passed on.
std::shared_ptr<HelperRun> StartHelper(const std::vector<std::string>& argv, bool keepStdout) {
  auto run = std::make_shared<HelperRun>();
  const int stopFd = Helpers().StopFd();
  int pipeFds[2];
  if (stopFd < 0 || pipe2(pipeFds, O_CLOEXEC) != 0) {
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
  fcntl(readFd, F_SETFL, fcntl(readFd, F_GETFL) | O_NONBLOCK);
  try {
    Helpers().Add(std::thread(WatchHelper, run, pid, readFd, stopFd), run);
  } catch (const std::system_error&) {
    // No thread to be had: the program runs on unwatched.
    close(readFd);
    std::lock_guard<std::mutex> lock(run->Mutex);
    run->Done = true;
    run->Drained = true;
  }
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
