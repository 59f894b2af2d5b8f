// Lookups in comma lists: the item at a position, whether a string is an item,
// and whether a key number lies in a list of numbers and ranges. Every list is
// cut by the rule of lists/split.h. None of these allocates on the heap except
// GetCommaText for an item with doubled quotes, whose unquoted bytes it
// writes to the caller's storage (and which may then throw std::bad_alloc);
// the others never throw.
#pragma once

#include "lists/kernels.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmo {

struct RawCommaItem;

// Reads `text` as a signed 32-bit integer; anything that is not a number reads
// as 0. Accepted: leading spaces and tabs (no other blank, and nothing after
// the digits, not even a blank), an optional "-" or "+", then an optional base
// prefix ("$", "x", "X", "0x", "0X" hex; "%" binary; "&" octal; none decimal),
// then at least one digit of that base (hex digits in either case). Decimal
// accepts -2147483648..2147483647; the other bases accept magnitudes up to
// 4294967295, taken as a 32-bit two's complement pattern ("$FFFFFFFF" is -1),
// which "-" negates within 32 bits. Text longer than 255 bytes reads as 0.
std::int32_t ParseIntOrZero(std::string_view text) noexcept;

namespace lists_detail {
// ParseIntOrZero by its full rule alone, without the shortcut for 1 to 9 plain
// decimal digits that ParseIntOrZero takes first; the tests hold the two equal.
std::int32_t ParseIntOrZeroFull(std::string_view text) noexcept;

// IsInclude's three ways to its answer, exposed so that the tests run each on
// the same lists; all three give IsInclude's answer for every needle and list.
// IsIncludeWalk reads the items one by one with the cursor of lists/split.h
// (`wide` false: byte by byte, with no SSE2 at all); it is the plain path.
// IsIncludeSse2 and IsIncludeAvx2 search the bytes of the list for the needle
// between item boundaries, 16 or 32 bytes at a time, placing quoted items by
// the parity of the quotes (the kernels of lists/kernels.h), and hand the
// cases lists/include_search.h names to the walk (lists too short for one
// block of the AVX2 search to the SSE2 search).
// IsIncludeSse2 runs only where HaveSse2() holds, IsIncludeAvx2 only where
// HaveAvx2() does. They are inline so that the search is one call from its
// caller (lists/kernels.h says why that counts).
std::int32_t IsIncludeWalk(std::string_view needle, std::string_view list, bool wide) noexcept;

inline std::int32_t IsIncludeSse2(std::string_view needle, std::string_view list) noexcept {
  const int found =
      kernels::IncludeSearchSse2(needle.data(), needle.size(), list.data(), list.size());
  // The walk for a quote in the list, the empty needle, and a list too short.
  return found >= 0 ? found : IsIncludeWalk(needle, list, true);
}

inline std::int32_t IsIncludeAvx2(std::string_view needle, std::string_view list) noexcept {
  int found = kernels::IncludeSearchAvx2(needle.data(), needle.size(), list.data(), list.size());
  if (found == kernels::kIncludeTooShort) {
    // Fewer than 32 positions: the 16-byte search (AVX2 has SSE2).
    found = kernels::IncludeSearchSse2(needle.data(), needle.size(), list.data(), list.size());
  }
  return found >= 0 ? found : IsIncludeWalk(needle, list, true);
}

// Whether `key` lies in the item read as a number, or, when it holds a dash,
// as the range from the number before its first dash to the one after it (by
// ParseIntOrZero). IsKeyGenInStr's rule for one item.
bool KeyInItem(std::string_view item, std::int32_t key) noexcept;

// Whether IsKeyGenInStr reads `list` whole as one number: it holds neither a
// comma nor a dash.
bool IsNumberListSingle(std::string_view list) noexcept;

// GetCommaText's answer for an item the cursor cut: its bytes where they stand
// in the list, or, for an item with doubled quotes, its unquoted bytes
// written to `storage` (which may throw std::bad_alloc).
std::string_view ItemText(const RawCommaItem& item, std::string& storage);

// Whether the processor has the POPCNT instruction, asked once.
bool HavePopcnt() noexcept;

// Whether the processor (and the system, which must save the 32-byte
// registers) has AVX2, asked once.
bool HaveAvx2() noexcept;

// The ways to each lookup's answer, by name, so that the tests and the
// benchmarks run every one of them on the same lists: the plain path (no
// vector instruction anywhere, the reference and the fallback), the SSE2
// kernels (the i386 baseline of every processor with vectors), and the AVX2
// kernels. The lookups themselves take the widest path the processor has
// (SelectedPath()). A path runs only where PathAvailable() holds.
enum class ListPath { kPlain, kSse2, kAvx2 };
bool PathAvailable(ListPath path) noexcept;
ListPath SelectedPath() noexcept;
std::string_view GetCommaTextOn(ListPath path, std::string_view list, std::int32_t index,
                                std::string& storage);
std::int32_t IsIncludeOn(ListPath path, std::string_view needle, std::string_view list) noexcept;
std::int32_t IsKeyGenInStrOn(ListPath path, std::string_view list, std::int32_t key) noexcept;

// IsInclude walks lists shorter than this (one SSE2 block) with the cursor
// and hands longer ones to the widest search the processor has; a search
// given fewer positions than one of its blocks hands the list on to the
// narrower search (AVX2 to SSE2) or to the walk (SSE2).
inline constexpr std::size_t kIncludeSearchMin = kernels::kSse2Block;

}  // namespace lists_detail

// The item at 0-based `index` of `list`, unquoted: a view into `list`, or,
// for an item with doubled quotes, into `storage`, where its bytes are
// written (the only case that allocates, and that may throw
// std::bad_alloc). Empty when the index is negative or not below the item
// count, and when the item is empty.
std::string_view GetCommaText(std::string_view list, std::int32_t index, std::string& storage);

// 1 when some item of `list` has exactly the bytes of `needle` (same length,
// case counts, the needle taken whole with its blanks and quotes), else 0. The
// empty needle matches an empty item. Stops at the first match.
std::int32_t IsInclude(std::string_view needle, std::string_view list) noexcept;

// 1 when `key` is in `list`, else 0. Text with neither a comma nor a dash is
// one number, read whole by ParseIntOrZero (so a trailing blank or a quote
// makes it 0). Otherwise each item is a number, or, when it holds a dash, the
// range lo..hi with lo and hi read from the bytes before and after its first
// dash (a range with lo > hi matches nothing). An empty item reads as 0.
std::int32_t IsKeyGenInStr(std::string_view list, std::int32_t key) noexcept;

}  // namespace velmo
