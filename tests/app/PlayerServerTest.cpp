// The movie's web server: what it serves and with which types, path tricks
// answered with 404 or 400 and never with a file outside its table, the
// port, and stopping.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "PlayerTestUtil.h"
#include "app/player/Page.h"
#include "app/player/Server.h"
#include "platform/Streams.h"

namespace {

// Marks the bytes of every file the server must never send.
const std::string Secret = "SECRET-5f3a1c";

// The fixture gives every test a scratch folder holding a 64 by 48 movie and a player folder with
// three files the tests expect to be served. Decoy files carrying Secret sit inside and outside
// that folder. A server runs on the folder from the start of each test.
class PlayerServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These sizes must stay in step with the "calc(100vh * 64 / 48)" the page test looks for.
    SaveStageMovie(dir / "show.swf", 64, 48);
    // The folders must exist before the files below are written into them.
    mkdir((dir / "player").c_str(), 0755);
    mkdir((dir / "player/sub").c_str(), 0755);
    WriteFileText(dir / "player/ruffle.js", "// the player's entry point\n");
    WriteFileText(dir / "player/core.ruffle.abc123.js", "// a chunk\n");
    // The length argument is needed because the literal begins with a zero byte; without it the
    // string would be empty.
    WriteFileText(dir / "player/0123abcd.wasm", std::string("\0asm\1\0\0\0", 8));
    // Files of the player's folder that are not the player's scripts, and
    // files beside the movie and elsewhere.
    for (const char* name :
         {"player/package.json", "player/LICENSE_MIT", "player/notes.txt", "player/ruffle.js.map",
          "player/sub/x.js", "secret.txt", "player/.hidden.js", "player/bad name.js"})
      WriteFileText(dir / name, Secret + " " + name + "\n");
    // Port 0 is asked for, and the tests then expect Port() to report a positive port, so it gives
    // the port actually bound.
    server = std::make_unique<PlayerServer>(dir / "show.swf", 0, dir / "player");
  }

  ScratchFolder dir;
  std::unique_ptr<PlayerServer> server;
};

