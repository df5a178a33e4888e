// MD5 message digest (RFC 1321) and the MD5-crypt ("$1$") password scheme
// used for the password hash of protected movies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct TMD5Context {
  uint32_t state[4];   // digest state A, B, C, D
  uint32_t count[2];   // bits hashed so far, low word first
  uint8_t buffer[64];  // the unfinished input block
};

using TMD5Digest = std::array<uint8_t, 16>;

// The 64 characters of the crypt encoding, in order.
extern const char kCryptAlphabet[];

void MD5Init(TMD5Context& context);
void MD5Update(TMD5Context& context, const void* data, std::size_t length);
// Returns the digest and clears the whole context to zero.
TMD5Digest MD5Final(TMD5Context& context);
// MD5 of a byte string in one call.
TMD5Digest MD5(const std::string& data);

// count characters: the alphabet character of (value and 63), then of the
// value shifted right by 6, and so on.
std::string CryptTo64(uint32_t value, int count);

// The MD5-crypt string of password: "$1$", a two-character salt, "$" and
// 22 characters of hash; always 28 characters. A leading "$1$" of salt is
// dropped and its first two characters are used; a salt shorter than two
// characters is replaced by two random alphabet characters.
std::string MD5Crypt(const std::string& password, const std::string& salt = "");
