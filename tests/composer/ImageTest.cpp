// The image character: JPEG files (kept, re-encoded), tag framing, the
// movie's NewImage, loading hooks, copies and failures.
#include <memory>

#include "ExternalReaders.h"
#include "ImageFixtures.h"
#include "TestUtil.h"
#include "composer/FlashObjects.h"
#include "swf/BitmapTags.h"

using namespace fixtures;

namespace {

// A fresh movie per call, so its character ids start again at 1.
std::unique_ptr<TFlashMovie> Movie() {
  return std::make_unique<TFlashMovie>(0, 0, 640, 480, 20.0f, true);
}

// The body of a written record (header stripped).
Bytes RecordBody(const Bytes& record, uint16_t* code = nullptr) {
  // Reads the tag header and checks that header plus stated length cover the record exactly. It
  // then returns the bytes after the header, and passes the tag code out when code is given.
  TMemoryStream ms(record);
  TBitsEngine be(ms);
  TSWFTagHeader h = ReadTagHeader(be);
  if (code) *code = h.Code;
  EXPECT_EQ(h.HeaderLength + h.Length, record.size());
  return Bytes(record.begin() + h.HeaderLength, record.end());
}

Bytes Concat(Bytes a, const Bytes& b) {
  // a is taken by value, so the caller's bytes stay unchanged.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

// ---------------------------------------------------------------- frame size

TEST(JpegFrameSize, HeaderWalk) {
  // Each case gives the hex bytes, whether a size should be found, and the expected width and
  // height.
  struct Case {
    const char* name;
    const char* bytes;
    bool found;
    uint16_t width, height;
  };
  // Only the C0 and C1 frames give a size; the progressive C2 and arithmetic C9 frames report
  // nothing. The frame header stores height before width, as the 3 by 2 case shows.
  const Case cases[] = {
      {"baseline frame", "FF D8 FF C0 00 11 08 01 E0 02 80 03", true, 640, 480},
      {"extended sequential frame", "FF D8 FF C1 00 11 08 00 02 00 03", true, 3, 2},
      {"segment skipped first", "FF D8 FF E0 00 04 AA BB FF C0 00 11 08 00 10 00 20", true, 32, 16},
      {"fill bytes and RST markers", "FF D8 FF FF FF D3 FF 01 FF C0 00 11 08 00 05 00 07", true, 7,
       5},
      {"progressive frame gives nothing", "FF D8 FF C2 00 11 08 00 10 00 20 03 FF DA 00 02 11",
       false, 0, 0},
      {"arithmetic frame gives nothing", "FF D8 FF C9 00 11 08 00 10 00 20", false, 0, 0},
      {"no start marker", "FF D9 FF C0 00 11 08 00 10 00 20", false, 0, 0},
      {"segment length below 2 ends", "FF D8 FF E1 00 01 FF C0 00 11 08 00 10 00 20", false, 0, 0},
      {"segment longer than the file ends", "FF D8 FF E1 7F FF 00", false, 0, 0},
      {"truncated frame header", "FF D8 FF C0 00 11 08 00 10 00", false, 0, 0},
      {"truncated after start", "FF D8", false, 0, 0},
      {"empty", "", false, 0, 0},
  };
  // A length below 2, a segment running past the end, or a truncated frame ends the walk with
  // false. The width and height then stay 0.
  for (const Case& c : cases) {
    TMemoryStream ms(Hex(c.bytes));
    uint16_t w = 0, h = 0;
    EXPECT_EQ(ReadJpegFrameSize(ms, w, h), c.found) << c.name;
    EXPECT_EQ(w, c.width) << c.name;
    EXPECT_EQ(h, c.height) << c.name;
  }
}

// ---------------------------------------------------------------- JPEG files

TEST(ImageJpeg, BaselineFileIsPassedThroughAfterTheMarkers) {
  const Bytes jpeg = MakeJpeg(64, 48, JpegKind::Baseline);
  // Both spellings of the extension, in either case, must be treated as JPEG.
  for (const char* name : {"photo.JPG", "photo.jpeg"}) {
    const std::string path = TempFile(name);
    SaveBytes(path, jpeg);
    auto movie = Movie();
    TFlashImage* image = movie->NewImage(path);
    EXPECT_TRUE(image->IsJpeg) << name;
    EXPECT_EQ(image->Width, 64);
    EXPECT_EQ(image->Height, 48);
    EXPECT_EQ(image->DataState, TFlashImage::StateJpegFile);
    EXPECT_EQ(image->DataStream(), nullptr) << "kept on disk, not in memory";
    EXPECT_EQ(image->RequiredVersion(), 2);
    uint16_t code = 0;
    // The body is character id 1, four marker bytes, then the file byte for byte.
    const Bytes body = RecordBody(WriteToBytes(*image), &code);
    EXPECT_EQ(code, 21);
    EXPECT_EQ(ToHex(body), ToHex(Concat(Hex("01 00 FF D9 FF D8"), jpeg)));
  }
}

TEST(ImageJpeg, BaselineTagReadsBackToTheFile) {
  const Bytes jpeg = MakeJpeg(16, 8, JpegKind::Baseline);
  const std::string path = TempFile("a.jpg");
  SaveBytes(path, jpeg);
  TFlashImage image(nullptr, path);
  image.SetCharacterId(7);
  const Bytes record = WriteToBytes(image);
  TSWFDefineBitsJPEG2 back;
  // Parsing starts 6 bytes in, past the header. The parsed data is the file alone, without the
  // four marker bytes before it.
  ReadTagBody(back, record.data() + 6, static_cast<uint32_t>(record.size() - 6));
  EXPECT_EQ(back.CharacterId, 7);
  ASSERT_NE(back.Data(), nullptr);
  EXPECT_EQ(ToHex(static_cast<TMemoryStream*>(back.Data())->Bytes()), ToHex(jpeg));
}

TEST(ImageJpeg, NonSequentialFilesBecomeBaseline) {
  struct Case {
    const char* name;
    JpegKind kind;
    int width, height;
  };
  const Case cases[] = {
      {"progressive", JpegKind::Progressive, 33, 17},
      {"arithmetic-coded", JpegKind::Arithmetic, 7, 5},
  };
  for (const Case& c : cases) {
    const Bytes source = MakeJpeg(c.width, c.height, c.kind);
    // Checks the fixture itself: the progressive source really is progressive and the arithmetic
    // one is not.
    ASSERT_EQ(DecodeJpeg(source).progressive, c.kind == JpegKind::Progressive);
    const std::string path = TempFile(std::string(c.name) + ".jpg");
    SaveBytes(path, source);
    TFlashImage image(nullptr, path);
    EXPECT_EQ(image.DataState, TFlashImage::StateJpegEncoded) << c.name;
    EXPECT_EQ(image.Width, c.width) << c.name;
    EXPECT_EQ(image.Height, c.height) << c.name;
    const Bytes body = RecordBody(WriteToBytes(image));
    ASSERT_GT(body.size(), 6u);
    // Body bytes 0 and 1 hold the id, 2 to 5 the marker pair, and from byte 6 on the re-encoded
    // file.
    EXPECT_EQ(ToHex(Bytes(body.begin() + 2, body.begin() + 6)), "FF D9 FF D8");
    const Bytes written(body.begin() + 6, body.end());
    TMemoryStream ms(written);
    uint16_t w = 0, h = 0;
    // ReadJpegFrameSize only reports C0 or C1 frames, so success shows the re-encoded file is
    // sequential.
    EXPECT_TRUE(ReadJpegFrameSize(ms, w, h)) << c.name << ": the new file has a baseline frame";
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    const JpegFacts f = DecodeJpeg(written);
    EXPECT_FALSE(f.progressive) << c.name;
    EXPECT_FALSE(f.arithmetic) << c.name;
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.height, c.height);
  }
}

TEST(ImageJpeg, ConvertingLaterReencodesAFileKeptByName) {
  const std::string path = TempFile("late.jpg");
  SaveBytes(path, MakeJpeg(20, 10, JpegKind::Progressive));
  TFlashImage image(nullptr);
  // With conversion off, the progressive file is kept by name and not decoded, so its width stays
  // 0.
  image.SetConvertProgressive(false);
  image.LoadFromFile(path);
  EXPECT_EQ(image.DataState, TFlashImage::StateJpegFile);
  EXPECT_EQ(image.Width, 0);
  // Turning conversion on re-encodes at once: the state and size change before any write.
  image.SetConvertProgressive(true);
  EXPECT_EQ(image.DataState, TFlashImage::StateJpegEncoded);
  EXPECT_EQ(image.Width, 20);
  EXPECT_EQ(image.Height, 10);
  const Bytes body = RecordBody(WriteToBytes(image));
  EXPECT_FALSE(DecodeJpeg(Bytes(body.begin() + 6, body.end())).progressive);
}

TEST(ImageJpeg, AlphaDataMakesDefineBitsJPEG3) {
  const Bytes jpeg = MakeJpeg(4, 3, JpegKind::Baseline);
  const std::string path = TempFile("alpha.jpg");
  SaveBytes(path, jpeg);
  TFlashImage image(nullptr, path);
  image.SetCharacterId(2);
  // Twelve alpha bytes, one per pixel of the 4 by 3 picture.
  const Bytes alpha = Hex("00 10 20 30 40 50 60 70 80 90 A0 FF");
  image.AlphaData()->Write(alpha.data(), alpha.size());
  uint16_t code = 0;
  const Bytes body = RecordBody(WriteToBytes(image), &code);
  EXPECT_EQ(code, 35);
  // The offset counts the four marker bytes plus the file, the span before the alpha data. For
  // example, a 300-byte file gives 304, and the alpha then starts at body byte 310, after the
  // 2-byte id and 4-byte offset.
  const uint32_t offset = static_cast<uint32_t>(jpeg.size() + 4);
  Bytes head = Hex("02 00");
  PutLE32(head, offset);
  head = Concat(head, Hex("FF D9 FF D8"));
  ASSERT_GT(body.size(), 6 + offset);
  EXPECT_EQ(ToHex(Bytes(body.begin(), body.begin() + 10)), ToHex(head));
  EXPECT_EQ(ToHex(Bytes(body.begin() + 10, body.begin() + 6 + offset)), ToHex(jpeg));
  // The alpha data follows in compressed form and must inflate back to the bytes written.
  EXPECT_EQ(ToHex(Inflate(Bytes(body.begin() + 6 + offset, body.end()))), ToHex(alpha));
}

TEST(ImageJpeg, StreamOpenedOnDemandIsTheFile) {
  const Bytes jpeg = MakeJpeg(8, 8, JpegKind::Baseline);
  const std::string path = TempFile("open.jpg");
  SaveBytes(path, jpeg);
  TFlashImage image(nullptr, path);
  // Data() opens the file on demand and hands it back as the stream.
  TStream& data = image.Data();
  EXPECT_EQ(image.DataState, TFlashImage::StateJpegOpen);
  EXPECT_EQ(data.Size(), static_cast<int64_t>(jpeg.size()));
  const Bytes body = RecordBody(WriteToBytes(image));
  // No id was ever set, so the body starts with id 0.
  EXPECT_EQ(ToHex(body), ToHex(Concat(Hex("00 00 FF D9 FF D8"), jpeg)));
}

// ---------------------------------------------------------------- failures

TEST(ImageLoad, UndecodableFilesFailNamingTheFile) {
  struct Case {
    const char* name;
    const char* bytes;
  };
  // Four files of different kinds and names, none of them decodable.
  const Case cases[] = {
      {"notes.png", "48 65 6C 6C 6F 20 77 6F 72 6C 64"},
      {"broken.jpg", "FF D8 FF E0 00 04 00 00 00 00"},
      {"text.jpg", "48 65 6C 6C 6F"},
      {"empty.gif", ""},
  };
  for (const Case& c : cases) {
    const std::string path = TempFile(c.name);
    SaveBytes(path, Hex(c.bytes));
    auto movie = Movie();
    try {
      movie->NewImage(path);
      ADD_FAILURE() << c.name << " loaded";
    } catch (const EFlashError& e) {
      // The error message must name the file.
      EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
    }
    // A failed load leaves the movie unchanged: no object, no image, and no character id used up.
    EXPECT_TRUE(movie->Objects().empty()) << c.name;
    EXPECT_EQ(movie->Images().Count(), 0) << c.name;
    EXPECT_EQ(movie->NextCharacterId, 1) << c.name;
  }
}

TEST(ImageLoad, MissingJpegFileFails) {
  // The constructor itself throws EFileError when the JPEG file does not exist.
  EXPECT_THROW(TFlashImage(nullptr, TempFile("none.jpg")), EFileError);
}

// ---------------------------------------------------------------- movie hooks

TEST(ImageMovie, NewImageGivesIdsInCallOrder) {
  const std::string path = TempFile("p.jpg");
  SaveBytes(path, MakeJpeg(8, 8, JpegKind::Baseline));
  auto movie = Movie();
  TFlashImage* a = movie->NewImage(path);
  TFlashImage* b = movie->NewImage(path);
  // Ids follow call order starting at 1, and NextCharacterId is left one past the last id given.
  EXPECT_EQ(a->CharacterId, 1);
  EXPECT_EQ(b->CharacterId, 2);
  EXPECT_EQ(movie->NextCharacterId, 3);
  ASSERT_EQ(movie->Images().Count(), 2);
  EXPECT_EQ(movie->Images().Item(0), a);
  EXPECT_EQ(movie->Images().Item(1), b);
  // Each image goes into both the image list and the object list in the same order, with the movie
  // as its Owner.
  ASSERT_EQ(movie->Objects().size(), 2u);
  EXPECT_EQ(movie->Objects()[0].get(), a);
  EXPECT_EQ(a->Owner, movie.get());
}

TEST(ImageMovie, LoadHandlerCanTakeOver) {
  auto movie = Movie();
  std::string seen;
  // Setting proceed to false skips the movie's own loading, so the handler supplies the size
  // itself.
  movie->OnImageLoad = [&](TFlashImage& image, const std::string& fileName, bool& proceed) {
    seen = fileName;
    image.Width = 300;
    image.Height = 200;
    proceed = false;
  };
  // The file does not exist: the handler has loaded the image itself.
  TFlashImage* image = movie->NewImage("virtual.png");
  EXPECT_EQ(seen, "virtual.png");
  // FileName and the character id are still set, even though no file was read.
  EXPECT_EQ(image->FileName, "virtual.png");
  EXPECT_EQ(image->Width, 300);
  EXPECT_EQ(image->Height, 200);
  EXPECT_EQ(image->CharacterId, 1);
}

TEST(ImageMovie, LoadHandlerThatProceedsLeavesTheLoading) {
  const std::string path = TempFile("go.jpg");
  SaveBytes(path, MakeJpeg(9, 4, JpegKind::Baseline));
  auto movie = Movie();
  int calls = 0;
  // The handler leaves proceed as the movie passed it in, so the movie goes on to load the file,
  // calling the handler once.
  movie->OnImageLoad = [&](TFlashImage&, const std::string&, bool&) { ++calls; };
  TFlashImage* image = movie->NewImage(path);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(image->Width, 9);
}

TEST(ImageMovie, MovieBodyHoldsTheBitmapTag) {
  const Bytes jpeg = MakeJpeg(8, 8, JpegKind::Baseline);
  const std::string path = TempFile("m.jpg");
  SaveBytes(path, jpeg);
  auto movie = Movie();
  movie->NewImage(path);
  movie->AddFrames(1);
  movie->BuildBody();
  const Bytes& body = movie->BodyStream().Bytes();
  Bytes expected = Hex("7F 05");
  // The length covers the 2-byte id and the 4 marker bytes as well as the file.
  PutLE32(expected, static_cast<uint32_t>(jpeg.size() + 6));
  expected = Concat(Concat(expected, Hex("01 00 FF D9 FF D8")), jpeg);
  expected = Concat(expected, Hex("40 00 00 00"));
  EXPECT_EQ(ToHex(body), ToHex(expected));
}

// ---------------------------------------------------------------- copies

TEST(ImageCopy, CopiesWriteTheSameTag) {
  const std::string jpg = TempFile("c.jpg");
  SaveBytes(jpg, MakeJpeg(12, 6, JpegKind::Baseline));
  const std::string prog = TempFile("p.jpg");
  SaveBytes(prog, MakeJpeg(12, 6, JpegKind::Progressive));
  const std::string bmp = TempFile("c.bmp");
  SaveBytes(bmp, MakeBmp(TestCard(5, 3), BmpLayout{24}));
  // A kept baseline file, a re-encoded progressive file and a lossless BMP.
  for (const std::string& path : {jpg, prog, bmp}) {
    TFlashImage source(nullptr, path);
    source.SetCharacterId(4);
    // For the baseline file the copy is made while the file is open as the data stream.
    if (path == jpg) source.Data();  // the file open as the data stream
    const Bytes expected = WriteToBytes(source);
    TFlashImage copy(nullptr);
    copy.Assign(source);
    EXPECT_EQ(copy.CharacterId, 4);
    EXPECT_EQ(copy.Width, source.Width);
    EXPECT_EQ(copy.Height, source.Height);
    // Where the source has a data stream, the copy must have its own stream, not the same object.
    if (source.DataStream()) {
      EXPECT_NE(copy.DataStream(), source.DataStream()) << path;
    }
    EXPECT_EQ(ToHex(WriteToBytes(copy)), ToHex(expected)) << path;
  }
}

TEST(ImageMovie, HandlerLoadedJpegWithoutDataTakesTheShortHeader) {
  auto movie = Movie();
  // The handler marks the image as JPEG but gives it no data.
  movie->OnImageLoad = [](TFlashImage& image, const std::string&, bool& proceed) {
    image.IsJpeg = true;
    proceed = false;
  };
  TFlashImage* image = movie->NewImage("virtual.jpg");
  // The body is only the id and the four marker bytes, six bytes in all, so the header takes its
  // short form.
  EXPECT_EQ(ToHex(WriteToBytes(*image)), "46 05 01 00 FF D9 FF D8");
}

TEST(ImageLoad, RenamedImagesAreReadByTheirContent) {
  struct Case {
    const char* name;
    bool png;  // else a JPEG
    bool isJpeg;
  };
  // Content decides every case: even JPEG data under a .bmp name goes through the platform loader,
  // so IsJpeg is false and the format is 5.
  const Case cases[] = {
      {"png_named.jpg", true, false},
      {"png_named.bmp", true, false},
      {"jpeg_named.bmp", false, false},
  };
  for (const Case& c : cases) {
    const std::string path = TempFile(c.name);
    if (c.png)
      WritePng(path, TestCard(5, 3), PngLayout{});
    else
      SaveBytes(path, MakeJpeg(5, 3, JpegKind::Baseline));
    TFlashImage image(nullptr, path);
    EXPECT_EQ(image.IsJpeg, c.isJpeg) << c.name;
    EXPECT_EQ(image.LosslessFormat, 5) << c.name;
    EXPECT_EQ(image.Width, 5) << c.name;
    EXPECT_EQ(image.Height, 3) << c.name;
  }
}

TEST(ImageJpeg, AlphaDataNeedsVersion3) {
  const std::string path = TempFile("v.jpg");
  SaveBytes(path, MakeJpeg(2, 2, JpegKind::Baseline));
  TFlashImage image(nullptr, path);
  EXPECT_EQ(image.RequiredVersion(), 2);
  // A single alpha byte is enough to raise the required version from 2 to 3.
  image.AlphaData()->WriteByte(0x80);
  EXPECT_EQ(image.RequiredVersion(), 3);
}

// One movie with a bitmap of every kind: lossless from PNG, PNG with alpha,
// GIF, 8-bit and 16-bit BMP; JPEG kept as is, re-encoded from a progressive
// file, and with alpha data (DefineBitsJPEG3). The readers parse every tag and
// decode every bitmap.
TEST(ImageMovie, StandardReadersAcceptEveryKindOfBitmap) {
  const std::string png = TempFile("c.png"), alpha = TempFile("d.png"), gif = TempFile("e.gif"),
                    bmp = TempFile("f.bmp"), bmp16 = TempFile("g.bmp"),
                    baseline = TempFile("h.jpg"), progressive = TempFile("i.jpg");
  WritePng(png, TestCard(7, 5), PngLayout{});
  WritePng(alpha, TestCard(5, 5, true), PngLayout{PNG_COLOR_TYPE_RGB_ALPHA});
  std::vector<RGBA> palette(4);
  // Four opaque colours, used by both the GIF and the 8-bit BMP.
  for (int i = 0; i < 4; ++i) palette[i] = {uint8_t(i * 60), uint8_t(200 - i * 40), 90, 255};
  WriteGif(gif, 9, 4, palette, 2);
  SaveBytes(bmp, MakeBmp(TestCard(3, 3), BmpLayout{8, palette}));
  SaveBytes(bmp16, MakeBmp(TestCard(5, 3), BmpLayout{16}));
  SaveBytes(baseline, MakeJpeg(16, 8, JpegKind::Baseline));
  SaveBytes(progressive, MakeJpeg(9, 7, JpegKind::Progressive));

  auto movie = Movie();
  movie->SetVersion(6);
  // Version 6 with bitmap alpha on, so the PNG with alpha keeps its alpha.
  movie->UseBitmapAlpha = true;
  for (const std::string& f : {png, alpha, gif, bmp, bmp16, baseline, progressive})
    movie->NewImage(f);
  // The baseline file is added a second time to carry alpha data, which makes its tag
  // DefineBitsJPEG3.
  TFlashImage* withAlpha = movie->NewImage(baseline);
  std::vector<uint8_t> mask(16 * 8);
  // One alpha byte per pixel of the 16 by 8 baseline picture; i * 2 wraps past 255 from i = 128
  // on.
  for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<uint8_t>(i * 2);
  withAlpha->AlphaData()->Write(mask.data(), static_cast<int32_t>(mask.size()));
  movie->AddFrames(1);
  movie->BuildBody();
  const std::string out = TempFile("every_kind.swf");
  movie->SaveToFile(out);
  // An empty string means the external readers reported nothing.
  EXPECT_EQ(ExternalReaderComplaints(out, true), "");
}

TEST(ImageJpeg, ProgressiveCmykBecomesBaselineRgb) {
  // A uniform CMYK picture as Adobe stores it (each channel 255 - ink):
  // no cyan, full magenta, no yellow and half black shows as dark magenta.
  const Bytes cmyk = EncodeJpeg(
      16, 8, 4, JCS_CMYK, [](jpeg_compress_struct& c) { jpeg_simple_progression(&c); },
      [](int) {
        std::vector<uint8_t> row(16 * 4);
        for (int x = 0; x < 16; ++x)
          row[x * 4] = 255, row[x * 4 + 1] = 0, row[x * 4 + 2] = 255, row[x * 4 + 3] = 128;
        return row;
      });
  const std::string path = TempFile("cmyk.jpg");
  SaveBytes(path, cmyk);
  TFlashImage image(nullptr, path);
  EXPECT_EQ(image.DataState, TFlashImage::StateJpegEncoded);
  EXPECT_EQ(image.Width, 16);
  EXPECT_EQ(image.Height, 8);
  const Bytes body = RecordBody(WriteToBytes(image));
  const Bytes written(body.begin() + 6, body.end());
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, written.data(), static_cast<unsigned long>(written.size()));
  jpeg_read_header(&d, TRUE);
  // The re-encoded file must be YCbCr and sequential.
  EXPECT_EQ(d.jpeg_color_space, JCS_YCbCr);
  EXPECT_FALSE(d.progressive_mode);
  // libjpeg is asked for RGB output so the colour can be compared directly.
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  std::vector<uint8_t> out(16 * 3);
  JSAMPROW p = out.data();
  jpeg_read_scanlines(&d, &p, 1);
  // Only the first row is read. Pixel 8 is checked with a tolerance of 6 for lossy coding: red and
  // blue near 128, green near 0.
  EXPECT_NEAR(out[8 * 3], 128, 6);
  EXPECT_NEAR(out[8 * 3 + 1], 0, 6);
  EXPECT_NEAR(out[8 * 3 + 2], 128, 6);
  // Aborting rather than finishing, because jpeg_finish_decompress would treat the 7 unread rows
  // as an error.
  jpeg_abort_decompress(&d);
  jpeg_destroy_decompress(&d);
}

