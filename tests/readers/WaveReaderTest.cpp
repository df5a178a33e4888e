// The sound reader on WAV files: chunk layout, parameters of PCM and
// Microsoft ADPCM files, opening by extension, damaged files, and PCM blocks.
#include "SoundFixtures.h"
#include "platform/RiffChunks.h"
#include "readers/SoundReader.h"

using namespace sound_fixtures;

namespace {

// Tests the WAV side of the sound reader. ReadWaveChunks must locate the fmt and data chunks as
// offsets and sizes. TWaveReader derives format, sample count and duration from them, and refuses
// impossible ADPCM formats with an error that names the file. WritePCMBlock writes fixed-size
// blocks of sample bytes into a bits engine. Readers are opened either on a memory stream through
// WaveFromBytes or on a temporary file by name, which passes through the extension check. A reader
// that cannot supply sound keeps no stream, and blocks written from it are silence.
std::unique_ptr<TWaveReader> WaveFromBytes(const Bytes& file) {
  auto r = std::make_unique<TWaveReader>();
  r->OpenWave(std::make_unique<TMemoryStream>(file));
  return r;
}

// Offsets point past each chunk's 8-byte header: in the plain file the 12-byte RIFF header and the
// fmt header put the format at 20 and the data at 20 + 16 + 8 = 44.
TEST(WaveChunks, FindsFormatAndDataWhateverSurroundsThem) {
  Bytes fmt = PcmFormat(1, 8000, 8);
  Bytes data{1, 2, 3};
  struct Case {
    const char* name;
    Bytes file;
    uint32_t fmtOffset, dataOffset, dataSize;
  };
  // LIST takes 8 + 5 + 1 pad = 14 bytes, moving fmt to 12 + 14 + 8 = 34 and data to 34 + 16 + 8 =
  // 58.
  Bytes listFirst = Chunk("LIST", Bytes(5, 'x'));  // odd size: one pad byte
  Append(listFirst, Chunk("fmt ", fmt));
  Append(listFirst, Chunk("data", data));
  // The 3-byte data chunk plus its pad byte ends at 24, so fmt lands at 32.
  Bytes dataFirst = Chunk("data", data);
  Append(dataFirst, Chunk("fmt ", fmt));
  Bytes truncated = PcmWave(1, 8000, 8, Bytes(100, 7));
  // 60 of the 100 data bytes are cut; the reported size is the 40 that remain, not the header's
  // 100.
  truncated.resize(truncated.size() - 60);
  Bytes riffSizeZero = PcmWave(1, 8000, 8, data);
  // Bytes 4..7 hold the RIFF size; zeroing them must not stop the chunk walk.
  riffSizeZero[4] = riffSizeZero[5] = riffSizeZero[6] = riffSizeZero[7] = 0;
  // A 16-byte JUNK chunk ahead of the RIFF form shifts every offset by 16, giving fmt 36 and data
  // 60.
  Bytes junkFirst = Chunk("JUNK", Bytes(8, 0));
  Append(junkFirst, PcmWave(1, 8000, 8, data));
  const Case cases[] = {
      {"plain", PcmWave(1, 8000, 8, data), 20, 44, 3},
      {"odd LIST chunk first", RiffWave(listFirst), 34, 58, 3},
      {"data before fmt", RiffWave(dataFirst), 32, 20, 3},
      {"data cut by the file end", truncated, 20, 44, 40},
      {"RIFF size 0", riffSizeZero, 20, 44, 3},
      {"another chunk before the RIFF form", junkFirst, 36, 60, 3},
  };
  for (const Case& c : cases) {
    TMemoryStream ms(c.file);
    TWaveChunks w = ReadWaveChunks(ms);
    EXPECT_TRUE(w.IsWave) << c.name;
    EXPECT_TRUE(w.Format.Found && w.Data.Found) << c.name;
    EXPECT_EQ(w.Format.Offset, c.fmtOffset) << c.name;
    // Format.Size is the chunk's size field; FormatBytes holds its contents.
    EXPECT_EQ(w.Format.Size, 16u) << c.name;
    EXPECT_EQ(ToHex(w.FormatBytes), ToHex(fmt)) << c.name;
    EXPECT_EQ(w.Data.Offset, c.dataOffset) << c.name;
    EXPECT_EQ(w.Data.Size, c.dataSize) << c.name;
  }
}

TEST(WaveChunks, KeepsAtMost256FormatBytes) {
  Bytes fmt = PcmFormat(1, 8000, 8);
  // The fmt chunk grows to 300 bytes. Only its first 256 are kept, but the size and the data
  // offset still use all 300.
  fmt.resize(300, 0xAB);
  Bytes chunks = Chunk("fmt ", fmt);
  Append(chunks, Chunk("data", {0}));
  TMemoryStream ms(RiffWave(chunks));
  TWaveChunks w = ReadWaveChunks(ms);
  EXPECT_EQ(w.Format.Size, 300u);
  EXPECT_EQ(w.FormatBytes.size(), 256u);
  EXPECT_EQ(w.Data.Offset, 20u + 300 + 8);
}

TEST(WaveChunks, NoWaveForm) {
  Bytes avi;
  Append(avi, "RIFF");
  PutLE32(avi, 4);
  Append(avi, "AVI ");
  Bytes hugeChunk = Hex("52 49 46 46 FF FF FF FF 57 41 56 45 64 61 74");  // form, cut header
  // Empty input, a short hex prefix, a RIFF form of another kind, 64 bytes of 0xFF and the form
  // with a cut chunk header must each yield neither chunk.
  const Bytes inputs[] = {Bytes(), Hex("52 49 46 46 04"), avi, Bytes(64, 0xFF), hugeChunk};
  for (const Bytes& in : inputs) {
    TMemoryStream ms(in);
    TWaveChunks w = ReadWaveChunks(ms);
    EXPECT_FALSE(w.Format.Found);
    EXPECT_FALSE(w.Data.Found);
  }
}

TEST(WaveReader, PcmSampleCountsAndDuration) {
  struct Case {
    int channels, bits;
    uint32_t rate, dataBytes, samples;
    double duration;
  };
  // SampleCount is data bytes over channels * bits / 8, and Duration is SampleCount / rate: 1000
  // bytes of 8-bit stereo are 500 samples, and 500 / 8000 = 0.0625 s.
  const Case cases[] = {
      {2, 16, 44100, 176400, 44100, 1.0},
      {1, 16, 22050, 4410, 2205, 0.1},
      {1, 8, 11025, 11025, 11025, 1.0},
      {2, 8, 8000, 1000, 500, 0.0625},
  };
  for (const Case& c : cases) {
    auto r = WaveFromBytes(PcmWave(c.channels, c.rate, c.bits, Bytes(c.dataBytes, 0x80)));
    SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.bits) + " bits");
    EXPECT_EQ(r->FormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(r->Channels, c.channels);
    EXPECT_EQ(r->BitsPerSample, c.bits);
    EXPECT_EQ(r->SampleRate, c.rate);
    EXPECT_EQ(r->SampleCount, c.samples);
    EXPECT_DOUBLE_EQ(r->Duration, c.duration);
    EXPECT_EQ(r->FormatOffset, 20u);
    EXPECT_EQ(r->FormatSize, 16u);
    EXPECT_EQ(r->DataOffset, 44u);
    EXPECT_EQ(r->DataSize, c.dataBytes);
    ASSERT_NE(r->Stream(), nullptr);
    // After opening, the stream is left at the data start, 44.
    EXPECT_EQ(r->Stream()->Position(), 44);
  }
}

