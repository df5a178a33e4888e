/*
 * Reads, writes and copies PlaceObject2 and PlaceObject3 tags. PlaceObject2 handles the flag byte,
 * the depth and the optional fields in flag order, and calls six hooks that do nothing for it.
 * PlaceObject3 fills those hooks with its extra flag byte, its class name, its filter list and its
 * blend mode. Each hook returns early when SaveAsPlaceObject2 is set, so the same object can use
 * the older layout. Optional parts are created on demand by getters that also switch their Has
 * flags on. Reading copies the body into its own stream before any field is parsed.
 */
#include "swf/PlaceTags.h"

#include <string>
#include <vector>

#include "swf/SWFConst.h"

namespace {

// A MATRIX read from a file whose values the writer could not encode again:
// a magnitude of 2^30 (possible in a 31-bit field) needs 32 bits by the bit
// count rule, more than the 5-bit count can say.
void CheckMatrix(const TSWFMatrixRec& m) {
  // Each pair shares one bit count in a MATRIX, so the larger magnitude of the pair decides.
  if (BitsNeeded(MaxAbs(m.ScaleX, m.ScaleY), 1) > 31 ||
      BitsNeeded(MaxAbs(m.RotateSkew0, m.RotateSkew1), 1) > 31 ||
      BitsNeeded(MaxAbs(m.TranslateX, m.TranslateY), 1) > 31)
    throw EFlashError("PlaceObject matrix value out of range");
}

}  // namespace

// ---------------------------------------------------------------- TSWFBasedPlaceObject

void TSWFBasedPlaceObject::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFBasedPlaceObject*>(&source)) {
    CharacterId = s->CharacterId;
    Depth = s->Depth;
  }
}

// ---------------------------------------------------------------- TSWFPlaceObject2

TSWFPlaceObject2::TSWFPlaceObject2() {
  TagCode = tag::PlaceObject2;
}

TSWFPlaceObject2::~TSWFPlaceObject2() = default;

void TSWFPlaceObject2::Assign(const TBasedSWFObject& source) {
  // The optional fields go through the setters, so each Has flag follows the copied value; for
  // example, an empty name leaves HasName off.
  TSWFBasedPlaceObject::Assign(source);
  auto* s = dynamic_cast<const TSWFPlaceObject2*>(&source);
  if (!s) return;
  if (s->HasCharacter)
    SetCharacterId(s->CharacterId);
  else
    HasCharacter = false;
  if (s->HasClipDepth)
    SetClipDepth(s->ClipDepth);
  else
    HasClipDepth = false;
  if (s->HasRatio)
    SetRatio(s->Ratio);
  else
    HasRatio = false;
  if (s->HasName)
    SetName(s->Name);
  else
    HasName = false;
  // A matrix or colour transform the source holds but does not write (its
  // flag cleared) is copied without being switched on here.
  if (s->Matrix) {
    // GetMatrix switches HasMatrix on, so the next line sets it back to the source's value.
    GetMatrix().Assign(*s->Matrix);
    HasMatrix = s->HasMatrix;
  } else {
    HasMatrix = false;
  }
  Move = s->Move;
  SWFVersion = s->SWFVersion;
  if (s->ColorTransform) {
    // Like GetMatrix, the getter switches the flag on, and the next line then restores the
    // source's flag.
    GetColorTransform().SetRec(s->ColorTransform->GetRec());
    HasColorTransform = s->HasColorTransform;
  } else {
    HasColorTransform = false;
  }
  // Clip actions are copied only when the source has an object for them. Creating the object
  // switches HasClipActions on; the source's HasClipActions itself is not copied.
  if (s->ClipActions) GetClipActions().Assign(*s->ClipActions);
}

uint8_t TSWFPlaceObject2::RequiredVersion() const {
  // For example, SWFVersion 5 with a KeyPress event needs 6, while SWFVersion 5 without version-6
  // events gives 5.
  if (!HasClipActions) return 3;
  if (SWFVersion >= 6) return SWFVersion;
  // Construct, KeyPress and DragOut exist only in the 32-bit flags.
  if (ClipActions && (ClipActions->UsedEvents() & ClipEventsFromVersion6) != 0) return 6;
  return 5;
}

