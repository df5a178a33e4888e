// A block of raw action bytes (pseudo action 0xFE): written verbatim, with no
// code or length of its own. The list reader keeps actions it has no class
// for (or cannot parse) this way, so they are written back unchanged.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Streams.h"
#include "swf/ActionBase.h"

class TSWFActionByteCode : public TSWFAction4 {
 public:
  TSWFActionByteCode();
  ~TSWFActionByteCode() override;

  // Number of bytes of Data that belong to the block.
  uint32_t Size = 0;
  // True while the block made its own in-memory buffer.
  bool OwnsData() const { return owned_ != nullptr; }

  // The bytes; makes an owned in-memory buffer when there is none.
  TStream& GetData();
  // Uses stream as the bytes without owning it (an owned buffer is freed).
  void SetData(TStream* stream);
  // Sizes an in-memory buffer to count bytes; Size and Length := count.
  void SetSize(uint32_t count);
  // One byte of the block; an index outside the data throws EFlashError.
  uint8_t GetByte(uint32_t index);
  void SetByte(uint32_t index, uint8_t value);

  // From a source with Size above 0: drops the own data and copies the
  // source's Size bytes.
  void Assign(const TBasedSWFObject& source) override;
  // Appends exactly Size bytes from the input to the data.
  void ReadBody(TBitsEngine& be) override;
  // Writes Size bytes from the start of the data; Length := Size.
  void WriteBody(TBitsEngine& be) override;

 private:
  TStream* data_ = nullptr;
  std::unique_ptr<TMemoryStream> owned_;
};
