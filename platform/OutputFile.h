// The one way the program writes a result file (a movie, a web page, ...).
//
// The bytes go to a new file beside the target, under a short name of its
// own; Commit renames it over the target, so that the target is replaced
// only by a complete file, at once. Until then the target stays as it was,
// and an output that is dropped (an error, an exception, SIGINT or SIGTERM)
// leaves no file behind.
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

#include "platform/Streams.h"

class TOutputFile {
 public:
  // Resolves the target and creates the temporary file; throws EFileError
  // ("Cannot create file "NAME". reason") when it cannot.
  explicit TOutputFile(const std::string& target);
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
  // Where the bytes are until Commit.
  const std::string& TempPath() const { return tempPath_; }
  // Flushes and closes the file, then renames it over the target. Throws
  // EFileError naming the target when the data cannot be written or the
  // target cannot be replaced (the temporary file is removed then too).
  void Commit();

 private:
  std::string target_;
  std::string tempPath_;
  std::string tempName_;  // in the target's folder
  std::string baseName_;  // of the file to replace, in the same folder
  int dirFd_ = -1;        // the target's folder
  int slot_ = -1;         // in the table of pending files, or -1
  std::unique_ptr<TFileStream> stream_;
  bool committed_ = false;
};

// Removes the temporary files of every output not yet committed. It is
// async-signal-safe: a program with its own SIGINT/SIGTERM handler calls it
// there. Without one, the first TOutputFile installs a handler of its own
// for those two signals (only where their disposition is still the
// default), which calls this, then ends the program by the signal as the
// default would.
void RemovePendingOutputFiles();
