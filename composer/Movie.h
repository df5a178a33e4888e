// The movie: one ordered object list that becomes the SWF body, character
// IDs, frames, and the side lists of images and shapes.
//
// The body is written either at once (BuildBody into BodyStream, then
// SaveToStream or SaveToFile), or in steps into any bit engine, typically
// a TSWFFileWriter's body: BeginBody, then WriteObjects each time some
// frames' objects have been added (it writes and frees them), then EndBody.
// Both ways give the same bytes for the same objects.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "composer/FlashObject.h"
#include "output/BasicRecords.h"
#include "output/SWFStreams.h"
#include "swf/ControlTags.h"

class TFlashImage;
class TFlashShape;
class TFlashSound;
class TFlashPlaceObject;
class TFlashFont;
class TFlashText;
class TFontOutlines;
struct TTextStyle;

using TFlashImageList = TFlashObjectList<TFlashImage>;
using TFlashShapeList = TFlashObjectList<TFlashShape>;

class TFlashMovie : public TBasedSWFStream {
 public:
  // Called by every image of the movie before it loads a file; a handler that
  // sets proceed to false has loaded the image itself.
  using TImageLoadEvent =
      std::function<void(TFlashImage& image, const std::string& fileName, bool& proceed)>;

  TFlashMovie(int32_t left, int32_t top, int32_t right, int32_t bottom, float frameRate,
              bool unitsInPixels = false);
  ~TFlashMovie() override;

  // ---- plain options
  uint8_t InsertMode = 0;  // 0 append, 1 at InsertPosition, 2 before the ShowFrame at or before it
  int32_t InsertPosition = 0;  // -1 stands for the last object
  uint16_t NextCharacterId = 1;
  int32_t CurrentFrame = 0;
  TImageLoadEvent OnImageLoad;
  std::unique_ptr<TBasedSWFObject> PendingObject;
  std::string PendingFrameLabel;
  uint16_t MaxDepth = 0;
  std::string Password;
  bool Protect = false;
  std::string MetadataText;
  bool WriteFileAttributes = false;
  bool UseBitmapAlpha = false;

  // ---- accessors that create their object on first use
  TSWFRGB& BackgroundColor();
  bool BackgroundSet() const { return backgroundSet_; }
  TFlashSound& StreamSound();
  bool StreamSoundOn() const { return streamSoundOn_; }
  TSWFFileAttributes& FileAttributes();
  bool HasMetadata() { return FileAttributes().HasMetadata; }
  TFlashImageList& Images();
  TFlashShapeList& Shapes();
  std::vector<std::unique_ptr<TBasedSWFObject>>& Objects() { return objects_; }
  bool BitmapFillCorrection() const { return bitmapFillCorrection_; }
  void SetBitmapFillCorrection(bool value) { bitmapFillCorrection_ = value; }

  // ---- building the object list
  // Puts an object into Objects (which then owns it) as InsertMode says;
  // returns the object.
  TBasedSWFObject* AddObject(std::unique_ptr<TBasedSWFObject> object);
  template <typename T>
  T* Add(std::unique_ptr<T> object) {
    T* raw = object.get();
    AddObject(std::move(object));
    return raw;
  }
  TFlashImage* NewImage(const std::string& fileName);
  TFlashShape* NewShape(std::unique_ptr<TFlashShape> shape = nullptr);
  TFlashShape* NewRectangleShape(int32_t left, int32_t top, int32_t right, int32_t bottom);
  TFlashShape* NewImageShape(const std::string& fileName);
  TFlashPlaceObject* NewPlacement(TFlashIDObject* character, uint16_t depth);
  // A sound from a WAV or MP3 file as an event sound with its own character ID.
  TFlashSound* NewSound(const std::string& fileName);
  // A font for texts; the movie keeps it (not in Objects) for as long as it
  // lives, and its tag is written by the first text that uses it.
  TFlashFont* NewFont(std::unique_ptr<TFontOutlines> outlines);
  // A text (UTF-8) laid out in its box with a font of the movie.
  TFlashText* NewText(TFlashFont& font, const std::string& text, const TTextStyle& style);
  // Ends the current frame and adds count - 1 empty frames (0 counts as 1).
  void AddFrames(uint16_t count = 1);

  // ---- body
  void Changed() override;
  // Both work on the objects still in the list.
  int32_t FrameToIndex(uint16_t frame) override;
  void MoveResourcesToFrame(int32_t targetFrame, int32_t firstFrame, int32_t lastFrame) override;
  // Clears BodyStream and writes the whole body into it; the objects stay.
  // OnProgress hears of every object written.
  void BuildBody() override;

  // ---- body in steps
  // Starts a body: the tags that come before the objects (file attributes,
  // metadata, background, stream-sound head, protection). A stream sound
  // with a StartFrame streams when StartFrame <= frameCount, the frames the
  // movie will have (BuildBody passes FrameCount). The first form passes
  // FrameCount.
  void BeginBody(TBitsEngine& be);
  void BeginBody(TBitsEngine& be, uint16_t frameCount);
  // Writes every object now in the list as BuildBody does (the stream-sound
  // block of each ShowFrame included), then frees them and empties the list;
  // the images and shapes written leave Images() and Shapes() too (so the
  // indexes of those lists restart). New objects are added to the emptied
  // list as before; character IDs and FrameCount go on counting.
  void WriteObjects(TBitsEngine& be);
  // Ends the body: a ShowFrame when objects were placed but no frame was
  // shown, and the End tag. FrameCount becomes the number of frames
  // written, and the version rises to what the objects needed.
  void EndBody(TBitsEngine& be);

 private:
  // The objects of the list into be, reporting progress when asked.
  void WriteObjectList(TBitsEngine& be, bool report);
  // Stream-sound steps of the body writer.
  uint8_t WriteStreamSoundHead(TBitsEngine& be);
  void WriteStreamSoundBlock(TBitsEngine& be, uint16_t framesBefore);
  bool IsShowFrame(std::size_t index) const;

  std::vector<std::unique_ptr<TBasedSWFObject>> objects_;
  std::unique_ptr<TSWFRGB> backgroundColor_;
  bool backgroundSet_ = false;
  std::unique_ptr<TFlashObject> streamSound_;  // a TFlashSound
  bool streamSoundOn_ = false;
  std::unique_ptr<TSWFFileAttributes> fileAttributes_;
  std::unique_ptr<TFlashImageList> images_;
  std::unique_ptr<TFlashShapeList> shapes_;
  std::vector<std::unique_ptr<TFlashFont>> fonts_;
  bool bitmapFillCorrection_ = true;

  // State of the body being written, kept between the steps.
  uint8_t bodyVersion_ = 0;       // the highest version needed so far
  uint32_t framesWritten_ = 0;    // ShowFrame tags written
  bool displayListSeen_ = false;  // a placement was written
  uint16_t soundFrameCount_ = 0;  // frames the stream sound's StartFrame is measured against
};
