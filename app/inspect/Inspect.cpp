// Listing a movie: the header and the tags of an SWF file, read with the
// engine's own tag readers as they come from the file.
#include "app/inspect/Inspect.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "output/SWFHeaderReader.h"
#include "output/SWFTools.h"
#include "swf/BitmapTags.h"
#include "swf/ControlTags.h"
#include "swf/DoAction.h"
#include "swf/PlaceTags.h"
#include "swf/SWFConst.h"
#include "swf/ShapeTags.h"
#include "swf/SoundTags.h"

namespace {

// The smallest step by which ReadBody grows a kept body. Later steps double, so a buffer grows
// only about as fast as the file really yields bytes.
constexpr std::size_t Piece = 64 * 1024;

// Little-endian, as SWF stores lengths: bytes 10 00 00 00 give 16.
uint32_t LE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A 16.16 fixed-point value as a decimal plus its raw bits. 98304 gives "1.5 (0x18000)"; -65536
// gives "-1 (0xFFFF0000)", since the cast shows the two's-complement bits.
std::string Fixed16(int32_t v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g (0x%X)", v / 65536.0, static_cast<uint32_t>(v));
  return buf;
}

// Corners as stored, in twips, with no conversion to pixels.
std::string Twips(const TSWFRect& r) {
  return "(" + std::to_string(r.Xmin) + "," + std::to_string(r.Ymin) + ")-(" +
         std::to_string(r.Xmax) + "," + std::to_string(r.Ymax) + ") twips";
}

std::string Yes(bool b) {
  return b ? "yes" : "no";
}

// The low byte is printed first, then bits 8–15 and 16–23; anything above bit 23 is dropped.
std::string ColorText(uint32_t rgb) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", rgb & 0xFF, (rgb >> 8) & 0xFF,
                (rgb >> 16) & 0xFF);
  return buf;
}

// Each part starts with ", " so callers can append the text straight to a field list. Translation
// appears only when non-zero, so a matrix with neither flag and no offset gives "".
std::string MatrixText(const TSWFMatrix& m) {
  std::string s;
  if (m.HasScale) s += ", scale " + Fixed16(m.ScaleX) + " " + Fixed16(m.ScaleY);
  if (m.HasRotate) s += ", rotate " + Fixed16(m.RotateSkew0) + " " + Fixed16(m.RotateSkew1);
  if (m.TranslateX || m.TranslateY)
    s += ", translate " + std::to_string(m.TranslateX) + " " + std::to_string(m.TranslateY);
  return s;
}

// What one tag reader makes of a body: the fields worth a listing.
struct TagReport {
  // Known is false only when ReadTag has no case for the code.
  bool Known = false;
  std::string Fields;
  // Matrix is MatrixText's output without its leading ", ". FrameRuns uses it to strip the matrix
  // from Fields when comparing placements.
  std::string Matrix;  // a placement's matrix text
};

// State carried from tag to tag.
struct ListingState {
  // Version is handed to the placement readers.
  uint8_t Version = 0;
  // Frames counts the ShowFrame tags seen so far; it also numbers them from 1.
  uint32_t Frames = 0;
  // StreamCompression is taken from the latest sound stream head, because blocks are read
  // according to it.
  uint8_t StreamCompression = 0;
  // Summary refers to the summary InspectSwfStream returns, so heads found here land in it.
  SwfSummary& Summary;
};

// True for the tags ReadTag reads a body of; the bodies of the others are
// passed over without being kept.
bool HasReader(uint16_t code) {
  // End and ShowFrame are absent on purpose: ReadTag handles them without a body.
  switch (code) {
    case tag::SetBackgroundColor:
    case tag::FrameLabel:
    case tag::Protect:
    case tag::FileAttributes:
    case tag::Metadata:
    case tag::DoAction:
    case tag::DefineShape:
    case tag::DefineShape2:
    case tag::DefineShape3:
    case tag::DefineShape4:
    case tag::DefineBits:
    case tag::DefineBitsJPEG2:
    case tag::DefineBitsJPEG3:
    case tag::DefineBitsLossless:
    case tag::DefineBitsLossless2:
    case tag::PlaceObject2:
    case tag::PlaceObject3:
    case tag::RemoveObject2:
    case tag::DefineSound:
    case tag::SoundStreamHead:
    case tag::SoundStreamHead2:
    case tag::SoundStreamBlock:
    case tag::VideoFrame:
      return true;
    default:
      return false;
  }
}

