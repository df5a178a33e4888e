// JPEG files made in memory through libjpeg, for the image tests.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

// libjpeg's headers need size_t and FILE declared first.
#include <jpeglib.h>

#include "TestUtil.h"

// Encodes a JPEG in memory. configure may change the compressor's settings
// after the defaults; rowOf(y) gives the samples of row y.
inline Bytes EncodeJpeg(int width, int height, int components, J_COLOR_SPACE space,
                        const std::function<void(jpeg_compress_struct&)>& configure,
                        const std::function<std::vector<uint8_t>(int y)>& rowOf) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = components;
  c.in_color_space = space;
  jpeg_set_defaults(&c);
  if (configure) configure(c);
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < height; ++y) {
    std::vector<uint8_t> row = rowOf(y);
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes out(mem, mem + size);
  std::free(mem);
  return out;
}
