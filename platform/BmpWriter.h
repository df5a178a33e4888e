// Stores a decoded picture as an uncompressed BMP file (40-byte info header,
// rows bottom-up, each padded to four bytes, copied as the decoder laid them): 8-bit images with
// their 256 palette entries, alpha in the reserved byte; 24-bit; and 32-bit images as plain (not
// bit-field) data whose fourth byte is the alpha.
#pragma once

#include "platform/ImageDecoders.h"
#include "platform/Streams.h"

TMemoryStream WriteBitmapFile(const TDecodedImage& image);
