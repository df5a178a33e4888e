/*
 * Converts dynamically typed push values between text, integer and floating forms, and reads and
 * writes the Push action as a run of kind byte and payload pairs. SetValue picks a kind from the
 * value's C++ type. ReadBody and Assign then overwrite that kind with SetValueType, so one stored
 * type such as int32_t can serve the integer, register, boolean and constant kinds. WriteBody
 * turns each value back into the payload its kind needs through the three conversion functions, so
 * a value can be written under a kind other than its own type.
 */
#include "swf/ActionPush.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Streams.h"

// ---------------------------------------------------------------- conversions

namespace {

// Lets std::visit take a set of lambdas, one per variant alternative; the deduction guide below
// builds the type from the lambdas' types.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// Rounds to the nearest integer, halves to even; values outside the 64-bit
// range saturate and NaN gives 0.
int64_t RoundToInt64(double d) {
  if (std::isnan(d)) return 0;
  // Under the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
  double r = std::nearbyint(d);
  // The literal is 2^63 as a double; anything at or above it, such as 1e19, cannot be cast and
  // saturates instead.
  if (r >= 9223372036854775807.0) return INT64_MAX;
  if (r <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(r);
}

// Parses a whole text as a number; false when it is not one.
bool ParseNumber(const std::string& text, double& out) {
  const char* s = text.c_str();
  while (*s == ' ' || *s == '\t') ++s;
  if (!*s) return false;
  char* end = nullptr;
  out = std::strtod(s, &end);
  if (end == s) return false;
  while (*end == ' ' || *end == '\t') ++end;
  return *end == 0;
}

std::string FormatDouble(double d) {
  char buf[40];
  // With 15 significant digits, 0.1 prints as "0.1", while a float 0.1f widened to double prints
  // as "0.100000001490116".
  std::snprintf(buf, sizeof buf, "%.15g", d);
  return buf;
}

float ToSingle(double d) {
  // Narrowing a finite double beyond the float range is undefined in C++, so such values become
  // infinity of the same sign; infinities and NaN pass straight through the cast.
  if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return d > 0 ? INFINITY : -INFINITY;
  return static_cast<float>(d);
}

}  // namespace

std::string PushValueToText(const TPushValue& value) {
  // Empty and null give an empty text and booleans give "True" or "False"; the generic lambda
  // takes only the four integer types, because the exact float, double and string overloads win
  // over it.
  return std::visit(
      Overloaded{[](std::monostate) { return std::string(); },
                 [](std::nullptr_t) { return std::string(); },
                 [](bool b) { return std::string(b ? "True" : "False"); },
                 [](float f) { return FormatDouble(f); }, [](double d) { return FormatDouble(d); },
                 [](const std::string& s) { return s; }, [](auto i) { return std::to_string(i); }},
      value);
}

int64_t PushValueToInteger(const TPushValue& value) {
  return std::visit(
      Overloaded{[](std::monostate) -> int64_t { return 0; },
                 [](std::nullptr_t) -> int64_t { return 0; },
                 [](bool b) -> int64_t { return b ? 1 : 0; },
                 [](float f) { return RoundToInt64(f); }, [](double d) { return RoundToInt64(d); },
                 [](const std::string& s) {
                   double d = 0;
                   // Text is parsed and then rounded: "2.5" gives 2, "abc" gives 0.
                   return ParseNumber(s, d) ? RoundToInt64(d) : int64_t(0);
                 },
                 [](auto i) { return static_cast<int64_t>(i); }},
      value);
}

double PushValueToDouble(const TPushValue& value) {
  return std::visit(
      Overloaded{[](std::monostate) { return 0.0; }, [](std::nullptr_t) { return 0.0; },
                 [](bool b) { return b ? 1.0 : 0.0; },
                 [](const std::string& s) {
                   double d = 0;
                   // Unparsable text gives 0.0, the same as empty or null.
                   return ParseNumber(s, d) ? d : 0.0;
                 },
                 [](auto n) { return static_cast<double>(n); }},
      value);
}

// ---------------------------------------------------------------- value info

void TPushValueInfo::SetValue(const TPushValue& value) {
  Valid = true;
  Value = value;
  // The parameter is visited rather than Value, so replacing Value inside a case does not disturb
  // the alternative being inspected; cases that change nothing keep the input as it was stored.
  std::visit(Overloaded{[&](std::monostate) {
                          ValueType = pushkind::Undefined;
                          Value = std::string();
                        },
                        [&](std::nullptr_t) {
                          ValueType = pushkind::Null;
                          Value = std::string();
                        },
                        [&](bool) { ValueType = pushkind::Boolean; },
                        [&](float) { ValueType = pushkind::Float; },
                        [&](double) { ValueType = pushkind::Double; },
                        [&](const std::string& s) {
                          if (s == FlashVarNull) {
                            ValueType = pushkind::Null;
                            Value = std::string("null");
                          } else if (s == FlashVarUndefined) {
                            ValueType = pushkind::Undefined;
                            Value = std::string("undefined");
                          } else {
                            ValueType = pushkind::String;
                          }
                        },
                        [&](auto) { ValueType = pushkind::Integer; }},
             value);
}

void TPushValueInfo::SetValueType(uint8_t kind) {
  // For example, SetValueType(4) turns an integer value into a register, while SetValueType(12) is
  // ignored.
  if (kind <= pushkind::Constant16) ValueType = kind;
}

// ---------------------------------------------------------------- Push

TSWFActionPush::TSWFActionPush() : TSWFAction4(act::Push) {}

int TSWFActionPush::AddValue(const TPushValue& value) {
  TPushValueInfo info;
  info.SetValue(value);
  Values.push_back(std::move(info));
  // The index of the new value, 0 for the first one added.
  return static_cast<int>(Values.size()) - 1;
}

TPushValueInfo& TSWFActionPush::GetValueInfo(uint16_t index) {
  if (index >= Values.size())
    throw EFlashError("List index out of bounds (" + std::to_string(index) + ")");
  return Values[index];
}

TPushValue TSWFActionPush::GetValue(uint16_t index) const {
  if (index >= Values.size())
    throw EFlashError("List index out of bounds (" + std::to_string(index) + ")");
  return Values[index].Value;
}

void TSWFActionPush::Assign(const TBasedSWFObject& source) {
  TSWFAction::Assign(source);
  if (auto* s = dynamic_cast<const TSWFActionPush*>(&source)) {
    for (const TPushValueInfo& v : s->Values) {
      // Values are appended to any already present; SetValueType restores kinds such as register
      // or constant, which SetValue alone would leave as Integer.
      int i = AddValue(v.Value);
      Values[i].SetValueType(v.ValueType);
    }
  }
}

uint8_t TSWFActionPush::RequiredVersion() const {
  for (const TPushValueInfo& v : Values)
    if (v.ValueType > pushkind::Float) return 5;
  return 4;
}

void TSWFActionPush::ReadBody(TBitsEngine& be) {
  int64_t start = be.Stream.Position();
  // Length is the body size; a value that straddles it is still read whole and then ends the loop.
  while (be.Stream.Position() - start < Length) {
    uint8_t kind = be.ReadUI8();
    TPushValue value;
    switch (kind) {
      case pushkind::String:
        value = be.ReadString();
        break;
      case pushkind::Float:
        value = be.ReadFloat();
        break;
      case pushkind::Null:
        // Null and undefined are kept as the marker texts so that SetValue gives them kinds 2 and
        // 3.
        value = std::string(FlashVarNull);
        break;
      case pushkind::Undefined:
        value = std::string(FlashVarUndefined);
        break;
      case pushkind::Double: {
        // The high 32-bit word is read first; WriteBody writes the words in the same order, so a
        // double reads back unchanged.
        uint64_t high = be.ReadUI32();
        uint64_t low = be.ReadUI32();
        uint64_t bits = (high << 32) | low;
        double d;
        std::memcpy(&d, &bits, 8);
        value = d;
        break;
      }
      case pushkind::Integer:
        // Stored as int32_t so that SetValue gives Integer, which the SetValueType call below then
        // replaces with the kind actually read.
        value = static_cast<int32_t>(be.ReadUI32());
        break;
      case pushkind::Constant16:
        value = static_cast<int32_t>(be.ReadUI16());
        break;
      case pushkind::Register:
      case pushkind::Boolean:
      case pushkind::Constant8:
        // One byte each; a boolean is kept as the integer 0 or 1 rather than as bool.
        value = static_cast<int32_t>(be.ReadUI8());
        break;
      default:
        throw EFlashError("Unknown push value kind " + std::to_string(kind));
    }
    int i = AddValue(value);
    Values[i].SetValueType(kind);
  }
}

void TSWFActionPush::WriteBody(TBitsEngine& be) {
  for (const TPushValueInfo& v : Values) {
    // Values that were never given a kind are skipped together with their kind byte.
    if (!v.Valid) continue;
    be.WriteUI8(v.ValueType);
    switch (v.ValueType) {
      case pushkind::String:
        be.WriteString(PushValueToText(v.Value));
        break;
      case pushkind::Float:
        // A stored float is written as it is; any other type goes through double and ToSingle.
        if (auto* f = std::get_if<float>(&v.Value))
          be.WriteFloat(*f);
        else
          be.WriteFloat(ToSingle(PushValueToDouble(v.Value)));
        break;
      case pushkind::Null:
      case pushkind::Undefined:
        break;
      case pushkind::Register:
      case pushkind::Boolean:  // true is 1
      case pushkind::Constant8:
        // Only the low 8 bits are kept, so 300 writes 44.
        be.WriteUI8(static_cast<uint8_t>(PushValueToInteger(v.Value)));
        break;
      case pushkind::Double: {
        double d = PushValueToDouble(v.Value);
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        be.WriteUI32(static_cast<uint32_t>(bits >> 32));
        be.WriteUI32(static_cast<uint32_t>(bits));
        break;
      }
      case pushkind::Integer:
        // Only the low 32 bits are kept, so -1 writes 0xFFFFFFFF.
        be.WriteUI32(static_cast<uint32_t>(PushValueToInteger(v.Value)));
        break;
      case pushkind::Constant16:
        // Only the low 16 bits are kept, so 70000 writes 4464.
        be.WriteUI16(static_cast<uint16_t>(PushValueToInteger(v.Value)));
        break;
      default:
        break;
    }
  }
}