TEST(ImageJpeg, EndlessScansAreRefused) {
  // A legal progressive file of 568 scans: every coefficient of every
  // component in its own scan, refined twice.
  std::vector<jpeg_scan_info> scans;
  // The first scan holds the DC coefficient of all three components. Each later scan holds one AC
  // coefficient k of one component, first at point transform 2, then refined to 1 and to 0. That
  // gives 1 + 3 * 63 * 3 = 568 scans.
  scans.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
  for (int comp = 0; comp < 3; ++comp)
    for (int k = 1; k < 64; ++k) {
      scans.push_back({1, {comp, 0, 0, 0}, k, k, 0, 2});
      scans.push_back({1, {comp, 0, 0, 0}, k, k, 2, 1});
      scans.push_back({1, {comp, 0, 0, 0}, k, k, 1, 0});
    }
  const Bytes many = EncodeJpeg(
      8, 8, 3, JCS_RGB,
      [&](jpeg_compress_struct& c) {
        // scan_info points into the vector, so scans must outlive EncodeJpeg.
        c.scan_info = scans.data();
        c.num_scans = static_cast<int>(scans.size());
      },
      [](int) { return std::vector<uint8_t>(8 * 3, 100); });
  const std::string path = TempFile("many.jpg");
  SaveBytes(path, many);
  // Loading must be refused, with a message that names the file and the 500-scan limit.
  try {
    TFlashImage image(nullptr, path);
    ADD_FAILURE() << "loaded";
  } catch (const EFlashError& e) {
    EXPECT_NE(std::string(e.what()).find("many.jpg"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("more than 500 scans"), std::string::npos) << e.what();
  }
}
