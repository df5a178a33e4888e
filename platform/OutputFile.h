// The one way the program writes a result file (a movie, a web page, ...).
//
// The bytes go to a new file beside the target that has no name yet (an
// O_TMPFILE file), so that nothing can leave it behind: an error, SIGKILL,
// the OOM killer or a power cut. Commit gives it a short hidden name
// (".ss" and six letters or digits) and renames that over the target, so
// that the target is replaced only by a complete file, at once. Until then
// the target stays as it was.
//
// Where the file system cannot hold an unnamed file, the new file has its
// hidden name from the start; an output that is dropped (an error, an
// exception, SIGINT or SIGTERM) removes it. What a killed program left
// under such a name, the next output into that folder removes: only
// regular files of this user with one link, whose name has exactly that
// form and that no live output holds (each holds an flock on its file
// until the rename).
//
// A target that is a symbolic link keeps the link: the file it leads to is
// the one replaced (for a link that leads nowhere yet, the path it names).
// A target that exists and is not a regular file (a folder, a FIFO, a
// device, a socket) is refused before anything is created, so that an
// output named /dev/null never replaces /dev/null. The new file has the
// permissions of any newly created file (0666 less the umask), whatever the
// file it replaces had. Errors name the target as the caller gave it.
#pragma once

#include <memory>
#include <string>

#include "platform/FileHandle.h"
#include "platform/Streams.h"

class TOutputFile {
 public:
  enum class TTemp {
    Unnamed,  // an unnamed file where the file system can, else a named one
    Named,    // the hidden name from the start
  };

  // Resolves the target, removes leftovers of killed outputs in its folder
  // and creates the temporary file; throws EFileError ("Cannot create file
  // "NAME". reason") when it cannot.
  explicit TOutputFile(const std::string& target, TTemp temp = TTemp::Unnamed);
  // Removes the temporary file unless it was committed.
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // Buffered writes into the temporary file (seekable; errors name the
  // target).
  TStream& Stream();
  // The descriptor of the temporary file, for copies the kernel makes.
  int Descriptor();
  // The target as the caller gave it.
  const std::string& Target() const { return target_; }
  // A path that opens the temporary file until Commit, for writers that
  // want a name: the hidden name, or /proc/self/fd/N for an unnamed file.
  const std::string& TempPath() const { return tempPath_; }
  // Whether the temporary file has a name in the folder while it is written.
  bool Named() const { return named_; }
  // Flushes and closes the file, then renames it over the target. Throws
  // EFileError naming the target when the data cannot be written or the
  // target cannot be replaced (the temporary file is removed then too; if
  // even that fails, as in a folder made read-only meanwhile, the message
  // names the file left behind).
  void Commit();

 private:
  // Closes the temporary file and removes its name, if it has one; when
  // that fails, leftover_ says why.
  void DropTemp();
  // Drops the temporary file and throws "Cannot create file" with err (-1:
  // the target is not a regular file), naming a file left behind.
  [[noreturn]] void Fail(int err);

  std::string target_;
  std::string dirPath_;  // the target's folder, with a slash at the end
  std::string tempPath_;
  std::string tempName_;  // in the target's folder
  std::string baseName_;  // of the file to replace, in the same folder
  int dirFd_ = -1;        // the target's folder
  int slot_ = -1;         // in the table of pending files, or -1
  // The file's own descriptor, beside the stream's: holds the flock until
  // the rename and is the one an unnamed file is linked by.
  TFileHandle file_;
  std::unique_ptr<TFileStream> stream_;
  bool named_ = false;  // tempName_ names the file in the folder
  bool committed_ = false;
  int leftover_ = 0;  // errno of a failed removal of the temporary file
};

// Removes what killed outputs left in the folder dirFd (a descriptor of it,
// O_PATH will do): regular files of this user with one link, named ".ss"
// and six letters or digits, that no live output holds. Each is opened
// without following links or blocking, locked (LOCK_NB) and checked to be
// still the file of that name before it goes. Returns how many went.
int RemoveLeftoverOutputFiles(int dirFd);

// Removes the temporary files of every output not yet committed. It is
// async-signal-safe: a program with its own SIGINT/SIGTERM handler calls it
// there. Without one, the first TOutputFile installs a handler of its own
// for those two signals (only where their disposition is still the
// default), which calls this, then ends the program by the signal as the
// default would.
void RemovePendingOutputFiles();
