// UTF-8 text to code points, as texts of a movie take it.
#include <gtest/gtest.h>

#include "platform/TextConv.h"

namespace {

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
