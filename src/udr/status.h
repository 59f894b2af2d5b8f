// Errors of the UDR front end. Every error reaches the engine through the
// status it passes in (IStatus), never as a C++ exception: inside the module
// an error already written to the status is carried to the entry point by
// throwing Raised, which the entry point (Guarded) catches. Memory exhaustion
// and anything unexpected become SQL errors that name the function there.
#pragma once

#include "udr/firebird.h"

#include <cstdint>
#include <new>
#include <string_view>

namespace velmo::udr {

// Thrown once the status holds the error; never leaves the module.
struct Raised {};

// The engine's status of one call into the module.
class Status {
 public:
  explicit Status(Firebird::CheckStatusWrapper* status) noexcept : status_(status) {}

  Firebird::CheckStatusWrapper* get() const noexcept { return status_; }

  // Whether the engine call just made left an error.
  bool Failed() const noexcept {
    return (status_->getState() & Firebird::IStatus::STATE_ERRORS) != 0;
  }
  // Throws Raised when it did: the error stays in the status.
  void Check() const {
    if (Failed()) throw Raised{};
  }
  // Writes the status vector `errors` (ending with isc_arg_end) and throws Raised.
  [[noreturn]] void Raise(const std::intptr_t* errors) const;

 private:
  Firebird::CheckStatusWrapper* status_;
};

// "string right truncation" as the engine words it for a result longer than
// its declaration: SQLSTATE 22001, isc_arith_except, isc_string_truncation and
// isc_trunc_limits with the declared and the actual length in characters.
[[noreturn]] void RaiseTruncation(const Status& status, unsigned expected, unsigned actual);

// An error of the declaration itself (HY000): "<function>: <text>".
[[noreturn]] void RaiseDeclarationError(const Status& status, std::string_view function,
                                        std::string_view text);

// Sets the error for memory that ran out inside the module (SQLSTATE HY001,
// isc_virmemexh, then "<function>: out of memory"), or for an exception the
// module did not expect; when the status cannot take the text, the code alone.
void SetOutOfMemory(Firebird::CheckStatusWrapper* status, std::string_view function) noexcept;
void SetUnexpectedError(Firebird::CheckStatusWrapper* status, std::string_view function) noexcept;

// Runs `body` where the engine calls into the module: whatever it throws ends
// here, as an error in the status (see above); nothing else leaves.
// `function()` names the function in those errors.
template <class Function, class Body>
void Guarded(Firebird::CheckStatusWrapper* status, Function&& function, Body&& body) noexcept {
  try {
    body();
  } catch (const Raised&) {
    // The status holds the error already.
  } catch (const std::bad_alloc&) {
    SetOutOfMemory(status, function());
  } catch (...) {
    SetUnexpectedError(status, function());
  }
}

}  // namespace velmo::udr
