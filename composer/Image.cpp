// The image character: loading by file kind, the data stream, copying and
// writing the bitmap tag; and the movie's NewImage.
#include "composer/Image.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "composer/Movie.h"
#include "platform/ImageDecoding.h"
#include "readers/BMPReader.h"
#include "swf/BitmapTags.h"

namespace {

std::string UpperExt(const std::string& fileName) {
  std::string ext = ExtractFileExt(fileName);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

// Copies every byte of source from its start into the tag body.
void CopyStreamInto(TStream& source, TBitsEngine& be) {
  std::vector<uint8_t> buffer(65536);
  source.SetPosition(0);
  for (;;) {
    std::size_t n = source.Read(buffer.data(), buffer.size());
    if (n == 0) break;
    be.WriteBytes(buffer.data(), n);
  }
}

// Copies the whole JPEG file into the tag body. The destination takes the
// bytes straight from the file (the kernel copies them into a file body), so
// the data is never held in memory as a whole. be is at a byte boundary:
// the markers before the data are 16-bit fields.
void CopyJpegFileInto(TFileStream& file, TBitsEngine& be, const std::string& fileName) {
  be.AlignBits(true);
  try {
    be.Stream.CopyFromFile(file.Descriptor(), 0, file.Size());
  } catch (const EFileError&) {
    throw;
  } catch (const EStreamError& e) {
    // A failure of the source (a destination's names its own file).
    throw EFileError("Cannot read file \"" + fileName + "\". " + e.what());
  }
}

}  // namespace

TFlashImage::TFlashImage(TFlashMovie* movie, const std::string& fileName) : TFlashIDObject(movie) {
  convertProgressive_ = true;
  if (!fileName.empty())
    LoadFromFile(fileName);
  else
    DataState = StateNoData;
}

TFlashImage::~TFlashImage() = default;

// ---------------------------------------------------------------- streams

TMemoryStream* TFlashImage::AlphaData() {
  if (!alphaData_ && IsJpeg) alphaData_ = std::make_unique<TMemoryStream>();
  return alphaData_.get();
}

TStream& TFlashImage::Data() {
  if (!data_) {
    if (DataState == StateJpegFile) {
      data_ = std::make_unique<TFileStream>(FileName, TFileMode::OpenRead);
      DataState = StateJpegOpen;
    } else {
      data_ = std::make_unique<TMemoryStream>();
      DataState = StateMemory;
    }
  }
  return *data_;
}

void TFlashImage::SetData(std::unique_ptr<TStream> stream) {
  data_ = std::move(stream);
}

TBMPReader& TFlashImage::Reader() {
  if (!reader_) reader_ = std::make_unique<TBMPReader>();
  return *reader_;
}

// ---------------------------------------------------------------- roles

void TFlashImage::Assign(const TBasedSWFObject& source) {
  auto* s = dynamic_cast<const TFlashImage*>(&source);
  if (!s || s == this) return;
  TFlashIDObject::Assign(source);
  SetData(nullptr);
  ColorCount = s->ColorCount;
  Height = s->Height;
  PaddedWidth = s->PaddedWidth;
  Width = s->Width;
  DataState = s->DataState;
  LosslessFormat = s->LosslessFormat;
  IsJpeg = s->IsJpeg;
  FileName = s->FileName;
  // A source reading its JPEG file through an open stream: the copy opens
  // the file on its own when it needs it.
  if (DataState == StateJpegOpen) DataState = StateJpegFile;
  SetConvertProgressive(s->convertProgressive_);
  HasAlpha = s->HasAlpha;
  if ((s->DataState == StateMemory || s->DataState == StateLossless ||
       s->DataState == StateJpegEncoded) &&
      s->data_) {
    TStream& own = Data();
    own.SetSize(0);
    own.CopyFrom(*s->data_, 0);
    own.SetPosition(0);
  }
  if (s->reader_) Reader().CopyFromBitmap(*s->reader_);
}

void TFlashImage::WriteTo(TBitsEngine& be) {
  auto dataWriter = [this](TSWFDataObject& tag, TBitsEngine& e) { WriteImageData(tag, e); };
  if (IsJpeg) {
    if (alphaData_ && alphaData_->Size() > 0) {
      // The alpha data is compressed while it is written, so the body size
      // is known only afterwards: the tag writes through its own buffer.
      TSWFDefineBitsJPEG3 tag;
      tag.CharacterId = CharacterId;
      tag.OnDataWrite = dataWriter;
      tag.OnAlphaDataWrite = [this](TSWFDataObject& t, TBitsEngine& e) { WriteAlphaData(t, e); };
      tag.WriteTo(be);
      return;
    }
    TSWFDefineBitsJPEG2 tag;
    tag.CharacterId = CharacterId;
    tag.OnDataWrite = dataWriter;
    if (DataState == StateJpegFile) {
      // Streamed from the file straight into the movie body.
      TFileStream file(FileName, TFileMode::OpenRead);
      jpegFile_ = &file;
      try {
        WriteKnownSize(tag, be, 6 + file.Size());
      } catch (...) {
        jpegFile_ = nullptr;
        throw;
      }
      jpegFile_ = nullptr;
    } else {
      WriteKnownSize(tag, be, 6 + Data().Size());
    }
    return;
  }
  std::unique_ptr<TSWFDefineBitsLossless> tag;
  if (HasAlpha)
    tag = std::make_unique<TSWFDefineBitsLossless2>();
  else
    tag = std::make_unique<TSWFDefineBitsLossless>();
  tag->CharacterId = CharacterId;
  tag->BitmapFormat = LosslessFormat == FormatARGB32 ? uint8_t{FormatRGB24} : LosslessFormat;
  tag->BitmapWidth = Width;
  tag->BitmapHeight = Height;
  if (LosslessFormat == FormatColorMapped)
    tag->BitmapColorTableSize = static_cast<uint8_t>(ColorCount - 1);
  tag->OnDataWrite = dataWriter;
  // The lossless data is built (once) before the header, whose length
  // field needs its size.
  if (!data_ || data_->Size() == 0) BuildLosslessData();
  const int64_t fields = LosslessFormat == FormatColorMapped ? 8 : 7;
  WriteKnownSize(*tag, be, fields + Data().Size());
}

void TFlashImage::WriteKnownSize(TSWFObject& tag, TBitsEngine& be, int64_t bodySize) {
  if (bodySize > UINT32_MAX)
    throw EFlashError("Image \"" + FileName + "\" is too large for a bitmap tag");
  tag.BodySize = static_cast<uint32_t>(bodySize);
  if (bodySize >= 63 || TSWFObject::AlwaysLongHeader(tag.TagCode)) {
    be.WriteUI16(static_cast<uint16_t>((tag.TagCode << 6) + 63));
    be.WriteUI32(tag.BodySize);
  } else {
    be.WriteUI16(static_cast<uint16_t>((tag.TagCode << 6) + bodySize));
  }
  const int64_t start = be.Stream.Position();
  tag.WriteBody(be);
  if (be.Stream.Position() - start != bodySize)
    throw EFlashError("Image \"" + FileName + "\" changed while it was being written");
}

void TFlashImage::WriteImageData(TSWFDataObject&, TBitsEngine& be) {
  if (IsJpeg) {
    be.WriteUI16(0xD9FF);
    be.WriteUI16(0xD8FF);
    if (auto* file = dynamic_cast<TFileStream*>(jpegFile_)) {
      CopyJpegFileInto(*file, be, FileName);
    } else if (jpegFile_) {
      CopyStreamInto(*jpegFile_, be);
    } else if (DataState == StateJpegFile) {
      // Read from the file at every write, never held in memory.
      TFileStream file(FileName, TFileMode::OpenRead);
      CopyJpegFileInto(file, be, FileName);
    } else if (auto* open = dynamic_cast<TFileStream*>(&Data())) {
      CopyJpegFileInto(*open, be, FileName);
    } else {
      CopyStreamInto(Data(), be);
    }
    return;
  }
  if (!data_ || data_->Size() == 0) BuildLosslessData();
  CopyStreamInto(Data(), be);
}

void TFlashImage::WriteAlphaData(TSWFDataObject&, TBitsEngine& be) {
  TMemoryStream& alpha = *alphaData_;
  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK)
    throw EFlashError("Cannot compress the alpha data of image \"" + FileName + "\"");
  std::vector<uint8_t> out(65536);
  z.next_in = alpha.Memory();
  z.avail_in = static_cast<uInt>(alpha.Size());
  int rc;
  do {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    rc = deflate(&z, Z_FINISH);
    be.WriteBytes(out.data(), out.size() - z.avail_out);
  } while (rc == Z_OK);
  deflateEnd(&z);
  if (rc != Z_STREAM_END)
    throw EFlashError("Cannot compress the alpha data of image \"" + FileName + "\"");
}

