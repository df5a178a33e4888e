// The owning list of action records shared by DoAction tags, clip event
// records and frame scripts, with the list reader, the list copy and the
// code-to-class table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "output/BitsEngine.h"
#include "swf/ActionBase.h"
#include "swf/ActionMarker.h"

class TSWFActionList {
 public:
  TSWFActionList();
  virtual ~TSWFActionList();
  TSWFActionList(const TSWFActionList&) = delete;
  TSWFActionList& operator=(const TSWFActionList&) = delete;

  std::size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  // The action at index; throws EFlashError when out of range.
  TSWFAction* GetAction(uint16_t index) const { return Item(index); }
  TSWFAction* Item(std::size_t index) const;
  TSWFAction* operator[](std::size_t index) const { return Item(index); }
  // Index of action in the list, or -1.
  std::ptrdiff_t IndexOf(const TSWFAction* action) const;

  // Appends an action; the list owns it. Returns it with its own type.
  template <class T>
  T* Add(std::unique_ptr<T> action) {
    T* p = action.get();
    Insert(items_.size(), std::unique_ptr<TSWFAction>(std::move(action)));
    return p;
  }
  // Inserts an action before index (Count() appends); the list owns it.
  TSWFAction* Insert(std::size_t index, std::unique_ptr<TSWFAction> action);
  // Puts a marker made by a referring action (GetMarker, GetTryMarker, ...)
  // into the list before index and takes it over from the action; sets
  // Placed and IsBackward (true when it stands before the referring action).
  // Throws EFlashError when the marker is not held by its action (it is
  // already in a list).
  TSWFOffsetMarker* PlaceMarker(std::size_t index, TSWFOffsetMarker& marker, bool isBackward);
  // PlaceMarker at the end of the list.
  TSWFOffsetMarker* AddMarker(TSWFOffsetMarker& marker, bool isBackward) {
    return PlaceMarker(items_.size(), marker, isBackward);
  }
  // Takes an action out of the list and hands it to the caller.
  std::unique_ptr<TSWFAction> Extract(std::size_t index);
  // Frees the action at index.
  void Delete(std::size_t index);
  void Clear();

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<std::unique_ptr<TSWFAction>> items_;
};

// A new action of the class the code table gives for code (0xFE a byte-code
// block, 0xFF an offset marker), or nullptr for a code without a class.
std::unique_ptr<TSWFAction> MakeAction(uint8_t code);
// A short name of an action code ("Stop", "Push", ...), "Unknown" when the
// code has no class.
const char* ActionName(uint8_t code);

// Parses up to size bytes of action records from the engine's stream into
// list, up to and including the end flag (code 0, not stored), then turns the
// byte counts of branches, functions, With and Try into labelled markers.
// Reads never pass the size bytes; input that ends early, or an action whose
// length runs past them, throws EFlashError. A payload that does not parse
// is kept as a raw byte-code block of its exact bytes. On return the stream
// stands after the last byte consumed.
void ReadActionList(TBitsEngine& be, TSWFActionList& list, uint32_t size);

// Appends copies of source's actions to destination and re-links the copies'
// branch references to the copied markers.
void CopyActionList(const TSWFActionList& source, TSWFActionList& destination);
