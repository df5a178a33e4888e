// A folder written whole or not at all: filled under a hidden name beside
// its place, then put there with one rename.
#pragma once

#include <string>
#include <vector>

// Made beside target as ".ss-player-XXXXXX" (0777 less the umask), filled
// with Copy and Write, then renamed to target by Commit, or swapped with the
// folder already there, which is then removed. Not committed, it is removed
// with what was written into it. When target is a link to a folder, that
// folder is replaced and the link stays. Failures throw EFileError naming
// the file in target they were for ("Cannot write file "TARGET/NAME":
// REASON").
class StagingFolder {
 public:
  explicit StagingFolder(const std::string& target);
  ~StagingFolder();
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  // Copies the regular file source in as name.
  void Copy(const std::string& source, const std::string& name);
  // Writes text in as name.
  void Write(const std::string& name, const std::string& text);
  // Puts the folder in target's place.
  void Commit();

 private:
  int Create(const std::string& name);
  void WriteAll(int fd, const void* data, std::size_t size, const std::string& name);
  [[noreturn]] void Fail(const std::string& name);

  std::string target_;  // as given, for messages
  std::string place_;   // where the folder goes: target, or the folder it links to
  std::string path_;    // "" once committed
};
