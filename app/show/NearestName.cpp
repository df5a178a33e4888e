/*
 * Measures edit distance, counting a swap of neighbours as one edit, and picks the candidate
 * closest to a mistyped word, ignoring letter case.
 */
#include "app/show/NearestName.h"

#include <algorithm>

namespace {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

std::size_t EditDistance(const std::string& a, const std::string& b) {
  const std::size_t n = a.size(), m = b.size();
  // Three rows of the table: two back for swaps.
  std::vector<std::size_t> back(m + 1), prev(m + 1), cur(m + 1);
  for (std::size_t j = 0; j <= m; ++j) prev[j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    cur[0] = i;
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
      // A swap of neighbours costs one edit, taken from two rows back, so "fdae" to "fade" is 1
      // rather than 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        cur[j] = std::min(cur[j], back[j - 2] + 1);
    }
    std::swap(back, prev);
    std::swap(prev, cur);
  }
  return prev[m];
}

std::string NearestName(const std::string& word, const std::vector<std::string>& candidates) {
  const std::string w = Lower(word);
  std::string best;
  // Only distances up to 2 pass, and on a tie the earlier candidate is kept. "ab" against "xy" is
  // refused, since its 2 edits are not fewer than its 2 letters.
  std::size_t bestDistance = 3;
  for (const std::string& c : candidates) {
    const std::size_t d = EditDistance(w, Lower(c));
    if (d < bestDistance && d < w.size()) {
      best = c;
      bestDistance = d;
    }
  }
  return best;
}
