// Tag codes of the SWF records the engine knows.
#pragma once

#include <cstdint>

namespace tag {
// The record header keeps the code in the upper ten bits of a UI16 (code << 6), so every code here
// must stay below 1024. End and ShowFrame are written as that bare word with no body.
constexpr uint16_t End = 0;
constexpr uint16_t ShowFrame = 1;
constexpr uint16_t DefineShape = 2;
constexpr uint16_t DefineBits = 6;
constexpr uint16_t JPEGTables = 8;
constexpr uint16_t SetBackgroundColor = 9;
constexpr uint16_t DefineText = 11;
constexpr uint16_t DoAction = 12;
constexpr uint16_t DefineSound = 14;
constexpr uint16_t StartSound = 15;
constexpr uint16_t SoundStreamHead = 18;
// SoundStreamBlock, DefineBitsLossless, DefineBitsLossless2 and DefineVideoStream always take the
// six-byte long header, even for a body under 63 bytes.
constexpr uint16_t SoundStreamBlock = 19;
constexpr uint16_t DefineBitsLossless = 20;
constexpr uint16_t DefineBitsJPEG2 = 21;
constexpr uint16_t DefineShape2 = 22;
constexpr uint16_t Protect = 24;
// Set as TagCode by TSWFPlaceObject2. PlaceObject3 below is set by TSWFPlaceObject3, which writes
// a PlaceObject2-style body when SaveAsPlaceObject2 is set.
constexpr uint16_t PlaceObject2 = 26;
constexpr uint16_t RemoveObject2 = 28;
constexpr uint16_t DefineShape3 = 32;
constexpr uint16_t DefineText2 = 33;
constexpr uint16_t DefineBitsJPEG3 = 35;
constexpr uint16_t DefineBitsLossless2 = 36;
constexpr uint16_t DefineEditText = 37;
constexpr uint16_t DefineSprite = 39;
constexpr uint16_t FrameLabel = 43;
constexpr uint16_t DefineFont2 = 48;
constexpr uint16_t SoundStreamHead2 = 45;
constexpr uint16_t DefineVideoStream = 60;
constexpr uint16_t VideoFrame = 61;
constexpr uint16_t FileAttributes = 69;
constexpr uint16_t PlaceObject3 = 70;
constexpr uint16_t DefineFontAlignZones = 73;
constexpr uint16_t DefineFont3 = 75;
constexpr uint16_t Metadata = 77;
// The one shape code whose new line styles ReadShapeRecords reads as LINESTYLE2.
constexpr uint16_t DefineShape4 = 83;
constexpr uint16_t DefineFontName = 88;
}  // namespace tag

// A short name of a tag code, for listings ("ShowFrame", "DefineShape", ...);
// codes the engine has no class for give "Unknown".
const char* TagName(uint16_t code);

