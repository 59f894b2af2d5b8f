// IN_NUMBER_LIST on byte masks: whether a key above 0 is one of a list's
// plain numbers or lies in one of its plain ranges, 32 bytes at a time. A
// kernel file instantiates it with a traits struct of its instruction set:
//   static NumberMasks Classify(const char* p, char first)   the masks of the
//       32 bytes at p; `first` is the key's first digit
//
// What it reads, and why that is the rule's answer. For a key above 0 an
// empty item never matches (it reads as 0), so only the runs of bytes that
// are neither blanks nor commas matter, the tokens; as long as no quote is
// met, the items that are not empty are exactly the tokens. A plain token is
// 1 to 9 decimal digits, or two such runs around one dash, with no leading
// zero before a second digit in either run. Such a token reads by the full
// rule as that number, or as the range between those two numbers (below
// 10^9, so in range), and without leading zeros numbers compare as their
// digit strings do: the shorter one is smaller, and of two of the same
// length the one that is first byte by byte. So
//   - a plain number equals the key exactly when its digits are the key's
//     decimal digits: the candidates are the tokens that start with the key's
//     first digit and end after as many bytes as the key has digits;
//   - a plain range holds the key when its low end is not longer than the key
//     and, at the same length, not after it byte by byte, and its high end
//     not shorter and, at the same length, not before it.
// Every other token (a sign, a prefix, a letter, a quote, a dash at an end or
// a second dash, a leading zero, ten digits or more, 32 bytes or more) is
// left to the rule side: the search stops at its start, and the rule side
// reads that item by the full rule (with the cursor, which also reads a
// quoted item whole) and calls the search again after it.
//
// Each step reads the 32 bytes at the position it stands at and takes the
// tokens up to the last blank or comma among them (a token never spans two
// steps); the last, partial window is copied to a buffer padded with commas.
//
// Like every header a kernel file includes, this one uses nothing of the C++
// standard library (lists/kernels.h says why).
#pragma once