// body holds length bytes. For codes HasReader rejects, length is 0 and no case here reads the
// body.
TagReport ReadTag(uint16_t code, const uint8_t* body, uint32_t length, ListingState& st) {
  TagReport r;
  r.Known = true;
  // TagCode is set before the body is read. DefineShape and DefineShape2 share one class and
  // differ only in this code.
  auto read = [&](TSWFObject& tag) {
    tag.TagCode = code;
    ReadTagBody(tag, body, length);
  };
  switch (code) {
    case tag::End:
      break;
    case tag::ShowFrame:
      // With a pre-increment the first frame is 1, and st.Frames ends as the number of frames
      // seen. A ShowFrame that has a body is still counted.
      r.Fields = "frame " + std::to_string(++st.Frames);
      break;
    case tag::SetBackgroundColor: {
      TSWFSetBackgroundColor t;
      read(t);
      r.Fields = "color " + ColorText(t.Color.AsColor());
      break;
    }
    case tag::RemoveObject2: {
      TSWFRemoveObject2 t;
      read(t);
      r.Fields = "depth " + std::to_string(t.Depth);
      break;
    }
    case tag::FrameLabel: {
      TSWFFrameLabel t;
      read(t);
      r.Fields = "name \"" + t.Name + "\"" + (t.NamedAnchor ? ", named anchor" : "");
      break;
    }
    case tag::Protect: {
      TSWFProtect t;
      read(t);
      r.Fields = t.Hash.empty() ? "no password" : "password hash " + t.Hash;
      break;
    }
    case tag::FileAttributes: {
      TSWFFileAttributes t;
      read(t);
      r.Fields = "metadata " + Yes(t.HasMetadata) + ", network " + Yes(t.UseNetwork);
      break;
    }
    case tag::Metadata: {
      TSWFMetadata t;
      read(t);
      r.Fields = std::to_string(t.Metadata.size()) + " characters of XML";
      break;
    }
    case tag::DoAction: {
      TSWFDoAction t;
      // Set before reading, so the body's actions are parsed and can be counted.
      t.ParseActions = true;
      read(t);
      r.Fields = std::to_string(t.Actions().Count()) + " actions";
      break;
    }
    case tag::DefineShape:
    case tag::DefineShape2:
    case tag::DefineShape3:
    case tag::DefineShape4: {
      std::unique_ptr<TSWFDefineShape> t;
      if (code == tag::DefineShape4)
        t = std::make_unique<TSWFDefineShape4>();
      else if (code == tag::DefineShape3)
        t = std::make_unique<TSWFDefineShape3>();
      else
        t = std::make_unique<TSWFDefineShape>();
      read(*t);
      r.Fields = "id " + std::to_string(t->CharacterId) + ", bounds " + Twips(t->ShapeBounds) +
                 ", " + std::to_string(t->FillStyles.Count()) + " fill styles";
      // Bitmap fills name their bitmap's id, which ties a shape to the image tag listed under that
      // id.
      for (std::size_t i = 0; i < t->FillStyles.Count(); ++i)
        if (auto* fill = dynamic_cast<TSWFImageFill*>(t->FillStyles[i]))
          r.Fields += " (bitmap " + std::to_string(fill->BitmapId) + ")";
      r.Fields += ", " + std::to_string(t->LineStyles.Count()) + " line styles, " +
                  std::to_string(t->Records.Count()) + " records";
      break;
    }
    case tag::DefineBits:
    case tag::DefineBitsJPEG2:
    case tag::DefineBitsJPEG3: {
      std::unique_ptr<TSWFDefineBits> t;
      if (code == tag::DefineBitsJPEG3)
        t = std::make_unique<TSWFDefineBitsJPEG3>();
      else if (code == tag::DefineBitsJPEG2)
        t = std::make_unique<TSWFDefineBitsJPEG2>();
      else
        t = std::make_unique<TSWFDefineBits>();
      read(*t);
      r.Fields = "id " + std::to_string(t->CharacterId) + ", JPEG data " +
                 std::to_string(t->DataSize) + " bytes";
      // Only the JPEG3 class carries alpha data, so only it adds a size.
      if (auto* j3 = dynamic_cast<TSWFDefineBitsJPEG3*>(t.get()))
        r.Fields += ", alpha data " + std::to_string(j3->AlphaDataSize) + " bytes";
      break;
    }
    case tag::DefineBitsLossless:
    case tag::DefineBitsLossless2: {
      std::unique_ptr<TSWFDefineBitsLossless> t;
      if (code == tag::DefineBitsLossless2)
        t = std::make_unique<TSWFDefineBitsLossless2>();
      else
        t = std::make_unique<TSWFDefineBitsLossless>();
      read(*t);
      r.Fields = "id " + std::to_string(t->CharacterId) + ", format " +
                 std::to_string(t->BitmapFormat) + ", " + std::to_string(t->BitmapWidth) + " x " +
                 std::to_string(t->BitmapHeight) + " pixels, " + std::to_string(t->DataSize) +
                 " bytes of zlib data";
      break;
    }
    case tag::PlaceObject2:
    case tag::PlaceObject3: {
      std::unique_ptr<TSWFPlaceObject2> t;
      if (code == tag::PlaceObject3)
        t = std::make_unique<TSWFPlaceObject3>();
      else
        t = std::make_unique<TSWFPlaceObject2>();
      // The placement reader is given the header's version before it reads.
      t->SWFVersion = st.Version;
      read(*t);
      r.Fields = "depth " + std::to_string(t->Depth);
      if (t->HasCharacter) r.Fields += ", character " + std::to_string(t->CharacterId);
      // A move with a character replaces what stands at the depth; without one it modifies it.
      // FrameRuns relies on ", modify" coming right after the depth, which holds because the
      // character part appears only with HasCharacter.
      if (t->Move) r.Fields += t->HasCharacter ? ", replace" : ", modify";
      if (t->HasMatrix && t->Matrix) {
        const std::string matrix = MatrixText(*t->Matrix);
        r.Fields += matrix;
        // size() > 2 skips a matrix whose text is empty, so Matrix stays "".
        if (matrix.size() > 2) r.Matrix = matrix.substr(2);
      }
      if (t->HasColorTransform) r.Fields += ", colour transform";
      if (t->HasRatio) r.Fields += ", ratio " + std::to_string(t->Ratio);
      if (t->HasName) r.Fields += ", name \"" + t->Name + "\"";
      if (t->HasClipDepth) r.Fields += ", clip depth " + std::to_string(t->ClipDepth);
      if (t->HasClipActions) r.Fields += ", clip actions";
      break;
    }
    case tag::DefineSound: {
      TSWFDefineSound t;
      read(t);
      r.Fields = "id " + std::to_string(t.SoundId) + ", format " + std::to_string(t.SoundFormat) +
                 ", rate code " + std::to_string(t.SoundRate) +
                 (t.SoundSize ? ", 16-bit" : ", 8-bit") + (t.SoundType ? ", stereo" : ", mono") +
                 ", " + std::to_string(t.SoundSampleCount) + " samples, " +
                 std::to_string(t.DataSize) + " data bytes";
      break;
    }
    case tag::SoundStreamHead:
    case tag::SoundStreamHead2: {
      std::unique_ptr<TSWFSoundStreamHead> t;
      if (code == tag::SoundStreamHead2)
        t = std::make_unique<TSWFSoundStreamHead2>();
      else
        t = std::make_unique<TSWFSoundStreamHead>();
      read(*t);
      // Every head sets the compression used for the blocks that follow it, but only the first
      // head fills the summary.
      st.StreamCompression = t->StreamSoundCompression;
      if (!st.Summary.StreamSound) {
        st.Summary.StreamSound = true;
        st.Summary.StreamFormat = t->StreamSoundCompression;
        st.Summary.StreamRateCode = t->StreamSoundRate;
        st.Summary.StreamStereo = t->StreamSoundType;
      }
      r.Fields = "format " + std::to_string(t->StreamSoundCompression) + ", rate code " +
                 std::to_string(t->StreamSoundRate) +
                 (t->StreamSoundSize ? ", 16-bit" : ", 8-bit") +
                 (t->StreamSoundType ? ", stereo" : ", mono") + ", " +
                 std::to_string(t->StreamSoundSampleCount) + " samples per frame";
      break;
    }
    case tag::SoundStreamBlock: {
      TSWFSoundStreamBlock t;
      // The block's layout depends on the stream's compression, so it is copied in before reading.
      // With 2 (MP3 in SoundFormatName) the block also holds a sample count and a seek.
      t.StreamSoundCompression = st.StreamCompression;
      read(t);
      r.Fields = std::to_string(t.DataSize) + " data bytes";
      if (t.StreamSoundCompression == 2)
        r.Fields += ", " + std::to_string(t.SampleCount) + " samples, seek " +
                    std::to_string(t.SeekSamples);
      break;
    }
    case tag::VideoFrame: {
      TSWFVideoFrame t;
      read(t);
      r.Fields = "stream " + std::to_string(t.StreamID) + ", frame " + std::to_string(t.FrameNum) +
                 ", " + std::to_string(t.DataSize) + " data bytes";
      break;
    }
    default:
      // Reached only for codes with no case above, whose body was not kept.
      r.Known = false;
  }
  return r;
}

