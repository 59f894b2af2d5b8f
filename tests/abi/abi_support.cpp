#include "abi_support.h"

#include <cstdlib>

namespace so {
namespace {
AllocStats stats;
int fail_after = -1;
}  // namespace

AllocStats& Allocations() { return stats; }
void ResetAllocations() {
  stats = {};
  fail_after = -1;
}
void FailAllocationsAfter(int n) { fail_after = n; }

}  // namespace so

// Exported from the test program, so the library binds to this one instead of
// the one in libib_util.so, exactly as it would bind to the server's.
extern "C" __attribute__((visibility("default"))) void* ib_util_malloc(long size) {
  auto& s = so::Allocations();
  ++s.calls;
  s.last_size = size;
  s.total_size += size;
  if (so::fail_after == 0) return nullptr;
  if (so::fail_after > 0) --so::fail_after;
  return std::malloc(static_cast<std::size_t>(size));
}