TEST(WaveReader, MicrosoftAdpcmSampleCountAndFormat) {
  // Mono 22050 Hz with 1024-byte blocks of 2036 samples; 10240 data bytes are ten such blocks.
  Bytes chunks = Chunk("fmt ", MsAdpcmFormat(1, 22050, 1024, 2036));
  Append(chunks, Chunk("data", Bytes(10240, 0)));
  auto r = WaveFromBytes(RiffWave(chunks));
  EXPECT_EQ(r->FormatTag, WAVE_FORMAT_ADPCM);
  // SampleCount comes from the ADPCM block layout, not from 4 bits per sample over the data bytes.
  EXPECT_EQ(r->SampleCount, 20358u);
  EXPECT_EQ(r->Channels, 1);
  EXPECT_EQ(r->BitsPerSample, 4);
  EXPECT_EQ(r->FormatSize, 50u);
  EXPECT_EQ(r->ADPCMFormat.BlockAlign, 1024);
  EXPECT_EQ(r->ADPCMFormat.SamplesPerBlock, 2036);
  // The seven coefficient pairs are read from the fmt chunk; two of them are spot-checked.
  EXPECT_EQ(r->ADPCMFormat.NumCoef, 7);
  EXPECT_EQ(r->ADPCMFormat.Coef[5][0], 460);
  EXPECT_EQ(r->ADPCMFormat.Coef[6][1], -232);
  EXPECT_DOUBLE_EQ(r->Duration, 20358.0 / 22050);
  // Decoding starts at the data start with no samples carried over.
  EXPECT_EQ(r->ReadPos, int32_t(r->DataOffset));
  EXPECT_EQ(r->CarrySamples, 0);
  ASSERT_NE(r->Stream(), nullptr);
}

