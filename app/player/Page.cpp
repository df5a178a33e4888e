// Watching movies in a web browser: the movie's header, the web player's
// files and the page that plays a movie with it.
#include "app/player/Page.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "app/player/StagingFolder.h"
#include "output/SWFHeaderReader.h"
#include "platform/FileHandle.h"
#include "platform/FileNames.h"
#include "platform/Streams.h"
#include "swf/SWFConst.h"

namespace {

// Prefixes the problem with the file's name, as "movie.swf: problem".
[[noreturn]] void Fail(const std::string& file, const std::string& problem) {
  throw EFlashError(file + ": " + problem);
}

// Reads up to count bytes; fewer only at the end of the file.
std::size_t ReadSome(int fd, uint8_t* buffer, std::size_t count, const std::string& file) {
  std::size_t done = 0;
  while (done < count) {
    // Interrupted reads are retried and short reads continued; a read of 0 means the end of the
    // file.
    const ssize_t n = read(fd, buffer + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(file, std::string("cannot read the file (") + std::strerror(errno) + ")");
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool PlainName(const std::string& name) {
  // Only ASCII letters, digits, '.', '_' and '-', never a leading dot: no hidden files, no "..",
  // no '/'.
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
  // closedir is the deleter; a folder that cannot be opened lists no files.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return names;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (!PlainName(name)) continue;
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file is listed.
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
    // The temporary file is in the target's folder, so that the rename stays within one file
    // system; mkostemp needs a writable buffer for its XXXXXX.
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
  // Unless Commit renamed it, the temporary file is removed, so a failure leaves the target as it
  // was.
  ~AtomicFile() {
    if (fd_ >= 0) close(fd_);
    if (!temp_.empty()) unlink(temp_.c_str());
  }
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void Write(const void* data, std::size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
      // Partial writes are continued until every byte is out.
      const ssize_t n = write(fd_, p, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail("write");
      p += n;
      size -= static_cast<std::size_t>(n);
    }
  }
  void Commit() {
    const int fd = fd_;
    // fd_ is cleared before close, so the destructor never closes it again, even when Fail throws.
    fd_ = -1;
    // Errors of close are checked before the rename, so a failed write never replaces the target.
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

void WriteTextAtomically(const std::string& target, const std::string& text) {
  AtomicFile out(target);
  out.Write(text.data(), text.size());
  out.Commit();
}

// An EFlashError while opening or reading gives an empty string; a file longer than limit is cut
// to limit bytes.
std::string ReadSmallTextFile(const std::string& file, std::size_t limit) {
  try {
    const TFileHandle fd = OpenRegularFile(file);
    std::string text(limit, '\0');
    text.resize(ReadSome(fd.Get(), reinterpret_cast<uint8_t*>(text.data()), limit, file));
    return text;
  } catch (const EFlashError&) {
    return {};
  }
}

// What a page needs of a header: a stage of at least one pixel each way.
SwfStage StageOf(const TSWFHeader& header, const std::string& file) {
  // The stage is in twips, 20 to a pixel; the 64-bit subtraction cannot overflow for any 32-bit
  // edges.
  const int64_t width = int64_t{header.Stage.Right} - header.Stage.Left;
  const int64_t height = int64_t{header.Stage.Bottom} - header.Stage.Top;
  if (width <= 0 || height <= 0)
    Fail(file, "the header gives an empty stage (" + std::to_string(width / 20) + " x " +
                   std::to_string(height / 20) + " pixels)");
  SwfStage stage;
  stage.Signature = header.Signature;
  stage.Version = header.Version;
  // Rounded to the nearest pixel: 10999 twips give (10999 + 10) / 20 = 550 pixels; 9 twips give 0,
  // raised to 1.
  stage.Width = static_cast<int>(std::max<int64_t>(1, (width + 10) / 20));
  stage.Height = static_cast<int>(std::max<int64_t>(1, (height + 10) / 20));
  // The rate is 8.8 fixed point: 0x1800 gives 24.0 and 0x0C80 gives 12.5.
  stage.FrameRate = (header.FrameRate >> 8) + (header.FrameRate & 0xFF) / 256.0;
  stage.FrameCount = header.FrameCount;
  return stage;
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
          // Control characters, tab and line ends among them, and DEL are left out.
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
      // E0 with a second byte below A0 is overlong; ED with A0 or above encodes a surrogate.
      ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
    }
    if (ok && length == 4) {
      const auto c1 = static_cast<unsigned char>(text[i + 1]);
      // F0 with a second byte below 90 is overlong; F4 with 90 or above lies past U+10FFFF.
      ok = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
    }
    if (ok) {
      out.append(text, i, length);
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      // One U+FFFD for the bad byte, then decoding goes on from the next byte: "\xC3(" gives
      // U+FFFD then "(".
      ++i;
    }
  }
  return out;
}

// The running program's file.
std::string ProgramFile() {
  char self[PATH_MAX];
  // readlink writes no terminating zero, so the length it returns makes the string.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0)
    throw EFlashError("The web player cannot be looked for: the program's path is unknown");
  return std::string(self, static_cast<std::size_t>(n));
}

// The largest page template read.
constexpr std::size_t MaxPageTemplate = 64 * 1024;

// Put into the page as it is, not escaped, so it may hold markup.
const char* const PublishedNote =
    "This slide show plays in the web browser with the Ruffle Flash player. Open this page from "
    "a web server (an http:// address), not as a file: for example, run <code>python3 -m "
    "http.server</code> in its folder and open <code>http://localhost:8000/</code> in the "
    "browser.";
const char* const ServedNote = "Starting the player&hellip;";

// A string for a script inside the page: JSON-quoted, with "<" escaped so
// that it can never close the script element.
// "#rrggbb" of 0xRRGGBB.
std::string ColourCss(uint32_t rgb) {
  char buf[8];
  // Only the low 24 bits are used: 0x00336699 gives "#336699".
  std::snprintf(buf, sizeof buf, "#%06x", rgb & 0xFFFFFFu);
  return buf;
}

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
  return StageOf(ReadSWFHeader(head, swfFile), swfFile);
}

namespace {

// The colour of the movie's SetBackgroundColor among its first tags (before
// its first frame ends, and within the first 64 KiB after the header).
bool ReadBackground(TSWFMovieReader& movie, uint32_t& colour) {
  constexpr uint64_t kSearched = 64 * 1024;
  const int64_t start = movie.Position();
  uint8_t head[6];
  while (static_cast<uint64_t>(movie.Position() - start) < kSearched) {
    if (movie.Read(head, 2) != 2) return false;
    // A tag's head is a little-endian 16-bit word: the upper 10 bits are the code and the low 6
    // the length, with 0x3F meaning a 32-bit length follows.
    const uint16_t word = static_cast<uint16_t>(head[0] | head[1] << 8);
    const auto code = static_cast<uint16_t>(word >> 6);
    uint64_t length = word & 0x3F;
    if (length == 0x3F) {
      if (movie.Read(head + 2, 4) != 4) return false;
      length = head[2] | head[3] << 8 | head[4] << 16 | uint64_t{head[5]} << 24;
    }
    // A background set after the first frame, or no background at all, leaves the page without
    // one.
    if (code == tag::End || code == tag::ShowFrame) return false;
    if (code == tag::SetBackgroundColor) {
      uint8_t rgb[3];
      if (length < 3 || movie.Read(rgb, 3) != 3) return false;
      colour = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
      return true;
    }
    // Skipped in pieces, never past what was searched.
    if (length > kSearched) return false;
    uint8_t skip[4096];
    while (length > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(length, sizeof skip));
      if (movie.Read(skip, n) != n) return false;
      length -= n;
    }
  }
  return false;
}

}  // namespace

SwfStage ReadSwfStage(const std::string& swfFile) {
  // A missing or damaged header throws here; only the search for the background is caught below.
  TFileStream in(swfFile, TFileMode::OpenRead);
  TSWFMovieReader movie(in, swfFile);
  SwfStage stage = StageOf(movie.Header(), swfFile);
  try {
    stage.HasBackground = ReadBackground(movie, stage.Background);
  } catch (const EFlashError&) {
    // A damaged body leaves the page black; the player says what is wrong.
    stage.HasBackground = false;
  }
  return stage;
}

std::string FindWebPlayerNear(const std::string& programFile) {
  const std::string bin = FolderOf(programFile);
  // Looked for beside the program, then in the share folder of the prefix the program is installed
  // under.
  const std::string candidates[] = {bin + "/ruffle", bin + "/../share/pelmora-slideshow/ruffle"};
  for (const std::string& folder : candidates) {
    struct stat st {};
    if (stat((folder + "/ruffle.js").c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      char resolved[PATH_MAX];
      // The folder is resolved to an absolute path when realpath can resolve it, else returned as
      // found.
      return realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
    }
  }
  throw EFlashError("The web player (Ruffle) is missing (looked for in " + candidates[0] + " and " +
                    candidates[1] +
                    "): run scripts/install-deps, then build again (or cmake --install)");
}

std::string FindWebPlayer() {
  return FindWebPlayerNear(ProgramFile());
}

std::string WebPlayerVersion(const std::string& playerFolder) {
  // No JSON parser: the value is the text between the first two quotes after the colon that
  // follows the first "version" key.
  const std::string json = ReadSmallTextFile(playerFolder + "/package.json", 64 * 1024);
  const std::size_t key = json.find("\"version\"");
  if (key == std::string::npos) return "unknown";
  const std::size_t open = json.find('"', json.find(':', key));
  const std::size_t close = open == std::string::npos ? open : json.find('"', open + 1);
  // A missing quote, or a value of more than 63 characters, gives "unknown".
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
  // Skips the copy when the marker names the same version and ruffle.js is there; an "unknown"
  // version is always copied again.
  if (IsFolder(target) && version != "unknown" && ReadSmallTextFile(marker, 256) == markerText &&
      FileExists(target + "/ruffle.js"))
    return;
  const std::vector<std::string> scripts = WebPlayerScripts(playerFolder);
  if (std::find(scripts.begin(), scripts.end(), "ruffle.js") == scripts.end())
    throw EFlashError(playerFolder + ": the web player's ruffle.js is missing");
  struct stat st {};
  // A file where the folder should be is refused before anything is staged.
  if (stat(target.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
    throw EFileError("Cannot create folder \"" + target + "\": a file of that name is in the way");
  std::vector<std::string> files = scripts;
  for (const std::string& name : PlainFiles(playerFolder))
    if (name.rfind("LICENSE", 0) == 0 || name == "package.json") files.push_back(name);
  // All or nothing: the copy is made in a hidden folder beside target and
  // put in its place whole, so that a full disk leaves neither an empty nor
  // a half-copied player behind.
  StagingFolder staging(target);
  for (const std::string& name : files) staging.Copy(playerFolder + "/" + name, name);
  // The marker is written with the rest, so a skipped copy above always means a whole one was
  // committed.
  staging.Write(WebPlayerMarker, markerText);
  staging.Commit();
}

std::string UrlPathSegment(const std::string& name) {
  static const char* const hex = "0123456789ABCDEF";
  std::string out;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    // Every byte outside the unreserved set is percent-encoded with capital hex digits: "my
    // show.swf" gives "my%20show.swf".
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
  // ".swf" is dropped in any case, but only after a name of at least one character: "Show.SWF"
  // gives "Show.html", "a/.swf" gives "a/.swf.html".
  if (base.size() > nameStart + 4) {
    std::string ext = base.substr(base.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".swf") base.resize(base.size() - 4);
  }
  return base + ".html";
}

const char* const PageTemplateName = "show-page.html";

std::string FindPageTemplateNear(const std::string& programFile) {
  // The template is looked for in the folder that holds the web player's folder.
  const std::string file = FolderOf(FindWebPlayerNear(programFile)) + "/" + PageTemplateName;
  struct stat st {};
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    throw EFlashError("The player's page " + file +
                      " is missing: build again (or cmake --install)");
  return file;
}

std::string FindPageTemplate() {
  return FindPageTemplateNear(ProgramFile());
}

std::string ReadPageTemplate(const std::string& file) {
  std::string reason;
  TFileHandle fd = OpenRegularFile(file, reason);
  if (!fd) Fail(file, "cannot open the player's page (" + reason + ")");
  // One byte more than the limit is read, so that a template of exactly the limit is taken and a
  // longer one is detected.
  std::string text(MaxPageTemplate + 1, '\0');
  text.resize(ReadSome(fd.Get(), reinterpret_cast<uint8_t*>(text.data()), text.size(), file));
  if (text.size() > MaxPageTemplate)
    Fail(file, "the player's page is longer than " + std::to_string(MaxPageTemplate) + " bytes");
  return text;
}

std::string ShowPageHtml(const ShowPage& page, const std::string& pageTemplate) {
  // Title and player address are escaped for HTML, strings for the script are JSON-quoted; the
  // note is put in as it is.
  const std::map<std::string, std::string> values = {
      {"TITLE", HtmlText(page.Title)},
      {"WIDTH", std::to_string(std::max(1, page.Width))},
      {"HEIGHT", std::to_string(std::max(1, page.Height))},
      {"NOTE", page.Published ? PublishedNote : ServedNote},
      {"PLAYER_URL", HtmlText(page.PlayerUrl)},
      {"PLAYER_URL_STRING", ScriptString(page.PlayerUrl)},
      {"MOVIE_URL_STRING", ScriptString(page.MovieUrl)},
      {"BACKGROUND", ColourCss(page.Background)},
  };
  // One pass: what is put in is never looked at again. A field is "{{NAME}}"
  // of capitals and '_'; other braces are the page's own text.
  std::string html;
  std::size_t pos = 0;
  std::size_t from = 0;
  while (true) {
    const std::size_t open = pageTemplate.find("{{", from);
    if (open == std::string::npos) break;
    std::size_t end = open + 2;
    while (end < pageTemplate.size() &&
           ((pageTemplate[end] >= 'A' && pageTemplate[end] <= 'Z') || pageTemplate[end] == '_'))
      ++end;
    // "{{ x }}", "{{title}}" and a "{{" with no closing braces are left as text; "{{{TITLE}}}"
    // gives "{", the title and "}", since the search then moves on by one character.
    if (end == open + 2 || pageTemplate.compare(end, 2, "}}") != 0) {
      from = open + 1;
      continue;
    }
    const std::string name = pageTemplate.substr(open + 2, end - open - 2);
    const auto value = values.find(name);
    // A well-formed field of unknown name stops the page, with at most 40 characters of the name
    // shown.
    if (value == values.end())
      throw EFlashError("the player's page holds an unknown field {{" + name.substr(0, 40) + "}}");
    html.append(pageTemplate, pos, open - pos);
    html += value->second;
    // Both the copy position and the search go on after the closing braces, so an inserted value
    // is never searched.
    pos = from = end + 2;
  }
  html.append(pageTemplate, pos, std::string::npos);
  return html;
}

std::string ShowPageHtml(const ShowPage& page) {
  return ShowPageHtml(page, ReadPageTemplate(FindPageTemplate()));
}

std::string WriteShowPage(const std::string& swfFile, const std::string& playerUrl) {
  const SwfStage stage = ReadSwfStage(swfFile);
  ShowPage page;
  page.Title = ExtractFileName(swfFile);
  // The movie is addressed by its own name, relative to the page beside it.
  page.MovieUrl = UrlPathSegment(page.Title);
  page.Width = stage.Width;
  page.Height = stage.Height;
  page.Background = stage.Background;
  page.Published = true;
  if (playerUrl.empty()) {
    // Without a player address, the player is copied into a "ruffle" folder beside the movie and
    // the page points at it.
    CopyWebPlayer(FindWebPlayer(), FolderOf(swfFile) + "/ruffle");
    page.PlayerUrl = "ruffle/ruffle.js";
  } else {
    page.PlayerUrl = PlayerScriptUrl(playerUrl);
  }
  const std::string pageFile = ShowPageFile(swfFile);
  // Written through a temporary file renamed over the page, so the page is the old one or the
  // whole new one.
  WriteTextAtomically(pageFile, ShowPageHtml(page));
  return pageFile;
}
