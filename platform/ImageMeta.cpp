#include "platform/ImageMeta.h"

#include <fcntl.h>
#include <libexif/exif-data.h>
#include <libexif/exif-log.h>
#include <libexif/exif-mem.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/FileHandle.h"
#include "platform/Streams.h"
#include "platform/TextConv.h"

namespace {

// How far the walk through a header goes before it gives up: real files keep
// their EXIF near the start, a hostile one must not make us read gigabytes of
// tiny segments.
constexpr int MaxSegments = 4096;
constexpr uint64_t MaxHeaderBytes = 64u << 20;

// What libexif may allocate for one block (its entries copy their data, the
// block itself is at most MaxExifBytes).
constexpr std::size_t ExifMemoryBudget = 32u << 20;

// ------------------------------------------------------------ byte sources

// Sequential reading of a file's header part.
class Source {
 public:
  virtual ~Source() = default;
  // Reads exactly n bytes; false when the data ends first.
  virtual bool Read(uint8_t* out, std::size_t n) = 0;
  // Moves n bytes forward; false when the data ends first.
  virtual bool Skip(uint64_t n) = 0;
};

class MemorySource : public Source {
 public:
  MemorySource(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Read(uint8_t* out, std::size_t n) override {
    if (n > size_ - pos_) return false;
    if (n > 0) std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  bool Skip(uint64_t n) override {
    if (n > size_ - pos_) return false;
    pos_ += static_cast<std::size_t>(n);
    return true;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A regular file, read through its descriptor in blocks: the marker walk
// asks for a few bytes at a time, and each of those must not cost a system
// call. Skips move the offset without reading, and never past the size the
// file had when opened.
class FileSource : public Source {
 public:
  FileSource(int fd, uint64_t size, const std::string& name) : fd_(fd), size_(size), name_(name) {}
  bool Read(uint8_t* out, std::size_t n) override {
    if (n > size_ - pos_) return false;
    while (n > 0) {
      if (pos_ >= bufferAt_ && pos_ < bufferAt_ + bufferLength_) {
        const std::size_t offset = static_cast<std::size_t>(pos_ - bufferAt_);
        const std::size_t take = std::min(n, bufferLength_ - offset);
        std::memcpy(out, buffer_.data() + offset, take);
        out += take;
        n -= take;
        pos_ += take;
      } else if (n >= buffer_.size()) {
        const std::size_t got = ReadAt(out, n, pos_);
        if (got < n) return false;  // the file shrank since it was opened
        pos_ += n;
        n = 0;
      } else {
        bufferAt_ = pos_;
        bufferLength_ = ReadAt(buffer_.data(), buffer_.size(), pos_);
        if (bufferLength_ == 0) return false;
      }
    }
    return true;
  }
  bool Skip(uint64_t n) override {
    if (n > size_ - pos_) return false;
    pos_ += n;
    return true;
  }

 private:
  // Reads up to n bytes at offset; fewer only at the end of the file.
  std::size_t ReadAt(uint8_t* out, std::size_t n, uint64_t offset) {
    std::size_t done = 0;
    while (done < n) {
      const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw EFileError("Cannot read file \"" + name_ + "\". " + std::strerror(errno));
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

  int fd_;
  uint64_t size_;
  uint64_t pos_ = 0;
  const std::string& name_;
  std::array<uint8_t, 16384> buffer_{};
  uint64_t bufferAt_ = 0;
  std::size_t bufferLength_ = 0;
};

uint16_t BE16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
uint32_t BE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// ------------------------------------------------------------ libexif

// libexif's allocations, counted against a budget per thread. Each block
// carries its size in front, so frees and reallocations give it back.
thread_local std::size_t exifBudgetLeft = 0;
constexpr std::size_t BlockHead = alignof(std::max_align_t);

void* ExifAlloc(ExifLong size) {
  if (size > exifBudgetLeft) return nullptr;
  auto* raw = static_cast<uint8_t*>(std::calloc(1, BlockHead + size));  // libexif expects zeroes
  if (!raw) return nullptr;
  std::memcpy(raw, &size, sizeof size);
  exifBudgetLeft -= size;
  return raw + BlockHead;
}

void ExifFree(void* p) {
  if (!p) return;
  uint8_t* raw = static_cast<uint8_t*>(p) - BlockHead;
  ExifLong size;
  std::memcpy(&size, raw, sizeof size);
  exifBudgetLeft += size;
  std::free(raw);
}

void* ExifRealloc(void* p, ExifLong size) {
  if (!p) return ExifAlloc(size);
  uint8_t* raw = static_cast<uint8_t*>(p) - BlockHead;
  ExifLong old;
  std::memcpy(&old, raw, sizeof old);
  if (size > old && size - old > exifBudgetLeft) return nullptr;
  auto* grown = static_cast<uint8_t*>(std::realloc(raw, BlockHead + size));
  if (!grown) return nullptr;
  std::memcpy(grown, &size, sizeof size);
  exifBudgetLeft = exifBudgetLeft + old - size;
  return grown + BlockHead;
}

void QuietLog(ExifLog*, ExifLogCode, const char*, const char*, va_list, void*) {}

// "YYYY:MM:DD HH:MM:SS" with every field in its range.
bool IsExifDate(const std::string& s) {
  if (s.size() != 19) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char want = i == 4 || i == 7 ? ':' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : '0';
    if (want == '0' ? (s[i] < '0' || s[i] > '9') : s[i] != want) return false;
  }
  auto num = [&](std::size_t at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); };
  const int month = num(5), day = num(8), hour = num(11), minute = num(14), second = num(17);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 &&
         second <= 60;
}

// Text of an EXIF field with its padding (NULs, spaces) trimmed; invalid
// UTF-8 is read as Latin-1, as older cameras write it.
std::string CleanText(std::string text) {
  const std::size_t end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  const std::size_t a = text.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  text = text.substr(a, text.find_last_not_of(" \t\r\n") - a + 1);
  // Bytes that are no UTF-8 decode to U+FFFD.
  const bool utf8 = Utf8ToCodePoints(text).find(U'\uFFFD') == std::u32string::npos ||
                    text.find("\xEF\xBF\xBD") != std::string::npos;
  return utf8 ? text : AnsiToUtf8(text);
}

// UTF-16 code units (little- or big-endian) as UTF-8, up to a NUL.
std::string Utf16Text(const uint8_t* p, std::size_t size, bool little) {
  std::u32string points;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    char32_t u = little ? char32_t(p[i] | p[i + 1] << 8) : char32_t(p[i] << 8 | p[i + 1]);
    if (u == 0) break;
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < size) {
      const char32_t v =
          little ? char32_t(p[i + 2] | p[i + 3] << 8) : char32_t(p[i + 2] << 8 | p[i + 3]);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        u = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
        i += 2;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
    points += u;
  }
  return CleanText(CodePointsToUtf8(points));
}

// The description of an EXIF block: ImageDescription, XPComment (UTF-16LE
// bytes), UserComment (an 8-byte character code, then the text).
std::string Description(ExifData* data, ExifByteOrder order) {
  const ExifEntry* d = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_IMAGE_DESCRIPTION);
  if (d && d->format == EXIF_FORMAT_ASCII && d->data && d->size > 0) {
    std::string text = CleanText(std::string(reinterpret_cast<const char*>(d->data), d->size));
    if (!text.empty()) return text;
  }
  const ExifEntry* xp = exif_content_get_entry(data->ifd[EXIF_IFD_0], static_cast<ExifTag>(0x9C9C));
  if (xp && xp->data && xp->size >= 2) {
    std::string text = Utf16Text(xp->data, xp->size, true);
    if (!text.empty()) return text;
  }
  const ExifEntry* u = exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_USER_COMMENT);
  if (u && u->data && u->size > 8) {
    const uint8_t* text = u->data + 8;
    const std::size_t size = u->size - 8;
    if (std::memcmp(u->data, "UNICODE\0", 8) == 0)
      return Utf16Text(text, size, order == EXIF_BYTE_ORDER_INTEL);
    if (std::memcmp(u->data, "ASCII\0\0\0", 8) == 0 ||
        std::memcmp(u->data, "\0\0\0\0\0\0\0\0", 8) == 0)
      return CleanText(std::string(reinterpret_cast<const char*>(text), size));
  }
  return "";
}

// Parses an EXIF block that begins with "Exif\0\0".
ImageMeta ParseExif(const uint8_t* exif, std::size_t size) {
  ImageMeta meta;
  if (size > MaxExifBytes + 6) return meta;

  exifBudgetLeft = ExifMemoryBudget;
  ExifMem* mem = exif_mem_new(ExifAlloc, ExifRealloc, ExifFree);
  if (!mem) return meta;
  ExifData* data = exif_data_new_mem(mem);
  ExifLog* log = exif_log_new_mem(mem);
  if (data && log) {
    exif_log_set_func(log, QuietLog, nullptr);
    exif_data_log(data, log);
    // Read the block as it is: no tags added or moved to "fix" it.
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data, exif, static_cast<unsigned int>(size));
    const ExifByteOrder order = exif_data_get_byte_order(data);

    // The picture's orientation lives in IFD0; IFD1 holds the thumbnail's.
    const ExifEntry* o = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (o && o->format == EXIF_FORMAT_SHORT && o->components >= 1 && o->data && o->size >= 2) {
      const int value = exif_get_short(o->data, order);
      if (value >= 1 && value <= 8) meta.Orientation = value;
    }
    const ExifEntry* d =
        exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_DATE_TIME_ORIGINAL);
    if (d && d->format == EXIF_FORMAT_ASCII && d->data && d->size >= 19) {
      std::string text(reinterpret_cast<const char*>(d->data), 19);
      if (IsExifDate(text)) meta.DateTaken = std::move(text);
    }
    meta.Description = Description(data, order);
  }
  if (log) exif_log_unref(log);
  if (data) exif_data_unref(data);
  exif_mem_unref(mem);
  return meta;
}

