// GIF through giflib: the first image of the file (the first frame of an
// animation), drawn on the logical screen, as 8-bit palette pixels. The
// transparent index of the graphic control block before that image gets
// palette alpha 0, every other entry 255. Screen pixels outside the image
// take the transparent index, or the background colour when there is none.
// A file that ends inside that image, or right after its data (before the
// next block or the trailer), is refused as truncated.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ImageDecoders.h"

namespace {

struct MemoryInput {
  const uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

int ReadInput(GifFileType* gif, GifByteType* out, int n) {
  auto* in = static_cast<MemoryInput*>(gif->UserData);
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(n), in->size - in->pos);
  std::memcpy(out, in->data + in->pos, count);
  in->pos += count;
  return static_cast<int>(count);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

std::string GifReason(int error) {
  // giflib's reads fail only where the data runs out.
  if (error == D_GIF_ERR_READ_FAILED) return IMAGE_TRUNCATED;
  const char* text = GifErrorString(error);
  return text ? text : "damaged GIF data";
}

}  // namespace

TDecodedImage DecodeGif(const uint8_t* data, std::size_t size, const std::string& name,
                        std::size_t maxBytes) {
  MemoryInput input{data, size, 0};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, ReadInput, &error));
  if (!gif) {
    // giflib reports a screen descriptor or global colour table cut short
    // as a missing screen descriptor.
    const std::size_t screenEnd =
        13 + (size > 10 && (data[10] & 0x80) ? std::size_t{3} << ((data[10] & 7) + 1) : 0);
    if (error == D_GIF_ERR_NO_SCRN_DSCR && size < screenEnd) FailImage(name, IMAGE_TRUNCATED);
    FailImage(name, GifReason(error));
  }
  GifFileType* g = gif.get();
  auto fail = [&]() { FailImage(name, GifReason(g->Error)); };

  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(g, &type) == GIF_ERROR) fail();
    if (type == TERMINATE_RECORD_TYPE) FailImage(name, "the GIF file holds no image");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(g, &code, &block) == GIF_ERROR) fail();
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        transparent = (block[1] & 0x01) ? block[4] : -1;
      }
      while (block) {
        if (DGifGetExtensionNext(g, &block) == GIF_ERROR) fail();
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;

    if (DGifGetImageDesc(g) == GIF_ERROR) fail();
    const GifImageDesc& desc = g->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : g->SColorMap;
    if (!map || map->ColorCount <= 0) FailImage(name, "the GIF image has no colour table");
    if (desc.Width <= 0 || desc.Height <= 0) FailImage(name, "the GIF image is empty");

    // The logical screen (grown to hold the frame when it claims less). The
    // frame's lines are decoded straight into it, and the rest of the screen
    // is filled only once they are all there, so that a damaged file fails
    // before the screen is drawn.
    const uint32_t left = static_cast<uint32_t>(desc.Left), top = static_cast<uint32_t>(desc.Top);
    const uint32_t w = static_cast<uint32_t>(desc.Width), h = static_cast<uint32_t>(desc.Height);
    const uint32_t screenW = std::max(static_cast<uint32_t>(std::max(g->SWidth, 0)), left + w);
    const uint32_t screenH = std::max(static_cast<uint32_t>(std::max(g->SHeight, 0)), top + h);
    TDecodedImage screen;
    screen.Allocate(screenW, screenH, 8, name, maxBytes);
    auto line = [&](uint32_t y) {
      if (DGifGetLine(g, screen.Row(top + y) + left, desc.Width) == GIF_ERROR) fail();
    };
    if (desc.Interlace) {
      static const uint32_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass) {
        for (uint32_t y = start[pass]; y < h; y += step[pass]) line(y);
      }
    } else {
      for (uint32_t y = 0; y < h; ++y) line(y);
    }

    for (int i = 0; i < 256; ++i) {
      TPaletteEntry& e = screen.Palette[i];
      if (i < map->ColorCount) {
        e = TPaletteEntry{map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255};
      } else {
        e = TPaletteEntry{0, 0, 0, 255};
      }
    }
    if (transparent >= 0) screen.Palette[transparent].Alpha = 0;
    // Something must follow the image: the trailer or the next block.
    if (DGifGetRecordType(g, &type) == GIF_ERROR && g->Error == D_GIF_ERR_READ_FAILED)
      FailImage(name, IMAGE_TRUNCATED);

    // Screen pixels outside the frame.
    const uint8_t fill = static_cast<uint8_t>(transparent >= 0 ? transparent : g->SBackGroundColor);
    if (fill) {
      for (uint32_t y = 0; y < screenH; ++y) {
        uint8_t* row = screen.Row(y);
        if (y < top || y >= top + h) {
          std::memset(row, fill, screenW);
        } else {
          std::memset(row, fill, left);
          std::memset(row + left + w, fill, screenW - left - w);
        }
      }
    }
    return screen;
  }
}
