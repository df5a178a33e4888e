/*
 * Turns a tag code into a fixed display name with one switch. The result is a string literal that
 * stays valid for the whole run and must never be freed, and any code without a case gives
 * "Unknown".
 */
#include "swf/SWFConst.h"

const char* TagName(uint16_t code) {
  switch (code) {
    case 0: return "End";
    case 1: return "ShowFrame";
    case 2: return "DefineShape";
    case 4: return "PlaceObject";
    case 5: return "RemoveObject";
    case 6: return "DefineBits";
    case 7: return "DefineButton";
    case 8: return "JPEGTables";
    case 9: return "SetBackgroundColor";
    case 10: return "DefineFont";
    case 11: return "DefineText";
    case 12: return "DoAction";
    case 13: return "DefineFontInfo";
    case 14: return "DefineSound";
    case 15: return "StartSound";
    case 18: return "SoundStreamHead";
    case 19: return "SoundStreamBlock";
    case 20: return "DefineBitsLossless";
    case 21: return "DefineBitsJPEG2";
    case 22: return "DefineShape2";
    case 24: return "Protect";
    // 26 and 70 are the codes that TSWFPlaceObject2 and TSWFPlaceObject3 set as their TagCode.
    case 26: return "PlaceObject2";
    case 28: return "RemoveObject2";
    case 32: return "DefineShape3";
    case 35: return "DefineBitsJPEG3";
    case 36: return "DefineBitsLossless2";
    case 39: return "DefineSprite";
    case 43: return "FrameLabel";
    case 45: return "SoundStreamHead2";
    case 60: return "DefineVideoStream";
    case 61: return "VideoFrame";
    case 69: return "FileAttributes";
    case 70: return "PlaceObject3";
    case 77: return "Metadata";
    case 83: return "DefineShape4";
    // Every code absent above lands here, for example 3 or 100.
    default: return "Unknown";
  }
}
