// Fuzz target: the RIFF chunk reader and the WAV side of the sound reader
// (parameters, PCM blocks, Microsoft ADPCM recoding, MPEG in WAV) on
// arbitrary bytes. Nothing may read outside a buffer, hang or allocate from
// an unchecked size; damaged files may end with an EFlashError.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/SanitizerOptions.h"
#include "output/BitsEngine.h"
#include "platform/RiffChunks.h"
#include "readers/SoundReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  {
    TMemoryStream ms(bytes);
    ReadWaveChunks(ms);
  }
  try {
    TWaveReader r;
    r.OpenWave(std::make_unique<TMemoryStream>(bytes));
    TMemoryStream out;
    TBitsEngine be(out);
    // Blocks of about a hundred samples: longer ones take the same paths
    // (the data running out, looping, silence) only more slowly, as the
    // inputs are small. Every sample is decoded and coded again under the
    // sanitizers, which makes the samples most of an input's time.
    switch (r.FormatTag) {
      case WAVE_FORMAT_PCM:
        for (int i = 0; i < 3; ++i) r.WritePCMBlock(be, 147, 4, i == 1);
        r.WritePCMBlock(be, 100, 0, true);
        break;
      case WAVE_FORMAT_ADPCM:
        for (int i = 0; i < 3; ++i) r.WriteMSADPCMStreamBlock(be, 110, 4, i > 0);
        r.WriteMSADPCMAsADPCM(be, 3);
        break;
      case WAVE_FORMAT_MPEG:
      case WAVE_FORMAT_MPEGLAYER3:
        r.WriteMP3Frames(be, 0, true, 4);
        break;
      default:
        r.WritePCMBlock(be, 100, 2, true);
        break;
    }
  } catch (const EFlashError&) {
    // A clear error is an acceptable end for damaged input.
  }
  return 0;
}
