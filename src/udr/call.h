// One call of a function: its arguments read from the input message and its
// result written to the output message, at the places its Layout gives.
//
// Arguments are read as the UDF edition receives them: an SQL NULL reads as
// '' or 0 (the definition asks IsNull where the UDF declaration has NULL), a
// text ends at its first NUL byte (a CSTRING does), and a double comes in a
// form the x87 unit loads without an exception. The result starts as SQL
// NULL; a text longer than the declared result raises "string right
// truncation", as the engine does for a UDF.
#pragma once

#include "udr/firebird.h"
#include "udr/layout.h"
#include "udr/status.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace velmo::udr {

// A TIMESTAMP argument: the day number and the time of day in 1/10000 s.
struct DateTime {
  std::int32_t date;
  std::int32_t time;
};

class Call {
 public:
  Call(const Layout& layout, const Status& status, Firebird::IExternalContext* context,
       const unsigned char* in, unsigned char* out, std::string_view function) noexcept
      : layout_(layout), status_(status), context_(context), in_(in), out_(out), function_(function) {}

  bool IsNull(unsigned arg) const noexcept;
  std::int32_t Integer(unsigned arg) const noexcept;  // NULL: 0
  double Double(unsigned arg) const noexcept;         // NULL: 0
  DateTime Timestamp(unsigned arg) const noexcept;    // NULL: {0, 0}
  std::string_view Text(unsigned arg) const noexcept; // NULL: ''; up to the first NUL
  // The same as Text(arg).substr(0, limit), for the bodies that read no
  // further: the bytes past `limit` are not scanned for a NUL.
  std::string_view TextPrefix(unsigned arg, std::size_t limit) const noexcept;
  ISC_QUAD BlobId(unsigned arg) const noexcept;       // NULL: {0, 0}; ask IsNull first

  void ReturnNull() noexcept;
  void ReturnInteger(std::int32_t value) noexcept;
  void ReturnDouble(double value) noexcept;
  // The text, '' when empty. Raises truncation when it does not fit.
  void ReturnText(std::string_view text);
  // The text, SQL NULL when empty.
  void ReturnTextOrNull(std::string_view text);
  // ReturnText, giving back the result's own bytes: the in-place functions
  // convert their argument there, after it has been copied.
  std::span<char> ReturnCopyOf(std::string_view text);

  const Status& status() const noexcept { return status_; }
  Firebird::IExternalContext* context() const noexcept { return context_; }
  std::string_view function() const noexcept { return function_; }

 private:
  const Layout& layout_;
  const Status& status_;
  Firebird::IExternalContext* context_;
  const unsigned char* in_;
  unsigned char* out_;
  std::string_view function_;
};

}  // namespace velmo::udr