void TSWFPlaceObject2::ReadBody(TBitsEngine& be) {
  // The body gets a stream of its own, so no field can be read from past its
  // end, whatever the flags, sizes and counts inside claim.
  if (static_cast<int64_t>(BodySize) > be.Stream.Remaining())
    throw EFlashError("PlaceObject tag body of " + std::to_string(BodySize) +
                      " bytes is longer than the data left");
  // The memory stream holds exactly BodySize bytes, so any read past the body fails inside it.
  std::vector<uint8_t> bytes(BodySize);
  if (BodySize > 0) be.ReadBytes(bytes.data(), BodySize);
  TMemoryStream body(std::move(bytes));
  TBitsEngine bodyEngine(body);
  ReadFields(bodyEngine);
  // Bytes the flags do not describe are skipped: the outer stream is at the
  // body's end already.
}

void TSWFPlaceObject2::ReadFields(TBitsEngine& be) {
  // The flag bits run from 0x01 (Move) up to 0x80 (clip actions), the reverse of the order in
  // which WriteBody emits its bits.
  uint8_t flags = be.ReadUI8();
  Move = (flags & 0x01) != 0;
  HasCharacter = (flags & 0x02) != 0;
  HasMatrix = (flags & 0x04) != 0;
  HasColorTransform = (flags & 0x08) != 0;
  HasRatio = (flags & 0x10) != 0;
  HasName = (flags & 0x20) != 0;
  HasClipDepth = (flags & 0x40) != 0;
  HasClipActions = (flags & 0x80) != 0;
  // The hook sits between the first flag byte and the depth, where PlaceObject3 keeps its second
  // flag byte.
  ReadExtendedFlags(be);
  Depth = be.ReadUI16();
  ReadAfterDepth(be);
  if (HasCharacter) SetCharacterId(be.ReadUI16());
  if (HasMatrix) {
    TSWFMatrixRec m = be.ReadMatrix();
    // The matrix is checked before it is stored, so a value the writer could not encode again
    // throws now rather than on writing.
    CheckMatrix(m);
    GetMatrix().SetRec(m);
  }
  if (HasColorTransform) GetColorTransform().SetRec(be.ReadColorTransform(true));
  if (HasRatio) SetRatio(be.ReadUI16());
  if (HasName) SetName(be.ReadString());
  if (HasClipDepth) SetClipDepth(be.ReadUI16());
  ReadTailFields(be);
  if (HasClipActions) {
    be.ReadUI16();  // reserved
    TSWFClipActions& actions = GetClipActions();
    actions.AllEventFlags = ReadClipEventFlags(be, SWFVersion);
    // Records are read only when bytes remain. A list that ends with no records switches
    // HasClipActions off.
    if (be.Stream.Remaining() > 0) actions.ReadRecords(be, SWFVersion, ParseActions);
    if (actions.Count() == 0) HasClipActions = false;
  }
}

void TSWFPlaceObject2::WriteBody(TBitsEngine& be) {
  // The clip actions bit follows ClipActionsPresent rather than HasClipActions, so the bit is set
  // only when records are written after it.
  bool clipActions = ClipActionsPresent();
  be.WriteBit(clipActions);
  be.WriteBit(HasClipDepth);
  be.WriteBit(HasName);
  be.WriteBit(HasRatio);
  be.WriteBit(HasColorTransform);
  be.WriteBit(HasMatrix);
  be.WriteBit(HasCharacter);
  be.WriteBit(Move);
  WriteExtendedFlags(be);
  be.WriteUI16(Depth);
  WriteAfterDepth(be);
  if (HasCharacter) be.WriteUI16(CharacterId);
  if (HasMatrix) be.WriteMatrix(GetMatrix().GetRec());
  if (HasColorTransform) {
    TSWFCXFormRec rec = GetColorTransform().GetRec();
    if (!rec.HasAlpha) {
      // Written with alpha terms all the same: leave alpha unchanged.
      rec.HasAlpha = true;
      // In the 8.8 form, a factor of 256 is 1.0, so alpha is kept as it is.
      rec.MultA = 256;
      rec.AddA = 0;
    }
    be.WriteColorTransform(rec);
  }
  if (HasRatio) be.WriteUI16(Ratio);
  if (HasName) be.WriteString(Name);
  if (HasClipDepth) be.WriteUI16(ClipDepth);
  WriteTailFields(be);
  if (clipActions) {
    uint8_t needed = ClipActionsVersion();
    // SWFVersion is only raised, never lowered, and the change stays on the object, so later
    // RequiredVersion calls see it.
    if (SWFVersion < needed) SWFVersion = needed;
    ClipActions->Write(be, SWFVersion);
  }
}

