// The platform image loader: decodes PNG, GIF and JPEG files (with libpng,
// giflib and libjpeg) into an uncompressed BMP file held in memory, which the
// bitmap reader then reads like any BMP file. BMP files pass through as they
// are.
//
// The format is recognised by the file's first bytes, never by its name.
// What each kind of image becomes:
//   - palette images (GIF, palette PNG with at most one fully transparent
//     entry and no partly transparent one): an 8-bit BMP whose palette alpha
//     is 255 for every opaque entry and 0 for the transparent one, so that
//     the bitmap reader keeps the transparent entry;
//   - grey images without transparency: an 8-bit BMP with a grey palette;
//   - truecolour images without transparency (PNG, JPEG): a 24-bit BMP;
//   - images with an alpha channel or other transparency (truecolour or grey
//     with alpha, tRNS colours, palette PNGs with partial alpha): a 32-bit
//     BMP of blue, green, red, alpha bytes;
//   - 16-bit channels are reduced to 8 bits; an animated GIF gives its first
//     frame, drawn on its logical screen.
// A file that none of the decoders accepts, whose image is damaged or
// truncated ("the file is truncated": the data ends before the image's end
// marker), or too large (above 65535 pixels either way or 1 GiB of pixels),
// fails with
// EFlashError "Cannot read image "NAME": <reason>", the reason being
// "not a supported image" for an unknown format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ImageDecoders.h"
#include "platform/ImageKinds.h"
#include "platform/Streams.h"

// True when the file exists and begins like an image the loader decodes
// (PNG, GIF, JPEG or BMP). File errors give false.
bool IsDecodableImage(const std::string& fileName);

// Decodes the image file into an uncompressed BMP file in memory, positioned
// at its start. File errors pass on (EFileError naming the file); anything
// that cannot be decoded fails with EFlashError "Cannot read image "NAME":
// ...", NAME being the file name as given.
TMemoryStream DecodeImageToBitmap(const std::string& fileName);

// Decodes PNG, GIF or JPEG bytes into a picture whose pixels the bitmap
// reader can take over (TBMPReader::Adopt) without a copy; BMP bytes and
// anything else fail with "not a supported image". name and maxBytes as
// below.
TDecodedImage DecodeImageBytes(const uint8_t* data, std::size_t size, const std::string& name,
                               std::size_t maxBytes = IMAGE_MAX_BYTES);

// The same for image bytes already in memory; name is used in the error
// messages. maxBytes lowers the size limit of the decoded image (tests and
// fuzzing use it; it is never raised above 1 GiB).
TMemoryStream DecodeImageBytesToBitmap(const uint8_t* data, std::size_t size,
                                       const std::string& name,
                                       std::size_t maxBytes = IMAGE_MAX_BYTES);
