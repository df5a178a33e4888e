/*
 * Implements MD5 over a streaming context and the MD5-crypt password hash built on it. MD5Update
 * gathers input into 64-byte blocks and passes each full block to MD5Transform. MD5Final pads the
 * data, appends the bit count, returns the digest and zeroes the context, so a context needs
 * MD5Init again before reuse. MD5Crypt chains several MD5 passes over password, salt and earlier
 * digests and encodes the last digest with CryptTo64.
 */
#include "output/SWFmd5.h"

#include <cstring>
#include <random>

// The order matters: CryptTo64 and the random salt both index into this string by 6-bit value.
const char kCryptAlphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

namespace {

constexpr uint32_t kInit[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// Sine-derived constants, one per step.
constexpr uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n is always between 4 and 23 here, so neither shift reaches 32.
inline uint32_t Rotl(uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}

// The block function: mixes one 64-byte block (little-endian words) into state.
void MD5Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i)
    x[i] = uint32_t(block[4 * i]) | (uint32_t(block[4 * i + 1]) << 8) |
           (uint32_t(block[4 * i + 2]) << 16) | (uint32_t(block[4 * i + 3]) << 24);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  // Each of the four rounds of 16 steps picks its mixing function f and the message word g it
  // reads; after each step the registers rotate one place.
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    switch (i / 16) {
      case 0:
        f = (b & c) | (~b & d);
        g = i;
        break;
      case 1:
        f = (d & b) | (~d & c);
        g = (5 * i + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
        break;
    }
    uint32_t next = b + Rotl(a + f + kT[i] + x[g], kShift[i / 16][i % 4]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  std::memset(x, 0, sizeof x);
}

void Update(TMD5Context& ctx, const std::string& s) {
  MD5Update(ctx, s.data(), s.size());
}
void Update(TMD5Context& ctx, const TMD5Digest& d) {
  MD5Update(ctx, d.data(), d.size());
}

}  // namespace

void MD5Init(TMD5Context& context) {
  std::memcpy(context.state, kInit, sizeof kInit);
  context.count[0] = context.count[1] = 0;
  std::memset(context.buffer, 0, sizeof context.buffer);
}

void MD5Update(TMD5Context& context, const void* data, std::size_t length) {
  const uint8_t* input = static_cast<const uint8_t*>(data);
  // The bytes already waiting in the buffer: the bit count divided by 8, modulo 64.
  std::size_t index = (context.count[0] >> 3) & 0x3F;
  // 64-bit bit count kept in two words.
  uint64_t bits = (uint64_t(context.count[1]) << 32) | context.count[0];
  bits += uint64_t(length) << 3;
  context.count[0] = static_cast<uint32_t>(bits);
  context.count[1] = static_cast<uint32_t>(bits >> 32);

  std::size_t partLen = 64 - index;
  std::size_t i = 0;
  // Example: with 60 bytes buffered and 100 new, 4 bytes complete the buffer, one 64-byte block is
  // hashed straight from input bytes 4 to 67, and the last 32 bytes are buffered at offset 0.
  if (length >= partLen) {
    std::memcpy(context.buffer + index, input, partLen);
    MD5Transform(context.state, context.buffer);
    for (i = partLen; i + 63 < length; i += 64) MD5Transform(context.state, input + i);
    index = 0;
  }
  if (length > i) std::memcpy(context.buffer + index, input + i, length - i);
}

TMD5Digest MD5Final(TMD5Context& context) {
  uint8_t bits[8];
  // The length bytes are taken before padding, because padding goes through MD5Update and advances
  // the count.
  for (int i = 0; i < 4; ++i) {
    bits[i] = static_cast<uint8_t>(context.count[0] >> (8 * i));
    bits[i + 4] = static_cast<uint8_t>(context.count[1] >> (8 * i));
  }
  static const uint8_t kPadding[64] = {0x80};
  std::size_t index = (context.count[0] >> 3) & 0x3F;
  // Padding brings the byte count to 56 modulo 64, leaving room for the 8 length bytes: 60
  // buffered bytes get 60 padding bytes, and 56 buffered bytes get a full 64.
  std::size_t padLen = index < 56 ? 56 - index : 120 - index;
  MD5Update(context, kPadding, padLen);
  MD5Update(context, bits, 8);
  TMD5Digest digest;
  // Each state word is written least significant byte first.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      digest[4 * i + j] = static_cast<uint8_t>(context.state[i] >> (8 * j));
  std::memset(&context, 0, sizeof context);
  return digest;
}

TMD5Digest MD5(const std::string& data) {
  TMD5Context ctx;
  MD5Init(ctx);
  Update(ctx, data);
  return MD5Final(ctx);
}

std::string CryptTo64(uint32_t value, int count) {
  std::string s;
  for (int i = 0; i < count; ++i, value >>= 6) s += kCryptAlphabet[value & 63];
  return s;
}

std::string MD5Crypt(const std::string& password, const std::string& salt) {
  static const std::string kMagic = "$1$";
  // Example: the salt "$1$abcdef" becomes "abcdef" here and is cut to "ab" below.
  std::string s = salt.compare(0, kMagic.size(), kMagic) == 0 ? salt.substr(kMagic.size()) : salt;
  if (s.size() >= 2) {
    s.resize(2);
  } else {
    // 64 divides 2^32, so the low six bits of the device's words are uniform.
    std::random_device rd;
    s.clear();
    for (int i = 0; i < 2; ++i) s += kCryptAlphabet[rd() & 63];
  }

  TMD5Context ctx, alt;
  MD5Init(ctx);
  Update(ctx, password);
  Update(ctx, kMagic);
  Update(ctx, s);

  MD5Init(alt);
  Update(alt, password);
  Update(alt, s);
  Update(alt, password);
  TMD5Digest final = MD5Final(alt);

  // This adds as many bytes of the alternate digest as the password is long, 16 at a time: a
  // 20-character password adds 16 bytes, then 4.
  for (std::size_t left = password.size(); left > 0; left -= left > 16 ? 16 : left)
    MD5Update(ctx, final.data(), left > 16 ? 16 : left);
  // One byte per bit of the password length: a zero byte for a set bit, the
  // first password character for a clear one.
  const uint8_t zero = 0;
  // Example: a length of 5 (binary 101) adds a zero byte, the first character, then a zero byte;
  // for an empty password nothing is added.
  for (std::size_t i = password.size(); i != 0; i >>= 1) {
    if (i & 1)
      MD5Update(ctx, &zero, 1);
    else
      MD5Update(ctx, password.data(), 1);
  }
  final = MD5Final(ctx);

  // The 1000 strengthening rounds.
  for (int i = 0; i < 1000; ++i) {
    MD5Init(ctx);
    // Odd rounds start with the password and end with the previous digest, and even rounds do the
    // reverse; the salt is added unless i is a multiple of 3, and the password again unless i is a
    // multiple of 7.
    if (i & 1)
      Update(ctx, password);
    else
      Update(ctx, final);
    if (i % 3) Update(ctx, s);
    if (i % 7) Update(ctx, password);
    if (i & 1)
      Update(ctx, final);
    else
      Update(ctx, password);
    final = MD5Final(ctx);
  }

  // Three digest bytes are packed into 24 bits and written as four characters of six bits each.
  auto group = [&](int a, int b, int c) {
    return CryptTo64((uint32_t(final[a]) << 16) | (uint32_t(final[b]) << 8) | final[c], 4);
  };
  std::string result = kMagic + s + "$";
  result += group(0, 6, 12);
  result += group(1, 7, 13);
  result += group(2, 8, 14);
  result += group(3, 9, 15);
  result += group(4, 10, 5);
  // The last byte alone needs only two characters; five groups of four plus these two make the 22
  // hash characters.
  result += CryptTo64(final[11], 2);
  final.fill(0);
  return result;
}
