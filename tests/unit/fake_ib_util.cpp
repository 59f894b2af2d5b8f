/*
 * Counts ib_util_malloc calls and the last size in one shared Stats; FailAfter's countdown lets
 * that many calls succeed, then every call returns null until Reset.
 */
#include "fake_ib_util.h"

#include <ib_util.h>

namespace fake_ib_util {
namespace {
Stats the_stats;
int fail_after = -1;
}  // namespace

Stats& stats() { return the_stats; }
void Reset() {
  the_stats = {};
  fail_after = -1;
}
void FailAfter(int n) { fail_after = n; }
void Free(void* p) { std::free(p); }

}  // namespace fake_ib_util

extern "C" void* ib_util_malloc(long size) {
  auto& s = fake_ib_util::stats();
  ++s.calls;
  s.last_size = size;
  if (fake_ib_util::fail_after == 0) {
    return nullptr;
  }
  if (fake_ib_util::fail_after > 0) {
    --fake_ib_util::fail_after;
  }
  return std::malloc(static_cast<std::size_t>(size));
}