// ---------------------------------------------------------------- loading

void TFlashImage::LoadFromFile(const std::string& fileName) {
  FileName = fileName;
  if (Owner && Owner->OnImageLoad) {
    bool proceed = true;
    Owner->OnImageLoad(*this, fileName, proceed);
    if (!proceed) return;
  }
  const std::string ext = UpperExt(fileName);
  IsJpeg = false;
  HasAlpha = false;
  // A file whose name says JPEG or BMP but whose bytes are another image
  // (a renamed PNG, say) goes to the loader that recognises its content.
  const TImageFileKind kind = ext == "JPG" || ext == "JPEG" || ext == "BMP"
                                  ? ReadImageKind(fileName)
                                  : TImageFileKind::Unknown;
  const bool other = kind != TImageFileKind::Unknown &&
                     kind != (ext == "BMP" ? TImageFileKind::Bmp : TImageFileKind::Jpeg);
  if ((ext == "JPG" || ext == "JPEG") && !other) {
    LoadJpeg();
  } else if (ext == "BMP" && !other) {
    SetData(nullptr);
    Reader().LoadFromFile(fileName);
    PrepareLossless();
    IsJpeg = false;
  } else {
    LoadWithPlatformLoader(ext);
  }
}

// ---------------------------------------------------------------- movie

TFlashImage* TFlashMovie::NewImage(const std::string& fileName) {
  auto image = std::make_unique<TFlashImage>(this, fileName);
  image->SetCharacterId(NextCharacterId);
  TFlashImage* raw = Add(std::move(image));
  Images().Add(raw);
  ++NextCharacterId;
  return raw;
}
