// What every UDF shim needs besides its declaration in udf/velmo_udf.h: a way
// to keep exceptions from ever reaching the server, and readers for arguments
// that arrive by reference.
#pragma once

#include "udf/velmo_udf.h"
#include "numeric/loadable.h"

#include <cstdint>

namespace velmo {

// Runs `body` and returns its result; if anything is thrown, returns
// `fallback` instead. An exception that left an entry point would unwind into
// the server's own frames and terminate the database process.
template <class R, class F>
R NoThrow(R fallback, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return fallback;
  }
}

// A number or date argument. The server always passes a pointer to a value
// (an SQL NULL arrives as a pointer to zero); a null pointer, which only a
// foreign caller could pass, reads as that same zero instead of crashing.
template <class T>
T ArgValue(const T* p) noexcept {
  return p == nullptr ? T{} : *p;
}

// A double argument through LoadableDouble (numeric/loadable.h), so no bit
// pattern raises a floating-point exception on loading. A null pointer reads
// as 0, as in ArgValue.
inline double ArgDouble(const double* p) noexcept {
  return p == nullptr ? 0.0 : LoadableDouble(p);
}

}  // namespace velmo
