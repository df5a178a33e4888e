// The pixel size of an image file, read from its header: JPEG, PNG, GIF and
// BMP. Only the few bytes that hold the size are read, never the pixels.
//
// The input is not trusted: every length field is checked against the bytes
// the file really has, the walk through JPEG segments always moves forward,
// and nothing is allocated from a size taken from the file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/Streams.h"

// A file whose header does not give a usable image size.
class EImageSizeError : public EFlashError {
 public:
  using EFlashError::EFlashError;
};

// Width and height in pixels of the image in the file. Throws EFileError when
// the file cannot be opened and EImageSizeError (naming the file) when it is
// not a JPEG, PNG, GIF or BMP image or its header is damaged or gives a width
// or height of 0.
std::pair<int32_t, int32_t> ReadImageSize(const std::string& fileName);

// The same for an image held by a stream, read from its current position;
// name is used in the messages.
std::pair<int32_t, int32_t> ReadImageSize(TStream& stream, const std::string& name);
