// Bases shared by the composer objects: an object that belongs to a movie,
// an object with a character ID, and the non-owning typed side lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "swf/SWFObject.h"

class TFlashMovie;

class TFlashObject : public TBasedSWFObject {
 public:
  explicit TFlashObject(TFlashMovie* owner = nullptr) : Owner(owner) {}

  TFlashMovie* Owner;

  int ObjectTier() const override { return 1; }
  // Stores the owner, then tells the object (MovieChanged).
  void SetOwner(TFlashMovie* movie) {
    Owner = movie;
    MovieChanged();
  }
  virtual void MovieChanged() {}

  // Hooks for the movie's body writer. A placement is told the running SWF
  // version before it writes and counts as a display-list tag.
  virtual bool IsDisplayListObject() const { return false; }
  virtual void SetBodyVersion(uint8_t /*version*/) {}
  // Definitions that MoveResourcesToFrame moves (images, sounds).
  virtual bool IsMovableResource() const { return false; }
};

class TFlashIDObject : public TFlashObject {
 public:
  using TFlashObject::TFlashObject;

  uint16_t CharacterId = 0;

  virtual uint16_t GetCharacterId() const { return CharacterId; }
  virtual void SetCharacterId(uint16_t id) { CharacterId = id; }
  // Takes the source's owner when it has none, then its character ID.
  void Assign(const TBasedSWFObject& source) override;
};

// A list that refers to objects owned elsewhere (the movie's Objects).
template <typename T>
class TFlashObjectList {
 public:
  int Add(T* object) {
    items_.push_back(object);
    return static_cast<int>(items_.size()) - 1;
  }
  T* Item(uint16_t index) const {
    if (index >= items_.size())
      throw EFlashError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[index];
  }
  int Count() const { return static_cast<int>(items_.size()); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<T*> items_;
};