// Names a tag in error messages by its offset in the uncompressed stream, its code and its name.
std::string TagAt(int64_t offset, const TSWFTagHeader& h) {
  return "the tag at offset " + std::to_string(offset) + " (code " + std::to_string(h.Code) + ", " +
         TagName(h.Code) + ")";
}

// Reads exactly n bytes into body, growing it with what the file really
// yields rather than with what the tag claims; without keep, the bytes are
// passed over and body stays empty.
bool ReadBody(TSWFMovieReader& movie, std::vector<uint8_t>& body, uint32_t n, bool keep) {
  body.clear();
  if (!keep) {
    uint8_t sink[4096];
    for (uint32_t left = n; left > 0;) {
      const std::size_t step = std::min<std::size_t>(left, sizeof sink);
      if (movie.Read(sink, step) != step) return false;
      left -= static_cast<uint32_t>(step);
    }
    return true;
  }
  // For n = 300 KiB the steps are 64, 64, 128 and 44 KiB, giving sizes of 64, 128, 256 and 300
  // KiB. A read that yields less than its step fails at once.
  while (body.size() < n) {
    const std::size_t had = body.size();
    const std::size_t step = std::min<std::size_t>(n - had, std::max<std::size_t>(Piece, had));
    body.resize(had + step);
    if (movie.Read(body.data() + had, step) != step) return false;
  }
  return true;
}

}  // namespace

