// Tag codes of the SWF records the engine knows.
#pragma once

#include <cstdint>

namespace tag {
constexpr uint16_t End = 0;
constexpr uint16_t ShowFrame = 1;
constexpr uint16_t DefineShape = 2;
constexpr uint16_t DefineBits = 6;
constexpr uint16_t JPEGTables = 8;
constexpr uint16_t SetBackgroundColor = 9;
constexpr uint16_t DoAction = 12;
constexpr uint16_t DefineSound = 14;
constexpr uint16_t StartSound = 15;
constexpr uint16_t SoundStreamHead = 18;
constexpr uint16_t SoundStreamBlock = 19;
constexpr uint16_t DefineBitsLossless = 20;
constexpr uint16_t DefineBitsJPEG2 = 21;
constexpr uint16_t DefineShape2 = 22;
constexpr uint16_t Protect = 24;
constexpr uint16_t PlaceObject2 = 26;
constexpr uint16_t RemoveObject2 = 28;
constexpr uint16_t DefineShape3 = 32;
constexpr uint16_t DefineBitsJPEG3 = 35;
constexpr uint16_t DefineBitsLossless2 = 36;
constexpr uint16_t FrameLabel = 43;
constexpr uint16_t SoundStreamHead2 = 45;
constexpr uint16_t DefineVideoStream = 60;
constexpr uint16_t VideoFrame = 61;
constexpr uint16_t FileAttributes = 69;
constexpr uint16_t PlaceObject3 = 70;
constexpr uint16_t Metadata = 77;
constexpr uint16_t DefineShape4 = 83;
}  // namespace tag

// A short name of a tag code, for listings ("ShowFrame", "DefineShape", ...);
// codes the engine has no class for give "Unknown".
const char* TagName(uint16_t code);