TEST_F(PlayerServerTest, ServesThePageTheMovieAndThePlayerWithTheirTypes) {
  EXPECT_GT(server->Port(), 0);
  // The address is the loopback one with the bound port and a trailing slash.
  EXPECT_EQ(server->Url(), "http://127.0.0.1:" + std::to_string(server->Port()) + "/");
  struct Case {
    std::string Target;
    std::string Type;
    std::string Body;  // empty: not compared
  };
  const Case cases[] = {
      {"/", "text/html; charset=utf-8", ""},
      {"/show.swf", "application/x-shockwave-flash", ReadText(dir / "show.swf")},
      {"/ruffle/ruffle.js", "text/javascript", ReadText(dir / "player/ruffle.js")},
      {"/ruffle/core.ruffle.abc123.js", "text/javascript",
       ReadText(dir / "player/core.ruffle.abc123.js")},
      {"/ruffle/0123abcd.wasm", "application/wasm", ReadText(dir / "player/0123abcd.wasm")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Target);
    const std::string reply = HttpGet(server->Port(), c.Target);
    EXPECT_EQ(HttpStatus(reply), 200);
    EXPECT_EQ(HttpHeader(reply, "Content-Type"), c.Type);
    EXPECT_EQ(HttpHeader(reply, "X-Content-Type-Options"), "nosniff");
    // The page's body is not compared whole here; its parts are checked one by one below.
    if (!c.Body.empty()) {
      EXPECT_EQ(HttpBody(reply), c.Body);
    }
  }
  const std::string page = HttpBody(HttpGet(server->Port(), "/"));
  EXPECT_NE(page.find("<title>show.swf</title>"), std::string::npos);
  EXPECT_NE(page.find("src=\"ruffle/ruffle.js\""), std::string::npos);
  EXPECT_NE(page.find(".load(\"show.swf\")"), std::string::npos);
  // The stage's ratio goes into the page as width over height, here 64 / 48.
  EXPECT_NE(page.find("calc(100vh * 64 / 48)"), std::string::npos);

  // HEAD gives the headers alone.
  const std::string head = RawHttp(
      server->Port(), "HEAD /show.swf HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(HttpStatus(head), 200);
  // HEAD still gives the movie's full length in Content-Length. RawHttp does not wait for a body
  // after a HEAD request, so the empty body is what the server sent.
  EXPECT_EQ(HttpHeader(head, "Content-Length"), std::to_string(ReadText(dir / "show.swf").size()));
  EXPECT_EQ(HttpBody(head), "");
}

TEST_F(PlayerServerTest, PathTricksGet404Or400AndNeverAFile) {
  // Each entry is a whole request line, and the same Host and Connection headers are added below.
  // The targets include encoded dots and slashes, backslashes, absolute paths and URLs, zero
  // bytes, other letter cases, a query string, player files outside the served set, other methods
  // and malformed lines. Even "/./show.swf", "/SHOW.SWF" and "/show.swf?x=..." must fail, so the
  // movie answers only to its one exact target.
  const std::string requests[] = {
      "GET /../secret.txt HTTP/1.1",
      "GET /ruffle/../secret.txt HTTP/1.1",
      "GET /ruffle/../../secret.txt HTTP/1.1",
      "GET /%2e%2e/secret.txt HTTP/1.1",
      "GET /%2E%2E/%2E%2E/etc/passwd HTTP/1.1",
      "GET /ruffle%2fruffle.js HTTP/1.1",
      "GET /ruffle%2F..%2Fsecret.txt HTTP/1.1",
      "GET /ruffle/..%2Fsecret.txt HTTP/1.1",
      "GET /ruffle/%2e%2e%2fsecret.txt HTTP/1.1",
      "GET /ruffle/..\\secret.txt HTTP/1.1",
      "GET \\secret.txt HTTP/1.1",
      "GET /ruffle\\ruffle.js HTTP/1.1",
      "GET /secret.txt HTTP/1.1",
      "GET //secret.txt HTTP/1.1",
      "GET /etc/passwd HTTP/1.1",
      "GET " + dir.Path() + "/secret.txt HTTP/1.1",
      "GET http://127.0.0.1/secret.txt HTTP/1.1",
      "GET file:///etc/passwd HTTP/1.1",
      "GET secret.txt HTTP/1.1",
      "GET /show.swf%00 HTTP/1.1",
      "GET /show.swf%00.txt HTTP/1.1",
      std::string("GET /show.swf") + '\0' + "/../secret.txt HTTP/1.1",
      "GET /./show.swf HTTP/1.1",
      "GET /SHOW.SWF HTTP/1.1",
      "GET /show.swf?x=../secret.txt HTTP/1.1",
      "GET /ruffle/ HTTP/1.1",
      "GET /ruffle HTTP/1.1",
      "GET /ruffle/package.json HTTP/1.1",
      "GET /ruffle/LICENSE_MIT HTTP/1.1",
      "GET /ruffle/notes.txt HTTP/1.1",
      "GET /ruffle/ruffle.js.map HTTP/1.1",
      "GET /ruffle/sub/x.js HTTP/1.1",
      "GET /ruffle/.hidden.js HTTP/1.1",
      "GET /ruffle/bad%20name.js HTTP/1.1",
      "GET /player/ruffle.js HTTP/1.1",
      "GET /index.html HTTP/1.1",
      "POST /show.swf HTTP/1.1",
      "DELETE /show.swf HTTP/1.1",
      "PUT /secret.txt HTTP/1.1",
      "GET",
      "GARBAGE",
      "GET /show.swf",
      "GET /show.swf HTTP/1.1 extra",
  };
  for (const std::string& line : requests) {
    SCOPED_TRACE(line);
    const std::string reply =
        RawHttp(server->Port(), line + "\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    const int status = HttpStatus(reply);
    // Either refusal is accepted; on failure the first 200 bytes of the reply are shown.
    EXPECT_TRUE(status == 404 || status == 400) << reply.substr(0, 200);
    // The status alone could hide a leak in an error body, so the reply is also searched for any
    // decoy's marker and for "root:".
    EXPECT_EQ(reply.find(Secret), std::string::npos);
    EXPECT_EQ(reply.find("root:"), std::string::npos);
  }
  // The server still answers after all that.
  EXPECT_EQ(HttpStatus(HttpGet(server->Port(), "/show.swf")), 200);
}

// The movie is rewritten as 300 by 100 (compressed) after the server has started. The page must
// then carry the new ratio, so the page follows the file as it is when the page is asked for.
TEST_F(PlayerServerTest, PageFollowsTheMovieAsItIsRebuilt) {
  SaveStageMovie(dir / "show.swf", 300, 100, true);
  const std::string page = HttpBody(HttpGet(server->Port(), "/"));
  EXPECT_NE(page.find("calc(100vh * 300 / 100)"), std::string::npos);
  // A movie gone since the start: its page stays, the movie is not found.
  unlink((dir / "show.swf").c_str());
  EXPECT_EQ(HttpStatus(HttpGet(server->Port(), "/")), 200);
  // The page stays at 200 while the deleted movie gets 404.
  EXPECT_EQ(HttpStatus(HttpGet(server->Port(), "/show.swf")), 404);
}

// Port holds the number bound in SetUp, reused below as a fixed port.
TEST_F(PlayerServerTest, StopEndsServingAndTheFixedPortCanBeTakenAgain) {
  const int port = server->Port();
  // The port is this server's alone.
  try {
    PlayerServer second(dir / "show.swf", port, dir / "player");
    // Reaching this line means the constructor did not throw on a port that was already taken.
    ADD_FAILURE() << "a second server listened on port " << port;
  } catch (const EFlashError& e) {
    // The error must name the address and port that could not be taken.
    EXPECT_NE(std::string(e.what()).find("127.0.0.1:" + std::to_string(port)), std::string::npos)
        << e.what();
  }
  server->Stop();
  server->Stop();  // twice is fine
  // RawHttp gives "" when the connection is refused, so nothing listens on the port any more.
  EXPECT_EQ(HttpGet(port, "/"), "");
  // The same port can be taken again right after Stop.
  PlayerServer again(dir / "show.swf", port, dir / "player");
  EXPECT_EQ(again.Port(), port);
  EXPECT_EQ(HttpStatus(HttpGet(port, "/show.swf")), 200);
}

TEST_F(PlayerServerTest, MovieNamesAreEncodedInTheirAddress) {
  SaveStageMovie(dir / "my show #1 (ü).swf", 64, 48);
  PlayerServer named(dir / "my show #1 (ü).swf", 0, dir / "player");
  // The name is percent-encoded with uppercase hex, including the parentheses and the two UTF-8
  // bytes of ü.
  const std::string target = "/my%20show%20%231%20%28%C3%BC%29.swf";
  EXPECT_EQ(HttpStatus(HttpGet(named.Port(), target)), 200);
  // Only the one spelling.
  for (const char* other :
       {"/my%20show%20%231%20(%C3%BC).swf", "/my%20show%20%231%20%28\xC3\xBC%29.swf",
        "/my%20show%20%231%20%28%c3%bc%29.swf", "/my+show+%231+%28%C3%BC%29.swf"})
    EXPECT_EQ(HttpStatus(HttpGet(named.Port(), other)), 404) << other;
  const std::string page = HttpBody(HttpGet(named.Port(), "/"));
  // The title shows the name as it is, while load() gets the encoded target without its leading
  // slash.
  EXPECT_NE(page.find("<title>my show #1 (ü).swf</title>"), std::string::npos);
  EXPECT_NE(page.find(".load(\"" + target.substr(1) + "\")"), std::string::npos);
}

// Each case must throw EFlashError from the constructor, with a message containing Says.
TEST_F(PlayerServerTest, WhatCannotBeServedFailsAtTheStart) {
  WriteFileText(dir / "notes.txt", "hello");
  // A FIFO with a movie's extension gives the "not a regular file" case.
  mkfifo((dir / "pipe.swf").c_str(), 0644);
  // An existing but empty player folder gives the "ruffle.js is missing" case.
  mkdir((dir / "empty").c_str(), 0755);
  struct Case {
    std::string Movie;
    std::string Player;
    std::string Says;
  };
  const Case cases[] = {
      {dir / "notes.txt", dir / "player", dir / "notes.txt" + ": not an SWF file"},
      {dir / "gone.swf", dir / "player", "Cannot open file \"" + dir / "gone.swf" + "\""},
      {dir / "pipe.swf", dir / "player", dir / "pipe.swf" + "\": not a regular file"},
      {dir / "show.swf", dir / "empty", "ruffle.js is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Movie);
    try {
      PlayerServer s(c.Movie, 0, c.Player);
      ADD_FAILURE() << "no error";
    } catch (const EFlashError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
    }
  }
}

// a has the player in a ruffle folder beside the program. b has it under share beside bin. c has
// neither, so the call must throw with advice to run the install script.
TEST(WebPlayerSearch, FindsThePlayerNextToTheProgramOrInstalledAndSaysHowToGetIt) {
  ScratchFolder dir;
  for (const char* folder :
       {"a", "a/bin", "a/bin/ruffle", "b", "b/bin", "b/share", "b/share/pelmora-slideshow",
        "b/share/pelmora-slideshow/ruffle", "c", "c/bin"})
    mkdir((dir / folder).c_str(), 0755);
  // An empty ruffle.js is enough for the test to expect its folder to be found.
  WriteFileText(dir / "a/bin/ruffle/ruffle.js", "");
  WriteFileText(dir / "b/share/pelmora-slideshow/ruffle/ruffle.js", "");
  EXPECT_EQ(FindWebPlayerNear(dir / "a/bin/slideshow"), dir / "a/bin/ruffle");
  EXPECT_EQ(FindWebPlayerNear(dir / "b/bin/slideshow"), dir / "b/share/pelmora-slideshow/ruffle");
  try {
    FindWebPlayerNear(dir / "c/bin/slideshow");
    ADD_FAILURE() << "found a player where there is none";
  } catch (const EFlashError& e) {
    EXPECT_NE(std::string(e.what()).find("run scripts/install-deps"), std::string::npos)
        << e.what();
  }
  // The build puts the real player next to the test programs.
  EXPECT_NO_THROW(FindWebPlayerNear(std::string(BINARY_DIR) + "/slideshow"));
  const std::vector<std::string> scripts =
      WebPlayerScripts(FindWebPlayerNear(std::string(BINARY_DIR) + "/slideshow"));
  EXPECT_NE(std::find(scripts.begin(), scripts.end(), "ruffle.js"), scripts.end());
  // The size check keeps compare from getting an out-of-range position and requires a name before
  // ".wasm".
  EXPECT_TRUE(std::any_of(scripts.begin(), scripts.end(), [](const std::string& s) {
    return s.size() > 5 && s.compare(s.size() - 5, 5, ".wasm") == 0;
  }));
}

}  // namespace
