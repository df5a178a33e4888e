// A write-only stream that deflates what it is given into a zlib stream at
// zlib's default level, as SWF files compress their body.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Streams.h"

// Size of the pieces in which compressed output is handed to the destination.
constexpr std::size_t CompressPieceSize = 65536;

// A zlib failure while compressing.
class ECompressionError : public EFlashError {
 public:
  using EFlashError::EFlashError;
};

// Hands the compressed bytes to the destination in CompressPieceSize pieces.
// After each full piece written while data is still coming in, onPiece is
// called with the number of uncompressed bytes consumed so far; the pieces
// produced by Finish are written without a call. The output depends only on
// the bytes given, not on how they are cut into writes.
class TZCompressionStream : public TStream {
 public:
  using TPieceEvent = std::function<void(uint64_t consumed)>;

  explicit TZCompressionStream(TStream& dest, TPieceEvent onPiece = nullptr);
  ~TZCompressionStream() override;
  TZCompressionStream(const TZCompressionStream&) = delete;
  TZCompressionStream& operator=(const TZCompressionStream&) = delete;

  std::size_t Read(void*, std::size_t) override;
  void Write(const void* buffer, std::size_t count) override;
  // Only the current position (the number of bytes consumed) can be asked.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(z_.total_in); }
  void SetSize(int64_t) override;

  // Ends the zlib stream and writes the rest of the compressed data.
  void Finish();

 private:
  void ResetOutput();

  TStream& dest_;
  TPieceEvent onPiece_;
  std::vector<Bytef> buffer_;
  z_stream z_;
};
