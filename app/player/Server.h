// Watching a finished movie: a small web server on the loopback address that
// serves the movie's page, the movie and the web player. The desktop's
// openers that show it in a browser are in platform/Desktop.h.
#pragma once

#include <memory>
#include <string>

#include "platform/Desktop.h"  // for the callers that open what is served

// Serves one movie on 127.0.0.1, on a thread of its own, until Stop or the
// end of the object. It answers exactly three kinds of address, fixed when
// it starts: "/" (the page), "/NAME.swf" (the movie, NAME as in its file
// name, "%"-encoded) and "/ruffle/FILE" (the web player's scripts and
// WebAssembly modules); anything else gets 404, a malformed request 400, a
// request naming another host than 127.0.0.1, localhost or [::1] 421.
// Addresses are never turned into file names.
//
// One thread waits on every socket at once (poll), so clients that send
// slowly or not at all never hold up another: a request's head must have
// come whole within RequestSeconds of the connection (or of the previous
// answer on it), a client holds at most ConnectionsPerClient connections
// (a new one closes its oldest that has not sent a whole request yet), and
// an answer the client does not read on for StallSeconds is given up.
class PlayerServer {
 public:
  static constexpr int RequestSeconds = 5;
  static constexpr int StallSeconds = 20;
  static constexpr int ConnectionsPerClient = 64;

  // Reads the movie's header (an EFlashError naming the file when it is no
  // SWF), finds the web player (FindWebPlayer) unless playerFolder is given
  // and the page's template, listens on port, or on a free port when port
  // is 0, and starts serving as its last step (Start). Throws EFlashError
  // when any of it fails; nothing is left running then.
  explicit PlayerServer(const std::string& swfPath, int port = 0,
                        const std::string& playerFolder = {});
  ~PlayerServer();
  PlayerServer(const PlayerServer&) = delete;
  PlayerServer& operator=(const PlayerServer&) = delete;

  int Port() const;
  // "http://127.0.0.1:PORT/", the page's address.
  std::string Url() const;
  const std::string& MoviePath() const;
  // Closes every connection and the listening socket and waits for the
  // server's thread, at once whatever the clients are doing. Safe to call
  // more than once.
  void Stop();

 private:
  // Starts the server's thread; throws EFlashError when it cannot be had.
  void Start();

  struct Impl;
  std::unique_ptr<Impl> impl_;
};
