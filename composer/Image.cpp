// The image character: loading by file kind, the data stream, copying and
// writing the bitmap tag; and the movie's NewImage.
#include "composer/Image.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "composer/Movie.h"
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
      TSWFDefineBitsJPEG3 tag;
      tag.CharacterId = CharacterId;
      tag.OnDataWrite = dataWriter;
      tag.OnAlphaDataWrite = [this](TSWFDataObject& t, TBitsEngine& e) { WriteAlphaData(t, e); };
      tag.WriteTo(be);
    } else {
      TSWFDefineBitsJPEG2 tag;
      tag.CharacterId = CharacterId;
      tag.OnDataWrite = dataWriter;
      tag.WriteTo(be);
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
  tag->WriteTo(be);
}

void TFlashImage::WriteImageData(TSWFDataObject&, TBitsEngine& be) {
  if (IsJpeg) {
    be.WriteUI16(0xD9FF);
    be.WriteUI16(0xD8FF);
    if (DataState == StateJpegFile) {
      // Streamed from the file at every write, never held in memory.
      TFileStream file(FileName, TFileMode::OpenRead);
      CopyStreamInto(file, be);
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
  if (ext == "JPG" || ext == "JPEG") {
    LoadJpeg();
  } else if (ext == "BMP") {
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
