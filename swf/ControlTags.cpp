/*
 * Implements the bodies of the small control tags. Each constructor sets the tag code. Each Assign
 * first copies the base tag part through TSWFObject::Assign, then copies the own fields only when
 * the dynamic_cast shows the source is the same class, so any other tag passes on just its base
 * part. ReadBody and WriteBody move the fields to and from the tag body through the bits engine.
 * FrameLabel and Protect use BodySize to decide how much of the body is present. Protect replaces
 * Hash at every write whenever a Password is set.
 */
#include "swf/ControlTags.h"

#include "output/SWFmd5.h"
#include "platform/TextConv.h"
#include "swf/SWFConst.h"

// ---------------------------------------------------------------- SetBackgroundColor

TSWFSetBackgroundColor::TSWFSetBackgroundColor() {
  TagCode = tag::SetBackgroundColor;
}

void TSWFSetBackgroundColor::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFSetBackgroundColor*>(&source)) Color.Assign(s->Color);
}

void TSWFSetBackgroundColor::ReadBody(TBitsEngine& be) {
  Color.SetRGB(be.ReadRGB());
}

void TSWFSetBackgroundColor::WriteBody(TBitsEngine& be) {
  be.WriteRGB(Color.AsColor());
}

// ---------------------------------------------------------------- RemoveObject2

TSWFRemoveObject2::TSWFRemoveObject2() {
  TagCode = tag::RemoveObject2;
}

TSWFRemoveObject2::TSWFRemoveObject2(uint16_t depth) : TSWFRemoveObject2() {
  Depth = depth;
}

void TSWFRemoveObject2::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFRemoveObject2*>(&source)) Depth = s->Depth;
}

void TSWFRemoveObject2::ReadBody(TBitsEngine& be) {
  Depth = be.ReadUI16();
}

void TSWFRemoveObject2::WriteBody(TBitsEngine& be) {
  be.WriteUI16(Depth);
}

// ---------------------------------------------------------------- FrameLabel

TSWFFrameLabel::TSWFFrameLabel() {
  TagCode = tag::FrameLabel;
}

TSWFFrameLabel::TSWFFrameLabel(const std::string& name) : TSWFFrameLabel() {
  Name = name;
}

void TSWFFrameLabel::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFFrameLabel*>(&source)) {
    Name = s->Name;
    NamedAnchor = s->NamedAnchor;
  }
}

void TSWFFrameLabel::ReadBody(TBitsEngine& be) {
  const int64_t start = be.Stream.Position();
  Name = be.ReadString();
  // A single byte left in the body is the named-anchor flag.
  const int64_t consumed = be.Stream.Position() - start;
  // Only a remainder of exactly one byte is taken as the flag. With BodySize 6 and a name that
  // took 5 bytes, the sixth byte is read as the flag; any other remainder is left unread here.
  if (static_cast<int64_t>(BodySize) - consumed == 1) NamedAnchor = be.ReadUI8() != 0;
}

void TSWFFrameLabel::WriteBody(TBitsEngine& be) {
  be.WriteString(Name, true, false);
  // The anchor byte is written only when set, so a plain label has no byte after the name and
  // ReadBody leaves NamedAnchor false for it.
  if (NamedAnchor) be.WriteUI8(1);
}

// ---------------------------------------------------------------- Protect

TSWFProtect::TSWFProtect() {
  TagCode = tag::Protect;
}

void TSWFProtect::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFProtect*>(&source)) {
    Password = s->Password;
    Hash = s->Hash;
  }
}

void TSWFProtect::ReadBody(TBitsEngine& be) {
  // An empty body is a Protect tag without a hash. Hash is left as it was and nothing is read.
  if (BodySize == 0) return;
  // A non-empty body is the reserved UI16 and the hash text; both must lie
  // inside the body and inside what the stream really holds.
  if (BodySize < 2 || static_cast<int64_t>(BodySize) > be.Stream.Remaining())
    throw EStreamError("Protect tag body is too short");
  // The reserved UI16 is read and dropped.
  be.ReadUI16();
  // The rest of the body is the hash text; for example, a 36-byte body gives a 34-byte read.
  Hash = be.ReadFixedString(static_cast<int>(BodySize - 2));
}

void TSWFProtect::WriteBody(TBitsEngine& be) {
  // The reserved UI16 is written only when there is something to protect with. A tag with neither
  // field gets an empty body, which ReadBody reads back as such.
  if (!Password.empty() || !Hash.empty()) be.WriteUI16(0);
  // Hash is overwritten from Password at every write, so after a write Hash holds exactly the text
  // that was stored.
  if (!Password.empty()) Hash = MD5Crypt(Password);
  if (!Hash.empty()) be.WriteString(Hash, true, false);
}

// ---------------------------------------------------------------- FileAttributes

TSWFFileAttributes::TSWFFileAttributes() {
  TagCode = tag::FileAttributes;
}

void TSWFFileAttributes::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFFileAttributes*>(&source)) {
    HasMetadata = s->HasMetadata;
    UseNetwork = s->UseNetwork;
  }
}

void TSWFFileAttributes::ReadBody(TBitsEngine& be) {
  uint8_t flags = be.ReadUI8();
  // Only bit 4 (metadata) and bit 0 (network) of the first byte are kept. Any other bits are
  // dropped and come back as zeros on write.
  HasMetadata = (flags & 0x10) != 0;
  UseNetwork = (flags & 0x01) != 0;
  // The three reserved bytes after the flags are consumed, so the stream ends up after the
  // four-byte body.
  be.ReadUI16();
  be.ReadUI8();
}

void TSWFFileAttributes::WriteBody(TBitsEngine& be) {
  be.WriteUI8(static_cast<uint8_t>((HasMetadata ? 0x10 : 0) | (UseNetwork ? 0x01 : 0)));
  be.WriteUI16(0);
  be.WriteUI8(0);
}

// ---------------------------------------------------------------- Metadata

TSWFMetadata::TSWFMetadata() {
  TagCode = tag::Metadata;
}

void TSWFMetadata::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFMetadata*>(&source)) Metadata = s->Metadata;
}

// The file holds UTF-8; the field holds ANSI like every engine string, so a
// body read back writes the same bytes again.
void TSWFMetadata::ReadBody(TBitsEngine& be) {
  Metadata = Utf8ToAnsi(be.ReadString());
}

void TSWFMetadata::WriteBody(TBitsEngine& be) {
  be.WriteString(Metadata, true, true);
}

// ---------------------------------------------------------------- ShowFrame

TSWFShowFrame::TSWFShowFrame() {
  TagCode = tag::ShowFrame;
}
