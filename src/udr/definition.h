// What the module knows of each of its entry points: the name, the type of
// each argument and of the result in the function's messages, and the
// function that answers one call. Everything else (reading the declared
// metadata, the messages, errors) is the generic layer around it.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace velmo::udr {

class Call;

// The type of an argument or of the result, as the declarations of
// sql/velmo_udr.sql give it. Texts take any declared size and character set:
// each function reads them from the declared metadata.
enum class Kind : std::uint8_t {
  kInteger,    // INTEGER
  kDouble,     // DOUBLE PRECISION
  kTimestamp,  // TIMESTAMP
  kBlob,       // BLOB, any subtype
  kText,       // VARCHAR(n), any n and character set
};

inline constexpr unsigned kMaxArgs = 3;

struct Definition {
  const char* entry_point;  // the name after "velmo_udr!": the UDF entry point's name
  Kind result;
  unsigned arg_count;
  std::array<Kind, kMaxArgs> args;
  void (*run)(Call& call);  // answers one call; may throw (see Call)
};

// A definition from its argument list; more than kMaxArgs arguments do not
// compile (the index is out of range in a constant expression).
constexpr Definition Define(const char* entry_point, Kind result, std::initializer_list<Kind> args,
                            void (*run)(Call&)) {
  Definition d{entry_point, result, 0, {}, run};
  for (Kind k : args) d.args[d.arg_count++] = k;
  return d;
}

// The definitions of each group of functions (functions_*.cpp), in the order
// of sql/velmo_udr.sql.
std::span<const Definition> NumericDefinitions() noexcept;
std::span<const Definition> DateDefinitions() noexcept;
std::span<const Definition> TextDefinitions() noexcept;
std::span<const Definition> ListDefinitions() noexcept;
std::span<const Definition> BlobDefinitions() noexcept;
std::span<const Definition> CodeDefinitions() noexcept;

// The module's 26 entry points.
inline constexpr unsigned kFunctionCount = 26;

}  // namespace velmo::udr
