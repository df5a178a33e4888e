// JPEG images: the frame-size reader, the forward walk that checks a file
// kept as it is, and the re-encoding of JPEG files the player cannot show as
// they are (progressive, arithmetic-coded, CMYK or YCCK) into baseline RGB
// JPEG through libjpeg.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "composer/Image.h"
#include "platform/ImageDecoders.h"
#include "platform/JpegErrors.h"

// libjpeg's headers need size_t and FILE declared first.
#include <jpeglib.h>
// (after jpeglib.h)
#include <jerror.h>

// ------------------------------------------------------------ frame size

namespace {

// Reads one byte; false at the end of the stream.
bool NextByte(TStream& s, uint8_t& b) {
  return s.Read(&b, 1) == 1;
}

bool NextWord(TStream& s, uint16_t& w) {
  uint8_t b[2];
  if (s.Read(b, 2) != 2) return false;
  w = static_cast<uint16_t>(b[0] << 8 | b[1]);
  return true;
}

}  // namespace

bool ReadJpegFrameSize(TStream& s, uint16_t& width, uint16_t& height) {
  uint8_t soi[2];
  if (s.Read(soi, 2) != 2 || soi[0] != 0xFF || soi[1] != 0xD8) return false;
  const int64_t size = s.Size();
  uint8_t b = 0;
  if (!NextByte(s, b)) return false;
  // Every pass reads at least one byte and never seeks backwards, so the
  // walk ends on any input.
  while (b == 0xFF) {
    uint8_t m = 0;
    if (!NextByte(s, m)) return false;
    if (m == 0xFF) continue;  // fill byte
    if (m == 0xC0 || m == 0xC1) {
      uint8_t skip[3];
      uint16_t h = 0, w = 0;
      if (s.Read(skip, 3) != 3 || !NextWord(s, h) || !NextWord(s, w)) return false;
      height = h;
      width = w;
      return true;
    }
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;  // markers without a length
    uint16_t length = 0;
    if (!NextWord(s, length) || length < 2) return false;
    int64_t to = s.Position() + length - 2;
    if (to >= size) return false;
    s.SetPosition(to);
    if (!NextByte(s, b)) return false;
  }
  return false;
}

// ------------------------------------------------------------ forward walk

namespace {

// Reads a stream forward in 64 KiB pieces.
class TForwardReader {
 public:
  explicit TForwardReader(TStream& stream) : stream_(stream), buffer_(65536) {}

  bool Byte(uint8_t& b) {
    if (pos_ == length_ && !Fill()) return false;
    b = buffer_[pos_++];
    return true;
  }
  bool Word(uint16_t& w) {
    uint8_t hi = 0, lo = 0;
    if (!Byte(hi) || !Byte(lo)) return false;
    w = static_cast<uint16_t>(hi << 8 | lo);
    return true;
  }
  bool Skip(uint64_t n) {
    while (n > 0) {
      if (pos_ == length_ && !Fill()) return false;
      const std::size_t k = static_cast<std::size_t>(std::min<uint64_t>(n, length_ - pos_));
      pos_ += k;
      n -= k;
    }
    return true;
  }
  // Moves just past the next 0xFF byte; false when the stream ends first.
  bool PastNextFF() {
    for (;;) {
      if (pos_ == length_ && !Fill()) return false;
      const void* ff = std::memchr(buffer_.data() + pos_, 0xFF, length_ - pos_);
      if (ff) {
        pos_ = static_cast<std::size_t>(static_cast<const uint8_t*>(ff) - buffer_.data()) + 1;
        return true;
      }
      pos_ = length_;
    }
  }

 private:
  bool Fill() {
    length_ = stream_.Read(buffer_.data(), buffer_.size());
    pos_ = 0;
    return length_ > 0;
  }