// onTag is called once per tag, in file order. The summary's counts are complete only when End is
// reached and the function returns.
SwfSummary InspectSwfStream(TStream& in, const std::string& file, const SwfTagSink& onTag) {
  TSWFMovieReader movie(in, file);
  const TSWFHeader& header = movie.Header();
  SwfSummary out;
  out.Signature = header.Signature;
  out.Version = header.Version;
  out.FileLength = header.FileLength;
  out.Stage = header.Stage;
  out.FrameRate = header.FrameRate;
  out.FrameCount = header.FrameCount;

  // Aggregate order: version, frames, stream compression, summary. Summary binds to out.
  ListingState st{header.Version, 0, 0, out};
  std::vector<uint8_t> body;
  for (;;) {
    const int64_t offset = movie.Position();
    // No bytes left before an End tag has been seen.
    if (movie.Left() == 0) movie.Refuse("the tags end without an End tag");
    uint8_t head[6];
    TSWFTagHeader h;
    if (movie.Read(head, 2) != 2)
      movie.Refuse("the tag header at offset " + std::to_string(offset) + " runs past the end");
    // The low 6 bits are the length and the high 10 the code. Bytes 7F 02 give word 0x027F: code
    // 9, length 0x3F, so the real length follows in four more bytes.
    const uint16_t word = static_cast<uint16_t>(head[0] | head[1] << 8);
    h.Code = static_cast<uint16_t>(word >> 6);
    h.Length = word & 0x3F;
    if (h.Length == 0x3F) {
      if (movie.Read(head + 2, 4) != 4)
        movie.Refuse("the tag header at offset " + std::to_string(offset) + " runs past the end");
      h.Length = LE32(head + 2);
    }
    // The claimed length is checked against the bytes left and against MaxInspectTagBytes before
    // any body is read. A corrupt length therefore fails here rather than in ReadBody.
    const uint64_t left = movie.Left();
    if (h.Length > left)
      movie.Refuse(TagAt(offset, h) + " claims " + std::to_string(h.Length) + " bytes, but only " +
                   std::to_string(left) + " remain");
    if (h.Length > MaxInspectTagBytes)
      movie.Refuse(TagAt(offset, h) + " is too large: " + std::to_string(h.Length) +
                   " bytes (a listing reads tags of up to " +
                   std::to_string(MaxInspectTagBytes >> 20) + " MiB)");
    // Only bodies some reader needs are held in memory; the rest are skipped through a 4 KiB
    // buffer.
    const bool keep = HasReader(h.Code);
    if (!ReadBody(movie, body, h.Length, keep))
      movie.Refuse(TagAt(offset, h) + " runs past the end");  // CheckWhole names the cause first

    TagReport report;
    try {
      // A body that was not kept is passed with length 0, so ReadTag reads nothing from it.
      report = ReadTag(h.Code, body.data(), keep ? h.Length : 0, st);
    } catch (const EFlashError& e) {
      // A stream error here means a field ran past the end of the body.
      const bool shortBody = dynamic_cast<const EStreamError*>(&e) != nullptr;
      movie.Refuse(TagAt(offset, h) + " cannot be read: " +
                   (shortBody ? std::string("its fields run past its body") : e.what()));
    }
    // Counted for every such tag, whatever its fields held.
    switch (h.Code) {
      case tag::DefineBits:
      case tag::DefineBitsJPEG2:
      case tag::DefineBitsJPEG3:
        ++out.JpegImages;
        break;
      case tag::DefineBitsLossless:
      case tag::DefineBitsLossless2:
        ++out.LosslessImages;
        break;
      case tag::DefineSound:
        ++out.EventSounds;
        break;
      default:
        break;
    }
    SwfTagLine line;
    line.Offset = offset;
    line.Code = h.Code;
    line.Name = report.Known ? TagName(h.Code) : "Unknown";
    line.Length = h.Length;
    line.Fields = std::move(report.Fields);
    line.Matrix = std::move(report.Matrix);
    // Only ShowFrame lines carry a frame number; FrameRuns uses it for the first and last frame of
    // a run.
    if (h.Code == tag::ShowFrame) line.Frame = st.Frames;
    const std::string knownName = TagName(h.Code);
    if (!report.Known && knownName != "Unknown") line.Fields = "(" + knownName + ", not read)";
    if (h.Code == tag::End) {
      // What follows up to the header's length is checked (and counted)
      // before the last tag is handed on, so a failing movie gives no End.
      const int64_t after = static_cast<int64_t>(movie.Left());
      movie.CheckWhole();
      out.BytesAfterEnd = after;
      // Kept so NoteLines can compare it with the header's frame count.
      out.FramesSeen = st.Frames;
      if (onTag) onTag(line);
      return out;
    }
    if (onTag) onTag(line);
  }
}

