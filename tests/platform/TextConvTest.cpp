// Text conversions: UTF-8 to code points as texts of a movie take it, and
// text for one-line messages (control bytes escaped, long names and long
// messages cut to their start and end).
#include <gtest/gtest.h>

#include <string>

#include "TestUtil.h"
#include "platform/Streams.h"
#include "platform/TextConv.h"

namespace {

const std::string Ellipsis = "\xE2\x80\xA6";

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(PrintableText, EscapesControlBytesAndShortensLongParts) {
  const std::string a100(100, 'a'), b100(100, 'b'), z(1000, 'z');
  // "é" is two bytes: 100 bytes of them must not end in half a character.
  const std::string e = "\xC3\xA9";
  struct Case {
    const char* name;
    std::string text;
    std::string printed;
  };
  const Case cases[] = {
      {"plain", "Cannot read image \"x.png\": bad header",
       "Cannot read image \"x.png\": bad header"},
      {"controls", "\"a\nb\tc\rd\x1B[31m\x7F\x01\"", "\"a\\nb\\tc\\rd\\e[31m\\x7F\\x01\""},
      {"a name of 200 bytes stays", "\"" + a100 + b100 + "\"", "\"" + a100 + b100 + "\""},
      {"a longer name keeps 100 bytes of each end", "file \"" + a100 + z + b100 + "\". Gone",
       "file \"" + a100 + Ellipsis + b100 + "\". Gone"},
      {"each name on its own", "\"" + a100 + z + b100 + "\" to \"" + b100 + z + a100 + "\"",
       "\"" + a100 + Ellipsis + b100 + "\" to \"" + b100 + Ellipsis + a100 + "\""},
      {"escapes count as printed and are never cut", "\"" + std::string(200, '\x01') + "\"",
       "\"" + Repeat("\\x01", 25) + Ellipsis + Repeat("\\x01", 25) + "\""},
      {"characters are never cut", "\"a" + Repeat(e, 200) + "\"",
       "\"a" + Repeat(e, 49) + Ellipsis + Repeat(e, 50) + "\""},
      {"an unquoted text keeps 300 bytes of each end",
       std::string(400, 'a') + std::string(400, 'b'),
       std::string(300, 'a') + Ellipsis + std::string(300, 'b')},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintableText(c.text), c.printed) << c.name;
}

TEST(PrintableText, AHugePathMakesAShortMessage) {
  // A 10 MB name, as a command line or a show file may hold, through the
  // error the program really gives.
  const std::string head = "/" + std::string(99, 'h');
  const std::string tail = std::string(96, 't') + ".png";
  const std::string path = head + std::string(10 << 20, 'm') + tail;
  std::string message;
  try {
    TFileStream f(path, TFileMode::OpenRead);
  } catch (const EFileError& e) {
    message = e.what();
  }
  ASSERT_GT(message.size(), path.size());
  EXPECT_EQ(PrintableText(message),
            "Cannot open file \"" + head + Ellipsis + tail + "\". File name too long");
}

TEST(TextConv, Utf8ToCodePoints) {
  struct {
    const char* name;
    std::string utf8;
    std::u32string codePoints;
  } const cases[] = {
      {"ASCII", "Ab 1", U"Ab 1"},
      {"two, three and four bytes", "\xC3\xA9\xE2\x80\xA6\xF0\x9F\x98\x80",
       U"\u00E9\u2026\U0001F600"},
      {"a stray continuation byte",
       "a\x80"
       "b",
       U"a\uFFFDb"},
      {"a sequence cut short at the end", "a\xE2\x80", U"a\uFFFD\uFFFD"},
      {"an overlong form", "\xC0\x80", U"\uFFFD\uFFFD"},
      {"an encoded surrogate", "\xED\xA0\x80", U"\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCodePoints(c.utf8), c.codePoints) << c.name;
}

}  // namespace

TEST(TextConv, CodePointsToUtf8RoundTrips) {
  const std::u32string text = U"A\u00C5\u03A9\u20AC\U0001F600";
  EXPECT_EQ(CodePointsToUtf8(text), "A\xC3\x85\xCE\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToCodePoints(CodePointsToUtf8(text)), text);
  EXPECT_EQ(CodePointsToUtf8(std::u32string(1, char32_t(0x110000))), "\xEF\xBF\xBD");
}
