// The kinds of result by file name, and the nearest-name suggestions.
#include <gtest/gtest.h>

#include "app/show/NearestName.h"
#include "app/show/ResultKinds.h"

namespace {

TEST(ResultKinds, KindByExtensionInAnyLetterCase) {
  struct Case {
    const char* path;
    const char* extension;  // nullptr: no result
  } cases[] = {
      {"show.swf", ".swf"},   {"SHOW.SWF", ".swf"},      {"a/b/show.Mp4", ".mp4"},
      {"x.webm", ".webm"},    {"IMG_0001.jpg", nullptr}, {"show", nullptr},
      {".swf", nullptr},      {"dir/.mp4", nullptr},     {"show.swf.txt", nullptr},
      {"show.swf/", nullptr}, {"show.mp4 ", nullptr},
  };
  for (const Case& c : cases) {
    // The result is a pointer to a kind entry, or nullptr when the name has no known result
    // extension.
    const ResultKindInfo* kind = ResultKindOf(c.path);
    // Only the last extension counts, and a name that is only an extension (".swf", "dir/.mp4")
    // gives nothing. A trailing slash or space also gives nothing.
    if (!c.extension) {
      EXPECT_EQ(kind, nullptr) << c.path;
    } else {
      ASSERT_NE(kind, nullptr) << c.path;
      // Uppercase and mixed-case extensions give the lowercase Extension.
      EXPECT_STREQ(kind->Extension, c.extension) << c.path;
    }
  }
  EXPECT_EQ(ResultKindOf("a.webm")->Kind, ResultKind::Video);
  EXPECT_EQ(ResultKindOf("a.swf")->Kind, ResultKind::Movie);
  // The dot in the folder name "dir.v2" is not taken as an extension, so the message ends "no
  // extension".
  EXPECT_EQ(ResultKindProblem("dir.v2/notes"),
            "dir.v2/notes: a result is .swf (Flash movie), .mp4 (MP4 video) or .webm (WebM "
            "video), no extension");
}

TEST(NearestName, EditsAndSuggestions) {
  EXPECT_EQ(EditDistance("fade", "fade"), 0u);
  // Swapping two neighbouring letters counts as one edit, not two.
  EXPECT_EQ(EditDistance("fdae", "fade"), 1u);  // two neighbours swapped
  EXPECT_EQ(EditDistance("fulhd", "fullhd"), 1u);
  EXPECT_EQ(EditDistance("", "abc"), 3u);
  EXPECT_EQ(EditDistance("kitten", "sitting"), 3u);
  const std::vector<std::string> names = {"fade", "fps", "center", "size", "4k"};
  EXPECT_EQ(NearestName("fdae", names), "fade");
  // Letter case is ignored: "CENTRE" is one swap away from "center".
  EXPECT_EQ(NearestName("CENTRE", names), "center");
  EXPECT_EQ(NearestName("fsp", names), "fps");
  EXPECT_EQ(NearestName("zoom", names), "");  // nothing close
  // "k" is one edit from "4k", but one edit equals its length, so no suggestion is made.
  EXPECT_EQ(NearestName("k", names), "");     // as many edits as letters
}

}  // namespace
