// Tags that carry a block of prepared data bytes, and the bitmap tags.
//
// TSWFDataObject is the base of every tag whose body ends in bulk data
// (bitmaps here, sounds and video frames in SoundTags.h). The bytes come
// either from a stream (owned by the tag or lent to it) or from an
// OnDataWrite event that writes them straight into the tag body while the
// tag is being written, so large data need not be held in memory twice.
//
// The bitmap tags are thin containers: DefineBits, DefineBitsJPEG2 and
// DefineBitsJPEG3 frame JPEG data with the markers the player expects,
// DefineBitsLossless and DefineBitsLossless2 describe zlib-compressed pixel
// data prepared elsewhere.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "swf/SWFConst.h"
#include "swf/SWFObject.h"

class TBodyBounds;
class TSWFDataObject;

// Writes a tag's data bytes at write time. sender is the tag being written,
// be the engine of its body (positioned where the data belongs).
using TDataWriteEvent = std::function<void(TSWFDataObject& sender, TBitsEngine& be)>;

// One block of data bytes: a stream the tag owns or only uses.
class TSWFDataBlock {
 public:
  // The stream, owned or lent; null when there is none.
  TStream* Stream() const { return owned_ ? owned_.get() : lent_; }
  bool Owned() const { return owned_ != nullptr; }
  // The stream, creating an owned empty memory stream when there is none.
  TStream& Get();
  // Frees an owned stream and uses stream (may be null) without owning it.
  void Set(TStream* stream);
  // Frees an owned stream and takes ownership of stream.
  void Adopt(std::unique_ptr<TStream> stream);

 private:
  std::unique_ptr<TStream> owned_;
  TStream* lent_ = nullptr;
};

class TSWFDataObject : public TSWFObject {
 public:
  // Number of data bytes written from Data (nothing when 0 or less).
  int32_t DataSize = 0;
  // When set, writes the data bytes in place of Data.
  TDataWriteEvent OnDataWrite;

  // Assign shares the source's stream (or copies its event only);
  // DeepAssign also gives this tag its own copy of the data bytes.
  void Assign(const TBasedSWFObject& source) override;
  void DeepAssign(const TBasedSWFObject& source) override;

  // The data stream; null when none was created or handed in.
  TStream* Data() const { return data_.Stream(); }
  // True when the tag frees Data.
  bool OwnsData() const { return data_.Owned(); }
  // Data, first creating an owned empty memory stream when there is none.
  TStream& GetData() { return data_.Get(); }
  // Uses stream (may be null) as Data without owning it; an owned stream is
  // freed. The stream must outlive the tag's use of it.
  void SetData(TStream* stream) { data_.Set(stream); }
  // Makes stream the tag's own Data (freed with the tag).
  void AdoptData(std::unique_ptr<TStream> stream) { data_.Adopt(std::move(stream)); }
  // DataSize = n; a memory Data stream is resized to n bytes as well.
  void SetDataSize(int32_t n);

 protected:
  // The data block: the event when set, otherwise DataSize bytes of Data
  // from its start.
  void WriteData(TBitsEngine& be);
  // Reads count body bytes (already bounds-checked by the caller) into Data,
  // sets DataSize and rewinds Data to its start.
  void ReadData(TBitsEngine& be, int64_t count);

 private:
  TSWFDataBlock data_;
};

// A bitmap character tag.
class TSWFImageTag : public TSWFDataObject {
 public:
  uint16_t CharacterId = 0;

  void Assign(const TBasedSWFObject& source) override;
};

// DefineBits (6): JPEG data whose encoding tables live in a JPEGTables tag
// (which the engine does not write: the data goes out exactly as supplied).
class TSWFDefineBits : public TSWFImageTag {
 public:
  TSWFDefineBits() { TagCode = tag::DefineBits; }

  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;

 protected:
  // The JPEG part of the body. With OnDataWrite the event writes it all;
  // otherwise data starting with FF D8 (a complete JPEG stream) is written
  // as FF D9 FF D8 + data, and any other data as FF D8 + data + FF D9.
  void WriteJpeg(TBitsEngine& be);
  // The inverse of WriteJpeg for a JPEG part that holds dataCount data
  // bytes (4 bytes of markers around them), inside body.
  void ReadJpeg(TBitsEngine& be, TBodyBounds& body, int64_t dataCount);
  // True when the data block (DataSize bytes of Data) begins with FF D8.
  // Data's position is left where it was.
  bool DataIsCompleteJpeg();
};

// DefineBitsJPEG2 (21): a JPEG stream with its own tables.
class TSWFDefineBitsJPEG2 : public TSWFDefineBits {
 public:
  TSWFDefineBitsJPEG2() { TagCode = tag::DefineBitsJPEG2; }

  uint8_t RequiredVersion() const override { return 2; }
};

// DefineBitsJPEG3 (35): JPEG data followed by a zlib-compressed alpha plane.
class TSWFDefineBitsJPEG3 : public TSWFDefineBitsJPEG2 {
 public:
  TSWFDefineBitsJPEG3() { TagCode = tag::DefineBitsJPEG3; }

  // Number of alpha bytes written from AlphaData (nothing when 0 or less).
  int32_t AlphaDataSize = 0;
  // When set, writes the alpha bytes in place of AlphaData.
  TDataWriteEvent OnAlphaDataWrite;

  void Assign(const TBasedSWFObject& source) override;
  void DeepAssign(const TBasedSWFObject& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
  uint8_t RequiredVersion() const override { return 3; }

  TStream* AlphaData() const { return alpha_.Stream(); }
  bool OwnsAlphaData() const { return alpha_.Owned(); }
  TStream& GetAlphaData() { return alpha_.Get(); }
  void SetAlphaData(TStream* stream) { alpha_.Set(stream); }
  void AdoptAlphaData(std::unique_ptr<TStream> stream) { alpha_.Adopt(std::move(stream)); }
  // AlphaDataSize = n; a memory AlphaData stream is resized to n bytes too.
  void SetAlphaDataSize(int32_t n);

 private:
  TSWFDataBlock alpha_;
};

// DefineBitsLossless (20): zlib-compressed colour table and pixel rows.
class TSWFDefineBitsLossless : public TSWFImageTag {
 public:
  TSWFDefineBitsLossless() { TagCode = tag::DefineBitsLossless; }

  // Colour-table entries minus 1; written only for format 3.
  uint8_t BitmapColorTableSize = 0;
  // 3 colour-mapped, 4 15-bit RGB, 5 24-bit RGB (32-bit ARGB in Lossless2).
  uint8_t BitmapFormat = 0;
  uint16_t BitmapHeight = 0;
  uint16_t BitmapWidth = 0;

  void Assign(const TBasedSWFObject& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
  uint8_t RequiredVersion() const override { return 2; }
};

// DefineBitsLossless2 (36): as DefineBitsLossless, with alpha.
class TSWFDefineBitsLossless2 : public TSWFDefineBitsLossless {
 public:
  TSWFDefineBitsLossless2() { TagCode = tag::DefineBitsLossless2; }

  uint8_t RequiredVersion() const override { return 3; }
};
