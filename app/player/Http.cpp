// The little of HTTP/1.1 the player's server speaks.
#include "app/player/Http.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace {

// The characters of an HTTP token: ASCII letters, digits and these symbols. The cast keeps isalnum
// from getting a negative value.
bool IsTokenChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (std::isalnum(u)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), IsTokenChar);
}

// Only spaces and tabs are trimmed; a value made only of them gives an empty string.
std::string Trim(const std::string& s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool SameText(const std::string& a, const char* b) {
  return strcasecmp(a.c_str(), b) == 0;
}

// True when a comma-separated header value holds token (in any case).
bool HasToken(const std::string& value, const char* token) {
  std::size_t start = 0;
  // The <= lets an empty item after a final comma be looked at too: "a," checks "a", then "".
  while (start <= value.size()) {
    std::size_t end = value.find(',', start);
    if (end == std::string::npos) end = value.size();
    if (SameText(Trim(value.substr(start, end - start)), token)) return true;
    start = end + 1;
  }
  return false;
}

bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal number of at most 18 digits (so it never overflows).
bool ParseNumber(const std::string& s, uint64_t& value) {
  // Eighteen nines stay below 2^64, so neither the multiplication nor the addition can overflow.
  if (!AllDigits(s) || s.size() > 18) return false;
  value = 0;
  for (const char c : s) value = value * 10 + static_cast<uint64_t>(c - '0');
  return true;
}

// The lines of a head, without their line ends.
std::vector<std::string> Lines(const std::string& head) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < head.size()) {
    std::size_t end = head.find('\n', start);
    if (end == std::string::npos) end = head.size();
    std::size_t stop = end;
    // One CR before the LF is dropped, so "Host: x\r\n" and "Host: x\n" both give "Host: x".
    if (stop > start && head[stop - 1] == '\r') --stop;
    lines.push_back(head.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

bool ParseHttpRequest(const std::string& head, HttpRequest& request) {
  request = HttpRequest{};
  std::vector<std::string> lines = Lines(head);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.empty()) return false;

  const std::string& first = lines[0];
  const std::size_t sp1 = first.find(' ');
  const std::size_t sp2 = sp1 == std::string::npos ? sp1 : first.find(' ', sp1 + 1);
  // Exactly two spaces: "GET / HTTP/1.1" passes; "GET / x HTTP/1.1" fails here, and "GET  /
  // HTTP/1.1" gives an empty target that fails below.
  if (sp2 == std::string::npos || first.find(' ', sp2 + 1) != std::string::npos) return false;
  request.Method = first.substr(0, sp1);
  request.Target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string version = first.substr(sp2 + 1);
  if (!IsToken(request.Method) || request.Target.empty()) return false;
  for (const char c : request.Target) {
    const auto u = static_cast<unsigned char>(c);
    // Spaces, control characters and DEL end the target's check with false; bytes above 0x7F pass.
    if (u <= 0x20 || u == 0x7F) return false;
  }
  if (version == "HTTP/1.1")
    request.Minor = 1;
  else if (version == "HTTP/1.0")
    request.Minor = 0;
  else
    return false;
  // Only HTTP/1.1 keeps the connection by default; a Connection header changes it below.
  request.KeepAlive = request.Minor == 1;

  bool hasLength = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::size_t colon = line.find(':');
    // The name must be a token, so "Host : x", with a space before the colon, is malformed.
    if (colon == std::string::npos || !IsToken(line.substr(0, colon))) return false;
    const std::string name = line.substr(0, colon);
    const std::string value = Trim(line.substr(colon + 1));
    for (const char c : value) {
      const auto u = static_cast<unsigned char>(c);
      // Control characters other than tab make the header, and so the request, malformed.
      if ((u < 0x20 && c != '\t') || u == 0x7F) return false;
    }
    if (SameText(name, "Host")) {
      if (request.HasHost) return false;
      request.HasHost = true;
      request.Host = value;
    } else if (SameText(name, "Range")) {
      // Two Range headers: neither is used.
      request.Range = request.HasRange ? std::string() : value;
      request.HasRange = true;
    } else if (SameText(name, "If-Range")) {
      request.HasIfRange = true;
    } else if (SameText(name, "Connection")) {
      if (HasToken(value, "close")) request.KeepAlive = false;
      if (request.Minor == 0 && HasToken(value, "keep-alive")) request.KeepAlive = true;
    } else if (SameText(name, "Content-Length")) {
      uint64_t length = 0;
      // A second Content-Length is rejected even when it repeats the same number.
      if (hasLength || !ParseNumber(value, length)) return false;
      hasLength = true;
      if (length > 0) request.HasBody = true;
    } else if (SameText(name, "Transfer-Encoding")) {
      // Any Transfer-Encoding value counts as a body, whatever its coding.
      request.HasBody = true;
    }
  }
  // An HTTP/1.0 request without Host keeps the connection open only when
  // asked; 1.1 must name a host.
  return request.Minor == 0 || request.HasHost;
}