  TStream& stream_;
  std::vector<uint8_t> buffer_;
  std::size_t pos_ = 0, length_ = 0;
};

// True when the stream's last two bytes are an end-of-image marker. Once the
// walk has reached a scan this settles the question it would answer by
// reading every byte of the picture: the entropy-coded data holds no
// unstuffed FF D9, so the walk would stop at that marker (or an earlier
// one) too. Streams that cannot tell their size are walked.
bool EndsWithEndOfImage(TStream& stream) {
  try {
    const int64_t size = stream.Size();
    if (size < 4) return false;
    // The walk goes on from where the stream stands should the answer be no.
    const int64_t at = stream.Seek(0, TSeekOrigin::Current);
    stream.Seek(size - 2, TSeekOrigin::Beginning);
    uint8_t tail[2] = {};
    const bool ends = stream.Read(tail, 2) == 2 && tail[0] == 0xFF && tail[1] == 0xD9;
    stream.Seek(at, TSeekOrigin::Beginning);
    return ends;
  } catch (const EFlashError&) {
    return false;
  }
}

// Reads the code of the marker whose first 0xFF was just read, past any
// fill bytes.
bool MarkerCode(TForwardReader& in, uint8_t& code) {
  do {
    if (!in.Byte(code)) return false;
  } while (code == 0xFF);
  return true;
}

}  // namespace

TJpegLayout ReadJpegLayout(TStream& stream) {
  TJpegLayout out;
  TForwardReader in(stream);
  uint8_t b0 = 0, b1 = 0;
  if (!in.Byte(b0) || !in.Byte(b1) || b0 != 0xFF || b1 != 0xD8) return out;
  uint8_t code = 0;
  // Between segments: the next marker (bytes before it are skipped, as
  // decoders do).
  if (!in.PastNextFF() || !MarkerCode(in, code)) return out;
  for (;;) {
    if (code == 0xD9) {
      out.Complete = true;
      return out;
    }
    const bool standalone =
        code == 0x00 || code == 0x01 || code == 0xD8 || (code >= 0xD0 && code <= 0xD7);
    if (!standalone) {
      uint16_t length = 0;
      if (!in.Word(length) || length < 2) return out;
      uint64_t rest = length - 2u;
      const bool frame =
          code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
      if (frame && out.FrameMarker == 0 && rest >= 6) {
        uint8_t precision = 0, components = 0;
        uint16_t h = 0, w = 0;
        if (!in.Byte(precision) || !in.Word(h) || !in.Word(w) || !in.Byte(components)) return out;
        out.FrameMarker = code;
        out.Height = h;
        out.Width = w;
        out.Components = components;
        rest -= 6;
      }
      if (!in.Skip(rest)) return out;
      if (code == 0xDA) {
        if (EndsWithEndOfImage(stream)) {
          out.Complete = true;
          return out;
        }
        // Entropy-coded data up to the next marker: 0xFF 0x00 is a stuffed
        // 0xFF byte and restart markers belong to the data.
        for (;;) {
          if (!in.PastNextFF() || !MarkerCode(in, code)) return out;
          if (code != 0x00 && !(code >= 0xD0 && code <= 0xD7)) break;
        }
        continue;
      }
    }
    if (!in.PastNextFF() || !MarkerCode(in, code)) return out;
  }
}

// ------------------------------------------------------------ re-encoding

