#include "platform/OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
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

bool IsNameChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Exactly the names RandomTempName makes.
bool IsTempName(const char* name) {
  if (std::strncmp(name, ".ss", 3) != 0) return false;
  for (int i = 3; i < 9; ++i)
    if (!IsNameChar(name[i])) return false;
  return name[9] == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether name in dirFd is still the file open as fd.
bool StillNamed(int dirFd, const std::string& name, int fd) {
  struct stat byName {};
  struct stat byFd {};
  return fstatat(dirFd, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &byFd) == 0 &&
         SameFile(byName, byFd);
}

// A regular file of this user with no other name.
bool MayBeOurs(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
}

// A new file with a hidden name in dirFd, locked. The lock is taken after
// the create: a cleaner that took it first has removed the name by then
// (or is about to), which the check of the name afterwards sees.
TFileHandle CreateNamed(int dirFd, std::string& name, int& err) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = RandomTempName();
    // Created as any new file is: 0666 less the umask (or the folder's
    // default ACL).
    TFileHandle fd(
        openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666));
    if (!fd) {
      err = errno;
      if (err != EEXIST) return {};
      continue;
    }
    // (A file system without flock gets no lock; no cleaner removes its
    // files then.)
    while (flock(fd.Get(), LOCK_EX) != 0 && errno == EINTR) {
    }
    if (StillNamed(dirFd, name, fd.Get())) return fd;
  }
  err = EEXIST;
  return {};
}

// A new unnamed file in the folder at dirFd, locked, that /proc/self/fd
// can open; empty where the file system or the kernel cannot.
TFileHandle CreateUnnamed(int dirFd) {
  TFileHandle fd(openat(dirFd, ".", O_TMPFILE | O_RDWR | O_NOCTTY | O_CLOEXEC, 0666));
  if (!fd) return {};
  struct stat st {};
  const std::string proc = "/proc/self/fd/" + std::to_string(fd.Get());
  if (stat(proc.c_str(), &st) != 0 || flock(fd.Get(), LOCK_EX) != 0) return {};
  return fd;
}

// Gives the unnamed file fd the name name in dirFd: through /proc (which
// any user may), else by the descriptor itself (which some kernels keep to
// privileged programs).
bool LinkUnnamed(int fd, int dirFd, const std::string& name, int& err) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, proc.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  err = errno;
  if (err == EEXIST) return false;
  if (linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) err = EEXIST;
  return false;
}

}  // namespace

int RemoveLeftoverOutputFiles(int dirFd) {
  const int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return 0;
  DIR* dir = fdopendir(listFd);
  if (!dir) {
    close(listFd);
    return 0;
  }
  int removed = 0;
  while (const dirent* e = readdir(dir)) {
    if (!IsTempName(e->d_name)) continue;
    // Looked at before it is opened, so that no device or FIFO is.
    struct stat st {};
    if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !MayBeOurs(st)) continue;
    TFileHandle fd(
        openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd || fstat(fd.Get(), &st) != 0 || !MayBeOurs(st)) continue;
    // A live output holds its lock until the rename.
    if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) continue;
    if (!StillNamed(dirFd, e->d_name, fd.Get())) continue;
    if (unlinkat(dirFd, e->d_name, 0) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

void RemovePendingOutputFiles() {
  const int savedErrno = errno;
  for (TPendingSlot& slot : pending) {
    if (slot.state.load() == 2) unlinkat(slot.dirFd, slot.name, 0);
  }
  errno = savedErrno;
}

// ---------------------------------------------------------------- output file

TOutputFile::TOutputFile(const std::string& target, TTemp temp) : target_(target) {
  const std::string resolved = ResolveTarget(target);
  struct stat st {};
  if (lstat(resolved.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) NotRegular(target);
  baseName_ = BaseName(resolved);
  if (baseName_.empty() || baseName_ == "." || baseName_ == "..") CannotCreate(target, EISDIR);
  const std::string dir = DirName(resolved);
  dirPath_ = (dir == "/" ? std::string() : dir) + "/";
  dirFd_ = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dirFd_ < 0) CannotCreate(target, errno);

  InstallSignalHandlers();
  RemoveLeftoverOutputFiles(dirFd_);
  if (temp == TTemp::Unnamed) file_ = CreateUnnamed(dirFd_);
  int err = 0;
  if (file_) {
    tempPath_ = "/proc/self/fd/" + std::to_string(file_.Get());
  } else {
    {
      TSignalBlock block;
      file_ = CreateNamed(dirFd_, tempName_, err);
      if (file_) {
        named_ = true;
        slot_ = RegisterPending(dirFd_, tempName_);
      }
    }
    if (!file_) {
      close(dirFd_);
      dirFd_ = -1;
      CannotCreate(target, err);
    }
    tempPath_ = dirPath_ + tempName_;
  }
  try {
    const int streamFd = fcntl(file_.Get(), F_DUPFD_CLOEXEC, 0);
    if (streamFd < 0) CannotCreate(target, errno);
    stream_ = std::make_unique<TFileStream>(streamFd, target);
  } catch (...) {
    DropTemp();
    close(dirFd_);
    dirFd_ = -1;
    throw;
  }
}

void TOutputFile::DropTemp() {
  stream_.reset();
  if (named_ && unlinkat(dirFd_, tempName_.c_str(), 0) != 0 && errno != ENOENT) leftover_ = errno;
  named_ = false;
  ForgetPending(slot_);
  slot_ = -1;
  file_.Reset();
}

TOutputFile::~TOutputFile() {
  if (dirFd_ < 0) return;
  if (!committed_) {
    DropTemp();
    // Nothing to throw to: the one line a person may see.
    if (leftover_ != 0) {
      std::fprintf(stderr, "Cannot remove the unfinished file \"%s\". %s\n", tempPath_.c_str(),
                   std::strerror(leftover_));
    }
  }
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
  if (!named_) {
    TSignalBlock block;
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
      tempName_ = RandomTempName();
      if (LinkUnnamed(file_.Get(), dirFd_, tempName_, err)) {
        named_ = true;
        slot_ = RegisterPending(dirFd_, tempName_);
        break;
      }
    }
    // A folder made read-only meanwhile, for one: the file goes with its
    // descriptor.
    if (!named_) CannotCreate(target_, err);
    tempPath_ = dirPath_ + tempName_;
  }
  // The target may have been replaced since it was checked.
  struct stat st {};
  if (fstatat(dirFd_, baseName_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode) &&
      !S_ISLNK(st.st_mode))
    Fail(-1);
  if (renameat(dirFd_, tempName_.c_str(), dirFd_, baseName_.c_str()) != 0) Fail(errno);
  committed_ = true;
  named_ = false;
  ForgetPending(slot_);
  slot_ = -1;
  // Held until the rename, so that no cleaner takes the file while it has
  // its hidden name.
  file_.Reset();
}

void TOutputFile::Fail(int err) {
  const std::string left = tempPath_;
  DropTemp();
  std::string message =
      err < 0 ? "Cannot create file \"" + target_ + "\": it exists and is not a regular file"
              : "Cannot create file \"" + target_ + "\". " + std::strerror(err);
  if (leftover_ != 0) {
    message += " (the unfinished file \"" + left +
               "\" could not be removed: " + std::strerror(leftover_) + ")";
    leftover_ = 0;
  }
  throw EFileError(message);
}
