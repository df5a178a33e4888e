/*
 * Keeps the movie's ordered list of SWF objects and writes it as the SWF body. AddObject places
 * objects according to InsertMode and InsertPosition, and AddFrames appends any pending label and
 * object followed by ShowFrame tags. BuildBody runs BeginBody, WriteObjectList and EndBody in that
 * order, since BeginBody resets the counters and version that the other two rely on. WriteObjects
 * writes the list, then empties it and trims the image and shape side lists. MoveResourcesToFrame
 * moves definition tags into an earlier frame.
 */
#include "composer/Movie.h"

#include <algorithm>
#include <cmath>

#include "composer/Image.h"
#include "composer/Shape.h"
#include "composer/Text.h"
#include "swf/SWFConst.h"

void TFlashIDObject::Assign(const TBasedSWFObject& source) {
  auto* s = dynamic_cast<const TFlashIDObject*>(&source);
  // Sources of any other type are ignored, and an owner that is already set is kept.
  if (!s) return;
  if (!Owner) SetOwner(s->Owner);
  SetCharacterId(s->GetCharacterId());
}

TFlashMovie::TFlashMovie(int32_t left, int32_t top, int32_t right, int32_t bottom, float frameRate,
                         bool unitsInPixels)
    : TBasedSWFStream(left, top, right, bottom, frameRate, unitsInPixels) {
  SetBitmapFillCorrection(true);
  NextCharacterId = 1;
  // The base constructor set the version and frame rate before this object's
  // Changed existed; apply it now.
  Changed();
}

TFlashMovie::~TFlashMovie() = default;

TSWFRGB& TFlashMovie::BackgroundColor() {
  // Calling this accessor marks the background as set, so BeginBody writes the colour tag from
  // then on, even if it was only read.
  if (!backgroundColor_) backgroundColor_ = std::make_unique<TSWFRGB>();
  backgroundSet_ = true;
  return *backgroundColor_;
}

TSWFFileAttributes& TFlashMovie::FileAttributes() {
  if (!fileAttributes_) fileAttributes_ = std::make_unique<TSWFFileAttributes>();
  return *fileAttributes_;
}

TFlashImageList& TFlashMovie::Images() {
  if (!images_) images_ = std::make_unique<TFlashImageList>();
  return *images_;
}

TFlashShapeList& TFlashMovie::Shapes() {
  if (!shapes_) shapes_ = std::make_unique<TFlashShapeList>();
  return *shapes_;
}

bool TFlashMovie::IsShowFrame(std::size_t index) const {
  // An out-of-range index gives false, so callers may pass -1 (wrapped to a huge size_t) without a
  // check.
  if (index >= objects_.size()) return false;
  auto* tag = dynamic_cast<TSWFObject*>(objects_[index].get());
  return tag && tag->TagCode == tag::ShowFrame;
}

TBasedSWFObject* TFlashMovie::AddObject(std::unique_ptr<TBasedSWFObject> object) {
  TBasedSWFObject* raw = object.get();
  int32_t count = static_cast<int32_t>(objects_.size());
  // -1 means "at the end": the position becomes the current last index.
  if (InsertPosition == -1) InsertPosition = count - 1;
  // Mode 0, or an end position before any frame is added, appends and moves the position to the
  // new object.
  if (InsertMode == 0 || (InsertPosition >= count - 1 && FrameCount == 0)) {
    objects_.push_back(std::move(object));
    InsertPosition = static_cast<int32_t>(objects_.size()) - 1;
    return raw;
  }
  // Example: with 5 objects, position 2 and mode 1, the object goes in at index 2 and the position
  // becomes 3, so the next object follows it.
  int32_t p = std::clamp(InsertPosition, 0, count);
  if (InsertMode == 2) {
    while (p > 0 && !IsShowFrame(static_cast<std::size_t>(p))) --p;
  }
  objects_.insert(objects_.begin() + p, std::move(object));
  ++InsertPosition;
  return raw;
}

