// The unit tests' stand-in for the server's allocator: it counts calls and
// sizes, can be told to fail, and tracks what is still unfreed.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace fake_ib_util {

struct Stats {
  int calls = 0;
  long last_size = -1;
};

Stats& stats();
void Reset();
// The next `n` calls succeed, the one after returns a null pointer (n < 0: never fail).
void FailAfter(int n);
// Frees a buffer that a body returned (the server would do this).
void Free(void* p);

}  // namespace fake_ib_util
