// Listing a movie: the header and the tags of an SWF file, read with the
// engine's own tag readers.
#include "app/SwfInspect.h"

#include <zlib.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "swf/BitmapTags.h"
#include "swf/ControlTags.h"
#include "swf/DoAction.h"
#include "swf/PlaceTags.h"
#include "swf/SWFConst.h"
#include "swf/ShapeTags.h"
#include "swf/SoundTags.h"

namespace {

// The fixed part of every SWF header: three signature bytes, one version byte and a four-byte
// little-endian file length; the compressed part of a CWS file starts right after it.
constexpr uint32_t SwfHeaderStart = 8;  // signature, version, file length

// The whole movie as it is without compression: the eight leading bytes as
// they are in the file, then the rest (inflated for "CWS").
struct SwfBytes {
  std::string Signature;
  uint8_t Version = 0;
  // The header's length of the whole uncompressed file, these eight bytes included.
  uint32_t FileLength = 0;
  // Starts with the eight header bytes, so offsets into it match offsets in the uncompressed file.
  std::vector<uint8_t> Bytes;
};

// Every failure message begins with the file name followed by a colon.
[[noreturn]] void Fail(const std::string& file, const std::string& problem) {
  throw EFlashError(file + ": " + problem);
}

// Little-endian: bytes 10 00 00 00 give 16.
uint32_t LE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Inflates the zlib data after the first eight bytes. The output grows with
// what the data really yields and stops at the length the header gives.
void Inflate(const std::string& file, const std::vector<uint8_t>& raw, SwfBytes& swf) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) Fail(file, "cannot start zlib");
  // The header bytes are not zlib data; ReadSwf has already checked that raw holds at least eight
  // bytes.
  z.next_in = const_cast<Bytef*>(raw.data() + SwfHeaderStart);
  z.avail_in = static_cast<uInt>(raw.size() - SwfHeaderStart);
  // wanted counts the eight header bytes already in swf.Bytes, so the loop stops once the whole
  // file length is present.
  const std::size_t wanted = swf.FileLength;
  uint8_t piece[65536];
  int rc = Z_OK;
  // The loop also ends on any zlib status other than Z_OK, including Z_STREAM_END when the data
  // runs out before wanted is reached.
  while (swf.Bytes.size() < wanted && rc == Z_OK) {
    z.next_out = piece;
    z.avail_out = sizeof piece;
    rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t got = sizeof piece - z.avail_out;
    // Output beyond the header's length is dropped rather than kept.
    const std::size_t take = std::min(got, wanted - swf.Bytes.size());
    swf.Bytes.insert(swf.Bytes.end(), piece, piece + take);
    // Z_BUF_ERROR with no output means zlib can make no progress, and it ends the loop.
    if (rc == Z_BUF_ERROR && got > 0) rc = Z_OK;  // more output room was all it needed
  }
  inflateEnd(&z);
  // A failing status counts only when the output is short; a stream that ended early with
  // Z_STREAM_END is left to ReadSwf's length check.
  if (rc != Z_OK && rc != Z_STREAM_END && swf.Bytes.size() < wanted)
    Fail(file, std::string("damaged compressed data (") + (z.msg ? z.msg : "zlib error") +
                   ") after " + std::to_string(swf.Bytes.size()) + " bytes");
}

SwfBytes ReadSwf(const std::vector<uint8_t>& raw, const std::string& file) {
  SwfBytes swf;
  // At least the eight header bytes are needed before the signature and length can be read.
  if (raw.size() < SwfHeaderStart) Fail(file, "not an SWF file (too short)");
  swf.Signature.assign(raw.begin(), raw.begin() + 3);
  if (swf.Signature != "FWS" && swf.Signature != "CWS") {
    // ZWS gets its own message so it is not reported as a non-SWF file.
    if (swf.Signature == "ZWS") Fail(file, "LZMA-compressed SWF files (ZWS) are not supported");
    Fail(file, "not an SWF file (it does not begin with FWS or CWS)");
  }
  swf.Version = raw[3];
  swf.FileLength = LE32(raw.data() + 4);
  // The length includes the header itself, so anything under eight cannot be right.
  if (swf.FileLength < SwfHeaderStart)
    Fail(file, "the header gives a file length of " + std::to_string(swf.FileLength) +
                   " bytes, too short for an SWF file");
  swf.Bytes.assign(raw.begin(), raw.begin() + SwfHeaderStart);
  if (swf.Signature == "FWS") {
    // Bytes past the header's length are not copied; a file shorter than the length is caught
    // below.
    const std::size_t take = std::min<std::size_t>(raw.size(), swf.FileLength);
    swf.Bytes.insert(swf.Bytes.end(), raw.begin() + SwfHeaderStart, raw.begin() + take);
  } else {
    Inflate(file, raw, swf);
  }
  // For both kinds the uncompressed data must reach the header's length; longer data was already
  // cut to it.
  if (swf.Bytes.size() < swf.FileLength)
    Fail(file, "the file ends early: its header gives " + std::to_string(swf.FileLength) +
                   " bytes, " +
                   (swf.Signature == "CWS" ? "the compressed data holds " : "it holds ") +
                   std::to_string(swf.Bytes.size()));
  return swf;
}

