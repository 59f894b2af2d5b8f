/*
 * Builds the status vectors the engine reads and writes them into the call's status. Raise and the
 * two Raise functions write, then throw Raised for Guarded to catch. The two Set functions only
 * write, since they run inside Guarded's handlers. Each text is composed in a local 320-byte
 * buffer that the vector points to, so the engine must take its copy before the function returns.
 */
#include "udr/status.h"

#include <cstdio>

namespace velmo::udr {

namespace {

using Firebird::CheckStatusWrapper;

// "<function>: <text>" in `out`, cut to fit.
const char* Compose(char (&out)[320], std::string_view function, std::string_view text) noexcept {
  // The %.*s form takes explicit lengths, so the views need no NUL; a longer text is cut at 319
  // bytes.
  std::snprintf(out, sizeof out, "%.*s: %.*s", static_cast<int>(function.size()), function.data(),
                static_cast<int>(text.size()), text.data());
  return out;
}

// Writes `errors`; when that throws (the engine could not copy the text),
// the shorter `fallback` without text. The status is the engine's: nothing
// thrown while writing it may leave the module.
void SetErrors(CheckStatusWrapper* status, const std::intptr_t* errors,
               const std::intptr_t* fallback) noexcept {
  try {
    status->setErrors(errors);
    return;
  } catch (...) {
  }
  try {
    status->setErrors(fallback);
  } catch (...) {
  }
}

}  // namespace

void Status::Raise(const std::intptr_t* errors) const {
  // Raise has no shorter form, so the fallback is the same vector, tried a second time.
  SetErrors(status_, errors, errors);
  throw Raised{};
}

void RaiseTruncation(const Status& status, unsigned expected, unsigned actual) {
  // The lengths travel as isc_arg_number values; a 12-character result declared as VARCHAR(10)
  // gives 10 and 12.
  const std::intptr_t errors[] = {
      isc_arg_gds, isc_arith_except, isc_arg_gds, isc_string_truncation,
      isc_arg_gds, isc_trunc_limits, isc_arg_number, static_cast<std::intptr_t>(expected),
      isc_arg_number, static_cast<std::intptr_t>(actual), isc_arg_end};
  status.Raise(errors);
}

void RaiseDeclarationError(const Status& status, std::string_view function, std::string_view text) {
  char message[320];
  // The buffer lives on this frame until Raise has written the status and thrown.
  const std::intptr_t errors[] = {isc_arg_gds, isc_random, isc_arg_string,
                                  reinterpret_cast<std::intptr_t>(Compose(message, function, text)),
                                  isc_arg_end};
  status.Raise(errors);
}

void SetOutOfMemory(CheckStatusWrapper* status, std::string_view function) noexcept {
  char message[320];
  const std::intptr_t errors[] = {
      isc_arg_gds, isc_virmemexh, isc_arg_gds, isc_random, isc_arg_string,
      reinterpret_cast<std::intptr_t>(Compose(message, function, "out of memory")), isc_arg_end};
  // The fallback carries the code alone, so it needs no copied text.
  const std::intptr_t fallback[] = {isc_arg_gds, isc_virmemexh, isc_arg_end};
  SetErrors(status, errors, fallback);
}

void SetUnexpectedError(CheckStatusWrapper* status, std::string_view function) noexcept {
  char message[320];
  const std::intptr_t errors[] = {
      isc_arg_gds, isc_random, isc_arg_string,
      reinterpret_cast<std::intptr_t>(Compose(message, function, "unexpected internal error")),
      isc_arg_end};
  // A string literal outlives the call, so the fallback keeps a text without needing a buffer.
  const std::intptr_t fallback[] = {isc_arg_gds, isc_random, isc_arg_string,
                                    reinterpret_cast<std::intptr_t>("unexpected internal error"),
                                    isc_arg_end};
  SetErrors(status, errors, fallback);
}

}  // namespace velmo::udr
