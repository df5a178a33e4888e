// The tags that put a character on the display list: PlaceObject2 (code 26)
// and PlaceObject3 (code 70), with their optional matrix, colour transform,
// name, clip depth, clip event actions and, for PlaceObject3, filters, blend
// mode, bitmap caching and class name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "output/BasicRecords.h"
#include "swf/ClipActions.h"
#include "swf/Filters.h"
#include "swf/SWFObject.h"

class TSWFBasedPlaceObject : public TSWFObject {
 public:
  uint16_t CharacterId = 0;
  uint16_t Depth = 0;

  // The tag base part, then CharacterId and Depth.
  void Assign(const TBasedSWFObject& source) override;

  // Stores CharacterId (the PlaceObject2 family also sets HasCharacter).
  virtual void SetCharacterId(uint16_t id) { CharacterId = id; }
};

class TSWFPlaceObject2 : public TSWFBasedPlaceObject {
 public:
  // TagCode 26 and SWFVersion 6, the first version whose clip event flags
  // have the 32-bit layout every later version keeps.
  TSWFPlaceObject2();
  ~TSWFPlaceObject2() override;

  std::unique_ptr<TSWFClipActions> ClipActions;  // made by GetClipActions
  uint16_t ClipDepth = 0;
  // Made by GetColorTransform with HasAlpha set; always written as
  // CXFORMWITHALPHA.
  std::unique_ptr<TSWFColorTransform> ColorTransform;
  std::unique_ptr<TSWFMatrix> Matrix;  // made by GetMatrix
  std::string Name;                    // 8-bit text, written unconverted
  // Reading only: parse clip action bytes into action objects; when clear,
  // each record's actions stay one raw byte-code block.
  bool ParseActions = false;
  bool HasCharacter = false;
  bool HasClipActions = false;
  bool HasClipDepth = false;
  bool HasColorTransform = false;
  bool HasMatrix = false;
  bool HasName = false;
  bool HasRatio = false;
  // With a character: replace what stands at the depth; without: modify it.
  bool Move = false;
  uint16_t Ratio = 0;
  // The SWF version the record is written or read for: below 6 the clip
  // event flags are 16 bits, from 6 on 32 bits. Writing clip actions raises
  // it to what they need (never lowers it).
  uint8_t SWFVersion = 6;

  // Copies the fields through their setters; a flag the source has clear is
  // cleared here. The source's clip action records are appended to the own
  // ones. ParseActions is not copied.
  void Assign(const TBasedSWFObject& source) override;
  // 3 without clip actions; with them 5 below version 6 (6 when a record
  // uses Construct, KeyPress or DragOut, which only the 32-bit flags hold),
  // else SWFVersion.
  uint8_t RequiredVersion() const override;
  // Parses the body of BodySize bytes from the stream position; the stream
  // is left at the body's end. Malformed input, or input ending early, throws
  // EFlashError; nothing outside the body is read.
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;

  void SetCharacterId(uint16_t id) override;
  void SetClipDepth(uint16_t depth);
  void SetRatio(uint16_t ratio);
  // HasName := the text is not empty.
  void SetName(const std::string& text);
  // Makes the matrix when absent; sets HasMatrix on every call.
  TSWFMatrix& GetMatrix();
  // Makes the colour transform (with HasAlpha) when absent; sets
  // HasColorTransform on every call.
  TSWFColorTransform& GetColorTransform();
  // Makes the clip actions when absent, and then sets HasClipActions.
  TSWFClipActions& GetClipActions();

  // True when clip actions will be written: HasClipActions and at least one
  // record with an event.
  bool ClipActionsPresent() const;

 protected:
  // Hooks for PlaceObject3, called while reading and writing the body.
  virtual void ReadTailFields(TBitsEngine& be);
  virtual void ReadExtendedFlags(TBitsEngine& be);
  virtual void WriteExtendedFlags(TBitsEngine& be);
  virtual void WriteTailFields(TBitsEngine& be);
  // Right after Depth (the class name of PlaceObject3).
  virtual void ReadAfterDepth(TBitsEngine& be);
  virtual void WriteAfterDepth(TBitsEngine& be);
  // The version clip actions are written for at least.
  virtual uint8_t ClipActionsVersion() const;

 private:
  void ReadFields(TBitsEngine& be);
};

class TSWFPlaceObject3 : public TSWFPlaceObject2 {
 public:
  // TagCode 70, SWFVersion 8.
  TSWFPlaceObject3();
  ~TSWFPlaceObject3() override;

  // The SWF blend mode (0 and 1 both mean normal), written unchanged.
  uint8_t BlendMode = 0;
  bool HasCacheAsBitmap = false;
  bool HasBlendMode = false;
  bool HasFilterList = false;
  // When set, the tag is written (and read) as a plain PlaceObject2 body:
  // no second flag byte, class name, filters or blend mode.
  bool SaveAsPlaceObject2 = false;
  std::unique_ptr<TSWFFilterList> Filters;  // made by GetFilterList
  bool HasImage = false;
  bool HasClassName = false;
  std::string ClassName;  // 8-bit text, written unconverted

  // The PlaceObject2 part, then the PlaceObject3 fields; the filter list is
  // replaced by copies of the source's filters. SaveAsPlaceObject2 is not
  // copied.
  void Assign(const TBasedSWFObject& source) override;
  // 9 when HasImage or HasClassName is set, else 8.
  uint8_t RequiredVersion() const override;

  // Makes the filter list when absent, and then sets HasFilterList.
  TSWFFilterList& GetFilterList();
  // HasClassName := the text is not empty.
  void SetClassName(const std::string& text);

  // True when filters will be written: HasFilterList and at least one filter.
  bool FiltersPresent() const;

 protected:
  void ReadTailFields(TBitsEngine& be) override;
  void ReadExtendedFlags(TBitsEngine& be) override;
  void WriteExtendedFlags(TBitsEngine& be) override;
  void WriteTailFields(TBitsEngine& be) override;
  void ReadAfterDepth(TBitsEngine& be) override;
  void WriteAfterDepth(TBitsEngine& be) override;
  uint8_t ClipActionsVersion() const override;

 private:
  bool ClassNameWritten() const;
};
