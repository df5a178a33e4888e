// The little of HTTP/1.1 the player's server speaks: reading a request's
// head, the Host names it answers, byte ranges and the head of a response.
// Pure functions on text, so that each rule is tested on its own.
#pragma once

#include <cstdint>
#include <string>

// A request's head as it came, or why it is malformed.
struct HttpRequest {
  std::string Method;  // "GET", as sent (methods are case-sensitive)
  std::string Target;  // as sent, never decoded
  int Minor = 1;       // HTTP/1.0 or HTTP/1.1
  bool HasHost = false;
  std::string Host;  // the Host header's value, spaces trimmed
  bool HasRange = false;
  std::string Range;  // the Range header's value
  bool HasIfRange = false;
  bool KeepAlive = true;  // the connection may carry another request
  bool HasBody = false;   // Content-Length above 0 or a Transfer-Encoding
};

// Reads the head of a request: the request line and the header lines, each
// ending in CRLF (a bare LF is taken too), up to the empty line. Returns
// false for anything malformed: a request line that is not three fields
// "METHOD TARGET HTTP/1.x", control characters or spaces where they cannot
// be, a header line without a name and colon, two Host or Content-Length
// headers, a Content-Length that is not a number, or an HTTP/1.1 request
// without Host.
bool ParseHttpRequest(const std::string& head, HttpRequest& request);

// True when a Host value names this server: 127.0.0.1, localhost (in any
// case) or [::1], alone or with ":PORT" of the port listened on. Any other
// name is what a page of another site would send after its name was turned
// to 127.0.0.1 (DNS rebinding), and must not be answered.
bool IsLoopbackHost(const std::string& host, int port);

// What a Range header asks of a file of size bytes.
struct ByteRange {
  enum Kind {
    Whole,          // no usable range: the whole file with 200
    Part,           // one range: 206 with Content-Range
    Unsatisfiable,  // 416 with "Content-Range: bytes */SIZE"
  } What = Whole;
  uint64_t First = 0;  // for Part: the first byte and the count
  uint64_t Length = 0;
};

// The answer to "Range: bytes=..." (RFC 9110, 14.2): "A-B", "A-" and "-N"
// (the last N bytes), a list of them separated by commas. One satisfiable
// range gives Part, cut at the end of the file; none gives Unsatisfiable;
// several give Whole (the whole file is a valid answer to a request for
// several ranges, and no browser asks for several). A value that is not
// valid byte-range syntax, another unit or more than 16 ranges are ignored
// (Whole), as the RFC allows.
ByteRange ResolveByteRange(const std::string& value, uint64_t size);

// The reason phrase of the statuses the server sends.
const char* HttpReason(int status);