void TFlashMovie::AddFrames(uint16_t count) {
  // A count of 0 adds one frame.
  if (count == 0) count = 1;
  if (!PendingFrameLabel.empty()) {
    objects_.push_back(std::make_unique<TSWFFrameLabel>(PendingFrameLabel));
    PendingFrameLabel.clear();
  }
  if (PendingObject) objects_.push_back(std::move(PendingObject));
  objects_.reserve(objects_.size() + count);
  for (uint16_t i = 0; i < count; ++i) objects_.push_back(std::make_unique<TSWFShowFrame>());
  FrameCount = static_cast<uint16_t>(FrameCount + count);
  CurrentFrame = static_cast<int32_t>(FrameCount) - 1;
}

int32_t TFlashMovie::FrameToIndex(uint16_t frame) {
  // Otherwise this returns the index of the frame-th ShowFrame. Example: [A, ShowFrame, B,
  // ShowFrame] with frame 2 gives 3. When there are fewer frames, it gives the last index.
  if (frame == 0 || objects_.empty()) return 0;
  uint16_t seen = 0;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    if (IsShowFrame(i) && ++seen == frame) return static_cast<int32_t>(i);
  }
  return static_cast<int32_t>(objects_.size()) - 1;
}

void TFlashMovie::Changed() {
  if (Version() >= 8) SetBitmapFillCorrection(false);
}

void TFlashMovie::BuildBody() {
  TMemoryStream& body = BodyStream();
  body.Clear();
  TBitsEngine be(body);
  BeginBody(be);
  WriteObjectList(be, true);
  EndBody(be);
}

void TFlashMovie::BeginBody(TBitsEngine& be) {
  BeginBody(be, FrameCount);
}

void TFlashMovie::BeginBody(TBitsEngine& be, uint16_t frameCount) {
  uint8_t v = Version();
  framesWritten_ = 0;
  displayListSeen_ = false;
  soundFrameCount_ = frameCount;
  for (auto& font : fonts_) font->BodyStarted();

  if (WriteFileAttributes) {
    FileAttributes().WriteTo(be);
    if (HasMetadata()) {
      TSWFMetadata meta;
      meta.Metadata = MetadataText;
      meta.WriteTo(be);
    }
  }
  if (backgroundSet_) {
    TSWFSetBackgroundColor bg;
    bg.Color.SetRGB(backgroundColor_->GetRGB());
    bg.WriteTo(be);
  }
  if (streamSoundOn_ && streamSound_) v = std::max(v, WriteStreamSoundHead(be));
  if (Protect) {
    TSWFProtect protect;
    protect.Password = Password;
    protect.WriteTo(be);
    v = std::max(v, protect.RequiredVersion());
  }
  // This is the baseline version that WriteObjectList raises object by object.
  bodyVersion_ = v;
}

void TFlashMovie::WriteObjectList(TBitsEngine& be, bool report) {
  uint8_t v = bodyVersion_;
  const std::size_t count = objects_.size();
  for (std::size_t i = 0; i < count; ++i) {
    TBasedSWFObject& obj = *objects_[i];
    if (report && OnProgress) {
      // Example: the 3rd of 4 objects reports 75.
      int percent = static_cast<int>(RoundHalfEven((i + 1) * 100.0 / objects_.size()));
      OnProgress(*this, percent, ProgressBuild);
    }
    v = std::max(v, obj.RequiredVersion());
    // It is stored before the object is written, so a display-list object gets the running maximum
    // through SetBodyVersion.
    bodyVersion_ = v;
    if (obj.ObjectTier() == 0) {
      auto& tagObj = static_cast<TSWFObject&>(obj);
      if (tagObj.TagCode == tag::ShowFrame) {
        if (streamSoundOn_ && streamSound_) WriteStreamSoundBlock(be, soundFrameCount_);
        ++framesWritten_;
      } else if (tagObj.TagCode == 4 || tagObj.TagCode == tag::PlaceObject2 ||
                 tagObj.TagCode == tag::PlaceObject3) {
        displayListSeen_ = true;
      }
    } else if (auto* fo = dynamic_cast<TFlashObject*>(&obj); fo && fo->IsDisplayListObject()) {
      fo->SetBodyVersion(v);
      displayListSeen_ = true;
    }
    obj.WriteTo(be);
  }
}

