#include "platform/OutputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>

namespace {

// ---------------------------------------------------------------- pending files

// The temporary files a signal handler must remove. Only fixed-size data:
// the handler reads the table while anything else may be going on.
struct TPendingSlot {
  std::atomic<int> state{0};  // 0 free, 1 being filled or cleared, 2 pending
  int dirFd = -1;
  char name[16] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int MaxPending = 64;
TPendingSlot pending[MaxPending];

// Records a pending file; returns its slot, or -1 when the table is full (the
// file then works as any other, only a signal would leave it behind).
int RegisterPending(int dirFd, const std::string& name) {
  if (name.size() >= sizeof pending[0].name) return -1;
  for (int i = 0; i < MaxPending; ++i) {
    int expected = 0;
    if (!pending[i].state.compare_exchange_strong(expected, 1)) continue;
    pending[i].dirFd = dirFd;
    std::memcpy(pending[i].name, name.c_str(), name.size() + 1);
    pending[i].state.store(2);
    return i;
  }
  return -1;
}

void ForgetPending(int slot) {
  if (slot < 0) return;
  pending[slot].state.store(1);
  pending[slot].dirFd = -1;
  pending[slot].name[0] = 0;
  pending[slot].state.store(0);
}

extern "C" void RemovePendingAndDie(int sig) {
  RemovePendingOutputFiles();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  // Blocked while the handler runs; delivered, now by default, on return.
  raise(sig);
}

void InstallSignalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : {SIGINT, SIGTERM}) {
      struct sigaction old {};
      if (sigaction(sig, nullptr, &old) != 0) continue;
      if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
      struct sigaction sa {};
      sa.sa_handler = RemovePendingAndDie;
      sigemptyset(&sa.sa_mask);
      sa.sa_flags = SA_RESTART;
      sigaction(sig, &sa, nullptr);
    }
  });
}

// Keeps SIGINT and SIGTERM away while a file is created and recorded, so
// that no signal falls between the two.
class TSignalBlock {
 public:
  TSignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~TSignalBlock() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  TSignalBlock(const TSignalBlock&) = delete;
  TSignalBlock& operator=(const TSignalBlock&) = delete;

 private:
  sigset_t old_;
};

// ---------------------------------------------------------------- names

[[noreturn]] void CannotCreate(const std::string& target, int err) {
  throw EFileError("Cannot create file \"" + target + "\". " + std::strerror(err));
}

[[noreturn]] void NotRegular(const std::string& target) {
  throw EFileError("Cannot create file \"" + target + "\": it exists and is not a regular file");
}

std::string DirName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text of a symbolic link; empty when it cannot be read.
std::string ReadLink(const std::string& path) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return "";
    if (static_cast<std::size_t>(n) < buffer.size()) return buffer.substr(0, n);
    if (buffer.size() >= 65536) return "";
    buffer.resize(buffer.size() * 2);
  }
}

// The file a write to target replaces: target itself, or for a symbolic link
// the file it leads to (or, when it leads nowhere yet, the path it names).
std::string ResolveTarget(const std::string& target) {
  std::string path = target;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (char* real = realpath(path.c_str(), nullptr)) {
      std::string resolved = real;
      std::free(real);
      return resolved;
    }
    // A link that leads nowhere: one step at a time.
    std::string next = ReadLink(path);
    if (next.empty()) return path;
    if (next[0] != '/') next = DirName(path) + "/" + next;
    path = next;
  }
  CannotCreate(target, ELOOP);
}

// A name of nine bytes (".ss" and six letters or digits), short enough for any folder and any
// target name.
std::string RandomTempName() {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  thread_local std::mt19937_64 gen{std::random_device{}()};
  std::string name = ".ss";
  uint64_t r = gen();
  for (int i = 0; i < 6; ++i, r /= 62) name += digits[r % 62];
  return name;
}

}  // namespace

void RemovePendingOutputFiles() {
  const int savedErrno = errno;
  for (TPendingSlot& slot : pending) {
    if (slot.state.load() == 2) unlinkat(slot.dirFd, slot.name, 0);
  }
  errno = savedErrno;
}

// ---------------------------------------------------------------- output file

TOutputFile::TOutputFile(const std::string& target) : target_(target) {
  const std::string resolved = ResolveTarget(target);
  struct stat st {};
  if (lstat(resolved.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) NotRegular(target);
  baseName_ = BaseName(resolved);
  if (baseName_.empty() || baseName_ == "." || baseName_ == "..") CannotCreate(target, EISDIR);
  const std::string dir = DirName(resolved);
  dirFd_ = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dirFd_ < 0) CannotCreate(target, errno);

  InstallSignalHandlers();
  int fd = -1;
  int err = EEXIST;
  {
    TSignalBlock block;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      tempName_ = RandomTempName();
      // Created as any new file is: 0666 less the umask (or the folder's
      // default ACL).
      fd =
          openat(dirFd_, tempName_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
      if (fd < 0) {
        err = errno;
        if (err != EEXIST) break;
      }
    }
    if (fd >= 0) slot_ = RegisterPending(dirFd_, tempName_);
  }
  if (fd < 0) {
    close(dirFd_);
    CannotCreate(target, err);
  }
  tempPath_ = (dir == "/" ? std::string() : dir) + "/" + tempName_;
  try {
    stream_ = std::make_unique<TFileStream>(fd, target);
  } catch (...) {
    unlinkat(dirFd_, tempName_.c_str(), 0);
    ForgetPending(slot_);
    close(dirFd_);
    throw;
  }
}

TOutputFile::~TOutputFile() {
  if (dirFd_ < 0) return;
  if (!committed_) {
    stream_.reset();
    unlinkat(dirFd_, tempName_.c_str(), 0);
  }
  ForgetPending(slot_);
  close(dirFd_);
}

TStream& TOutputFile::Stream() {
  return *stream_;
}

int TOutputFile::Descriptor() {
  return stream_->Descriptor();
}

void TOutputFile::Commit() {
  if (committed_) return;
  stream_->Close();
  // The target may have been replaced since it was checked.
  struct stat st {};
  if (fstatat(dirFd_, baseName_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode) &&
      !S_ISLNK(st.st_mode))
    NotRegular(target_);
  if (renameat(dirFd_, tempName_.c_str(), dirFd_, baseName_.c_str()) != 0)
    CannotCreate(target_, errno);
  committed_ = true;
  ForgetPending(slot_);
  slot_ = -1;
}