// ------------------------------------------------------------ containers

const uint8_t ExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

// JPEG: the marker segments after SOI, up to the start of the scan. The first
// APP1 segment that begins with "Exif\0\0" holds the block.
ImageMeta JpegMeta(Source& s) {
  uint64_t skipped = 0;
  for (int segment = 0; segment < MaxSegments; ++segment) {
    uint8_t b;
    if (!s.Read(&b, 1) || b != 0xFF) return {};
    int fill = 0;
    do {
      if (!s.Read(&b, 1) || ++fill > 64) return {};
    } while (b == 0xFF);
    const uint8_t marker = b;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
    if (marker == 0xDA || marker == 0xD9 || marker == 0x00) return {};   // scan, end, damage
    uint8_t len[2];
    if (!s.Read(len, 2)) return {};
    const uint16_t length = BE16(len);
    if (length < 2) return {};
    std::size_t body = length - 2u;
    if (marker == 0xE1 && body >= sizeof ExifHeader) {
      std::vector<uint8_t> block(sizeof ExifHeader);
      if (!s.Read(block.data(), block.size())) return {};
      body -= block.size();
      if (std::memcmp(block.data(), ExifHeader, sizeof ExifHeader) == 0) {
        block.resize(block.size() + body);  // at most 64 KiB, like every segment
        if (!s.Read(block.data() + sizeof ExifHeader, body)) return {};
        return ParseExif(block.data(), block.size());
      }
      // XMP or another APP1: skipped like any other segment.
    }
    skipped += body;
    if (skipped > MaxHeaderBytes || !s.Skip(body)) return {};
  }
  return {};
}