void TFlashMovie::WriteObjects(TBitsEngine& be) {
  WriteObjectList(be, false);
  if (objects_.empty()) return;
  // The side lists keep only what was not written (nothing, as a rule).
  std::vector<const TBasedSWFObject*> written;
  written.reserve(objects_.size());
  for (const auto& o : objects_) written.push_back(o.get());
  // The pointers are sorted so that each side-list entry is looked up by binary search.
  std::sort(written.begin(), written.end());
  auto wasWritten = [&written](const TBasedSWFObject* o) {
    return std::binary_search(written.begin(), written.end(), o);
  };
  if (images_) {
    auto kept = std::make_unique<TFlashImageList>();
    for (TFlashImage* image : *images_)
      if (!wasWritten(image)) kept->Add(image);
    images_ = std::move(kept);
  }
  if (shapes_) {
    auto kept = std::make_unique<TFlashShapeList>();
    for (TFlashShape* shape : *shapes_)
      if (!wasWritten(shape)) kept->Add(shape);
    shapes_ = std::move(kept);
  }
  objects_.clear();
  // -1 makes the next AddObject start from the end of the now-empty list.
  InsertPosition = -1;
}

void TFlashMovie::EndBody(TBitsEngine& be) {
  uint32_t written = framesWritten_;
  // A body with placements but no ShowFrame still gets one more tag, counted as one frame.
  if (written == 0 && displayListSeen_) {
    be.WriteUI16(0x0040);
    written = 1;
  }
  // A zero UI16 closes the body. FrameCount and the movie version then follow what was actually
  // written.
  be.WriteUI16(0);
  FrameCount = static_cast<uint16_t>(written);
  if (Version() < bodyVersion_) SetVersion(bodyVersion_);
}

void TFlashMovie::MoveResourcesToFrame(int32_t targetFrame, int32_t firstFrame, int32_t lastFrame) {
  int32_t a = std::min(targetFrame, firstFrame);
  int32_t b = firstFrame;
  int32_t c = lastFrame;
  // A last frame of -1 means the movie's last frame. 0, or a value before the first frame, limits
  // the range to the first frame alone.
  if (c == -1)
    c = FrameCount;
  else if (c == 0 || c < b)
    c = b;
  if (a < 0 || b < 0) return;
  int32_t t = FrameToIndex(static_cast<uint16_t>(a));
  // t is the slot just after the target frame's ShowFrame, where the first moved resource goes.
  if (IsShowFrame(static_cast<std::size_t>(t))) ++t;
  int32_t s = (b == a) ? t + 1 : FrameToIndex(static_cast<uint16_t>(b)) + 1;
  int32_t e = FrameToIndex(static_cast<uint16_t>(c + 1));
  // e stops short of the ShowFrame that ends frame c.
  if (IsShowFrame(static_cast<std::size_t>(e))) --e;
  // e == s is one object, which is moved too.
  if (e < s) return;
  e = std::min<int32_t>(e, static_cast<int32_t>(objects_.size()) - 1);
  int32_t moved = 0;
  for (int32_t j = s; j <= e; ++j) {
    TBasedSWFObject* obj = objects_[static_cast<std::size_t>(j)].get();
    bool resource = false;
    if (obj->ObjectTier() == 0) {
      switch (static_cast<TSWFObject*>(obj)->TagCode) {
        case tag::DefineBits:
        case tag::DefineBitsJPEG2:
        case tag::DefineBitsJPEG3:
        case tag::DefineBitsLossless:
        case tag::DefineBitsLossless2:
        case tag::DefineSound:
          resource = true;
          break;
        default:
          break;
      }
    } else if (auto* fo = dynamic_cast<TFlashObject*>(obj)) {
      resource = fo->IsMovableResource();
    }
    if (!resource) continue;
    // Resources keep their order at t, t+1, and so on. Here, to is at most j, so after the erase
    // and insert the next object is still at j+1 and the loop goes on unchanged.
    int32_t to = t + moved;
    auto item = std::move(objects_[static_cast<std::size_t>(j)]);
    objects_.erase(objects_.begin() + j);
    objects_.insert(objects_.begin() + to, std::move(item));
    ++moved;
  }
}
