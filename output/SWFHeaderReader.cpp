// Reading a movie from its start: its header, then its bytes without
// compression.
#include "output/SWFHeaderReader.h"

#include <algorithm>

#include "output/BitsEngine.h"

namespace {

// This is also the smallest file length accepted and the starting value of pos_, since the movie's
// length counts these eight uncompressed bytes.
constexpr std::size_t HeaderStart = 8;  // signature, version, file length
// Size of each compressed read, and of the buffer CheckWhole drains into.
constexpr std::size_t InputPiece = 64 * 1024;

[[noreturn]] void Fail(const std::string& file, const std::string& problem) {
  throw EFlashError(file + ": " + problem);
}

uint32_t LE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

TSWFMovieReader::TSWFMovieReader(TStream& in, const std::string& file) : in_(in), file_(file) {
  uint8_t head[HeaderStart];
  std::size_t got = 0;
  // Read may return fewer bytes than asked, so the loop retries until 8 bytes are in or the stream
  // returns 0.
  while (got < sizeof head) {
    const std::size_t n = in_.Read(head + got, sizeof head - got);
    if (n == 0) break;
    got += n;
  }
  const std::string signature(head, head + std::min<std::size_t>(got, 3));
  if (signature == "ZWS") Fail(file_, "LZMA-compressed SWF files (ZWS) are not supported");
  // The signature is judged only when three bytes exist, so a two-byte file such as "FW" is
  // reported as too short rather than as not an SWF file.
  if (got >= 3 && signature != "FWS" && signature != "CWS")
    Fail(file_, "not an SWF file (it does not begin with FWS or CWS)");
  if (got < sizeof head) Fail(file_, "not an SWF file (too short)");
  header_.Signature = signature;
  header_.Version = head[3];
  header_.FileLength = LE32(head + 4);
  if (header_.FileLength < HeaderStart)
    Fail(file_, "the header gives a file length of " + std::to_string(header_.FileLength) +
                    " bytes, too short for an SWF file");
  pos_ = HeaderStart;
  if (header_.Signature == "CWS") {
    if (inflateInit(&z_) != Z_OK) Fail(file_, "cannot start zlib");
    inflater_.Started = true;
    input_.resize(InputPiece);
  }
  ReadStage();
}

// The header fields after the first eight bytes: stage, frame rate, frames.
void TSWFMovieReader::ReadStage() {
  // At most 5 + 4 × 31 bits of rectangle, then rate and count.
  uint8_t bytes[21];
  // The rectangle's field width is in its first five bits.
  if (Read(bytes, 1) != 1) Refuse("the header is cut short");
  // Example: a first byte 0x78 gives a width of 15, so (5 + 60 + 7) / 8 = 9 rectangle bytes and 13
  // in all; the widest, 31, gives 17 + 4 = 21, the size of the buffer.
  const std::size_t rectBytes = (5 + 4 * (bytes[0] >> 3) + 7) / 8;
  const std::size_t size = rectBytes + 4;
  if (Read(bytes + 1, size - 1) != size - 1) Refuse("the header is cut short");
  TMemoryStream ms(std::vector<uint8_t>(bytes, bytes + size));
  TBitsEngine be(ms);
  header_.Stage = be.ReadRect();
  header_.FrameRate = be.ReadUI16();
  header_.FrameCount = be.ReadUI16();
}

std::size_t TSWFMovieReader::Read(uint8_t* out, std::size_t n) {
  // Reads never go past Left(), and once a source returns 0, ended_ keeps every later read at 0
  // bytes.
  n = static_cast<std::size_t>(std::min<uint64_t>(n, Left()));
  std::size_t done = 0;
  while (done < n && !ended_) {
    const std::size_t got =
        inflater_.Started ? Inflate(out + done, n - done) : in_.Read(out + done, n - done);
    if (got == 0) ended_ = true;
    done += got;
  }
  pos_ += done;
  return done;
}

void TSWFMovieReader::CheckWhole() {
  // Draining the rest lets a failure be reported as damage in the compressed data or as an early
  // end, damage first, with the byte count reached.
  std::vector<uint8_t> sink(InputPiece);
  while (Left() > 0 && Read(sink.data(), sink.size()) > 0) {
  }
  if (!damage_.empty())
    Fail(file_,
         "damaged compressed data (" + damage_ + ") after " + std::to_string(pos_) + " bytes");
  if (pos_ < header_.FileLength)
    Fail(file_, "the file ends early: its header gives " + std::to_string(header_.FileLength) +
                    " bytes, " + (inflater_.Started ? "the compressed data holds " : "it holds ") +
                    std::to_string(pos_));
}

void TSWFMovieReader::Refuse(const std::string& problem) {
  // CheckWhole throws first when the file is damaged or ends early, so that more specific reason
  // replaces the given problem.
  CheckWhole();
  Fail(file_, problem);
}

std::size_t TSWFMovieReader::Inflate(uint8_t* out, std::size_t n) {
  z_.next_out = out;
  // avail_out is a uInt, so one call inflates at most 1 GiB; Read loops for the rest.
  z_.avail_out = static_cast<uInt>(std::min<std::size_t>(n, 1u << 30));
  for (;;) {
    if (z_.avail_in == 0 && !inputEnded_) {
      z_.next_in = input_.data();
      z_.avail_in = static_cast<uInt>(in_.Read(input_.data(), input_.size()));
      if (z_.avail_in == 0) inputEnded_ = true;
    }
    const uInt before = z_.avail_out;
    const int rc = inflate(&z_, Z_NO_FLUSH);
    const std::size_t got = before - z_.avail_out;
    if (rc == Z_STREAM_END) return got;  // what follows the stream is not the movie's
    // Z_BUF_ERROR only means no progress was possible this call and is not treated as damage.
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      damage_ = z_.msg ? z_.msg : "zlib error";
      return got;
    }
    if (got > 0) return got;
    if (inputEnded_) return 0;  // the compressed data is cut short
  }
}

TSWFHeader ReadSWFHeader(const std::vector<uint8_t>& bytes, const std::string& file) {
  // Only the header is read; the bytes after it are left unread.
  TMemoryStream in(bytes);
  return TSWFMovieReader(in, file).Header();
}
