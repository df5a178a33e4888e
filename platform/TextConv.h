// Conversions of the engine's 8-bit text. Engine strings hold Windows-1252
// bytes ("ANSI"); the few fields the SWF format stores as UTF-8 are converted
// here.
#pragma once

#include <string>

// Windows-1252 bytes to UTF-8. The five bytes 1252 leaves undefined
// (81 8D 8F 90 9D) map to the C1 controls of the same value.
std::string AnsiToUtf8(const std::string& ansi);
// UTF-8 to Windows-1252; characters 1252 cannot hold become '?'. Invalid
// UTF-8 bytes are taken as Windows-1252 bytes themselves.
std::string Utf8ToAnsi(const std::string& utf8);
// UTF-8 to code points; a byte that starts no valid sequence (and an encoded
// surrogate) becomes U+FFFD.
std::u32string Utf8ToCodePoints(const std::string& utf8);
// Code points as UTF-8 (any above U+10FFFF as U+FFFD).
std::string CodePointsToUtf8(const std::u32string& codePoints);

// Text for a one-line message on a terminal: control bytes (newline, tab,
// escape, DEL and the rest below 0x20) become C-style escapes ("\n", "\t",
// "\e", "\x7F"), so that a file name holding them can neither break the
// line nor reach the terminal as a control sequence. Other bytes stay.
// Long text is shortened to its start and end with an ellipsis ("…")
// between, cut between UTF-8 characters: each quoted part (a file name, as
// a rule) to some 200 bytes, the whole text to some 600.
std::string PrintableText(const std::string& text);
