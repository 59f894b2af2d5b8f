// Lengths, pieces and prefix removal on single-byte strings. Every comparison
// is byte by byte and case-sensitive; no character set is consulted. The
// bodies return views into their argument; the entry points copy the view
// into the one buffer that goes back to the server.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmo {

// The number of bytes of `s` (a byte above 127 counts as one). A string longer
// than INT32_MAX bytes cannot be told in the result and reads as INT32_MAX.
std::int32_t StrLength(std::string_view s) noexcept;

// The piece of `s` that starts at 1-based position `start` and holds up to
// `count` bytes.
// - start > length of s: no answer (std::nullopt; the entry point gives SQL NULL).
// - start 0 or negative reads as start 1, and count is not reduced for it.
// - count beyond the end is cut at the end; count 0 or negative gives an
//   empty piece (not "no answer").
// Any pair of 32-bit values is valid; the arithmetic is done in 64 bits.
std::optional<std::string_view> SubStr(std::string_view s, std::int32_t start,
                                       std::int32_t count) noexcept;

// `s` without its leading `prefix`, when `prefix` is not empty and `s` begins
// with it (only that one leading occurrence is taken off); otherwise the whole
// of `s`.
std::string_view GetPostfix(std::string_view s, std::string_view prefix) noexcept;

}  // namespace velmo
