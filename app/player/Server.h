// Watching a finished movie: a small web server on the loopback address that
// serves the movie's page, the movie and the web player. The desktop's
// openers that show it in a browser are in platform/Desktop.h.
#pragma once

#include <memory>
#include <string>

#include "platform/Desktop.h"  // for the callers that open what is served

// Serves one movie on 127.0.0.1, on its own thread, until Stop or the end of
// the object. It answers exactly three kinds of address, fixed when it
// starts: "/" (the page), "/NAME.swf" (the movie, NAME as in its file name,
// "%"-encoded) and "/ruffle/FILE" (the web player's scripts and WebAssembly
// modules); anything else gets 404, a malformed request 400. Addresses are
// never turned into file names.
class PlayerServer {
 public:
  // Reads the movie's header (an EFlashError naming the file when it is no
  // SWF), finds the web player (FindWebPlayer) unless playerFolder is given,
  // and starts listening on port, or on a free port when port is 0. Throws
  // EFlashError when the port cannot be had.
  explicit PlayerServer(const std::string& swfPath, int port = 0,
                        const std::string& playerFolder = {});
  ~PlayerServer();
  PlayerServer(const PlayerServer&) = delete;
  PlayerServer& operator=(const PlayerServer&) = delete;

  int Port() const;
  // "http://127.0.0.1:PORT/", the page's address.
  std::string Url() const;
  const std::string& MoviePath() const;
  // Stops listening and waits for the server's thread; open connections are
  // closed. Safe to call more than once.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