#include "lists/kernels.h"
#include "lists/list_bytes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmo::kernels {
// Unnamed: each kernel file that includes this header has its own copy,
// built with its own instruction set.
namespace {

// Bit i for the byte p[i] of a 32-byte window.
struct NumberMasks {
  std::uint32_t stop;   // a blank or a comma
  std::uint32_t digit;  // 0..9
  std::uint32_t dash;
  std::uint32_t zero;   // the digit 0
  std::uint32_t first;  // the key's first digit
  std::uint32_t below;  // bytes below the key's first digit (as signed bytes)
};

// Compares the digits a[0..la) with b[0..lb), both without leading zeros,
// as numbers: below 0, 0 or above 0.
[[gnu::always_inline]] inline int CompareDigits(const char* a, std::size_t la, const char* b,
                                                std::size_t lb) noexcept {
  if (la != lb) return la < lb ? -1 : 1;
  for (std::size_t i = 0; i < la; ++i) {
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
  }
  return 0;
}

// Bit i set where the k bytes up to and including byte i are all digits
// (k >= 1), from the digit mask: each step doubles the run length tested, at
// most.
[[gnu::always_inline]] inline std::uint32_t DigitRuns(std::uint32_t digit, unsigned k) noexcept {
  std::uint32_t r = digit;
  for (unsigned have = 1; have < k;) {
    const unsigned step = have < k - have ? have : k - have;
    r &= r << step;
    have += step;
  }
  return r;
}

// lists/kernels.h, NumberSearch: from `pos` (where an item starts, or a blank
// or comma stands) with the key's decimal digits key[0..len), len 1..10.
template <class Isa>
int NumberSearch(const char* s, std::size_t n, std::size_t& pos, const char* key,
                 std::size_t len) noexcept {
  while (pos < n) {
    const char* w = s + pos;
    char pad[32];
    std::uint32_t region;  // the bytes up to and including the window's last stop byte
    NumberMasks m;
    if (n - pos >= 32) {
      m = Isa::Classify(w, key[0]);
      if (m.stop == 0) return kNumbersStopped;  // a token of 32 bytes or more
      const unsigned last = 31 - static_cast<unsigned>(__builtin_clz(m.stop));
      region = last == 31 ? ~std::uint32_t{0} : (std::uint32_t{2} << last) - 1;
    } else {
      std::memset(pad, list_bytes::kComma, sizeof pad);
      std::memcpy(pad, w, n - pos);
      w = pad;
      m = Isa::Classify(w, key[0]);
      region = ~std::uint32_t{0};
    }
    const std::uint32_t stop = m.stop;
    const std::uint32_t digit = m.digit;
    const std::uint32_t dash = m.dash;
    // Token starts: bytes other than stop bytes after a stop byte, or at the
    // window's first byte (where an item starts or a stop byte stands).
    const std::uint32_t starts = ~stop & ((stop << 1) | 1u);
    // Tokens that are not plain, marked at some byte of theirs: a byte other
    // than a digit, dash or stop; a dash without a digit on both sides; a
    // second dash (where the digits after a dash end: the carry of adding
    // the first digit after the dash to the digits lands there); a leading
    // zero before a digit; a tenth digit in a row.
    const std::uint32_t after_dash = (dash << 1) & digit;
    const std::uint32_t ends_after_dash = (digit + after_dash) & ~digit;
    const std::uint32_t d2 = digit & (digit << 1);
    const std::uint32_t d4 = d2 & (d2 << 2);
    const std::uint32_t d8 = d4 & (d4 << 4);
    const std::uint32_t bad =
        (~(stop | digit | dash) | (dash & ~((digit << 1) & (digit >> 1))) |
         (ends_after_dash & dash) | (m.zero & (starts | after_dash) & (digit >> 1)) |
         (d8 & (d2 << 8))) &
        region;
    std::uint32_t ok = region;  // the bytes whose tokens are read here
    std::uint32_t stop_before_bad = 0;
    if (bad != 0) {
      // Up to the start of the first token that is not plain.
      const unsigned b = static_cast<unsigned>(__builtin_ctz(bad));
      const std::uint32_t below = stop & ((std::uint32_t{1} << b) - 1);
      stop_before_bad = below == 0 ? 0 : 32 - static_cast<unsigned>(__builtin_clz(below));
      ok = (std::uint32_t{1} << stop_before_bad) - 1;  // 0 when the token starts at bit 0
    }
    // Plain numbers equal to the key: they start with its first digit and
    // their token ends after `len` bytes.
    if (len <= 9) {
      std::uint32_t cand = starts & m.first & (stop >> len) & ok;
      for (; cand != 0; cand &= cand - 1) {
        const unsigned i = static_cast<unsigned>(__builtin_ctz(cand));
        if (CompareDigits(w + i, len, key, len) == 0) return kNumbersFound;
      }
    }
    // Plain ranges holding the key, on the masks as far as they tell: a
    // low end with fewer digits than the key is below it, one with as many
    // is below it when its first digit is, and above it when that digit is
    // above the key's; likewise for the high end. Where the first digits
    // agree (for a key of one digit that decides it: the ends equal the key)
    // the rest is compared byte by byte; the other ranges are left out.
    const std::uint32_t runs = DigitRuns(digit, static_cast<unsigned>(len));
    const std::uint32_t runs_longer = DigitRuns(digit, static_cast<unsigned>(len) + 1);
    const std::uint32_t low_shorter = ~(runs << 1);
    const std::uint32_t low_as_long = (runs << 1) & ~(runs_longer << 1);
    const std::uint32_t high_longer = runs_longer >> (len + 1);
    const std::uint32_t high_as_long = (runs >> len) & ~high_longer;
    const std::uint32_t below = m.below & digit;
    const std::uint32_t above = digit & ~m.below & ~m.first;
    std::uint32_t low_fits = low_shorter | (low_as_long & (below << len));
    std::uint32_t high_fits = high_longer | (high_as_long & (above >> 1));
    std::uint32_t low_same = low_as_long & (m.first << len);
    std::uint32_t high_same = high_as_long & (m.first >> 1);
    if (len == 1) {
      low_fits |= low_same;
      high_fits |= high_same;
      low_same = 0;
      high_same = 0;
    }
    const std::uint32_t ranges = dash & ok;
    if ((ranges & low_fits & high_fits) != 0) return kNumbersFound;
    for (std::uint32_t d = ranges & (low_fits | low_same) & (high_fits | high_same); d != 0;
         d &= d - 1) {
      const unsigned p = static_cast<unsigned>(__builtin_ctz(d));
      const std::uint32_t before = stop & ((std::uint32_t{1} << p) - 1);
      const unsigned lo = before == 0 ? 0 : 32 - static_cast<unsigned>(__builtin_clz(before));
      const unsigned hi_end = p + 1 + static_cast<unsigned>(__builtin_ctz(stop >> (p + 1)));
      if (CompareDigits(w + lo, p - lo, key, len) <= 0 &&
          CompareDigits(key, len, w + p + 1, hi_end - p - 1) <= 0) {
        return kNumbersFound;
      }
    }
    if (bad != 0) {
      pos += stop_before_bad;
      return kNumbersStopped;
    }
    pos += 32 - static_cast<unsigned>(__builtin_clz(region));
  }
  return kNumbersNone;
}

}  // namespace
}  // namespace velmo::kernels
