/*
 * Keeps the one table of image kinds, matches file names against its extensions, and tells a
 * file's kind from its first bytes alone. ReadImageKind reads up to 16 bytes of a regular file and
 * hands them to DetectImageKind.
 */
#include "platform/ImageKinds.h"

#include <unistd.h>

#include <cstring>

#include "platform/FileHandle.h"
#include "platform/FileNames.h"

const std::vector<TImageKindInfo>& ImageKinds() {
  static const std::vector<TImageKindInfo> kinds = {
      {TImageFileKind::Gif, "GIF", "CompuServe Bitmap", {"gif"}},
      {TImageFileKind::Jpeg, "JPEG", "JPEG Bitmap", {"jpg", "jpeg", "jpe", "jif"}},
      {TImageFileKind::Png, "PNG", " Portable Network Graphics", {"png"}},
      {TImageFileKind::Bmp, "BMP", "Windows Bitmap", {"bmp"}},
  };
  return kinds;
}

bool HasImageExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  // The dot must come after the last slash: "a.gif/b" has no extension.
  if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return false;
  const std::string ext = name.substr(dot + 1);
  // Ending with the extension and having its length means a match in any case: "JPG" matches,
  // "xjpg" does not.
  for (const TImageKindInfo& kind : ImageKinds())
    for (const char* e : kind.Extensions)
      if (EndsWithNoCase(ext, e) && ext.size() == std::strlen(e)) return true;
  return false;
}

std::string ImageExtensionList() {
  std::string list;
  // The first extension gets "." and each later one ", .", giving ".gif, .jpg, ...".
  for (const TImageKindInfo& kind : ImageKinds())
    for (const char* e : kind.Extensions) list += (list.empty() ? "." : ", .") + std::string(e);
  return list;
}

TImageFileKind DetectImageKind(const uint8_t* data, std::size_t size) {
  static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 8 && std::memcmp(data, png, 8) == 0) return TImageFileKind::Png;
  if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
    return TImageFileKind::Gif;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
    return TImageFileKind::Jpeg;
  // BMP is tested last because two bytes are its whole signature, so any data beginning "BM"
  // counts.
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return TImageFileKind::Bmp;
  return TImageFileKind::Unknown;
}

TImageFileKind ReadImageKind(const std::string& path) {
  std::string reason;
  const TFileHandle fd = OpenRegularFile(path, reason);
  // The open error is dropped here; the reader that opens the file next reports it.
  if (!fd) return TImageFileKind::Unknown;
  uint8_t head[16];
  std::size_t n = 0;
  // Short reads are retried; end of file or an error stops the loop, so a file under 16 bytes is
  // judged on what it has.
  while (n < sizeof head) {
    const ssize_t got = ::read(fd.Get(), head + n, sizeof head - n);
    if (got <= 0) break;
    n += static_cast<std::size_t>(got);
  }
  return DetectImageKind(head, n);
}
