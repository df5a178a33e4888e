// Writes the small JPEG seeds of the image fuzz targets with libjpeg: every
// coding process the decoder meets (progressive, arithmetic, restart
// intervals, subsampled, grey, CMYK) and EXIF blocks of both byte orders.
// Build and run from the repository's top folder:
//   cc -O2 -o /tmp/jpeg_seeds fuzz/seeds/jpeg_seeds.c -ljpeg && /tmp/jpeg_seeds
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

enum { W = 19, H = 13 };

typedef struct {
  const char* path;
  int progressive, arithmetic, restartRows, components, subsample, quality;
  const unsigned char* exif;
  unsigned exifSize;
} Seed;

// An EXIF block: "Exif\0\0", then a TIFF header and IFD0 with the
// orientation and an offset to the Exif IFD with DateTimeOriginal, an
// IFD1 (a thumbnail reference past the end) and a GPS IFD.
static unsigned MakeExif(unsigned char* b, int bigEndian) {
  unsigned n = 0;
  #define U16(v) (bigEndian ? (b[n++] = (unsigned char)((v) >> 8), b[n++] = (unsigned char)(v)) \
                            : (b[n++] = (unsigned char)(v), b[n++] = (unsigned char)((v) >> 8)))
  #define U32(v) (bigEndian ? (U16((v) >> 16), U16((v) & 0xFFFF)) : (U16((v) & 0xFFFF), U16((v) >> 16)))
  memcpy(b, "Exif\0\0", 6);
  n = 6;
  if (bigEndian) memcpy(b + n, "MM\0*", 4); else memcpy(b + n, "II*\0", 4);
  n += 4;
  U32(8);
  // IFD0 at 8: orientation, Exif IFD, GPS IFD; next IFD (IFD1) at 62.
  U16(3);
  U16(0x0112); U16(3); U32(1); U16(6); U16(0);
  U16(0x8769); U16(4); U32(1); U32(80);
  U16(0x8825); U16(4); U32(1); U32(118);
  U32(50);
  // IFD1 at 50: thumbnail offset and length (past the end).
  U16(2);
  U16(0x0201); U16(4); U32(1); U32(4000);
  U16(0x0202); U16(4); U32(1); U32(100);
  U32(0);
  // Exif IFD at 80: DateTimeOriginal (20 bytes at 98).
  while (n < 6 + 80) b[n++] = 0;
  U16(1);
  U16(0x9003); U16(2); U32(20); U32(98);
  U32(0);
  memcpy(b + n, "2024:05:17 12:34:56", 20);
  n += 20;
  // GPS IFD at 118: version.
  U16(1);
  U16(0x0000); U16(1); U32(4); b[n++] = 2; b[n++] = 2; b[n++] = 0; b[n++] = 0;
  U32(0);
  return n;
  #undef U16
  #undef U32
}

static void Write(const Seed* s) {
  struct jpeg_compress_struct c;
  struct jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  FILE* f = fopen(s->path, "wb");
  if (!f) { perror(s->path); exit(1); }
  jpeg_stdio_dest(&c, f);
  c.image_width = W;
  c.image_height = H;
  c.input_components = s->components;
  c.in_color_space = s->components == 1 ? JCS_GRAYSCALE : s->components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, s->quality, TRUE);
  c.optimize_coding = FALSE;
  if (s->components == 3) {
    c.comp_info[0].h_samp_factor = s->subsample ? 2 : 1;
    c.comp_info[0].v_samp_factor = s->subsample ? 2 : 1;
  }
  if (s->arithmetic) c.arith_code = TRUE;
  if (s->restartRows) c.restart_in_rows = s->restartRows;
  if (s->progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  if (s->exif) jpeg_write_marker(&c, JPEG_APP0 + 1, s->exif, s->exifSize);
  unsigned char row[W * 4];
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W * s->components; ++x) row[x] = (unsigned char)(x * 37 + y * 91);
    JSAMPROW r = row;
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  fclose(f);
}

int main(void) {
  unsigned char le[256], be[256];
  unsigned leSize = MakeExif(le, 0), beSize = MakeExif(be, 1);
  const Seed seeds[] = {
      {"fuzz/corpus/image_loader/progressive_420.jpg", 1, 0, 0, 3, 1, 30, NULL, 0},
      {"fuzz/corpus/image_loader/progressive_grey.jpg", 1, 0, 0, 1, 0, 30, NULL, 0},
      {"fuzz/corpus/image_loader/arithmetic.jpg", 0, 1, 0, 3, 1, 30, NULL, 0},
      {"fuzz/corpus/image_loader/arithmetic_progressive.jpg", 1, 1, 0, 3, 0, 30, NULL, 0},
      {"fuzz/corpus/image_loader/restart_rows.jpg", 0, 0, 1, 3, 1, 30, NULL, 0},
      {"fuzz/corpus/image_loader/cmyk_progressive.jpg", 1, 0, 0, 4, 0, 20, NULL, 0},
      {"fuzz/corpus/image_loader/exif_le.jpg", 0, 0, 0, 1, 0, 10, le, leSize},
      {"fuzz/corpus/image_meta/exif_le_ifds.jpg", 0, 0, 0, 1, 0, 5, le, leSize},
      {"fuzz/corpus/image_meta/exif_be_ifds.jpg", 0, 0, 0, 1, 0, 5, be, beSize},
      {"fuzz/corpus/jpeg_size/restart_rows.jpg", 0, 0, 1, 3, 1, 5, NULL, 0},
      {"fuzz/corpus/jpeg_size/exif_progressive.jpg", 1, 0, 0, 3, 1, 5, be, beSize},
  };
  for (size_t i = 0; i < sizeof seeds / sizeof seeds[0]; ++i) Write(&seeds[i]);
  return 0;
}
