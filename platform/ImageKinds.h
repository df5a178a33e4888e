// The kinds of image the program reads: one list of their file-name
// extensions and one check of their signatures, used wherever images are
// found (the folder scan, a drop onto the window, the file dialog's filter,
// the command line) and wherever a file's bytes decide how it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class TImageFileKind { Unknown, Bmp, Png, Gif, Jpeg };

struct TImageKindInfo {
  TImageFileKind Kind;
  const char* Name;                     // "JPEG"
  const char* Description;              // "JPEG Bitmap", as a file dialog names it
  std::vector<const char*> Extensions;  // lower case, without the dot: "jpg"
};

// Every kind, in the order a file dialog lists them.
const std::vector<TImageKindInfo>& ImageKinds();

// True when the name ends in one of the kinds' extensions (any letter case).
bool HasImageExtension(const std::string& name);
// The extensions for a message: ".gif, .jpg, .jpeg, .jpe, .jif, .png, .bmp".
std::string ImageExtensionList();

// The kind of image the bytes begin with (signature check only).
TImageFileKind DetectImageKind(const uint8_t* data, std::size_t size);
// The kind of image a file's first bytes show; a file that cannot be read
// (missing, not a regular file) is Unknown, its error left to the reader
// that opens it next.
TImageFileKind ReadImageKind(const std::string& path);
