// Watching movies in a web browser: the movie's header as a page needs it,
// the web player's files (Ruffle, a Flash Player emulator compiled to
// WebAssembly, installed by scripts/install-deps), and the page that plays a
// movie with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a page needs of a movie, read from the header alone.
struct SwfStage {
  std::string Signature;  // "FWS" or "CWS"
  uint8_t Version = 0;
  int Width = 0;         // stage size in pixels, rounded
  int Height = 0;        // stage size in pixels, rounded
  double FrameRate = 0;  // frames per second
  uint16_t FrameCount = 0;
  // The movie's background colour (its SetBackgroundColor tag, 0xRRGGBB)
  // when one of its first tags gives it; ReadSwfStage from a file only.
  bool HasBackground = false;
  uint32_t Background = 0x000000;

  // The running time the header gives: frames over frame rate (0 when the
  // rate is 0).
  double Seconds() const { return FrameRate > 0 ? FrameCount / FrameRate : 0; }
};

// Reads the header of an SWF file, plain (FWS) or compressed (CWS), and
// nothing more (TSWFMovieReader). A file that cannot be opened, is not a
// regular file, is not an SWF or has an empty stage fails with an EFlashError
// naming it.
SwfStage ReadSwfStage(const std::string& swfFile);
// The same from the first bytes of a file (as many as there are).
SwfStage ReadSwfStage(const std::vector<uint8_t>& head, const std::string& swfFile);

// The folder holding the web player's files (ruffle.js and its chunks and
// WebAssembly modules): "ruffle" next to the running program, or
// "../share/pelmora-slideshow/ruffle" relative to it once installed. Throws
// EFlashError saying how to get the player when neither is there.
std::string FindWebPlayer();
// The same search from another program's path (for tests).
std::string FindWebPlayerNear(const std::string& programFile);

// The web player's version as its package gives it, or "unknown".
std::string WebPlayerVersion(const std::string& playerFolder);

// Names of the player's files a browser loads: the regular files of the
// folder ending in ".js" or ".wasm" whose names are plain (letters, digits,
// '.', '_', '-'), sorted.
std::vector<std::string> WebPlayerScripts(const std::string& playerFolder);

// Copies the player beside a published page: the files a browser loads, the
// licence texts and the package description into target, unless target
// already holds the same version (its marker file says so, and ruffle.js is
// there). All or nothing: the copy is made in a hidden folder beside target
// (see StagingFolder.h) that takes target's place once whole; on failure
// nothing of it is left and a copy already there stays as it was.
void CopyWebPlayer(const std::string& playerFolder, const std::string& target);
// Name of the marker file in a copied player folder.
extern const char* const WebPlayerMarker;

// Everything the page of a movie shows and loads.
struct ShowPage {
  std::string Title;      // the movie's file name, any bytes (shown as UTF-8)
  std::string MovieUrl;   // address of the movie, relative to the page
  std::string PlayerUrl;  // address of ruffle.js
  int Width = 0;          // stage size: the player keeps this aspect
  int Height = 0;
  // The page's colour around the movie (0xRRGGBB): the movie's own
  // background, so the bars beside it are of a piece with the stage.
  uint32_t Background = 0x000000;
  // True for a page to publish: its note asks for a web server until the
  // player has started. False for the page `slideshow play` serves.
  bool Published = true;
};

// The page's template (show-page.html, its fields written {{NAME}}): beside
// the web player's folder that FindWebPlayer finds, so "show-page.html" in
// the build folder, or in share/pelmora-slideshow once installed. Throws
// EFlashError when it is not there.
std::string FindPageTemplate();
// The same search from another program's path (for tests).
std::string FindPageTemplateNear(const std::string& programFile);
// The template's text: a regular file of at most 64 KiB, or an EFlashError
// naming it.
std::string ReadPageTemplate(const std::string& file);
// Name of the template's file.
extern const char* const PageTemplateName;

// The HTML of the page from the template: the movie fitted to the browser
// window with its aspect kept and black around it, autoplay on, no unmute
// overlay, no context menu, no script access. Every value is escaped for
// the place it goes (HTML text, attribute, script string) and put in once,
// never read again for fields.
std::string ShowPageHtml(const ShowPage& page, const std::string& pageTemplate);
// The same with the template found and read (FindPageTemplate).
std::string ShowPageHtml(const ShowPage& page);

// "%"-encodes every byte but letters, digits and "-._~", so the result is
// safe as a path segment of a URL.
std::string UrlPathSegment(const std::string& name);

// The page's file for a movie: NAME.html beside NAME.swf ("x.swf" gives
// "x.html", a name without ".swf" gets ".html" added).
std::string ShowPageFile(const std::string& swfFile);

// The address of ruffle.js for a page that loads the player from elsewhere:
// playerUrl itself when it names a ".js" file, else playerUrl taken as the
// folder holding ruffle.js. Throws EFlashError for characters no address has
// (spaces, quotes, angle brackets, control characters).
std::string PlayerScriptUrl(const std::string& playerUrl);

// Writes the page that plays swfFile beside it (see ShowPageFile) through a
// temporary file renamed over it. With playerUrl empty, the player is copied
// into "ruffle/" beside the movie (see CopyWebPlayer) and loaded from there;
// otherwise the page loads it from playerUrl (the address of ruffle.js, or of
// the folder holding it) and nothing is copied. Returns the page's file name.
std::string WriteShowPage(const std::string& swfFile, const std::string& playerUrl);
