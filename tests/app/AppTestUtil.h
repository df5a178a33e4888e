// Helpers of the slide-show tests: scratch folders, small files and running
// the slideshow program.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A fresh folder under the build tree, removed with its contents at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string tmpl = std::string(BINARY_DIR) + "/apptest-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
  }
  ~ScratchFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFileBytes(const std::string& name, const Bytes& bytes) {
  std::ofstream f(name, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteFileText(const std::string& name, const std::string& text) {
  std::ofstream f(name, std::ios::binary);
  f << text;
}

inline Bytes ReadFileBytes(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& name) {
  struct stat st {};
  return stat(name.c_str(), &st) == 0;
}

// Names in a folder (for "no new file" checks), sorted.
inline std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  FILE* p = popen(("ls -A '" + folder + "'").c_str(), "r");
  char line[4096];
  while (p && fgets(line, sizeof line, p)) {
    std::string s = line;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    names.push_back(s);
  }
  if (p) pclose(p);
  return names;
}

struct RunResult {
  int Status = -1;
  std::string Out;
  std::string Err;
};

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the slideshow program in folder with args; stderr is not a terminal.
inline RunResult RunSlideshow(const std::string& folder, const std::vector<std::string>& args) {
  const std::string outFile = folder + "/.run-stdout", errFile = folder + "/.run-stderr";
  std::string cmd = "cd " + Quote(folder) + " && " + Quote(std::string(BINARY_DIR) + "/slideshow");
  for (const std::string& a : args) cmd += " " + Quote(a);
  cmd += " >" + Quote(outFile) + " 2>" + Quote(errFile) + " </dev/null";
  RunResult r;
  const int status = std::system(cmd.c_str());
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const Bytes out = ReadFileBytes(outFile), err = ReadFileBytes(errFile);
  r.Out.assign(out.begin(), out.end());
  r.Err.assign(err.begin(), err.end());
  unlink(outFile.c_str());
  unlink(errFile.c_str());
  return r;
}
