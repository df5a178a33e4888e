// The small control tags: background colour, frame label, protection, file
// attributes, metadata, show-frame and the removal of a depth.
#pragma once

#include <cstdint>
#include <string>

#include "output/BasicRecords.h"
#include "swf/SWFObject.h"

// SetBackgroundColor (9): the stage colour as RGB.
class TSWFSetBackgroundColor : public TSWFObject {
 public:
  TSWFSetBackgroundColor();

  TSWFRGB Color;  // black until set

  void Assign(const TBasedSWFObject& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
};

// RemoveObject2 (28): takes whatever stands at a depth off the display list.
class TSWFRemoveObject2 : public TSWFObject {
 public:
  TSWFRemoveObject2();
  explicit TSWFRemoveObject2(uint16_t depth);

  uint16_t Depth = 0;

  void Assign(const TBasedSWFObject& source) override;
  uint8_t RequiredVersion() const override { return 3; }
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
};

// FrameLabel (43): a frame name, optionally a named anchor (version 6).
class TSWFFrameLabel : public TSWFObject {
 public:
  TSWFFrameLabel();
  explicit TSWFFrameLabel(const std::string& name);

  bool NamedAnchor = false;
  std::string Name;  // ANSI, written as its bytes

  void Assign(const TBasedSWFObject& source) override;
  uint8_t RequiredVersion() const override { return NamedAnchor ? 6 : 3; }
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
};

// Protect (24): forbids importing the movie into an editor; with a password
// the body holds its MD5-crypt hash. A password is hashed anew, with a fresh
// salt, at every write, and the result is kept in Hash.
class TSWFProtect : public TSWFObject {
 public:
  TSWFProtect();

  std::string Hash;
  std::string Password;

  void Assign(const TBasedSWFObject& source) override;
  uint8_t RequiredVersion() const override { return (Hash.empty() && Password.empty()) ? 2 : 5; }
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
};

// FileAttributes (69): metadata present / network access flags.
class TSWFFileAttributes : public TSWFObject {
 public:
  TSWFFileAttributes();

  bool HasMetadata = false;
  bool UseNetwork = false;

  void Assign(const TBasedSWFObject& source) override;
  uint8_t RequiredVersion() const override { return 8; }
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
};

// Metadata (77): XML text, held as ANSI and stored in the file as UTF-8.
class TSWFMetadata : public TSWFObject {
 public:
  TSWFMetadata();

  std::string Metadata;

  void Assign(const TBasedSWFObject& source) override;
  uint8_t RequiredVersion() const override { return 8; }
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
};

// ShowFrame (1): no body; the header rule writes 40 00.
class TSWFShowFrame : public TSWFObject {
 public:
  TSWFShowFrame();
};
