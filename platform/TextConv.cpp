#include "platform/TextConv.h"

#include <cstdint>
#include <string_view>

namespace {

// Code points of the bytes 80..9F in Windows-1252.
const char32_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t ByteToCodePoint(uint8_t b) {
  return (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : b;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int CodePointToByte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c < 0x100)) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c) return 0x80 + i;
  return -1;
}

}  // namespace

std::string AnsiToUtf8(const std::string& ansi) {
  std::string out;
  out.reserve(ansi.size() + ansi.size() / 4);
  for (unsigned char b : ansi) AppendUtf8(out, ByteToCodePoint(b));
  return out;
}

namespace {

// The character of the UTF-8 sequence at utf8[i] and its length in bytes;
// length 0 for a byte that starts no valid sequence.
char32_t DecodeUtf8At(const std::string& utf8, std::size_t i, int& len) {
  const std::size_t n = utf8.size();
  auto b = static_cast<uint8_t>(utf8[i]);
  len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  bool ok = len > 0 && i + len <= n;
  char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; ok && k < len; ++k) {
    auto cb = static_cast<uint8_t>(utf8[i + k]);
    if ((cb & 0xC0) != 0x80) ok = false;
    c = (c << 6) | (cb & 0x3F);
  }
  // Overlong forms (such as C0 80 for a 0 byte) are not valid UTF-8.
  if (ok && ((len == 2 && c < 0x80) || (len == 3 && c < 0x800) || (len == 4 && c < 0x10000)))
    ok = false;
  if (!ok) len = 0;
  return c;
}

}  // namespace

std::string Utf8ToAnsi(const std::string& utf8) {
  std::string out;
  std::size_t i = 0, n = utf8.size();
  while (i < n) {
    int len = 0;
    char32_t c = DecodeUtf8At(utf8, i, len);
    if (len == 0) {
      out += utf8[i];
      ++i;
      continue;
    }
    int mapped = CodePointToByte(c);
    out += mapped < 0 ? '?' : static_cast<char>(mapped);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

std::string CodePointsToUtf8(const std::u32string& codePoints) {
  std::string out;
  for (char32_t c : codePoints) AppendUtf8(out, c <= 0x10FFFF ? c : char32_t(0xFFFD));
  return out;
}

std::u32string Utf8ToCodePoints(const std::string& utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  std::size_t i = 0, n = utf8.size();
  while (i < n) {
    int len = 0;
    char32_t c = DecodeUtf8At(utf8, i, len);
    bool valid = len > 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    out += valid ? c : char32_t(0xFFFD);
    i += static_cast<std::size_t>(len > 0 ? len : 1);
  }
  return out;
}

namespace {

// The most a quoted part of a message (a file name, as a rule) and a whole
// message may take, escaped.
constexpr std::size_t NameLimit = 200;
constexpr std::size_t TextLimit = 600;
constexpr char Ellipsis[] = "\xE2\x80\xA6";  // "…" in UTF-8

// The bytes PrintableText writes for c.
std::size_t EscapedWidth(unsigned char c) {
  if (c >= 0x20 && c != 0x7F) return 1;
  return c == '\n' || c == '\t' || c == '\r' || c == 0x1B ? 2 : 4;
}

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// text itself when its escaped form takes at most limit bytes, else its start
// and its end (half the limit each, cut between UTF-8 characters) with an
// ellipsis between.
std::string ShortenMiddle(std::string_view text, std::size_t limit) {
  std::size_t width = 0;
  for (unsigned char c : text) width += EscapedWidth(c);
  if (width <= limit) return std::string(text);
  const std::size_t half = limit / 2;
  std::size_t head = 0;
  for (std::size_t w = 0; head < text.size() && w + EscapedWidth(text[head]) <= half; ++head)
    w += EscapedWidth(text[head]);
  while (head > 0 && IsContinuation(text[head])) --head;
  std::size_t tail = text.size();
  for (std::size_t w = 0; tail > head && w + EscapedWidth(text[tail - 1]) <= half; --tail)
    w += EscapedWidth(text[tail - 1]);
  while (tail < text.size() && IsContinuation(text[tail])) ++tail;
  return std::string(text.substr(0, head)) + Ellipsis + std::string(text.substr(tail));
}

}  // namespace

std::string PrintableText(const std::string& text) {
  // Every quoted part is shortened on its own, so that a message naming two
  // long files keeps the ends of both; then the message as a whole.
  std::string shortened;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t open = text.find('"', pos);
    const std::size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    if (close == std::string::npos) {
      shortened.append(text, pos);
      break;
    }
    shortened.append(text, pos, open + 1 - pos);
    shortened +=
        ShortenMiddle(std::string_view(text).substr(open + 1, close - open - 1), NameLimit);
    shortened += '"';
    pos = close + 1;
  }
  shortened = ShortenMiddle(shortened, TextLimit);

  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(shortened.size());
  for (unsigned char c : shortened) {
    if (c >= 0x20 && c != 0x7F) {
      out += static_cast<char>(c);
      continue;
    }
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case 0x1B:
        out += "\\e";
        break;
      default:
        out += "\\x";
        out += digits[c >> 4];
        out += digits[c & 15];
        break;
    }
  }
  return out;
}
