// Fuzz target: MPEG audio analysis and MP3 frame copies on arbitrary bytes.
// Nothing may read outside a buffer, hang or allocate from an unchecked size.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "output/BitsEngine.h"
#include "readers/MPEGaudio.h"
#include "readers/SoundReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  {
    TMPEGaudio m;
    TMemoryStream ms(bytes);
    m.ReadFromFile(ms);
    (void)m.FrameCount();
    (void)m.Duration();
    (void)m.BitRate();
  }
  {
    TMemoryStream ms(bytes);
    TFrameData f;
    TVBRData vbr;
    FindFrame(bytes.data(), bytes.size(), f, vbr);
  }
  try {
    TWaveReader r;
    r.OpenMP3(std::make_unique<TMemoryStream>(bytes));
    TMemoryStream out;
    TBitsEngine be(out);
    int32_t next = r.WriteMP3Frames(be, 0, true, 8);
    r.WriteMP3Frames(be, next, false, 4);
  } catch (const EFlashError&) {
    // A clear error is an acceptable end for damaged input.
  }
  return 0;
}
