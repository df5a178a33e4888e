// Watching movies in a web browser: the movie's header, the web player's
// files and the page that plays a movie with it.
#include "app/player/Page.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/FileNames.h"
#include "platform/Streams.h"

namespace {

// Signature, version, file length, then at most 17 bytes of stage rectangle
// (5 + 4 × 31 bits), frame rate and frame count.
constexpr std::size_t SwfHeadLength = 8 + 17 + 4;
// A compressed header is looked for in this much of the file at most.
constexpr std::size_t MaxCompressedHead = 64 * 1024;

[[noreturn]] void Fail(const std::string& file, const std::string& problem) {
  throw EFlashError(file + ": " + problem);
}

// An open file descriptor, closed on every way out.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int Get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Opens a regular file for reading without ever blocking on a special file.
int OpenRegularFile(const std::string& file) {
  FileHandle fd(open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.Get() < 0) Fail(file, std::string("cannot open the file (") + std::strerror(errno) + ")");
  struct stat st {};
  if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) Fail(file, "not a regular file");
  const int flags = fcntl(fd.Get(), F_GETFL);
  if (flags >= 0) fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd.Release();
}

// Reads up to count bytes; fewer only at the end of the file.
std::size_t ReadSome(int fd, uint8_t* buffer, std::size_t count, const std::string& file) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = read(fd, buffer + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(file, std::string("cannot read the file (") + std::strerror(errno) + ")");
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// The first bytes of the file as they are without compression: for "CWS"
// the leading eight bytes, then as much inflated data as the header needs.
std::vector<uint8_t> ReadHead(const std::string& file) {
  FileHandle fd(OpenRegularFile(file));
  std::vector<uint8_t> head(SwfHeadLength);
  head.resize(ReadSome(fd.Get(), head.data(), head.size(), file));
  if (head.size() < 8 || head[0] != 'C' || head[1] != 'W' || head[2] != 'S') return head;

  std::vector<uint8_t> out(head.begin(), head.begin() + 8);
  std::vector<uint8_t> compressed(head.begin() + 8, head.end());
  z_stream z{};
  if (inflateInit(&z) != Z_OK) Fail(file, "cannot start zlib");
  std::unique_ptr<z_stream, int (*)(z_stream*)> end(&z, inflateEnd);
  uint8_t piece[SwfHeadLength];
  std::size_t readSoFar = head.size();
  while (out.size() < SwfHeadLength) {
    if (compressed.empty()) {
      if (readSoFar >= MaxCompressedHead) break;
      compressed.resize(1024);
      compressed.resize(ReadSome(fd.Get(), compressed.data(), compressed.size(), file));
      readSoFar += compressed.size();
      if (compressed.empty()) break;
    }
    z.next_in = compressed.data();
    z.avail_in = static_cast<uInt>(compressed.size());
    z.next_out = piece;
    z.avail_out = static_cast<uInt>(SwfHeadLength - out.size());
    const int rc = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), piece, z.next_out);
    compressed.erase(compressed.begin(), compressed.end() - z.avail_in);
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR)
      Fail(file, std::string("damaged compressed data (") + (z.msg ? z.msg : "zlib error") + ")");
  }
  return out;
}

// Bits of the stage rectangle, most significant first.
class BitReader {
 public:
  BitReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Read(int count, uint32_t& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
      if (pos_ / 8 >= size_) return false;
      value = value << 1 | ((data_[pos_ / 8] >> (7 - pos_ % 8)) & 1u);
      ++pos_;
    }
    return true;
  }
  std::size_t BytesUsed() const { return (pos_ + 7) / 8; }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

int32_t SignExtend(uint32_t value, int bits) {
  if (bits == 0) return 0;
  const uint32_t sign = 1u << (bits - 1);
  return static_cast<int32_t>((value ^ sign) - sign);
}

