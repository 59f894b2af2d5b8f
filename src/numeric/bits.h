// Bit tests, masks and fields on 32-bit flag words, and the tariff-attribute
// keyword table.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmo {

// The weight of bit (n mod 32) of `value` when it is set, else 0. Bit 31 set
// gives INT32_MIN. Negative n counts modulo 32 too (-1 tests bit 31).
std::int32_t BinAnd(std::int32_t value, std::int32_t n) noexcept;

// Bitwise OR over all 32 bits.
std::int32_t BinOr(std::int32_t a, std::int32_t b) noexcept;

// Bits low..high of `value`, moved down to bit 0: a left shift by
// (31 - high) mod 32 and a logical right shift by (31 - high + low) mod 32.
// Out-of-order or out-of-range bit numbers go through the same two shifts.
std::int32_t GetBits(std::int32_t value, std::int32_t high, std::int32_t low) noexcept;

// Classifies a tariff-attribute keyword (exact bytes, case-sensitive): 1 for a
// keyword at bit positions 0..32, 2 for the keyword at position 64, 0 for
// anything that is not a keyword.
std::int32_t BinBit(std::string_view keyword) noexcept;

}  // namespace velmo