void TSWFPlaceObject2::SetCharacterId(uint16_t id) {
  CharacterId = id;
  HasCharacter = true;
}

void TSWFPlaceObject2::SetClipDepth(uint16_t depth) {
  ClipDepth = depth;
  HasClipDepth = true;
}

void TSWFPlaceObject2::SetRatio(uint16_t ratio) {
  Ratio = ratio;
  HasRatio = true;
}

void TSWFPlaceObject2::SetName(const std::string& text) {
  Name = text;
  // An empty name switches HasName off, so an empty name is never written.
  HasName = !text.empty();
}

TSWFMatrix& TSWFPlaceObject2::GetMatrix() {
  // The flag is switched on by every call, not only the one that creates the matrix.
  if (!Matrix) Matrix = std::make_unique<TSWFMatrix>();
  HasMatrix = true;
  return *Matrix;
}

TSWFColorTransform& TSWFPlaceObject2::GetColorTransform() {
  if (!ColorTransform) {
    ColorTransform = std::make_unique<TSWFColorTransform>();
    // A new colour transform starts with its alpha terms enabled.
    ColorTransform->HasAlpha = true;
  }
  HasColorTransform = true;
  return *ColorTransform;
}

TSWFClipActions& TSWFPlaceObject2::GetClipActions() {
  // Unlike the other getters, this one switches the flag on only when it creates the object.
  if (!ClipActions) {
    ClipActions = std::make_unique<TSWFClipActions>();
    HasClipActions = true;
  }
  return *ClipActions;
}

bool TSWFPlaceObject2::ClipActionsPresent() const {
  // The flag, the object and at least one written record are all required.
  return HasClipActions && ClipActions && ClipActions->HasWrittenRecords();
}

void TSWFPlaceObject2::ReadTailFields(TBitsEngine&) {}
void TSWFPlaceObject2::ReadExtendedFlags(TBitsEngine&) {}
void TSWFPlaceObject2::WriteExtendedFlags(TBitsEngine&) {}
void TSWFPlaceObject2::WriteTailFields(TBitsEngine&) {}
void TSWFPlaceObject2::ReadAfterDepth(TBitsEngine&) {}
void TSWFPlaceObject2::WriteAfterDepth(TBitsEngine&) {}

// The qualified call picks PlaceObject2's rule (3, 5, 6 or SWFVersion), not PlaceObject3's
// override, which returns 8 or 9.
uint8_t TSWFPlaceObject2::ClipActionsVersion() const {
  return TSWFPlaceObject2::RequiredVersion();
}

// ---------------------------------------------------------------- TSWFPlaceObject3

TSWFPlaceObject3::TSWFPlaceObject3() {
  TagCode = tag::PlaceObject3;
  // Reading therefore accepts the version-9 flag bits only after SWFVersion has been raised to 9
  // or more.
  SWFVersion = 8;
}

TSWFPlaceObject3::~TSWFPlaceObject3() = default;

void TSWFPlaceObject3::Assign(const TBasedSWFObject& source) {
  TSWFPlaceObject2::Assign(source);
  auto* s = dynamic_cast<const TSWFPlaceObject3*>(&source);
  if (!s) return;
  HasImage = s->HasImage;
  // SetClassName derives HasClassName from the text, so an empty class name leaves the flag off.
  SetClassName(s->ClassName);
  HasCacheAsBitmap = s->HasCacheAsBitmap;
  HasBlendMode = s->HasBlendMode;
  if (s->HasBlendMode) BlendMode = s->BlendMode;
  HasFilterList = s->HasFilterList;
  // The list is rebuilt filter by filter through AddFilter with each filter's id, so every copy
  // has the source filter's class. A source whose flag is on but that has no list leaves the list
  // empty.
  if (s->HasFilterList) {
    TSWFFilterList& list = GetFilterList();
    list.Clear();
    if (s->Filters) {
      for (int i = 0; i < s->Filters->Count(); ++i) {
        const TSWFFilter& f = s->Filters->GetFilter(i);
        list.AddFilter(f.FilterId).Assign(f);
      }
    }
  }
}