bool PlainName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Regular files of a folder with plain names, sorted.
std::vector<std::string> PlainFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return names;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (!PlainName(name)) continue;
    struct stat st {};
    if (stat((folder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Writes bytes to target through a temporary file in the same folder that is
// renamed over it, so that a reader sees the old file or the whole new one.
class AtomicFile {
 public:
  explicit AtomicFile(const std::string& target) : target_(target) {
    std::string pattern = FolderOf(target) + "/.ssXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) throw EFileError("Cannot create file \"" + target + "\": " + std::strerror(errno));
    temp_ = name.data();
    // As a file created the usual way: 0666 less the umask.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
  }
  ~AtomicFile() {
    if (fd_ >= 0) close(fd_);
    if (!temp_.empty()) unlink(temp_.c_str());
  }
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void Write(const void* data, std::size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
      const ssize_t n = write(fd_, p, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail("write");
      p += n;
      size -= static_cast<std::size_t>(n);
    }
  }
  void Commit() {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) Fail("write");
    if (rename(temp_.c_str(), target_.c_str()) != 0) Fail("rename");
    temp_.clear();
  }

 private:
  [[noreturn]] void Fail(const char* step) {
    throw EFileError("Cannot write file \"" + target_ + "\": " + std::strerror(errno) + " (" +
                     step + ")");
  }
  std::string target_;
  std::string temp_;
  int fd_ = -1;
};

void CopyFileAtomically(const std::string& source, const std::string& target) {
  FileHandle in(OpenRegularFile(source));
  AtomicFile out(target);
  std::vector<uint8_t> buffer(256 * 1024);
  while (true) {
    const std::size_t n = ReadSome(in.Get(), buffer.data(), buffer.size(), source);
    if (n == 0) break;
    out.Write(buffer.data(), n);
  }
  out.Commit();
}

void WriteTextAtomically(const std::string& target, const std::string& text) {
  AtomicFile out(target);
  out.Write(text.data(), text.size());
  out.Commit();
}

std::string ReadSmallTextFile(const std::string& file, std::size_t limit) {
  try {
    FileHandle fd(OpenRegularFile(file));
    std::string text(limit, '\0');
    text.resize(ReadSome(fd.Get(), reinterpret_cast<uint8_t*>(text.data()), limit, file));
    return text;
  } catch (const EFlashError&) {
    return {};
  }
}

// Text for HTML: the markup characters escaped, bytes that are not UTF-8
// replaced by U+FFFD and control characters left out.
std::string HtmlText(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        case '\'':
          out += "&#39;";
          break;
        default:
          if (c >= 0x20 && c != 0x7F) out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // One whole UTF-8 sequence (no overlong forms, no surrogates), or U+FFFD.
    const int length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    bool ok = length > 0 && c < 0xF5 && i + length <= text.size();
    for (int k = 1; ok && k < length; ++k)
      ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (ok && length == 3) {
      const auto c1 = static_cast<unsigned char>(text[i + 1]);
      ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
    }
    if (ok && length == 4) {
      const auto c1 = static_cast<unsigned char>(text[i + 1]);
      ok = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
    }
    if (ok) {
      out.append(text, i, length);
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

// A string for a script inside the page: JSON-quoted, with "<" escaped so
// that it can never close the script element.
std::string ScriptString(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

}  // namespace

std::string PlayerScriptUrl(const std::string& playerUrl) {
  for (const char ch : playerUrl) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F || ch == '"' || ch == '\'' || ch == '<' || ch == '>' || ch == '\\' ||
        ch == '`')
      throw EFlashError("the player address '" + playerUrl +
                        "' holds a character an address cannot have (spaces, quotes, <, >)");
  }
  if (EndsWith(playerUrl, ".js")) return playerUrl;
  return playerUrl + (EndsWith(playerUrl, "/") ? "" : "/") + "ruffle.js";
}

const char* const WebPlayerMarker = "player-version.txt";

SwfStage ReadSwfStage(const std::vector<uint8_t>& head, const std::string& swfFile) {
  if (head.size() < 3 ||
      !((head[0] == 'F' || head[0] == 'C') && head[1] == 'W' && head[2] == 'S')) {
    if (head.size() >= 3 && head[0] == 'Z' && head[1] == 'W' && head[2] == 'S')
      Fail(swfFile, "LZMA-compressed SWF files (ZWS) are not supported");
    Fail(swfFile, "not an SWF file (it does not begin with FWS or CWS)");
  }
  SwfStage stage;
  stage.Signature.assign(head.begin(), head.begin() + 3);
  if (head.size() < 9) Fail(swfFile, "the file ends inside its header");
  stage.Version = head[3];
  BitReader bits(head.data() + 8, head.size() - 8);
  uint32_t nbits = 0, v[4] = {};
  bool ok = bits.Read(5, nbits);
  for (uint32_t& value : v) ok = ok && bits.Read(static_cast<int>(nbits), value);
  const std::size_t rest = 8 + bits.BytesUsed();
  if (!ok || head.size() < rest + 4) Fail(swfFile, "the file ends inside its header");
  const int n = static_cast<int>(nbits);
  const int64_t width = int64_t{SignExtend(v[1], n)} - SignExtend(v[0], n);
  const int64_t height = int64_t{SignExtend(v[3], n)} - SignExtend(v[2], n);
  if (width <= 0 || height <= 0)
    Fail(swfFile, "the header gives an empty stage (" + std::to_string(width / 20) + " x " +
                      std::to_string(height / 20) + " pixels)");
  stage.Width = static_cast<int>(std::max<int64_t>(1, (width + 10) / 20));
  stage.Height = static_cast<int>(std::max<int64_t>(1, (height + 10) / 20));
  stage.FrameRate = head[rest + 1] + head[rest] / 256.0;
  stage.FrameCount = static_cast<uint16_t>(head[rest + 2] | head[rest + 3] << 8);
  return stage;
}

SwfStage ReadSwfStage(const std::string& swfFile) {
  return ReadSwfStage(ReadHead(swfFile), swfFile);
}

std::string FindWebPlayerNear(const std::string& programFile) {
  const std::string bin = FolderOf(programFile);
  const std::string candidates[] = {bin + "/ruffle", bin + "/../share/pelmora-slideshow/ruffle"};
  for (const std::string& folder : candidates) {
    struct stat st {};
    if (stat((folder + "/ruffle.js").c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      char resolved[PATH_MAX];
      return realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
    }
  }
  throw EFlashError("The web player (Ruffle) is missing (looked for in " + candidates[0] + " and " +
                    candidates[1] +
                    "): run scripts/install-deps, then build again (or cmake --install)");
}

std::string FindWebPlayer() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0)
    throw EFlashError("The web player cannot be looked for: the program's path is unknown");
  return FindWebPlayerNear(std::string(self, static_cast<std::size_t>(n)));
}

