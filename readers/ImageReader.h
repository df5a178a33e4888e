// The image readers: the BMP reader the composer's lossless bitmaps are built
// from. Images of other formats reach it through the platform image loader
// (platform/ImageDecoding.h), which turns them into BMP data first.
#pragma once

#include "readers/BMPReader.h"