// Shows a 16.16 fixed-point value with its raw bits: 0x00018000 gives "1.5 (0x18000)", and a
// negative value shows its two's-complement hex.
std::string Fixed16(int32_t v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g (0x%X)", v / 65536.0, static_cast<uint32_t>(v));
  return buf;
}

std::string Twips(const TSWFRect& r) {
  return "(" + std::to_string(r.Xmin) + "," + std::to_string(r.Ymin) + ")-(" +
         std::to_string(r.Xmax) + "," + std::to_string(r.Ymax) + ") twips";
}

std::string Yes(bool b) {
  return b ? "yes" : "no";
}

std::string ColorText(uint32_t rgb) {
  char buf[16];
  // The lowest byte is printed first: 0x0000FF gives "#FF0000".
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", rgb & 0xFF, (rgb >> 8) & 0xFF,
                (rgb >> 16) & 0xFF);
  return buf;
}

std::string MatrixText(const TSWFMatrix& m) {
  // Each part begins with ", " so the result can be appended straight after other fields; nothing
  // is added for a matrix with neither flag and no translation.
  std::string s;
  if (m.HasScale) s += ", scale " + Fixed16(m.ScaleX) + " " + Fixed16(m.ScaleY);
  if (m.HasRotate) s += ", rotate " + Fixed16(m.RotateSkew0) + " " + Fixed16(m.RotateSkew1);
  if (m.TranslateX || m.TranslateY)
    s += ", translate " + std::to_string(m.TranslateX) + " " + std::to_string(m.TranslateY);
  return s;
}

// What one tag reader makes of a body: the fields worth a listing.
struct TagReport {
  // ReadTag sets this to false only in its default branch, for codes it has no reader for.
  bool Known = false;
  std::string Fields;
};

// State carried from tag to tag.
struct ListingState {
  // Handed to the PlaceObject readers before they read.
  uint8_t Version = 0;
  // Counts ShowFrame tags, numbering each one as it is listed.
  uint16_t Frames = 0;
  // Taken from the last SoundStreamHead; SoundStreamBlock bodies are read with it.
  uint8_t StreamCompression = 0;
};

TagReport ReadTag(uint16_t code, const uint8_t* body, uint32_t length, ListingState& st) {
  TagReport r;
  r.Known = true;
  auto read = [&](TSWFObject& tag) {
    // The code is set before reading so that one reader class can tell apart the tag variants it
    // serves.
    tag.TagCode = code;
    ReadTagBody(tag, body, length);
  };
  switch (code) {
    case tag::End:
      break;
    case tag::ShowFrame:
      // Pre-increment numbers the first ShowFrame as frame 1.
      r.Fields = "frame " + std::to_string(++st.Frames);
      break;
    case tag::SetBackgroundColor: {
      TSWFSetBackgroundColor t;
      read(t);
      r.Fields = "color " + ColorText(t.Color.AsColor());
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
      // Asks the reader to parse the action records so that they can be counted.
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
      // DefineShape and DefineShape2 share the base class; the tag code set by read tells them
      // apart.
      if (code == tag::DefineShape4)
        t = std::make_unique<TSWFDefineShape4>();
      else if (code == tag::DefineShape3)
        t = std::make_unique<TSWFDefineShape3>();
      else
        t = std::make_unique<TSWFDefineShape>();
      read(*t);
      r.Fields = "id " + std::to_string(t->CharacterId) + ", bounds " + Twips(t->ShapeBounds) +
                 ", " + std::to_string(t->FillStyles.Count()) + " fill styles";
      // Each fill style that is a bitmap fill adds the ID of the bitmap it draws.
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
      // Only the JPEG3 form carries alpha data, found by its dynamic type.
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
      // The version must be set before reading, as the reader is given it up front.
      t->SWFVersion = st.Version;
      read(*t);
      r.Fields = "depth " + std::to_string(t->Depth);
      if (t->HasCharacter) r.Fields += ", character " + std::to_string(t->CharacterId);
      // A move with a new character replaces what stands at the depth; a move without one modifies
      // it.
      if (t->Move) r.Fields += t->HasCharacter ? ", replace" : ", modify";
      // The matrix is listed only when the flag is set and the reader produced one.
      if (t->HasMatrix && t->Matrix) r.Fields += MatrixText(*t->Matrix);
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
      st.StreamCompression = t->StreamSoundCompression;
      r.Fields = "format " + std::to_string(t->StreamSoundCompression) + ", rate code " +
                 std::to_string(t->StreamSoundRate) +
                 (t->StreamSoundSize ? ", 16-bit" : ", 8-bit") +
                 (t->StreamSoundType ? ", stereo" : ", mono") + ", " +
                 std::to_string(t->StreamSoundSampleCount) + " samples per frame";
      break;
    }
    case tag::SoundStreamBlock: {
      TSWFSoundStreamBlock t;
      // The block's layout depends on the stream's compression, so it is set before reading; a
      // block with no earlier head is read with 0.
      t.StreamSoundCompression = st.StreamCompression;
      read(t);
      r.Fields = std::to_string(t.DataSize) + " data bytes";
      // Only blocks of compression code 2 have sample count and seek fields to list.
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
      r.Known = false;
  }
  return r;
}

}  // namespace