// ActionScript action codes (ACTIONRECORD codes). Codes of 0x80 and above are
// followed by a UI16 payload length. ByteCode (0xFE) and OffsetMarker (0xFF)
// are the engine's own pseudo actions: they write no code of their own.
namespace act {
// Closes an action list; as a code below 0x80 it has no length field.
constexpr uint8_t End = 0x00;
constexpr uint8_t NextFrame = 0x04;
constexpr uint8_t PreviousFrame = 0x05;
constexpr uint8_t Play = 0x06;
constexpr uint8_t Stop = 0x07;
constexpr uint8_t ToggleQuality = 0x08;
constexpr uint8_t StopSounds = 0x09;
constexpr uint8_t Add = 0x0A;
constexpr uint8_t Subtract = 0x0B;
constexpr uint8_t Multiply = 0x0C;
constexpr uint8_t Divide = 0x0D;
constexpr uint8_t Equals = 0x0E;
constexpr uint8_t Less = 0x0F;
constexpr uint8_t And = 0x10;
constexpr uint8_t Or = 0x11;
constexpr uint8_t Not = 0x12;
constexpr uint8_t StringEquals = 0x13;
constexpr uint8_t StringLength = 0x14;
constexpr uint8_t StringExtract = 0x15;
constexpr uint8_t Pop = 0x17;
constexpr uint8_t ToInteger = 0x18;
constexpr uint8_t GetVariable = 0x1C;
constexpr uint8_t SetVariable = 0x1D;
constexpr uint8_t SetTarget2 = 0x20;
constexpr uint8_t StringAdd = 0x21;
constexpr uint8_t GetProperty = 0x22;
constexpr uint8_t SetProperty = 0x23;
constexpr uint8_t CloneSprite = 0x24;
constexpr uint8_t RemoveSprite = 0x25;
constexpr uint8_t Trace = 0x26;
constexpr uint8_t StartDrag = 0x27;
constexpr uint8_t EndDrag = 0x28;
constexpr uint8_t StringLess = 0x29;
constexpr uint8_t Throw = 0x2A;
constexpr uint8_t CastOp = 0x2B;
constexpr uint8_t ImplementsOp = 0x2C;
constexpr uint8_t FSCommand2 = 0x2D;
constexpr uint8_t RandomNumber = 0x30;
constexpr uint8_t MBStringLength = 0x31;
constexpr uint8_t CharToAscii = 0x32;
constexpr uint8_t AsciiToChar = 0x33;
constexpr uint8_t GetTime = 0x34;
constexpr uint8_t MBStringExtract = 0x35;
constexpr uint8_t MBCharToAscii = 0x36;
constexpr uint8_t MBAsciiToChar = 0x37;
constexpr uint8_t Delete = 0x3A;
constexpr uint8_t Delete2 = 0x3B;
constexpr uint8_t DefineLocal = 0x3C;
constexpr uint8_t CallFunction = 0x3D;
constexpr uint8_t Return = 0x3E;
constexpr uint8_t Modulo = 0x3F;
constexpr uint8_t NewObject = 0x40;
constexpr uint8_t DefineLocal2 = 0x41;
constexpr uint8_t InitArray = 0x42;
constexpr uint8_t InitObject = 0x43;
constexpr uint8_t TypeOf = 0x44;
constexpr uint8_t TargetPath = 0x45;
constexpr uint8_t Enumerate = 0x46;
constexpr uint8_t Add2 = 0x47;
constexpr uint8_t Less2 = 0x48;
constexpr uint8_t Equals2 = 0x49;
constexpr uint8_t ToNumber = 0x4A;
constexpr uint8_t ToString = 0x4B;
constexpr uint8_t PushDuplicate = 0x4C;
constexpr uint8_t StackSwap = 0x4D;
constexpr uint8_t GetMember = 0x4E;
constexpr uint8_t SetMember = 0x4F;
constexpr uint8_t Increment = 0x50;
constexpr uint8_t Decrement = 0x51;
constexpr uint8_t CallMethod = 0x52;
constexpr uint8_t NewMethod = 0x53;
constexpr uint8_t InstanceOf = 0x54;
constexpr uint8_t Enumerate2 = 0x55;
constexpr uint8_t BitAnd = 0x60;
constexpr uint8_t BitOr = 0x61;
constexpr uint8_t BitXor = 0x62;
constexpr uint8_t BitLShift = 0x63;
constexpr uint8_t BitRShift = 0x64;
constexpr uint8_t BitURShift = 0x65;
constexpr uint8_t StrictEquals = 0x66;
constexpr uint8_t Greater = 0x67;
constexpr uint8_t StringGreater = 0x68;
constexpr uint8_t Extends = 0x69;
// The codes listed above this line are lone bytes. GotoFrame's payload is one UI16 frame index, so
// the length after its code reads 2.
constexpr uint8_t GotoFrame = 0x81;
constexpr uint8_t GetUrl = 0x83;
constexpr uint8_t StoreRegister = 0x87;
// The payload is a UI16 count followed by that many null-terminated strings, which Push can later
// refer to by index.
constexpr uint8_t ConstantPool = 0x88;
constexpr uint8_t WaitForFrame = 0x8A;
constexpr uint8_t SetTarget = 0x8B;
constexpr uint8_t GoToLabel = 0x8C;
constexpr uint8_t WaitForFrame2 = 0x8D;
// DefineFunction2 is the form with register allocation and flags, while DefineFunction (0x9B) has
// only a name, parameters and a body size.
constexpr uint8_t DefineFunction2 = 0x8E;
constexpr uint8_t Try = 0x8F;
constexpr uint8_t With = 0x94;
constexpr uint8_t Push = 0x96;
// Jump and If carry a signed 16-bit offset in bytes, counted from the end of the branching action.
constexpr uint8_t Jump = 0x99;
constexpr uint8_t GetURL2 = 0x9A;
constexpr uint8_t DefineFunction = 0x9B;
constexpr uint8_t If = 0x9D;
constexpr uint8_t Call = 0x9E;
constexpr uint8_t GotoFrame2 = 0x9F;
// Both sit above every real code listed here, so a pseudo action cannot be mistaken for one parsed
// from a body.
constexpr uint8_t ByteCode = 0xFE;
constexpr uint8_t OffsetMarker = 0xFF;
}  // namespace act