// PNG: the chunks after the signature, up to the image data. eXIf holds the
// TIFF part of the block, without the "Exif\0\0" prefix libexif wants.
ImageMeta PngMeta(Source& s) {
  uint64_t skipped = 0;
  for (int chunk = 0; chunk < MaxSegments; ++chunk) {
    uint8_t head[8];
    if (!s.Read(head, sizeof head)) return {};
    const uint32_t length = BE32(head);
    if (length > 0x7FFFFFFFu) return {};
    const char* type = reinterpret_cast<const char*>(head + 4);
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return {};
    if (std::memcmp(type, "eXIf", 4) == 0) {
      if (length > MaxExifBytes) return {};
      std::vector<uint8_t> block(sizeof ExifHeader + length + 4);
      std::memcpy(block.data(), ExifHeader, sizeof ExifHeader);
      if (!s.Read(block.data() + sizeof ExifHeader, length + 4u)) return {};
      // A chunk whose CRC does not match is damaged; ignore it as a viewer would.
      uLong crc = crc32(0, head + 4, 4);
      crc = crc32(crc, block.data() + sizeof ExifHeader, length);
      if (crc != BE32(block.data() + sizeof ExifHeader + length)) return {};
      return ParseExif(block.data(), sizeof ExifHeader + length);
    }
    skipped += length + 4u;
    if (skipped > MaxHeaderBytes || !s.Skip(length + 4u)) return {};
  }
  return {};
}

ImageMeta ReadMeta(Source& s) {
  uint8_t sig[8];
  if (!s.Read(sig, 2)) return {};
  if (sig[0] == 0xFF && sig[1] == 0xD8) return JpegMeta(s);
  static const uint8_t pngSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (!s.Read(sig + 2, 6) || std::memcmp(sig, pngSig, 8) != 0) return {};
  return PngMeta(s);
}

// Closes a descriptor when it goes out of scope.
}  // namespace

ImageMeta ReadImageMetaBytes(const uint8_t* data, std::size_t size) {
  MemorySource s(data, data ? size : 0);
  return ReadMeta(s);
}

ImageMeta ReadImageMeta(const std::string& path) {
  const TFileHandle fd = OpenRegularFile(path);
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0)
    throw EFileError("Cannot open file \"" + path + "\". " + std::strerror(errno));
  FileSource s(fd.Get(), static_cast<uint64_t>(st.st_size), path);
  return ReadMeta(s);
}
