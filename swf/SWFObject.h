// The root of every tag and composer object, and the tag base with the
// record-header rule.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "output/BasicRecords.h"
#include "output/BitsEngine.h"
#include "platform/Streams.h"

class TBasedSWFObject {
 public:
  virtual ~TBasedSWFObject() = default;
  // Copies the fields of an object of the same class.
  virtual void Assign(const TBasedSWFObject& source) = 0;
  // Like Assign; data-carrying tags also copy their data bytes.
  virtual void DeepAssign(const TBasedSWFObject& source) { Assign(source); }
  // 0 for SWF tags and records, 1 for composer objects.
  virtual int ObjectTier() const = 0;
  // The lowest SWF version the object needs.
  virtual uint8_t RequiredVersion() const { return 1; }
  // Writes the complete object.
  virtual void WriteTo(TBitsEngine& be) = 0;
};

class TSWFObject : public TBasedSWFObject {
 public:
  uint32_t BodySize = 0;
  uint16_t TagCode = 0;

  void Assign(const TBasedSWFObject& source) override;
  int ObjectTier() const override { return 0; }
  // Writes the record header (short or long form) and the body.
  void WriteTo(TBitsEngine& be) override;
  // Parses a body of BodySize bytes written by WriteBody.
  virtual void ReadBody(TBitsEngine& be);
  virtual void WriteBody(TBitsEngine& be);

  // True when the tag is always written with the long header.
  static bool AlwaysLongHeader(uint16_t code);
};

// The header of one tag record as read from a body.
struct TSWFTagHeader {
  uint16_t Code = 0;
  uint32_t Length = 0;
  uint32_t HeaderLength = 0;  // 2 or 6
};

// Reads a record header; throws EStreamError when the stream ends inside it.
TSWFTagHeader ReadTagHeader(TBitsEngine& be);

// Reads a tag's body into tag with bounds: the body is copied into its own
// memory stream of exactly length bytes, so the tag's reader cannot read
// past it (a read past the end throws EStreamError).
void ReadTagBody(TSWFObject& tag, const uint8_t* body, uint32_t length);

// Writes obj and returns the bytes (handy for tests and listings).
std::vector<uint8_t> WriteToBytes(TBasedSWFObject& obj);