bool IsLoopbackHost(const std::string& host, int port) {
  std::string name = host;
  std::string portText;
  const std::size_t colon = host.rfind(':');
  const std::size_t bracket = host.rfind(']');
  // Only a colon after the last ']' starts a port: "[::1]" has none, "[::1]:8080" has one.
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
    name = host.substr(0, colon);
    portText = host.substr(colon + 1);
    uint64_t value = 0;
    // The port must equal the one listened on as a number, in at most five digits: with port 8080,
    // "localhost:08080" passes and "localhost:80800" fails.
    if (!ParseNumber(portText, value) || value != static_cast<uint64_t>(port) ||
        portText.size() > 5)
      return false;
  }
  return name == "127.0.0.1" || SameText(name, "localhost") || name == "[::1]";
}

ByteRange ResolveByteRange(const std::string& value, uint64_t size) {
  ByteRange whole;
  const std::size_t eq = value.find('=');
  // The unit is compared without regard to case, so "Bytes=0-9" is a range.
  if (eq == std::string::npos || !SameText(Trim(value.substr(0, eq)), "bytes")) return whole;
  std::vector<ByteRange> parts;
  std::size_t start = eq + 1;
  int count = 0;
  while (start <= value.size()) {
    std::size_t end = value.find(',', start);
    if (end == std::string::npos) end = value.size();
    const std::string item = Trim(value.substr(start, end - start));
    start = end + 1;
    if (item.empty()) continue;  // "a-b, , c-d" is allowed by the list syntax
    // Every non-empty item counts toward the 16, unsatisfiable ones too.
    if (++count > 16) return whole;
    const std::size_t dash = item.find('-');
    if (dash == std::string::npos) return whole;
    const std::string a = item.substr(0, dash);
    const std::string b = item.substr(dash + 1);
    uint64_t first = 0, last = 0;
    if (a.empty()) {
      // The last N bytes.
      if (!ParseNumber(b, last)) return whole;
      // "-0" and a suffix on an empty file satisfy nothing and are skipped. "-500" on a file of
      // 200 bytes gives First 0, Length 200.
      if (last == 0 || size == 0) continue;
      const uint64_t n = std::min(last, size);
      parts.push_back({ByteRange::Part, size - n, n});
      continue;
    }
    if (!ParseNumber(a, first)) return whole;
    if (b.empty()) {
      // "A-" runs to the end of the file: UINT64_MAX is cut to size - 1 below.
      last = UINT64_MAX;
    } else if (!ParseNumber(b, last) || last < first) {
      return whole;
    }
    // A start at or past the end is skipped as unsatisfiable. "100-199" on a file of 150 bytes
    // gives First 100, Length 50.
    if (first >= size) continue;
    last = std::min(last, size - 1);
    parts.push_back({ByteRange::Part, first, last - first + 1});
  }
  // Only empty items, as in "bytes= , ", asked for nothing: the whole file.
  if (count == 0) return whole;
  if (parts.empty()) return {ByteRange::Unsatisfiable, 0, 0};
  if (parts.size() == 1) return parts[0];
  return whole;
}

const char* HttpReason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 408:
      return "Request Timeout";
    case 416:
      return "Range Not Satisfiable";
    case 421:
      return "Misdirected Request";
    case 431:
      return "Request Header Fields Too Large";
    case 503:
      return "Service Unavailable";
    default:
      // Any other status gets "Unknown".
      return "Unknown";
  }
}
