// The ActionScript action record (ACTIONRECORD) base, its version groups and
// the template behind every action that carries no payload.
//
// An action writes itself as one code byte; codes of 0x80 and above add a
// UI16 payload length and the payload. Two pseudo actions the SWF format does
// not know (a raw byte-code block, 0xFE, and an offset marker, 0xFF) write no
// code of their own.
#pragma once

#include <cstdint>

#include "output/BitsEngine.h"
#include "swf/SWFConst.h"
#include "swf/SWFObject.h"

class TSWFAction : public TBasedSWFObject {
 public:
  TSWFAction(const TSWFAction&) = delete;
  TSWFAction& operator=(const TSWFAction&) = delete;
  ~TSWFAction() override = default;

  // The action code, fixed by each class's constructor.
  const uint8_t ActionCode;
  // The payload length: set when the action is read, recomputed each time an
  // action with a code of 0x80 or more is written.
  uint16_t Length = 0;

  // Copies Length; classes with fields copy them too.
  void Assign(const TBasedSWFObject& source) override;
  // 3 for the actions of the first SWF versions; the groups below raise it.
  uint8_t RequiredVersion() const override { return 3; }
  // Reads the payload (Length is already set). The base skips Length bytes.
  virtual void ReadBody(TBitsEngine& be);
  // Writes the payload. The base writes nothing.
  virtual void WriteBody(TBitsEngine& be);
  // Writes the whole record: code, and for codes of 0x80 or more the UI16
  // length and the payload. A payload above 65535 bytes cannot be framed and
  // throws EFlashError.
  void WriteTo(TBitsEngine& be) override;

  int ObjectTier() const override { return 0; }

 protected:
  explicit TSWFAction(uint8_t code) : ActionCode(code) {}
};

// Version groups: they only fix RequiredVersion.
class TSWFAction4 : public TSWFAction {
 public:
  uint8_t RequiredVersion() const override { return 4; }

 protected:
  using TSWFAction::TSWFAction;
};

class TSWFAction5 : public TSWFAction {
 public:
  uint8_t RequiredVersion() const override { return 5; }

 protected:
  using TSWFAction::TSWFAction;
};

class TSWFAction6 : public TSWFAction {
 public:
  uint8_t RequiredVersion() const override { return 6; }

 protected:
  using TSWFAction::TSWFAction;
};

class TSWFAction7 : public TSWFAction {
 public:
  uint8_t RequiredVersion() const override { return 7; }

 protected:
  using TSWFAction::TSWFAction;
};

// An action without payload fields; Code picks the class, Group its version.
// WaitForFrame2 and Call have codes of 0x80 or more and are written with a
// payload length of 0.
template <uint8_t Code, class Group>
class TSWFPlainAction final : public Group {
 public:
  TSWFPlainAction() : Group(Code) {}
};