std::string WebPlayerVersion(const std::string& playerFolder) {
  const std::string json = ReadSmallTextFile(playerFolder + "/package.json", 64 * 1024);
  const std::size_t key = json.find("\"version\"");
  if (key == std::string::npos) return "unknown";
  const std::size_t open = json.find('"', json.find(':', key));
  const std::size_t close = open == std::string::npos ? open : json.find('"', open + 1);
  if (close == std::string::npos || close - open > 64) return "unknown";
  const std::string version = json.substr(open + 1, close - open - 1);
  return PlainName(version) ? version : "unknown";
}

std::vector<std::string> WebPlayerScripts(const std::string& playerFolder) {
  std::vector<std::string> names;
  for (const std::string& name : PlainFiles(playerFolder))
    if (EndsWith(name, ".js") || EndsWith(name, ".wasm")) names.push_back(name);
  return names;
}

void CopyWebPlayer(const std::string& playerFolder, const std::string& target) {
  const std::string version = WebPlayerVersion(playerFolder);
  const std::string marker = target + "/" + WebPlayerMarker;
  const std::string markerText = "@ruffle-rs/ruffle " + version + "\n";
  if (IsFolder(target) && version != "unknown" && ReadSmallTextFile(marker, 256) == markerText &&
      FileExists(target + "/ruffle.js"))
    return;
  const std::vector<std::string> scripts = WebPlayerScripts(playerFolder);
  if (std::find(scripts.begin(), scripts.end(), "ruffle.js") == scripts.end())
    throw EFlashError(playerFolder + ": the web player's ruffle.js is missing");
  if (mkdir(target.c_str(), 0777) != 0 && errno != EEXIST)
    throw EFileError("Cannot create folder \"" + target + "\": " + std::strerror(errno));
  if (!IsFolder(target))
    throw EFileError("Cannot create folder \"" + target + "\": a file of that name is in the way");
  std::vector<std::string> files = scripts;
  for (const std::string& name : PlainFiles(playerFolder))
    if (name.rfind("LICENSE", 0) == 0 || name == "package.json") files.push_back(name);
  for (const std::string& name : files)
    CopyFileAtomically(playerFolder + "/" + name, target + "/" + name);
  WriteTextAtomically(marker, markerText);
}

std::string UrlPathSegment(const std::string& name) {
  static const char* const hex = "0123456789ABCDEF";
  std::string out;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  // "." and ".." are no names in a URL path.
  if (out == ".") return "%2E";
  if (out == "..") return "%2E%2E";
  return out;
}

std::string ShowPageFile(const std::string& swfFile) {
  std::string base = swfFile;
  const std::size_t slash = base.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (base.size() > nameStart + 4) {
    std::string ext = base.substr(base.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".swf") base.resize(base.size() - 4);
  }
  return base + ".html";
}

