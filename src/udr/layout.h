// Where each value of a function's messages lies, read once per function
// instance from the metadata the engine gives (the declaration in
// RDB$FUNCTION_ARGUMENTS), so that any declared size and character set works
// without a rebuild and a call only reads cached offsets.
#pragma once

#include "udr/definition.h"
#include "udr/firebird.h"
#include "udr/status.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace velmo::udr {

// One value of a message.
struct Slot {
  unsigned offset = 0;       // the value; a VARCHAR's 2-byte length comes first, then its bytes
  unsigned null_offset = 0;  // the 2-byte null flag (non-zero: NULL)
  unsigned length = 0;       // the value's bytes (a VARCHAR's without its length word)
  unsigned char_set = 0;     // a text's character set id
};

struct Layout {
  std::array<Slot, kMaxArgs> args{};
  Slot result{};
};

// The SQL name of a function ("LIST_ITEM", or "PACKAGE.NAME"), for errors;
// cut at kMaxBytes.
class FunctionName {
 public:
  static constexpr std::size_t kMaxBytes = 255;
  FunctionName() noexcept = default;
  explicit FunctionName(std::string_view name) noexcept { Append(name); }
  void Append(std::string_view part) noexcept;
  std::string_view view() const noexcept { return {text_, size_}; }

 private:
  char text_[kMaxBytes + 1] = {};
  std::size_t size_ = 0;
};

// The function's SQL name from its metadata; the entry point's name when the
// metadata gives none.
FunctionName ReadFunctionName(const Status& status, Firebird::IRoutineMetadata* metadata,
                              const Definition& definition);

// Reads where each argument and the result lie, checking that the
// declaration gives `definition`'s number of arguments and each the type it
// takes (Kind), and that every value lies inside its message. A declaration
// that does not fit raises an error naming the function, the argument, what
// was declared and what the entry point takes.
Layout ReadLayout(const Status& status, Firebird::IRoutineMetadata* metadata,
                  const Definition& definition, std::string_view function);

// The most bytes one character takes in a character set (4 for UTF8, 3 for
// UNICODE_FSS, 2 or 4 for the East Asian sets, 1 for every other).
unsigned MaxBytesPerCharacter(unsigned char_set) noexcept;

// The characters of `text` in `char_set` as the engine counts them for its
// truncation error: every byte for the single-byte sets; the characters that
// begin within the first `limit` bytes for UTF8 and UNICODE_FSS (the engine
// looks no further than the declared size); the bytes for the other
// multi-byte sets.
unsigned CountCharacters(std::string_view text, unsigned char_set, std::size_t limit) noexcept;

}  // namespace velmo::udr
