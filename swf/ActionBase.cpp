/*
 * Implements the base action record: ReadBody skips a payload it does not parse, and WriteTo
 * frames whatever a subclass's WriteBody produces with the code byte and, for codes of 0x80 and
 * above, the UI16 length.
 */
#include "swf/ActionBase.h"

#include "platform/Streams.h"

void TSWFAction::Assign(const TBasedSWFObject& source) {
  if (auto* s = dynamic_cast<const TSWFAction*>(&source)) Length = s->Length;
}

void TSWFAction::ReadBody(TBitsEngine& be) {
  if (Length == 0) return;
  // The seek is checked first so a length running past the stream's end throws instead of moving
  // past the data.
  if (be.Stream.Remaining() < Length) throw EStreamError("Stream read error");
  be.Stream.Seek(Length, TSeekOrigin::Current);
}

void TSWFAction::WriteBody(TBitsEngine&) {}

void TSWFAction::WriteTo(TBitsEngine& be) {
  // Pseudo actions emit only their body, with no code or length.
  if (ActionCode == act::ByteCode || ActionCode == act::OffsetMarker) {
    WriteBody(be);
    return;
  }
  be.WriteUI8(ActionCode);
  if (ActionCode < 0x80) return;
  // The payload goes to a scratch stream first because its length has to be written before it.
  TMemoryStream payload;
  {
    TBitsEngine scratch(payload);
    WriteBody(scratch);
    // Pending bits are flushed so bit fields end on a whole byte and count in the length.
    scratch.AlignBits(true);
  }
  if (payload.Size() > 0xFFFF)
    throw EFlashError("Action payload too long: " + std::to_string(payload.Size()) + " bytes");
  Length = static_cast<uint16_t>(payload.Size());
  be.WriteUI16(Length);
  if (Length > 0) be.WriteBytes(payload.Memory(), Length);
}