std::string ShowPageHtml(const ShowPage& page) {
  const std::string w = std::to_string(std::max(1, page.Width));
  const std::string h = std::to_string(std::max(1, page.Height));
  const std::string note =
      page.Published
          ? "This slide show plays in the web browser with the Ruffle Flash player. Open this "
            "page from a web server (an http:// address), not as a file: for example, run "
            "<code>python3 -m http.server</code> in its folder and open "
            "<code>http://localhost:8000/</code> in the browser."
          : "Starting the player&hellip;";
  std::string html;
  html += "<!DOCTYPE html>\n<html lang=\"en\" data-player=\"loading\">\n<head>\n";
  html += "<meta charset=\"utf-8\">\n";
  html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  html += "<meta name=\"generator\" content=\"Pelmora SlideShow Maker\">\n";
  html += "<title>" + HtmlText(page.Title) + "</title>\n";
  html += "<style>\n";
  html +=
      "html, body { margin: 0; width: 100%; height: 100%; background: #000; overflow: hidden; }\n";
  html +=
      "#stage { position: fixed; inset: 0; display: flex; align-items: center; "
      "justify-content: center; }\n";
  html += "#player { display: block; width: min(100vw, calc(100vh * " + w + " / " + h +
          ")); height: min(100vh, calc(100vw * " + h + " / " + w + ")); }\n";
  html +=
      "#note { position: fixed; left: 0; right: 0; top: 40%; margin: 0 auto; "
      "max-width: 36em; padding: 1em; color: #ddd; font: 16px/1.5 sans-serif; "
      "text-align: center; }\n";
  html += "#note code { color: #fff; }\n";
  html += "#note.failed { color: #fc6; }\n";
  html += "</style>\n</head>\n<body>\n";
  html += "<div id=\"stage\"></div>\n";
  html += "<p id=\"note\">" + note + "</p>\n";
  html +=
      "<noscript><p id=\"noscript\" style=\"color: #fc6; font: 16px sans-serif; "
      "text-align: center\">The player needs JavaScript, and the page a web server: it "
      "cannot be opened as a file.</p></noscript>\n";
  html += "<script>\n";
  html += "window.RufflePlayer = window.RufflePlayer || {};\n";
  // Settings made before the page's (a test's choice of renderer, say) stay
  // unless the page sets them itself.
  html += "window.RufflePlayer.config = Object.assign({}, window.RufflePlayer.config, {\n";
  html += "  autoplay: \"on\",\n";
  html += "  unmuteOverlay: \"hidden\",\n";
  html += "  letterbox: \"on\",\n";
  html += "  contextMenu: \"off\",\n";
  html += "  backgroundColor: \"#000000\",\n";
  html += "  allowScriptAccess: false,\n";
  html += "  warnOnUnsupportedContent: false,\n";
  html += "  showSwfDownload: false,\n";
  html += "  polyfills: false,\n";
  html += "});\n";
  html += "</script>\n";
  html += "<script src=\"" + HtmlText(page.PlayerUrl) + "\"></script>\n";
  html += "<script>\n";
  html += "(function () {\n";
  html += "  \"use strict\";\n";
  html += "  var root = document.documentElement;\n";
  html += "  var note = document.getElementById(\"note\");\n";
  html += "  function fail(text) {\n";
  html += "    root.dataset.player = \"failed\";\n";
  html += "    note.className = \"failed\";\n";
  html += "    if (text) note.textContent = text;\n";
  html += "    note.hidden = false;\n";
  html += "  }\n";
  html += "  if (location.protocol === \"file:\") {\n";
  html += "    fail(\"\");\n";
  html += "    return;\n";
  html += "  }\n";
  html += "  if (!window.RufflePlayer.newest) {\n";
  html += "    fail(\"The player could not be loaded from \" + " + ScriptString(page.PlayerUrl) +
          " + \".\");\n";
  html += "    return;\n";
  html += "  }\n";
  html += "  var player = window.RufflePlayer.newest().createPlayer();\n";
  html += "  player.id = \"player\";\n";
  html += "  document.getElementById(\"stage\").appendChild(player);\n";
  html += "  player.addEventListener(\"loadeddata\", function () {\n";
  html += "    note.hidden = true;\n";
  html += "    window.slideShowStart = performance.now();\n";
  html += "    root.dataset.player = \"playing\";\n";
  html += "  });\n";
  html += "  player.ruffle().load(" + ScriptString(page.MovieUrl) + ").catch(function (e) {\n";
  html += "    fail(\"The movie could not be played: \" + e);\n";
  html += "  });\n";
  html += "})();\n";
  html += "</script>\n</body>\n</html>\n";
  return html;
}

std::string WriteShowPage(const std::string& swfFile, const std::string& playerUrl) {
  const SwfStage stage = ReadSwfStage(swfFile);
  ShowPage page;
  page.Title = ExtractFileName(swfFile);
  page.MovieUrl = UrlPathSegment(page.Title);
  page.Width = stage.Width;
  page.Height = stage.Height;
  page.Published = true;
  if (playerUrl.empty()) {
    CopyWebPlayer(FindWebPlayer(), FolderOf(swfFile) + "/ruffle");
    page.PlayerUrl = "ruffle/ruffle.js";
  } else {
    page.PlayerUrl = PlayerScriptUrl(playerUrl);
  }
  const std::string pageFile = ShowPageFile(swfFile);
  WriteTextAtomically(pageFile, ShowPageHtml(page));
  return pageFile;
}
