#include "swf/ClipActions.h"

#include <string>

#include "platform/Streams.h"
#include "swf/ActionByteCode.h"

// ---------------------------------------------------------------- event flags

void WriteClipEventFlags(TBitsEngine& be, TSWFClipEvents events, uint8_t version) {
  for (int n = 0; n < 16; ++n) be.WriteBit(((events >> n) & 1) != 0);
  if (version >= 6) {
    be.WriteBits(0, 5);
    for (int n = 16; n < 19; ++n) be.WriteBit(((events >> n) & 1) != 0);
    be.WriteBits(0, 8);
  }
}

TSWFClipEvents ReadClipEventFlags(TBitsEngine& be, uint8_t version) {
  uint8_t b[4] = {0, 0, 0, 0};
  be.ReadBytes(b, version >= 6 ? 4 : 2);
  TSWFClipEvents events = 0;
  for (int n = 0; n < 8; ++n) {
    if (b[0] & (0x80 >> n)) events |= 1u << n;
    if (b[1] & (0x80 >> n)) events |= 1u << (n + 8);
  }
  // Third byte: five reserved bits, then Construct, KeyPress, DragOut.
  for (int n = 0; n < 3; ++n)
    if (b[2] & (0x04 >> n)) events |= 1u << (n + 16);
  return events;
}

// ---------------------------------------------------------------- TSWFClipActionRecord

void TSWFClipActionRecord::Assign(const TSWFClipActionRecord& source) {
  SetKeyCode(source.KeyCode);
  EventFlags = source.EventFlags;
  CopyActionList(source, *this);
}

void TSWFClipActionRecord::SetKeyCode(uint8_t key) {
  KeyCode = key;
  if (key != 0)
    EventFlags |= ClipEventBit(TSWFClipEvent::KeyPress);
  else
    EventFlags &= ~ClipEventBit(TSWFClipEvent::KeyPress);
}

// ---------------------------------------------------------------- TSWFClipActions

void TSWFClipActions::Assign(const TSWFClipActions& source) {
  AllEventFlags = source.AllEventFlags;
  for (const auto& r : source.Records) AddRecord(r->EventFlags, r->KeyCode).Assign(*r);
}

TSWFClipActionRecord& TSWFClipActions::AddRecord(TSWFClipEvents events, uint8_t key) {
  auto record = std::make_unique<TSWFClipActionRecord>();
  record->EventFlags = events;
  record->SetKeyCode(key);
  AllEventFlags |= record->EventFlags;
  Records.push_back(std::move(record));
  return *Records.back();
}

TSWFClipActionRecord& TSWFClipActions::GetRecord(int index) {
  if (index < 0 || index >= Count())
    throw EFlashError("Clip action record index out of range: " + std::to_string(index));
  return *Records[static_cast<std::size_t>(index)];
}

const TSWFClipActionRecord& TSWFClipActions::GetRecord(int index) const {
  if (index < 0 || index >= Count())
    throw EFlashError("Clip action record index out of range: " + std::to_string(index));
  return *Records[static_cast<std::size_t>(index)];
}

bool TSWFClipActions::HasWrittenRecords() const {
  for (const auto& r : Records)
    if ((r->EventFlags & AllClipEvents) != 0) return true;
  return false;
}

TSWFClipEvents TSWFClipActions::UsedEvents() const {
  TSWFClipEvents used = AllEventFlags;
  for (const auto& r : Records) used |= r->EventFlags;
  return used;
}

namespace {

// True when the list's last action already is the end flag.
bool EndsWithEndFlag(const TSWFActionList& actions) {
  return !actions.Empty() && actions.Item(actions.Count() - 1)->ActionCode == 0;
}

}  // namespace

void TSWFClipActions::Write(TBitsEngine& be, uint8_t version) {
  be.WriteUI16(0);  // reserved
  WriteClipEventFlags(be, AllEventFlags, version);
  for (auto& r : Records) {
    // A record without events never runs; its 0 flags would end the list
    // early and take every later record with them.
    if ((r->EventFlags & AllClipEvents) == 0) continue;
    WriteClipEventFlags(be, r->EventFlags, version);
    // Key code, actions and end flag go to a buffer first: their length is
    // the ActionRecordSize written before them.
    TMemoryStream buffer;
    {
      TBitsEngine out(buffer);
      bool keyPress = version >= 6 && (r->EventFlags & ClipEventBit(TSWFClipEvent::KeyPress)) != 0;
      if (keyPress) out.WriteUI8(r->KeyCode);
      for (const auto& action : *r) action->WriteTo(out);
      // A raw byte-code block never holds the end flag (the reader keeps it
      // out), so only an explicit end action makes the flag superfluous.
      if (!EndsWithEndFlag(*r)) out.WriteUI8(0);
      out.AlignBits(true);
    }
    be.WriteUI32(static_cast<uint32_t>(buffer.Size()));
    be.WriteBytes(buffer.Memory(), static_cast<std::size_t>(buffer.Size()));
  }
  if (version >= 6)
    be.WriteUI32(0);
  else
    be.WriteUI16(0);
}

void TSWFClipActions::ReadRecords(TBitsEngine& be, uint8_t version, bool parseActions) {
  for (;;) {
    // Flags without any event end the list (the reserved bits are not
    // looked at: the writer never sets them).
    TSWFClipEvents events = ReadClipEventFlags(be, version);
    if (events == 0) break;
    auto record = std::make_unique<TSWFClipActionRecord>();
    record->EventFlags = events;
    uint32_t size = be.ReadUI32();
    if ((events & ClipEventBit(TSWFClipEvent::KeyPress)) != 0) {
      if (size < 1) throw EFlashError("Clip action record too short for its key code");
      // Stored as it stands: a key code of 0 keeps the KeyPress event the
      // record was written with.
      record->KeyCode = be.ReadUI8();
      --size;
    }
    if (static_cast<int64_t>(size) > be.Stream.Remaining())
      throw EFlashError("Clip action record of " + std::to_string(size) +
                        " bytes runs past the end of the tag");
    std::vector<uint8_t> bytes(size);
    if (size > 0) be.ReadBytes(bytes.data(), size);
    if (parseActions) {
      // The actions are read from their own bytes only.
      TMemoryStream ms(std::move(bytes));
      TBitsEngine actionEngine(ms);
      ReadActionList(actionEngine, *record, size);
    } else {
      // One raw block of the actions without their end flag; the writer adds
      // the flag back, so the bytes come out as they came in.
      if (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
      auto block = std::make_unique<TSWFActionByteCode>();
      block->SetSize(static_cast<uint32_t>(bytes.size()));
      for (std::size_t i = 0; i < bytes.size(); ++i)
        block->SetByte(static_cast<uint32_t>(i), bytes[i]);
      record->Add(std::move(block));
    }
    Records.push_back(std::move(record));
  }
}