TEST(WaveReader, ImpossibleAdpcmFormatsAreRefusedNamingTheFile) {
  // Builds a valid ADPCM file after applying one damaging edit to its fmt bytes.
  auto with = [](auto change) {
    Bytes fmt = MsAdpcmFormat(1, 22050, 1024, 2036);
    change(fmt);
    Bytes chunks = Chunk("fmt ", fmt);
    Append(chunks, Chunk("data", Bytes(2048, 0)));
    return RiffWave(chunks);
  };
  // Edits go by fmt byte offset: channels at 2, block align at 12..13, samples per block at
  // 18..19, coefficient count at 20..21. The high byte 0x80 makes samples per block negative as a
  // signed 16-bit value, and the last case cuts the ADPCM fields off.
  const std::pair<const char*, Bytes> cases[] = {
      {"three channels", with([](Bytes& f) { f[2] = 3; })},
      {"block align 0", with([](Bytes& f) { f[12] = f[13] = 0; })},
      {"block align below the header", with([](Bytes& f) { f[12] = 6, f[13] = 0; })},
      {"one sample per block", with([](Bytes& f) { f[18] = 1, f[19] = 0; })},
      {"negative samples per block", with([](Bytes& f) { f[19] = 0x80; })},
      {"no coefficients", with([](Bytes& f) { f[20] = f[21] = 0; })},
      {"format chunk of 16 bytes", with([](Bytes& f) { f.resize(16); })},
  };
  TempDir dir;
  for (auto& [name, file] : cases) {
    std::string path = dir.Write("damaged.wav", file);
    // Each file must throw EFlashError whose message contains the full path.
    try {
      TWaveReader r(path);
      ADD_FAILURE() << name << ": no error";
    } catch (const EFlashError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << name << ": " << e.what();
    }
  }
}

TEST(WaveReader, FilesWithoutSoundLeaveEveryParameterZero) {
  Bytes noData = RiffWave(Chunk("fmt ", PcmFormat(1, 8000, 8)));
  Bytes noFmt = RiffWave(Chunk("data", Bytes(10, 0)));
  Bytes zeroFormat = RiffWave(Chunk("fmt ", Bytes(16, 0)));
  Append(zeroFormat, Chunk("data", Bytes(10, 0)));
  // Each input lacks the RIFF form, the fmt chunk or the data chunk, and must leave the reader at
  // zero with no stream.
  const std::pair<const char*, Bytes> cases[] = {
      {"not RIFF", Bytes(100, 'x')},
      {"no data chunk", noData},
      {"no fmt chunk", noFmt},
      {"empty", Bytes()},
  };
  for (auto& [name, file] : cases) {
    auto r = WaveFromBytes(file);
    EXPECT_EQ(r->FormatTag, 0) << name;
    EXPECT_EQ(r->SampleRate, 0u) << name;
    EXPECT_EQ(r->SampleCount, 0u) << name;
    EXPECT_EQ(r->DataSize, 0u) << name;
    EXPECT_EQ(r->Duration, 0) << name;
    EXPECT_EQ(r->Stream(), nullptr) << name;
  }
  // A format chunk of zeros has tag 0: no division by its zero fields.
  auto r = WaveFromBytes(zeroFormat);
  EXPECT_EQ(r->SampleCount, 0u);
  EXPECT_EQ(r->Duration, 0);
  EXPECT_EQ(r->Stream(), nullptr);
}

TEST(WaveReader, OpensByExtension) {
  TempDir dir;
  Bytes wav = PcmWave(1, 8000, 8, Bytes(80, 0x80));
  // The extension matches case-insensitively; a .snd file is not opened as a wave, and no error is
  // thrown.
  EXPECT_EQ(TWaveReader(dir.Write("a.wav", wav)).SampleCount, 80u);
  EXPECT_EQ(TWaveReader(dir.Write("b.WaV", wav)).SampleCount, 80u);
  TWaveReader other(dir.Write("c.snd", wav));
  EXPECT_EQ(other.SampleCount, 0u);
  EXPECT_EQ(other.Stream(), nullptr);
  TWaveReader empty;
  EXPECT_EQ(empty.FileName, "");
  EXPECT_EQ(empty.FormatTag, 0);
  EXPECT_FALSE(empty.MPEG().FirstFrame.Found);  // created empty on request
  try {
    // A missing .wav file throws EFileError naming the file.
    TWaveReader missing(dir.File("missing.wav"));
    ADD_FAILURE() << "no error";
  } catch (const EFileError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.wav"), std::string::npos);
  }
}

TEST(WaveReader, NormalizeADPCMBits) {
  // 0 and 1 become 0; 2, 3 and 5 pass through; anything above 5 becomes 5.
  const std::pair<uint8_t, uint8_t> cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 3},
                                               {5, 5}, {6, 5}, {7, 5}, {255, 5}};
  for (auto [in, out] : cases) EXPECT_EQ(NormalizeADPCMBits(in), out) << int(in);
}

// ---------------------------------------------------------------- PCM blocks

