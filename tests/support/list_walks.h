// The comma-list lookups as first written: every item cut by the cursor, one
// after the other. They are not shipped in the library; the tests, the fuzz
// targets and the benchmarks hold the library's faster lookups to them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmo::reference {

// GetCommaText's answer (lists/lookups.h): the cursor gives every item up to
// the wanted one.
std::string_view GetCommaTextWalk(std::string_view list, std::int32_t index, std::string& storage);

// IsKeyGenInStr's answer: every item cut by the cursor, then read by the
// one-item rule.
std::int32_t IsKeyGenInStrWalk(std::string_view list, std::int32_t key) noexcept;

}  // namespace velmo::reference
