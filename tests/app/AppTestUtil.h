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

#include "TestUtil.h"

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
// True when process pid has its new result file open in folder: the unnamed
// file a result is written into ("FOLDER/#INODE (deleted)" in /proc), or the
// hidden named one where the file system has no unnamed files.
inline bool WritesResultIn(pid_t pid, const std::string& given) {
  char real[4096];
  const std::string folder = realpath(given.c_str(), real) ? real : given;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  FILE* p = popen(("ls '" + fds + "' 2>/dev/null").c_str(), "r");
  char line[256];
  bool found = false;
  while (p && fgets(line, sizeof line, p)) {
    std::string fd = line;
    if (!fd.empty() && fd.back() == '\n') fd.pop_back();
    char target[4096];
    const ssize_t n = readlink((fds + "/" + fd).c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string t(target, static_cast<std::size_t>(n));
    if (t.rfind(folder + "/#", 0) == 0 || t.rfind(folder + "/.ss", 0) == 0) found = true;
  }
  if (p) pclose(p);
  return found;
}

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

// Runs program in folder with args; stderr is not a terminal.
inline RunResult RunProgram(const std::string& program, const std::string& folder,
                            const std::vector<std::string>& args) {
  const std::string outFile = folder + "/.run-stdout", errFile = folder + "/.run-stderr";
  std::string cmd = "cd " + Quote(folder) + " && " + Quote(program);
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

// Runs the slideshow program of the build in folder with args.
inline RunResult RunSlideshow(const std::string& folder, const std::vector<std::string>& args) {
  return RunProgram(std::string(BINARY_DIR) + "/slideshow", folder, args);
}

// A 24-bit BMP of w x h pixels with a colour ramp.
inline void WriteBmp(const std::string& name, int w, int h) {
  const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
  const uint32_t imageSize = stride * static_cast<uint32_t>(h);
  Bytes b;
  auto u16 = [&](uint32_t v) { PutLE16(b, v); };
  auto u32 = [&](uint32_t v) { PutLE32(b, v); };
  b.push_back('B');
  b.push_back('M');
  u32(54 + imageSize);
  u32(0);
  u32(54);
  u32(40);
  u32(static_cast<uint32_t>(w));
  u32(static_cast<uint32_t>(h));
  u16(1);
  u16(24);
  u32(0);
  u32(imageSize);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  b.reserve(b.size() + imageSize);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      b.push_back(static_cast<uint8_t>(x * 255 / w));
      b.push_back(static_cast<uint8_t>(y * 255 / h));
      b.push_back(static_cast<uint8_t>((x + y) & 0xFF));
    }
    for (uint32_t pad = static_cast<uint32_t>(w) * 3; pad < stride; ++pad) b.push_back(0);
  }
  WriteFileBytes(name, b);
}

// A mono 16-bit PCM WAV file with a quiet saw tone.
inline void WriteWav(const std::string& name, uint32_t rate, uint32_t samples) {
  Bytes b;
  auto u16 = [&](uint32_t v) { PutLE16(b, v); };
  auto u32 = [&](uint32_t v) { PutLE32(b, v); };
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  tag("RIFF");
  u32(36 + samples * 2);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  tag("data");
  u32(samples * 2);
  for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i % 100) * 100));
  WriteFileBytes(name, b);
}
