// Clip event actions of a PlaceObject2/PlaceObject3 tag (CLIPACTIONS): the
// set of clip events, the records that tie an event set to a list of
// actions, and the owning list of records.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "output/BitsEngine.h"
#include "swf/ActionList.h"

// The clip events in the order of the SWF clip event flags (member n is the
// n-th flag bit written).
enum class TSWFClipEvent : uint8_t {
  KeyUp,
  KeyDown,
  MouseUp,
  MouseDown,
  MouseMove,
  Unload,
  EnterFrame,
  Load,
  DragOver,
  RollOut,
  RollOver,
  ReleaseOutside,
  Release,
  Press,
  Initialize,
  Data,
  Construct,  // from here on SWF 6 and later only
  KeyPress,
  DragOut,
};

// A set of clip events: member n at bit n.
using TSWFClipEvents = uint32_t;

constexpr TSWFClipEvents ClipEventBit(TSWFClipEvent e) {
  return 1u << static_cast<int>(e);
}

constexpr TSWFClipEvents ClipEvents(std::initializer_list<TSWFClipEvent> events) {
  TSWFClipEvents set = 0;
  for (TSWFClipEvent e : events) set |= ClipEventBit(e);
  return set;
}

// Every member of the set.
constexpr TSWFClipEvents AllClipEvents = 0x7FFFF;
// The members only the 32-bit flags (SWF 6 and later) can hold.
constexpr TSWFClipEvents ClipEventsFromVersion6 = 0x70000;

// Writes the set as clip event flags for an SWF version: 16 bits below 6,
// else 32 bits. Members the width cannot hold are left out.
void WriteClipEventFlags(TBitsEngine& be, TSWFClipEvents events, uint8_t version);
// Reads clip event flags for an SWF version; reserved bits are ignored.
TSWFClipEvents ReadClipEventFlags(TBitsEngine& be, uint8_t version);

// One CLIPACTIONRECORD: an event set, the key of a KeyPress event, and the
// actions (the record is itself the action list).
class TSWFClipActionRecord : public TSWFActionList {
 public:
  TSWFClipEvents EventFlags = 0;
  uint8_t KeyCode = 0;

  // SetKeyCode(source KeyCode), then EventFlags, then copies of the source's
  // actions appended to the own ones.
  void Assign(const TSWFClipActionRecord& source);
  // A non-zero key adds KeyPress to EventFlags, zero removes it.
  void SetKeyCode(uint8_t key);
};

class TSWFClipActions {
 public:
  // The records in writing order.
  std::vector<std::unique_ptr<TSWFClipActionRecord>> Records;
  // Every record's events, as written before the records.
  TSWFClipEvents AllEventFlags = 0;

  // AllEventFlags := the source's, then copies of the source's records are
  // appended to the own ones.
  void Assign(const TSWFClipActions& source);
  // Reads the records that follow AllEventFlags, up to the closing flags
  // (flags without any event), and appends them. The stream must end where
  // the tag body ends: a record running past the end of the stream, or a
  // stream ending before the closing flags, throws EFlashError. With
  // parseActions the actions are parsed into action objects, else each
  // record keeps them as one raw byte-code block without the end flag.
  void ReadRecords(TBitsEngine& be, uint8_t version, bool parseActions);
  // Writes CLIPACTIONS for an SWF version: the reserved UI16, AllEventFlags,
  // the records that have an event and the closing flag. Each record's
  // actions are followed by the end flag unless the last one is an explicit
  // end action (code 0).
  void Write(TBitsEngine& be, uint8_t version);

  // Makes a record with the events and SetKeyCode(key), appends it, adds its
  // events (with a KeyPress the key brought in) to AllEventFlags.
  TSWFClipActionRecord& AddRecord(TSWFClipEvents events, uint8_t key = 0);
  // The record at index; throws EFlashError when out of range.
  TSWFClipActionRecord& GetRecord(int index);
  const TSWFClipActionRecord& GetRecord(int index) const;
  int Count() const { return static_cast<int>(Records.size()); }
  // True when a record has an event: records without one are not written.
  bool HasWrittenRecords() const;
  // AllEventFlags and every record's events together.
  TSWFClipEvents UsedEvents() const;
};