uint8_t TSWFPlaceObject3::RequiredVersion() const {
  return HasImage || HasClassName ? 9 : 8;
}

TSWFFilterList& TSWFPlaceObject3::GetFilterList() {
  if (!Filters) {
    Filters = std::make_unique<TSWFFilterList>();
    HasFilterList = true;
  }
  return *Filters;
}

void TSWFPlaceObject3::SetClassName(const std::string& text) {
  ClassName = text;
  HasClassName = !text.empty();
}

bool TSWFPlaceObject3::FiltersPresent() const {
  return HasFilterList && Filters && Filters->Count() > 0;
}

bool TSWFPlaceObject3::ClassNameWritten() const {
  // An image placed with a character also writes a class name field, even when HasClassName is
  // off.
  return HasClassName || (HasImage && HasCharacter);
}

void TSWFPlaceObject3::ReadExtendedFlags(TBitsEngine& be) {
  // With SaveAsPlaceObject2, no second flag byte is read, and the extended fields keep their
  // previous values.
  if (SaveAsPlaceObject2) return;
  uint8_t flags = be.ReadUI8();
  // Class names and images exist from version 9 on; an older file's bits
  // there mean nothing.
  if (SWFVersion >= 9) {
    HasImage = (flags & 0x10) != 0;
    HasClassName = (flags & 0x08) != 0;
  } else {
    HasImage = false;
    HasClassName = false;
  }
  HasCacheAsBitmap = (flags & 0x04) != 0;
  HasBlendMode = (flags & 0x02) != 0;
  HasFilterList = (flags & 0x01) != 0;
}

void TSWFPlaceObject3::ReadAfterDepth(TBitsEngine& be) {
  if (SaveAsPlaceObject2) return;
  // HasCharacter comes from the first flag byte, which was read before this hook runs.
  if (ClassNameWritten()) SetClassName(be.ReadString());
}

void TSWFPlaceObject3::ReadTailFields(TBitsEngine& be) {
  if (SaveAsPlaceObject2) return;
  // The filter list comes before the blend mode, and both come after the clip depth and before the
  // clip actions.
  if (HasFilterList) GetFilterList().ReadFilterList(be);
  if (HasBlendMode) BlendMode = be.ReadUI8();
}

void TSWFPlaceObject3::WriteExtendedFlags(TBitsEngine& be) {
  if (SaveAsPlaceObject2) return;
  // The filter bit uses FiltersPresent, so an empty list is written with the bit cleared and with
  // no list bytes.
  be.WriteUI8(static_cast<uint8_t>((HasImage ? 16 : 0) | (HasClassName ? 8 : 0) |
                                   (HasCacheAsBitmap ? 4 : 0) | (HasBlendMode ? 2 : 0) |
                                   (FiltersPresent() ? 1 : 0)));
}

void TSWFPlaceObject3::WriteAfterDepth(TBitsEngine& be) {
  if (SaveAsPlaceObject2) return;
  if (ClassNameWritten()) be.WriteString(ClassName);
}

void TSWFPlaceObject3::WriteTailFields(TBitsEngine& be) {
  if (SaveAsPlaceObject2) return;
  // This uses the same test as the flag bit, so the list bytes appear exactly when the bit is set.
  if (FiltersPresent()) Filters->WriteFilterList(be);
  if (HasBlendMode) be.WriteUI8(BlendMode);
}

uint8_t TSWFPlaceObject3::ClipActionsVersion() const {
  // Written as PlaceObject2 the tag can stand in a version 5 movie, so its
  // clip event flags follow the PlaceObject2 rule; a real PlaceObject3 is
  // read by version 8 players and later, which expect the 32-bit flags.
  return SaveAsPlaceObject2 ? TSWFPlaceObject2::ClipActionsVersion() : RequiredVersion();
}
