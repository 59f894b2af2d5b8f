/*
 * Keeps the call count that the counting ib_util_malloc below feeds, and checks string results
 * against it. ib_util_malloc records each call and its size before passing the request to malloc.
 * TakeResult compares the count with the value the caller captured before the call, so it sees
 * exactly the allocations that call made.
 */
#include "fuzz_support.h"

#include <ib_util.h>

namespace fuzz {

namespace {
Allocations allocations;
}  // namespace

Allocations& Allocated() { return allocations; }
void ResetAllocations() { allocations = {}; }

std::string TakeResult(char* result, int allocations_before, bool& is_null) {
  const int made = Allocated().calls - allocations_before;
  is_null = result == nullptr;
  if (is_null) {
    FUZZ_CHECK(made == 0, "a null result allocated nothing");
    return {};
  }
  FUZZ_CHECK(made == 1, "a string result is exactly one allocation");
  std::string text(result);
  FUZZ_CHECK(Allocated().last_size == static_cast<long>(text.size() + 1),
             "a string result is allocated at length + 1");
  // Freed with free because the counting ib_util_malloc got this block from malloc.
  std::free(result);
  return text;
}

}  // namespace fuzz

// The server's allocator, as the library calls it.
extern "C" void* ib_util_malloc(long size) {
  auto& a = fuzz::Allocated();
  ++a.calls;
  a.last_size = size;
  return std::malloc(static_cast<std::size_t>(size));
}