namespace {

constexpr uint64_t kMaxPictureBytes = uint64_t{1} << 30;

// Feeds the decoder from a TStream in pieces.
struct StreamSource {
  jpeg_source_mgr pub;
  TStream* stream;
  bool failed;
  JOCTET buffer[65536];
};

void SourceInit(j_decompress_ptr) {}

boolean SourceFill(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<StreamSource*>(cinfo->src);
  std::size_t n = 0;
  try {
    n = src->stream->Read(src->buffer, sizeof src->buffer);
  } catch (...) {
    src->failed = true;
    n = 0;
  }
  if (n == 0) {
    // The data ends before the end-of-image marker the decoder still wants:
    // the file is truncated (or could not be read).
    FailJpeg(reinterpret_cast<j_common_ptr>(cinfo), src->failed ? "read error" : IMAGE_TRUNCATED);
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = n;
  return TRUE;
}

void SourceSkip(j_decompress_ptr cinfo, long count) {
  auto* src = reinterpret_cast<StreamSource*>(cinfo->src);
  while (count > 0) {
    if (count <= static_cast<long>(src->pub.bytes_in_buffer)) {
      src->pub.next_input_byte += count;
      src->pub.bytes_in_buffer -= static_cast<std::size_t>(count);
      return;
    }
    count -= static_cast<long>(src->pub.bytes_in_buffer);
    SourceFill(cinfo);
  }
}

void SourceTerm(j_decompress_ptr) {}

// Collects the encoder's output in a memory stream.
struct MemoryDest {
  jpeg_destination_mgr pub;
  TMemoryStream* out;
  JOCTET buffer[65536];
};

void DestInit(j_compress_ptr cinfo) {
  auto* dst = reinterpret_cast<MemoryDest*>(cinfo->dest);
  dst->pub.next_output_byte = dst->buffer;
  dst->pub.free_in_buffer = sizeof dst->buffer;
}

bool DestFlush(MemoryDest* dst, std::size_t count) {
  try {
    dst->out->Write(dst->buffer, count);
    return true;
  } catch (...) {
    return false;
  }
}

boolean DestEmpty(j_compress_ptr cinfo) {
  auto* dst = reinterpret_cast<MemoryDest*>(cinfo->dest);
  if (!DestFlush(dst, sizeof dst->buffer)) ERREXIT(cinfo, JERR_FILE_WRITE);
  dst->pub.next_output_byte = dst->buffer;
  dst->pub.free_in_buffer = sizeof dst->buffer;
  return TRUE;
}

void DestTerm(j_compress_ptr cinfo) {
  auto* dst = reinterpret_cast<MemoryDest*>(cinfo->dest);
  if (!DestFlush(dst, sizeof dst->buffer - dst->pub.free_in_buffer))
    ERREXIT(cinfo, JERR_FILE_WRITE);
}

// The libjpeg work, free of C++ objects with destructors between setjmp and
// any longjmp. Decodes the source row by row and feeds each row straight to
// the encoder, so no whole bitmap is held. Returns false with err->Message
// set on failure.
bool Transcode(StreamSource* src, MemoryDest* dst, TJpegErrors* err, int quality, uint16_t* width,
               uint16_t* height) {
  jpeg_decompress_struct din;
  jpeg_compress_struct cout;
  std::memset(&din, 0, sizeof din);
  std::memset(&cout, 0, sizeof cout);
  // Warnings (corrupt but decodable data) are not printed.
  din.err = SetUpJpegErrors(*err, TJpegDamage::Ignore);
  cout.err = &err->Pub;
  if (setjmp(err->Jump)) {
    jpeg_destroy_compress(&cout);
    jpeg_destroy_decompress(&din);
    return false;
  }
  jpeg_create_decompress(&din);
  jpeg_create_compress(&cout);
  WatchJpegScans(&din, *err);

  src->pub.init_source = SourceInit;
  src->pub.fill_input_buffer = SourceFill;
  src->pub.skip_input_data = SourceSkip;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = SourceTerm;
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
  din.src = &src->pub;
  jpeg_read_header(&din, TRUE);
  const bool cmyk = din.jpeg_color_space == JCS_CMYK || din.jpeg_color_space == JCS_YCCK;
  din.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  // The decoder of a progressive file holds the whole picture; refuse
  // pictures above 1 GiB of pixels before anything is allocated.
  if (static_cast<uint64_t>(din.image_width) * din.image_height * 3 > kMaxPictureBytes) {
    std::snprintf(err->Message, sizeof err->Message, "the picture is too large (%u x %u)",
                  din.image_width, din.image_height);
    jpeg_destroy_compress(&cout);
    jpeg_destroy_decompress(&din);
    return false;
  }
  jpeg_start_decompress(&din);

  dst->pub.init_destination = DestInit;
  dst->pub.empty_output_buffer = DestEmpty;
  dst->pub.term_destination = DestTerm;
  cout.dest = &dst->pub;
  cout.image_width = din.output_width;
  cout.image_height = din.output_height;
  cout.input_components = 3;
  cout.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cout);
  jpeg_set_quality(&cout, quality, TRUE);
  jpeg_start_compress(&cout, TRUE);

  JSAMPARRAY inRow = (*din.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&din), JPOOL_IMAGE,
                                              din.output_width * din.output_components, 1);
  JSAMPARRAY outRow = (*cout.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cout), JPOOL_IMAGE,
                                                din.output_width * 3, 1);
  while (din.output_scanline < din.output_height) {
    jpeg_read_scanlines(&din, cmyk ? inRow : outRow, 1);
    if (cmyk) {
      // Adobe writes CMYK JPEG inverted: each channel holds 255 - ink.
      const JSAMPLE* p = inRow[0];
      JSAMPLE* q = outRow[0];
      for (JDIMENSION x = 0; x < din.output_width; ++x, p += 4, q += 3) {
        q[0] = static_cast<JSAMPLE>((p[0] * p[3] + 127) / 255);
        q[1] = static_cast<JSAMPLE>((p[1] * p[3] + 127) / 255);
        q[2] = static_cast<JSAMPLE>((p[2] * p[3] + 127) / 255);
      }
    }
    jpeg_write_scanlines(&cout, outRow, 1);
  }
  jpeg_finish_compress(&cout);
  // Reads on to the end-of-image marker: a file that ends before it fails
  // in SourceFill. Data after the marker is not read.
  jpeg_finish_decompress(&din);
  *width = static_cast<uint16_t>(din.output_width);
  *height = static_cast<uint16_t>(din.output_height);
  jpeg_destroy_compress(&cout);
  jpeg_destroy_decompress(&din);
  return true;
}

}  // namespace