SwfListing InspectSwf(const std::vector<uint8_t>& fileBytes, const std::string& file) {
  // ReadSwf checks the signature and length and returns the movie uncompressed, so everything
  // below reads plain bytes.
  const SwfBytes swf = ReadSwf(fileBytes, file);
  SwfListing out;
  out.Signature = swf.Signature;
  out.Version = swf.Version;
  out.FileLength = swf.FileLength;
  TMemoryStream ms(swf.Bytes);
  // Reading starts after the eight fixed header bytes, at the stage rectangle.
  ms.SetPosition(SwfHeaderStart);
  TBitsEngine be(ms);
  try {
    out.Stage = be.ReadRect();
    out.FrameRate = be.ReadUI16();
    // A stream error while reading these means the data ends inside the header.
    out.FrameCount = be.ReadUI16();
  } catch (const EStreamError&) {
    Fail(file, "the header is cut short");
  }

  ListingState st;
  st.Version = swf.Version;
  // The raw bytes let each tag body be handed to ReadTag as a pointer and length without moving
  // the stream.
  const std::vector<uint8_t>& bytes = ms.Bytes();
  bool ended = false;
  // Tags are read until an End tag or the end of the data, whichever comes first.
  while (!ended && ms.Position() < ms.Size()) {
    const int64_t offset = ms.Position();
    TSWFTagHeader h;
    try {
      h = ReadTagHeader(be);
    } catch (const EStreamError&) {
      Fail(file, "the tag header at offset " + std::to_string(offset) + " runs past the end");
    }
    // The body length is checked against what remains, so ReadTag never gets a body that runs past
    // the buffer.
    const int64_t left = ms.Size() - ms.Position();
    if (h.Length > left)
      Fail(file, "the tag at offset " + std::to_string(offset) + " (code " +
                     std::to_string(h.Code) + ", " + TagName(h.Code) + ") claims " +
                     std::to_string(h.Length) + " bytes, but only " + std::to_string(left) +
                     " remain");
    TagReport report;
    try {
      // ReadTag reads from the pointer, not from ms, so the stream still stands at the body's
      // start.
      report = ReadTag(h.Code, bytes.data() + ms.Position(), h.Length, st);
    } catch (const EFlashError& e) {
      // A stream error here means a field ran past the end of the body.
      const bool shortBody = dynamic_cast<const EStreamError*>(&e) != nullptr;
      Fail(file, "the tag at offset " + std::to_string(offset) + " (code " +
                     std::to_string(h.Code) + ", " + TagName(h.Code) + ") cannot be read: " +
                     (shortBody ? std::string("its fields run past its body") : e.what()));
    }
    SwfTagLine line;
    line.Offset = offset;
    line.Code = h.Code;
    line.Name = report.Known ? TagName(h.Code) : "Unknown";
    line.Length = h.Length;
    line.Fields = report.Fields;
    const std::string knownName = TagName(h.Code);
    // A code the engine can name but ReadTag has no reader for is listed as Unknown, with its name
    // in the fields; a code with no name gets empty fields.
    if (!report.Known && knownName != "Unknown") line.Fields = "(" + knownName + ", not read)";
    out.Tags.push_back(std::move(line));
    // The stream is moved past the body by its declared length, whatever the reader made of it.
    ms.Seek(h.Length, TSeekOrigin::Current);
    ended = h.Code == tag::End;
  }
  if (!ended) Fail(file, "the tags end without an End tag");
  // Whatever follows the End tag is not read, only counted.
  out.BytesAfterEnd = ms.Size() - ms.Position();
  // FramesSeen can then be compared with the header's FrameCount.
  out.FramesSeen = st.Frames;
  return out;
}

SwfListing InspectSwfFile(const std::string& file) {
  TMemoryStream f;
  // The whole file is read into memory before it is checked.
  f.LoadFromFile(file);
  return InspectSwf(f.Bytes(), file);
}
