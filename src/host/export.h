// What every entry point needs: C linkage, default visibility, and a way to
// keep exceptions from ever reaching the server.
#pragma once

#define VELMO_EXPORT extern "C" __attribute__((visibility("default")))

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

}  // namespace velmo