TEST(WaveReader, RawPcmBlocksPadOrLoopAtTheDataEnd) {
  Bytes data = Hex("01 02 03 04 05 06 07 08 09 0A");
  Bytes file = PcmWave(1, 8000, 8, data);
  // DataSize bounds the reads, so this LIST chunk after the data must never appear in a block.
  Append(file, Chunk("LIST", Bytes(6, 0xEE)));  // must never be read as sound
  struct Case {
    const char* name;
    bool loop;
    int block;
    std::vector<const char*> blocks;
  };
  // Four-byte blocks over 10 data bytes: the third block runs out after two bytes. Without loop
  // the rest is 8-bit silence 0x80; with loop reading restarts at the data start. A 25-byte block
  // wraps twice.
  const Case cases[] = {
      {"no loop: 8-bit silence",
       false,
       4,
       {"01 02 03 04", "05 06 07 08", "09 0A 80 80", "80 80 80 80"}},
      {"loop", true, 4, {"01 02 03 04", "05 06 07 08", "09 0A 01 02", "03 04 05 06"}},
      {"loop, block beyond the data",
       true,
       25,
       {"01 02 03 04 05 06 07 08 09 0A 01 02 03 04 05 06 07 08 09 0A 01 02 03 04 05"}},
  };
  for (const Case& c : cases) {
    auto r = WaveFromBytes(file);
    for (const char* expected : c.blocks) {
      // Each call continues where the previous block stopped; a third argument of 0 writes raw
      // samples.
      Bytes got = WriteWith([&](TBitsEngine& be) { r->WritePCMBlock(be, c.block, 0, c.loop); });
      EXPECT_EQ(ToHex(got), expected) << c.name;
    }
  }
}

TEST(WaveReader, Raw16BitBlockIsPaddedWithZeroBytes) {
  auto r = WaveFromBytes(PcmWave(1, 8000, 16, Hex("01 02 03 04 05 06")));
  // 16-bit data pads with 00 bytes rather than 0x80.
  EXPECT_EQ(ToHex(WriteWith([&](TBitsEngine& be) { r->WritePCMBlock(be, 4, 0, false); })),
            "01 02 03 04");
  EXPECT_EQ(ToHex(WriteWith([&](TBitsEngine& be) { r->WritePCMBlock(be, 4, 0, false); })),
            "05 06 00 00");
}

TEST(WaveReader, PcmBlockAsAdpcmHasItsOwnCodeSize) {
  // 16-bit mono samples 0 and 1000: the code size, the raw first sample, the
  // initial index 52 (step 1060 >= 1000) and one 4-bit code 3.
  Bytes file = PcmWave(1, 22050, 16, Pcm16({0, 1000}));
  auto r = WaveFromBytes(file);
  EXPECT_EQ(ToHex(WriteWith([&](TBitsEngine& be) { r->WritePCMBlock(be, 4, 4, false); })),
            "80 00 34 30");
  // At the end without loop: a block of silence, code size and all.
  EXPECT_EQ(ToHex(WriteWith([&](TBitsEngine& be) { r->WritePCMBlock(be, 4, 4, false); })),
            "80 00 00 00");
}

TEST(WaveReader, ReaderWithoutDataWritesSilence) {
  TWaveReader r;
  // A default reader has no stream, so even with loop set, 3 zero bytes come out.
  EXPECT_EQ(ToHex(WriteWith([&](TBitsEngine& be) { r.WritePCMBlock(be, 3, 0, true); })),
            "00 00 00");
  // A format this reader cannot write keeps no stream, even with data.
  Bytes floatChunks = Chunk("fmt ", PcmFormat(1, 8000, 32, 3));
  Append(floatChunks, Chunk("data", Bytes(64, 0x3F)));
  auto floats = WaveFromBytes(RiffWave(floatChunks));
  EXPECT_EQ(floats->FormatTag, 3);
  EXPECT_EQ(floats->SampleCount, 16u);
  EXPECT_EQ(floats->Stream(), nullptr);
  EXPECT_EQ(ToHex(WriteWith([&](TBitsEngine& be) { floats->WritePCMBlock(be, 3, 0, true); })),
            "00 00 00");
  EXPECT_EQ(ToHex(WriteWith([&](TBitsEngine& be) { floats->WritePCMBlock(be, 2, 2, true); })),
            "00 00 00 00");
  // An empty data chunk still opens a stream; looping has nothing to wrap to, so 8-bit silence is
  // written.
  auto empty = WaveFromBytes(PcmWave(1, 8000, 8, Bytes()));
  ASSERT_NE(empty->Stream(), nullptr);
  EXPECT_EQ(ToHex(WriteWith([&](TBitsEngine& be) { empty->WritePCMBlock(be, 2, 0, true); })),
            "80 80");  // 8-bit silence
}

}  // namespace
