/*
 * Checks MD5 digests against known vectors, both whole and when fed in uneven pieces, and checks
 * that finishing wipes the context. It also covers the 6-bit character encoding and MD5-crypt
 * strings: matching the standard output, dropping the salt prefix, and replacing salts that are
 * too short with random ones.
 */
#include <set>

#include "TestUtil.h"
#include "output/SWFmd5.h"

namespace {

// Two lowercase hex digits per byte, high nibble first, the way the vectors are written.
std::string DigestHex(const TMD5Digest& d) {
  static const char* kHex = "0123456789abcdef";
  std::string s;
  for (uint8_t b : d) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

TEST(MD5, KnownDigests) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DigestHex(MD5(c.input)), c.digest) << c.input.size();
    // Fed in uneven pieces the digest is the same.
    TMD5Context ctx;
    MD5Init(ctx);
    // Piece sizes run 1, 4, 13, 40, 24, 73 and so on, always between 1 and 97, so the pieces cross
    // the 64-byte block boundaries at varied offsets; min shortens the last piece.
    std::size_t at = 0, step = 1;
    while (at < c.input.size()) {
      std::size_t n = std::min(step, c.input.size() - at);
      MD5Update(ctx, c.input.data() + at, n);
      at += n;
      step = step * 3 % 97 + 1;
    }
    EXPECT_EQ(DigestHex(MD5Final(ctx)), c.digest) << c.input.size();
  }
}

TEST(MD5, FinalClearsTheContext) {
  TMD5Context ctx;
  MD5Init(ctx);
  MD5Update(ctx, "abc", 3);
  MD5Final(ctx);
  // Every byte of the context object must be zero after MD5Final.
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&ctx);
  for (std::size_t i = 0; i < sizeof ctx; ++i) ASSERT_EQ(p[i], 0) << i;
}

TEST(MD5Crypt, CryptTo64TakesLowGroupsFirst) {
  EXPECT_EQ(CryptTo64(0, 4), "....");
  EXPECT_EQ(CryptTo64(63, 2), "z.");
  // The 6-bit groups are taken lowest first: 12, 63, 1 and 2 become "A", "z", "/" and "0"; 0 gives
  // "." and 63 gives "z".
  EXPECT_EQ(CryptTo64((2u << 18) | (1u << 12) | (63u << 6) | 12u, 4), "Az/0");
}

// Expected strings from `openssl passwd -1 -salt SALT PASSWORD`.
TEST(MD5Crypt, MatchesTheStandardScheme) {
  struct Case {
    std::string password;
    std::string salt;
    const char* expected;
  } cases[] = {
      {"", "ab", "$1$ab$rn6aQS/o7141mj179E/zA."},
      {"a", "XY", "$1$XY$F7wIT36caPmL6iMs/We1Z1"},
      {"secret7", "./", "$1$./$C63VXiQw9VyqaWxxCrVz11"},
      {"secret7", "ab", "$1$ab$0STe/xEPwcETOjFbdnO4T/"},
      {"password", "q7", "$1$q7$T3k3o.EEsR6ykFp7tAyzJ1"},
      {"12345678", "ab", "$1$ab$0rjmv9gcYd6tbyOmXom0F."},
      {"0123456789abcdef", "ab", "$1$ab$KPbsrH8h5k2KfaQeRBFJY/"},
      {"The quick brown fox jumps over the lazy!", "Zz", "$1$Zz$3eGcCT1cmWKJ6jMFax.d8."},
      {"\xE9t\xE9", "ab", "$1$ab$sgjO4rNqH86vFfuLrjIlY1"},
      {"caf\xE9 \xFC\xE4\xF6\xDF\x80", "9k", "$1$9k$LDyPXxafZNtHq1kbPZcfE1"},
      // A "$1$" prefix is dropped and only two salt characters are used.
      {"secret7", "$1$abcdefgh", "$1$ab$0STe/xEPwcETOjFbdnO4T/"},
      {"secret7", "abcdefgh", "$1$ab$0STe/xEPwcETOjFbdnO4T/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MD5Crypt(c.password, c.salt), c.expected) << c.password << " / " << c.salt;
  }
}

TEST(MD5Crypt, ShortSaltsAreReplacedByRandomOnes) {
  // A result is 28 characters: "$1$", two salt characters, "$", and 22 characters from this
  // alphabet.
  const std::string alphabet = kCryptAlphabet;
  ASSERT_EQ(alphabet.size(), 64u);
  std::set<std::string> salts;
  // Each of these salts has fewer than two characters once "$1$" is dropped.
  for (const std::string salt : {"", "x", "$1$", "$1$y"}) {
    for (int i = 0; i < 8; ++i) {
      std::string r = MD5Crypt("pw", salt);
      ASSERT_EQ(r.size(), 28u);
      EXPECT_EQ(r.substr(0, 3), "$1$");
      EXPECT_EQ(r[5], '$');
      for (std::size_t k = 3; k < 28; ++k) {
        if (k == 5) continue;
        EXPECT_NE(alphabet.find(r[k]), std::string::npos) << r;
      }
      // The drawn salt gives the same hash when passed back in.
      EXPECT_EQ(MD5Crypt("pw", r.substr(3, 2)), r);
      salts.insert(r.substr(3, 2));
    }
  }
  // 32 draws from 4096 salts: a handful of repeats at most.
  EXPECT_GT(salts.size(), 24u);
}

}  // namespace
