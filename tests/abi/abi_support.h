// The ABI tests load libvelmo.so with dlopen, as the server does, and call its
// entry points through plain C function pointers. The test program exports
// its own ib_util_malloc, so every string result is counted here.
#pragma once

#include <dlfcn.h>

#include "udf/velmo_udf.h"

#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>

namespace so {

// The entry points the server may look up, by their exact names.
inline const std::set<std::string>& EntryPointTable() {
  static const std::set<std::string> table{
      "BIN_AND",   "BIN_BIT",       "BIN_OR",        "DayOfWeek",     "GetBits",
      "GetBlobField", "GetCommaText", "GetDate",     "GetFracMult",   "GetKeyGen",
      "GetNumMonths", "GetPostfix",   "GetTime",     "IsInclude",     "IsKeyGenInStr",
      "Koi8ToWin1251", "LowerCase",   "ProtError",   "Round",         "StrLength",
      "SubStr",    "Trunc",         "Trunc_flt",     "UpperCase",     "Win1251ToKoi8",
      "YieldPassword"};
  return table;
}

// The library, loaded once for the whole test program.
inline void* Library() {
  static void* handle = dlopen(VELMO_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    throw std::runtime_error(std::string("dlopen: ") + dlerror());
  }
  return handle;
}

// An entry point as a typed C function pointer; throws when it is missing.
template <class Fn>
Fn Entry(const char* name) {
  void* p = dlsym(Library(), name);
  if (p == nullptr) {
    throw std::runtime_error(std::string("entry point not found: ") + name);
  }
  return reinterpret_cast<Fn>(p);
}

// The entry point `name` of the loaded library, typed by its declaration in
// udf/velmo_udf.h (only its type is taken: nothing here links to it).
#define VELMO_ENTRY(name) so::Entry<decltype(&::name)>(#name)

// Counts of the calls the library made to ib_util_malloc.
struct AllocStats {
  int calls = 0;
  long last_size = -1;
  long total_size = 0;
};
AllocStats& Allocations();
void ResetAllocations();
// The next `n` calls succeed, then every call returns a null pointer (n < 0: never fail).
void FailAllocationsAfter(int n);

// A string result: freed as the server would free it.
struct Result {
  char* p;
  explicit Result(char* q) : p(q) {}
  ~Result() { std::free(p); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
};

}  // namespace so
