// The Push action (0x96) and its dynamically typed values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "swf/ActionBase.h"

// The SWF push kinds (the type byte before each value).
namespace pushkind {
constexpr uint8_t String = 0;
constexpr uint8_t Float = 1;
constexpr uint8_t Null = 2;
constexpr uint8_t Undefined = 3;
constexpr uint8_t Register = 4;
constexpr uint8_t Boolean = 5;
constexpr uint8_t Double = 6;
constexpr uint8_t Integer = 7;
constexpr uint8_t Constant8 = 8;
constexpr uint8_t Constant16 = 9;
}  // namespace pushkind

// A dynamically typed push value: empty (unassigned), null, boolean, signed
// and unsigned integers, single and double floats, or text (8-bit bytes).
// Smaller integers convert to int32_t or uint32_t.
using TPushValue = std::variant<std::monostate, std::nullptr_t, bool, int32_t, uint32_t, int64_t,
                                uint64_t, float, double, std::string>;

// The marker texts that stand for the null and undefined kinds.
inline constexpr const char* FlashVarNull = "FlashVar_null";
inline constexpr const char* FlashVarUndefined = "FlashVar_undefined";

class TPushValueInfo {
 public:
  TPushValue Value;
  // The SWF push kind.
  uint8_t ValueType = pushkind::String;
  // False for a value that has no kind; such a value is never written.
  bool Valid = false;

  // Valid := true; chooses ValueType from the value's type: text 0 (the
  // marker texts 2 and 3), float 1, null 2, empty 3, boolean 5, double 6,
  // integers 7. For kinds 2 and 3 the stored value becomes the text "null",
  // "undefined" or, for a null or empty input, "".
  void SetValue(const TPushValue& value);
  // Sets ValueType; kinds above 9, which have no payload rule, leave it
  // unchanged.
  void SetValueType(uint8_t kind);
};

// Conversions used to write a value under a kind of another type.
std::string PushValueToText(const TPushValue& value);
int64_t PushValueToInteger(const TPushValue& value);
double PushValueToDouble(const TPushValue& value);

class TSWFActionPush : public TSWFAction4 {
 public:
  TSWFActionPush();

  // The values, in push order.
  std::vector<TPushValueInfo> Values;

  // Appends a value set through SetValue; returns its index. A register,
  // constant8 or constant16 value is added as an integer and then given its
  // kind with GetValueInfo(i).SetValueType(kind).
  int AddValue(const TPushValue& value);
  template <std::size_t N>
  int AddValue(const char (&text)[N]) {
    return AddValue(TPushValue(std::string(text)));
  }
  // Throws EFlashError for an index out of range.
  TPushValueInfo& GetValueInfo(uint16_t index);
  TPushValue GetValue(uint16_t index) const;
  uint16_t ValueCount() const { return static_cast<uint16_t>(Values.size()); }

  // For each source value: AddValue, then SetValueType.
  void Assign(const TBasedSWFObject& source) override;
  // 5 when a value has a kind above 1 (null, undefined, register, ...), else 4.
  uint8_t RequiredVersion() const override;
  // Reads kind and payload pairs until Length bytes are consumed. A kind
  // above 9 throws EFlashError.
  void ReadBody(TBitsEngine& be) override;
  // Every valid value: UI8 kind and its payload.
  void WriteBody(TBitsEngine& be) override;
};