// Every tag line is kept in memory. The returned summary is assigned to the SwfSummary base of the
// listing, beside Tags.
SwfListing InspectSwf(const std::vector<uint8_t>& fileBytes, const std::string& file) {
  TMemoryStream in(fileBytes);
  SwfListing out;
  static_cast<SwfSummary&>(out) =
      InspectSwfStream(in, file, [&](const SwfTagLine& t) { out.Tags.push_back(t); });
  return out;
}

// ---------------------------------------------------------------- files

std::unique_ptr<TStream> OpenSwfFile(const std::string& file) {
  // Regular files only: a pipe or a device is refused, never waited on.
  return std::make_unique<TFileStream>(file, TFileMode::OpenRead);
}

// ---------------------------------------------------------------- text

namespace {

const char* const Times = "\xC3\x97";     // multiplication sign
const char* const Dash = "\xE2\x80\x93";  // en dash

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Results are cut to 255 bytes; an encoding error gives "".
std::string Printf(const char* format, ...) {
  char buf[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return n < 0 ? std::string() : std::string(buf, std::min<std::size_t>(n, sizeof buf - 1));
}

std::string TagText(const SwfTagLine& t) {
  // Columns: offset 8 wide, code 5, name left-aligned in 20, length 8, then the fields.
  std::string line =
      Printf("%8" PRId64 " %5u  %-20s %8" PRIu32, t.Offset, t.Code, t.Name.c_str(), t.Length);
  if (!t.Fields.empty()) line += "  " + t.Fields;
  return line;
}

// Aligned to the column widths of TagText.
const char* const TableHead = "  offset  code  name                   length  fields";

// "2.5", "0.05", "3000": at most two decimals, no trailing zeros.
std::string Number(double v) {
  // 3000 gives "3000.00", then "3000"; 2.5 gives "2.50", then "2.5"; 0.05 stays "0.05".
  std::string s = Printf("%.2f", v);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string RunningTime(const SwfSummary& s) {
  if (s.FrameRate == 0) return "unknown (the frame rate is 0)";
  // FrameRate is 8.8 fixed point. 300 frames at 0x0C00 (12 per second) give 25 seconds.
  const double seconds = s.FrameCount / (s.FrameRate / 256.0);
  // The singular is used only when the rounded text is exactly "1".
  std::string text = Number(seconds) + (Number(seconds) == "1" ? " second" : " seconds");
  // From 59.995 on, Number prints at least "60", so a clock is added. 125 s gives "(2:05)"; 3725 s
  // gives "(1:02:05)".
  if (seconds >= 59.995) {
    const long long t = std::llround(seconds);
    text += t >= 3600 ? Printf(" (%lld:%02lld:%02lld)", t / 3600, t / 60 % 60, t % 60)
                      : Printf(" (%lld:%02lld)", t / 60, t % 60);
  }
  return text;
}

std::string ImagesText(const SwfSummary& s) {
  // Widened to 64 bits before adding, so large counts cannot wrap.
  const uint64_t all = static_cast<uint64_t>(s.JpegImages) + s.LosslessImages;
  if (all == 0) return "none";
  if (s.LosslessImages == 0) return std::to_string(s.JpegImages) + " JPEG";
  if (s.JpegImages == 0) return std::to_string(s.LosslessImages) + " lossless";
  return std::to_string(all) + " (" + std::to_string(s.JpegImages) + " JPEG, " +
         std::to_string(s.LosslessImages) + " lossless)";
}

std::string SoundFormatName(uint8_t format) {
  switch (format) {
    case 0:
      return "uncompressed";
    case 1:
      return "ADPCM";
    case 2:
      return "MP3";
    case 3:
      return "uncompressed little-endian";
    case 4:
    case 5:
    case 6:
      return "Nellymoser";
    case 11:
      return "Speex";
    default:
      return "format " + std::to_string(format);
  }
}

std::string SoundText(const SwfSummary& s) {
  // Indexed by the rate code's low two bits, so any code maps to one of the four.
  static const char* const rates[4] = {"5512.5", "11025", "22050", "44100"};
  std::string text;
  // The stream part describes the first sound stream head only, as recorded by ReadTag.
  if (s.StreamSound)
    text = "stream, " + SoundFormatName(s.StreamFormat) + ", " + rates[s.StreamRateCode & 3] +
           " Hz, " + (s.StreamStereo ? "stereo" : "mono");
  if (s.EventSounds > 0) {
    if (!text.empty()) text += "; ";
    text += std::to_string(s.EventSounds) + (s.EventSounds == 1 ? " event sound" : " event sounds");
  }
  return text.empty() ? "none" : text;
}

std::vector<std::string> SummaryLines(const std::string& file, const SwfSummary& s) {
  const TRect& stage = s.Stage;
  // Twips are divided by 20 for pixels: Left 0 and Right 16000 give 800.
  return {
      file,
      "  signature    " + s.Signature,
      Printf("  version      %u", s.Version),
      Printf("  file length  %" PRIu32 " bytes", s.FileLength),
      Printf("  stage        %g x %g pixels, (%d,%d)-(%d,%d) twips",
             (static_cast<double>(stage.Right) - stage.Left) / 20.0,
             (static_cast<double>(stage.Bottom) - stage.Top) / 20.0, stage.Left, stage.Top,
             stage.Right, stage.Bottom),
      Printf("  frame rate   %g frames per second", Fixed8ToFloat(s.FrameRate)),
      Printf("  frames       %u", s.FrameCount),
      "  running time " + RunningTime(s),
      "  images       " + ImagesText(s),
      "  sound        " + SoundText(s),
  };
}

std::vector<std::string> NoteLines(const SwfSummary& s) {
  std::vector<std::string> lines;
  if (s.BytesAfterEnd > 0)
    lines.push_back(Printf("%" PRId64 " bytes after the End tag", s.BytesAfterEnd));
  // FramesSeen counts ShowFrame tags. A header that claims a different number is noted, not
  // refused.
  if (s.FramesSeen != s.FrameCount)
    lines.push_back(Printf("note: the header gives %u frames, the tags show %" PRIu32, s.FrameCount,
                           s.FramesSeen));
  return lines;
}

// Passes tag lines on, but each run of two or more frames alike goes out as
// one line: frames that hold nothing but a ShowFrame, or nothing but the
// same placements that move what stands at their depths (each frame with or
// without one SoundStreamBlock). A frame alone keeps its plain lines.
class FrameRuns {
 public:
  explicit FrameRuns(const SwfLineSink& out) : out_(out) {}

  void Add(const SwfTagLine& t) {
    // Only an empty ShowFrame closes a frame that can join a run. One with a body falls through
    // and is printed plainly, breaking any run.
    if (t.Code == tag::ShowFrame && t.Length == 0) {
      EndFrame(t);
      return;
    }
    // A frame may hold at most one block. A second block means the tags before it are printed as
    // they are.
    if (t.Code == tag::SoundStreamBlock && hasBlock_) {
      // Two blocks in a row: what came before is no part of a run.
      FlushRun();
      FlushPending();
    }
    // The cap keeps pending_ to at most 64 tags. A longer frame prints its tags plainly and cannot
    // join a run.
    if (pending_.size() >= MaxPending) {  // a frame of many tags is listed as it is
      FlushRun();
      FlushPending();
    }
    // Blocks and moving placements wait in pending_ until the frame ends; they may vanish into a
    // run line.
    if (t.Code == tag::SoundStreamBlock || IsMovingPlacement(t)) {
      if (t.Code == tag::SoundStreamBlock) hasBlock_ = true;
      pending_.push_back(t);
      return;
    }
    // Any other tag ends the run. The run is written before the pending tags and the pending tags
    // before this one, so lines stay in file order.
    FlushRun();
    FlushPending();
    out_(TagText(t));
  }

  void Finish() {
    FlushRun();
    FlushPending();
  }

 private:
  // A placement that only changes what stands at a depth, without naming
  // anything new: the tags a slow zoom or a fade writes every frame.
  static bool IsMovingPlacement(const SwfTagLine& t) {
    // Fields "depth 3, modify, scale …" match; "depth 3, character 5, replace" does not.
    if (t.Code != tag::PlaceObject2 && t.Code != tag::PlaceObject3) return false;
    // "depth N, modify...": the fields the reader puts first.
    const std::size_t comma = t.Fields.find(", ");
    return comma != std::string::npos && t.Fields.compare(comma, 8, ", modify") == 0;
  }
  static constexpr std::size_t MaxPending = 64;
  // A placement's fields without its matrix: what must stay the same in a run.
  static std::string Fixed(const SwfTagLine& t) {
    std::string f = t.Fields;
    if (!t.Matrix.empty()) {
      const std::size_t at = f.find(", " + t.Matrix);
      if (at != std::string::npos) f.erase(at, t.Matrix.size() + 2);
    }
    return f;
  }

  void EndFrame(const SwfTagLine& frame) {
    // A frame with a block and one moving placement at depth 1 gets the key "block|CODE depth 1,
    // modify". Empty frames get "". Frames join a run only when their keys match exactly.
    std::string key = hasBlock_ ? "block" : "";
    for (const SwfTagLine& t : pending_)
      if (t.Code != tag::SoundStreamBlock) key += "|" + std::to_string(t.Code) + " " + Fixed(t);
    // Joining keeps the run's first placements and replaces the last ones, so the run line shows
    // where the movement started and ended.
    if (count_ > 0 && key == runKey_) {
      ++count_;
      last_ = frame.Frame;
      lastPlaces_.clear();
      for (const SwfTagLine& t : pending_) {
        if (t.Code == tag::SoundStreamBlock)
          soundBytes_ += t.Length;
        else
          lastPlaces_.push_back(t);
      }
    } else {
      // Starting a run stores the frame's plain lines. A run that stays at one frame is printed
      // exactly as if it had never been grouped.
      FlushRun();
      runKey_ = key;
      count_ = 1;
      first_ = last_ = frame.Frame;
      soundBytes_ = 0;
      firstLines_.clear();
      names_.clear();
      firstPlaces_.clear();
      for (const SwfTagLine& t : pending_) {
        firstLines_.push_back(TagText(t));
        names_ += t.Name + " + ";
        if (t.Code == tag::SoundStreamBlock)
          soundBytes_ += t.Length;
        else
          firstPlaces_.push_back(t);
      }
      lastPlaces_ = firstPlaces_;
      firstLines_.push_back(TagText(frame));
      // The run line takes its offset and code from the frame's first tag, or from the ShowFrame
      // when the frame held nothing else.
      offset_ = pending_.empty() ? frame.Offset : pending_.front().Offset;
      code_ = pending_.empty() ? frame.Code : pending_.front().Code;
      sound_ = hasBlock_;
    }
    pending_.clear();
    hasBlock_ = false;
  }

  void FlushRun() {
    if (count_ == 1) {
      for (const std::string& line : firstLines_) out_(line);
    } else if (count_ > 1) {
      // For example "1234 26 PlaceObject2 + ShowFrame, then the times sign, 50, frames 3, dash,
      // 52".
      std::string line = Printf("%8" PRId64 " %5u  ", offset_, code_) + names_ + "ShowFrame " +
                         Times + " " + std::to_string(count_) + ", frames " +
                         std::to_string(first_) + Dash + std::to_string(last_);
      // First and last placements are paired by position in the frame.
      for (std::size_t i = 0; i < firstPlaces_.size() && i < lastPlaces_.size(); ++i) {
        line += (i == 0 ? ", " : "; ") + Fixed(firstPlaces_[i]);
        const std::string& from = firstPlaces_[i].Matrix;
        const std::string& to = lastPlaces_[i].Matrix;
        if (from != to)
          line += ", moving from " + from + " to " + to;
        else if (!from.empty())
          line += ", " + from;
      }
      if (sound_) line += ", sound blocks of " + std::to_string(soundBytes_) + " bytes in all";
      out_(line);
    }
    // count_ == 0 means nothing is held. A second call prints nothing.
    count_ = 0;
  }
  void FlushPending() {
    for (const SwfTagLine& t : pending_) out_(TagText(t));
    pending_.clear();
    hasBlock_ = false;
  }

  // Held by reference, so the sink must outlive this object, as it does within one pass of
  // WriteSwfListing.
  const SwfLineSink& out_;
  // The run of frames so far.
  uint32_t count_ = 0;
  std::string runKey_;
  std::string names_;  // "SoundStreamBlock + PlaceObject2 + "
  bool sound_ = false;
  uint32_t first_ = 0, last_ = 0;
  int64_t offset_ = 0;
  uint16_t code_ = 0;
  uint64_t soundBytes_ = 0;
  std::vector<std::string> firstLines_;
  std::vector<SwfTagLine> firstPlaces_, lastPlaces_;
  // The tags of the frame under way that may still join a run: at most one
  // SoundStreamBlock and the moving placements.
  std::vector<SwfTagLine> pending_;
  bool hasBlock_ = false;
};

}  // namespace

void WriteSwfListing(const std::function<std::unique_ptr<TStream>()>& open, const std::string& file,
                     bool allTags, const SwfLineSink& out, std::size_t holdBytes) {
  // Each pass calls open() afresh and reads the whole movie from its start.
  auto pass = [&](const SwfLineSink& sink) {
    std::unique_ptr<TStream> in = open();
    // In --all mode every tag goes out as its own line, with no grouping.
    if (allTags) return InspectSwfStream(*in, file, [&](const SwfTagLine& t) { sink(TagText(t)); });
    FrameRuns runs(sink);
    const SwfSummary summary =
        InspectSwfStream(*in, file, [&](const SwfTagLine& t) { runs.Add(t); });
    // Writes whatever run or pending tags are still held when the tags end.
    runs.Finish();
    return summary;
  };

  // The table is held until the summary is known, unless it grows too long;
  // then the movie is read again to write it.
  std::vector<std::string> held;
  std::size_t heldBytes = 0;
  bool tooLong = false;
  const SwfSummary summary = pass([&](const std::string& line) {
    if (tooLong) return;
    // The +1 counts the newline each line will get.
    heldBytes += line.size() + 1;
    if (heldBytes > holdBytes) {
      tooLong = true;
      // Swapping with an empty vector frees the held lines' memory, not just their count. Later
      // lines are dropped.
      std::vector<std::string>().swap(held);
      return;
    }
    held.push_back(line);
  });

  for (const std::string& line : SummaryLines(file, summary)) out(line);
  out(TableHead);
  // The summary must come before the table, so an overlong table is produced again by a second
  // pass straight to out.
  if (tooLong) {
    pass(out);
  } else {
    for (const std::string& line : held) out(line);
  }
  for (const std::string& line : NoteLines(summary)) out(line);
}

// The opener is called once per pass, so a listing too long to hold opens and reads the file a
// second time. holdBytes keeps its default.
void WriteSwfListingFile(const std::string& file, bool allTags, const SwfLineSink& out) {
  WriteSwfListing([&] { return OpenSwfFile(file); }, file, allTags, out);
}
