// The image readers: the BMP reader the composer's lossless bitmaps are built
// from. Images of other formats reach it through the platform image loader
// (platform/ImageDecoding.h), whose decoded pictures the reader takes over
// without a copy (TBMPReader::Adopt), or as BMP data in memory.
#pragma once

#include "readers/BMPReader.h"
