// The movie's page: the header it is sized from, its HTML, and the page and
// player copy that "build --html" publishes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "PlayerTestUtil.h"
#include "app/player/Page.h"
#include "platform/FileNames.h"
#include "platform/Streams.h"

namespace {

// Used wherever only part of the output is pinned down; an empty part always counts as found,
// since find of an empty string returns 0.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each case writes a movie with SaveStageMovie and reads its header back. The cases cover both
// signatures, a fractional frame rate, 10000 on either side, the largest 16-bit frame count
// (65535) and the 1x1 minimum.
TEST(SwfStage, ReadsPlainAndCompressedHeaders) {
  ScratchFolder dir;
  struct Case {
    int W, H;
    bool Compressed;
    float Fps;
    uint16_t Frames;
  };
  const Case cases[] = {
      {64, 48, false, 20, 1},    {64, 48, true, 20, 241},      {1024, 768, true, 12.5f, 3},
      {10000, 32, false, 30, 7}, {33, 10000, true, 20, 65535}, {1, 1, false, 1, 1},
  };
  for (const Case& c : cases) {
    // Labels any failure with the case's size, such as "1024x768", so a failing case can be told
    // apart within the loop.
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
    SaveStageMovie(dir / "m.swf", c.W, c.H, c.Compressed, c.Fps, c.Frames);
    const SwfStage stage = ReadSwfStage(dir / "m.swf");
    EXPECT_EQ(stage.Signature, c.Compressed ? "CWS" : "FWS");
    // Every case expects version 6, so SaveStageMovie writes 6 whatever the other arguments are.
    EXPECT_EQ(stage.Version, 6);
    EXPECT_EQ(stage.Width, c.W);
    EXPECT_EQ(stage.Height, c.H);
    EXPECT_DOUBLE_EQ(stage.FrameRate, c.Fps);
    EXPECT_EQ(stage.FrameCount, c.Frames);
    // Seconds is frames over frame rate: 3 frames at 12.5 give 0.24, and 65535 frames at 20 give
    // 3276.75.
    EXPECT_DOUBLE_EQ(stage.Seconds(), c.Frames / static_cast<double>(c.Fps));
  }
}

// Each refusal must be an EFlashError whose message starts with the file's path and ": ", followed
// by words naming the reason.
TEST(SwfStage, RefusesWhatIsNoMovieNamingTheFile) {
  ScratchFolder dir;
  SaveStageMovie(dir / "whole.swf", 64, 48, false);
  SaveStageMovie(dir / "packed.swf", 64, 48, true);
  const Bytes whole = ReadFileBytes(dir / "whole.swf");
  const Bytes packed = ReadFileBytes(dir / "packed.swf");
  Bytes emptyStage = Hex("46 57 53 06 15 00 00 00 00 00 14 00 01 00");
  // A plain movie with only its first byte changed, so the signature alone differs; it must be
  // refused as unsupported rather than as not an SWF file.
  Bytes zws = whole;
  zws[0] = 'Z';
  struct Case {
    const char* Name;
    Bytes Content;
    const char* Says;
  };
  // The cuts are 10 bytes of the plain file, 12 of the compressed one and 8 of the compressed one;
  // all three must fail with "the file ends early".
  const Case cases[] = {
      {"empty.swf", {}, "not an SWF file"},
      {"text.swf", StringBytes("hello, world"), "not an SWF file"},
      {"zws.swf", zws, "(ZWS) are not supported"},
      {"cut.swf", Bytes(whole.begin(), whole.begin() + 10), "the file ends early"},
      {"cutpacked.swf", Bytes(packed.begin(), packed.begin() + 12), "the file ends early"},
      {"nodata.swf", Bytes(packed.begin(), packed.begin() + 8), "the file ends early"},
      {"garbled.swf", Hex("43 57 53 06 40 00 00 00 01 02 03 04 05 06 07 08"), "damaged compressed"},
      {"emptystage.swf", emptyStage, "empty stage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFileBytes(dir / c.Name, c.Content);
    try {
      ReadSwfStage(dir / c.Name);
      ADD_FAILURE() << "no error";
    } catch (const EFlashError& e) {
      // An rfind starting at 0 can only match at position 0, so this checks that the message
      // begins with the path and ": ".
      EXPECT_EQ(std::string(e.what()).rfind(dir / c.Name + ": ", 0), 0u) << e.what();
      EXPECT_TRUE(Has(e.what(), c.Says)) << e.what();
    }
  }
  // Special files fail at once instead of blocking.
  mkfifo((dir / "fifo.swf").c_str(), 0644);
  mkdir((dir / "folder.swf").c_str(), 0755);
  // Both a FIFO and a folder must be refused with EFlashError.
  for (const char* name : {"fifo.swf", "folder.swf"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(ReadSwfStage(dir / name), EFlashError);
  }
}

TEST(ShowPage, TheTemplatesFieldsAreFilledOnceEachEscapedForItsPlace) {
  ShowPage page;
  page.Title = "{{WIDTH}} <b>";
  page.MovieUrl = "a%22b.swf";
  page.PlayerUrl = "x/ruffle.js?a=1&b=\"</script>";
  page.Width = 4;
  page.Height = 3;
  EXPECT_EQ(ShowPageHtml(page,
                         "<t>{{TITLE}}</t> {{WIDTH}}x{{HEIGHT}} {{MOVIE_URL_STRING}} "
                         "<s src=\"{{PLAYER_URL}}\"> {{PLAYER_URL_STRING}} {{ no }}"),
            "<t>{{WIDTH}} &lt;b&gt;</t> 4x3 \"a%22b.swf\" "
            "<s src=\"x/ruffle.js?a=1&amp;b=&quot;&lt;/script&gt;\"> "
            "\"x/ruffle.js?a=1\\u0026b=\\\"\\u003c/script\\u003e\" {{ no }}");
  // A name in braces that the filler does not know is an error, not left as text.
  EXPECT_THROW(ShowPageHtml(page, "{{UNKNOWN}}"), EFlashError);
  // The build puts the template beside the player next to the programs.
  EXPECT_EQ(
      FindPageTemplateNear(std::string(BINARY_DIR) + "/slideshow"),
      FolderOf(FindWebPlayerNear(std::string(BINARY_DIR) + "/slideshow")) + "/" + PageTemplateName);
  // Installed, it is in share/pelmora-slideshow beside the player.
  ScratchFolder dir;
  // Builds an installed layout: bin beside share, with the player in the ruffle folder under the
  // shared data folder.
  for (const char* folder :
       {"bin", "share", "share/pelmora-slideshow", "share/pelmora-slideshow/ruffle"})
    mkdir((dir / folder).c_str(), 0755);
  WriteFileText(dir / "share/pelmora-slideshow/ruffle/ruffle.js", "");
  // With the player present but no template beside it, the lookup fails rather than falling back.
  EXPECT_THROW(FindPageTemplateNear(dir / "bin/slideshow"), EFlashError);
  WriteFileText(dir / "share/pelmora-slideshow/show-page.html", "{{TITLE}}");
  EXPECT_EQ(FindPageTemplateNear(dir / "bin/slideshow"),
            dir / "share/pelmora-slideshow/show-page.html");
}

TEST(ShowPage, AddressesAndFileNames) {
  // UrlPathSegment percent-encodes '/', '\\', '%', quotes and other reserved bytes. Dots are
  // encoded only when the whole segment is "." or "..". A multi-byte UTF-8 character is encoded
  // byte by byte.
  const std::pair<std::string, std::string> segments[] = {
      {"show.swf", "show.swf"},
      {"a b.swf", "a%20b.swf"},
      {"x/../y", "x%2F..%2Fy"},
      {"..", "%2E%2E"},
      {".", "%2E"},
      {"100%.swf", "100%25.swf"},
      {"<script>\"'&#?.swf", "%3Cscript%3E%22%27%26%23%3F.swf"},
      {"ü.swf", "%C3%BC.swf"},
      {"back\\slash", "back%5Cslash"},
  };
  for (const auto& [name, segment] : segments) EXPECT_EQ(UrlPathSegment(name), segment) << name;

  // ShowPageFile swaps the extension of the last path part only, matched case-insensitively
  // ("Show.SWF"). A dot in a folder name is ignored, and ".swf" alone counts as a name without an
  // extension, so ".html" is appended.
  const std::pair<std::string, std::string> pages[] = {
      {"show.swf", "show.html"}, {"dir/Show.SWF", "dir/Show.html"}, {"noext", "noext.html"},
      {"a.b/c", "a.b/c.html"},   {"dir.swf/x", "dir.swf/x.html"},   {".swf", ".swf.html"},
  };
  for (const auto& [swf, html] : pages) EXPECT_EQ(ShowPageFile(swf), html) << swf;

  // A base, with or without a trailing slash, gets "ruffle.js" appended, and an address already
  // ending in ruffle.js is kept.
  EXPECT_EQ(PlayerScriptUrl("https://cdn.example/ruffle"), "https://cdn.example/ruffle/ruffle.js");
  EXPECT_EQ(PlayerScriptUrl("/player/"), "/player/ruffle.js");
  EXPECT_EQ(PlayerScriptUrl("https://cdn.example/r/ruffle.js"), "https://cdn.example/r/ruffle.js");
  // Spaces, quotes, angle brackets and control characters are refused.
  for (const char* bad : {"a b", "x\"onload=\"", "<x>", "tab\there", "nl\n"})
    EXPECT_THROW(PlayerScriptUrl(bad), EFlashError) << bad;
}

TEST(ShowPage, HtmlFitsThePlayerAndConfiguresIt) {
  ShowPage page;
  page.Title = "<b>Tom & Jerry's</b> \xFF\xC3\xBC.swf";
  page.MovieUrl = "%3C%2Fscript%3E.swf";
  page.PlayerUrl = "ruffle/ruffle.js";
  page.Width = 640;
  page.Height = 360;
  page.Published = true;
  const std::string html = ShowPageHtml(page);
  // Text is escaped, bytes that are no UTF-8 become U+FFFD.
  EXPECT_TRUE(Has(html,
                  "<title>&lt;b&gt;Tom &amp; Jerry&#39;s&lt;/b&gt; \xEF\xBF\xBD\xC3\xBC.swf"
                  "</title>"));
  EXPECT_TRUE(Has(html, "<meta charset=\"utf-8\">"));
  // For 640x360, the width is the lesser of the viewport width and the viewport height times
  // 640/360. The stage therefore keeps its shape and fits both ways.
  EXPECT_TRUE(Has(html, "width: min(100vw, calc(100vh * 640 / 360))"));
  EXPECT_TRUE(Has(html, "height: min(100vh, calc(100vw * 360 / 640))"));
  EXPECT_TRUE(Has(html, "background: #000000"));
  for (const char* setting :
       {"autoplay: \"on\"", "unmuteOverlay: \"hidden\"", "letterbox: \"on\"",
        "contextMenu: \"off\"", "backgroundColor: null", "allowScriptAccess: false"})
    EXPECT_TRUE(Has(html, setting)) << setting;
  EXPECT_TRUE(Has(html, "<script src=\"ruffle/ruffle.js\"></script>"));
  EXPECT_TRUE(Has(html, ".load(\"%3C%2Fscript%3E.swf\")"));
  // The note and the noscript line say how the page must be opened.
  EXPECT_TRUE(Has(html, "Open this page from a web server"));
  EXPECT_TRUE(Has(html, "<noscript>"));
  // Only the page's own three scripts.
  std::size_t scripts = 0;
  // Counts each "<script" by moving one past each match.
  for (std::size_t at = html.find("<script"); at != std::string::npos;
       at = html.find("<script", at + 1))
    ++scripts;
  EXPECT_EQ(scripts, 3u);
  // Three scripts and no '</script>"' show that the movie address neither added nor closed a
  // script element.
  EXPECT_EQ(html.find("</script>\"", 0), std::string::npos);

  page.Published = false;
  page.MovieUrl = "a\"b<c";
  const std::string served = ShowPageHtml(page);
  EXPECT_FALSE(Has(served, "Open this page from a web server"));
  EXPECT_TRUE(Has(served, ".load(\"a\\\"b\\u003cc\")"));
}

// Each test starts with a 40x30 bitmap and an empty site folder.
class PublishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBmp(dir / "a.bmp", 40, 30);
    mkdir((dir / "site").c_str(), 0755);
  }
  ScratchFolder dir;
};

// The page is named after the movie and written beside it, and the player is copied into a ruffle
// folder next to both.
TEST_F(PublishTest, HtmlWritesThePageAndCopiesThePlayerOnce) {
  RunResult r = RunSlideshow(dir.Path(),
                             {"build", "--html", "-o", "site/show.swf", "-s", "320x200", "a.bmp"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(FolderNames(dir / "site"),
            (std::vector<std::string>{"ruffle", "show.html", "show.swf"}));
  const std::string page = ReadText(dir / "site/show.html");
  EXPECT_TRUE(Has(page, "<title>show.swf</title>"));
  // "-s 320x200" sets the stage, which the page's sizing formula must reflect.
  EXPECT_TRUE(Has(page, "calc(100vh * 320 / 200)"));
  EXPECT_TRUE(Has(page, "src=\"ruffle/ruffle.js\""));
  EXPECT_TRUE(Has(page, ".load(\"show.swf\")"));

  // The player's files as the build has them, and the version marker.
  const std::string player = std::string(BINARY_DIR) + "/ruffle";
  const std::vector<std::string> scripts = WebPlayerScripts(player);
  ASSERT_FALSE(scripts.empty());
  // Each script the player lists must match the build's copy byte for byte.
  for (const std::string& name : scripts)
    EXPECT_EQ(ReadFileBytes(dir / "site/ruffle/" + name), ReadFileBytes(player + "/" + name))
        << name;
  EXPECT_TRUE(Exists(dir / "site/ruffle/LICENSE_MIT"));
  const std::string version = WebPlayerVersion(player);
  EXPECT_NE(version, "unknown");
  // The marker is one line: the package name, a space and the version.
  EXPECT_EQ(ReadText(dir / "site/ruffle" + "/" + WebPlayerMarker),
            "@ruffle-rs/ruffle " + version + "\n");
  // Nothing else: no temporary files left, no source maps.
  for (const std::string& name : FolderNames(dir / "site/ruffle")) {
    EXPECT_NE(name[0], '.') << name;
    EXPECT_EQ(name.find(".map"), std::string::npos) << name;
  }

  // A copy of the same version is left as it is; another version is replaced.
  WriteFileText(dir / "site/ruffle/ruffle.js", "// edited by hand\n");
  r = RunSlideshow(dir.Path(), {"build", "--html", "-o", "site/show.swf", "a.bmp"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(ReadText(dir / "site/ruffle/ruffle.js"), "// edited by hand\n");
  // A copy without its entry point is made whole again.
  unlink((dir / "site/ruffle/ruffle.js").c_str());
  r = RunSlideshow(dir.Path(), {"build", "--html", "-o", "site/show.swf", "a.bmp"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(ReadFileBytes(dir / "site/ruffle/ruffle.js"), ReadFileBytes(player + "/ruffle.js"));
  WriteFileText(dir / "site/ruffle/ruffle.js", "// edited by hand\n");
  // The marker now names 0.0.1, so the whole copy is replaced and the marker rewritten with the
  // current version.
  WriteFileText(dir / "site/ruffle" + "/" + WebPlayerMarker, "@ruffle-rs/ruffle 0.0.1\n");
  r = RunSlideshow(dir.Path(), {"build", "--html", "-o", "site/show.swf", "a.bmp"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(ReadFileBytes(dir / "site/ruffle/ruffle.js"), ReadFileBytes(player + "/ruffle.js"));
  EXPECT_EQ(ReadText(dir / "site/ruffle" + "/" + WebPlayerMarker),
            "@ruffle-rs/ruffle " + version + "\n");
}

// --player-url alone still produces a page. The space in "My Show" becomes %20 in the load call,
// and no ruffle folder is made.
TEST_F(PublishTest, PlayerUrlLoadsThePlayerFromThereAndCopiesNothing) {
  RunResult r = RunSlideshow(dir.Path(), {"build", "--player-url", "https://cdn.example/ruffle/",
                                          "-o", "site/My Show.swf", "a.bmp"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(FolderNames(dir / "site"), (std::vector<std::string>{"My Show.html", "My Show.swf"}));
  const std::string page = ReadText(dir / "site/My Show.html");
  EXPECT_TRUE(Has(page, "<script src=\"https://cdn.example/ruffle/ruffle.js\"></script>"));
  EXPECT_TRUE(Has(page, ".load(\"My%20Show.swf\")"));

  // A malformed player address fails with status 2, naming the option, before any movie is
  // written.
  r = RunSlideshow(dir.Path(), {"build", "--player-url", "x\"y", "-o", "site/bad.swf", "a.bmp"});
  EXPECT_EQ(r.Status, 2);
  EXPECT_TRUE(Has(r.Err, "--player-url")) << r.Err;
  EXPECT_FALSE(Exists(dir / "site/bad.swf"));
}

// The page path is taken by a folder. The build ends with status 1 naming that path, and leaves no
// dot-named temporary behind.
TEST_F(PublishTest, APageThatCannotBeWrittenFailsNamingIt) {
  // A folder where the page should go.
  mkdir((dir / "site/show.html").c_str(), 0755);
  RunResult r = RunSlideshow(dir.Path(), {"build", "--html", "-o", "site/show.swf", "a.bmp"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_TRUE(Has(r.Err, "site/show.html")) << r.Err;
  for (const std::string& name : FolderNames(dir / "site")) EXPECT_NE(name[0], '.') << name;
}

}  // namespace