void ReencodeAsBaselineJpeg(TStream& source, TMemoryStream& dest, int quality,
                            const std::string& fileName, uint16_t& width, uint16_t& height) {
  auto src = std::make_unique<StreamSource>();
  auto dst = std::make_unique<MemoryDest>();
  auto err = std::make_unique<TJpegErrors>();
  src->stream = &source;
  src->failed = false;
  dst->out = &dest;
  uint16_t w = 0, h = 0;
  if (!Transcode(src.get(), dst.get(), err.get(), quality, &w, &h))
    throw EFlashError("Cannot read image \"" + fileName + "\": " + err->Message);
  if (src->failed) throw EFlashError("Cannot read image \"" + fileName + "\": read error");
  width = w;
  height = h;
}

// ------------------------------------------------------------ TFlashImage

void TFlashImage::ReadJpegSize() {
  TFileStream file(FileName, TFileMode::OpenRead);
  ReadJpegFrameSize(file, Width, Height);
}

bool JpegNeedsReencoding(const TJpegLayout& layout) {
  const bool sequential = (layout.FrameMarker == 0xC0 || layout.FrameMarker == 0xC1) &&
                          layout.Width != 0 && layout.Height != 0;
  return !sequential || layout.Components == 4;
}

void TFlashImage::LoadJpeg() {
  IsJpeg = true;
  Width = 0;
  Height = 0;
  SetData(nullptr);
  ReadJpegSize();
  DataState = StateJpegFile;
  TJpegLayout layout;
  {
    TFileStream file(FileName, TFileMode::OpenRead);
    layout = ReadJpegLayout(file);
  }
  // A file without a baseline or extended sequential frame (progressive,
  // arithmetic-coded) or with four components (CMYK, YCCK) is re-encoded as
  // baseline RGB JPEG; its size comes from the decoded picture, and the
  // decoder refuses a truncated file.
  if (convertProgressive_ && (Width == 0 || Height == 0 || JpegNeedsReencoding(layout))) {
    TFileStream file(FileName, TFileMode::OpenRead);
    ReencodeJpeg(file);
    return;
  }
  if (!layout.Complete)
    throw EFlashError("Cannot read image \"" + FileName + "\": " + IMAGE_TRUNCATED);
}

void TFlashImage::ReencodeJpeg(TStream& source) {
  auto out = std::make_unique<TMemoryStream>();
  uint16_t w = 0, h = 0;
  ReencodeAsBaselineJpeg(source, *out, ReencodeQuality, FileName, w, h);
  Width = w;
  Height = h;
  SetData(std::move(out));
  DataState = StateJpegEncoded;
}

void TFlashImage::SetConvertProgressive(bool value) {
  if (value && value != convertProgressive_ &&
      (DataState == StateJpegFile || DataState == StateJpegOpen)) {
    TStream& file = Data();  // opens the file (state 5) when needed
    file.SetPosition(0);
    uint16_t w = 0, h = 0;
    const bool sequential = ReadJpegFrameSize(file, w, h) && w != 0 && h != 0;
    file.SetPosition(0);
    if (!sequential || JpegNeedsReencoding(ReadJpegLayout(file))) {
      file.SetPosition(0);
      ReencodeJpeg(file);
    }
  }
  convertProgressive_ = value;
}
