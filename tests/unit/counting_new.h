// Counts the heap allocations made through operator new on the calling
// thread, and can make them fail, so that a test can show that a body
// allocates nothing or survives running out of memory.
#pragma once

#include <cstddef>

namespace counting_new {

// operator new calls on this thread since the program started.
std::size_t Count();

// While set, operator new on this thread throws std::bad_alloc.
void SetFailing(bool failing);

// Fails every operator new on this thread for the lifetime of the object.
struct FailingScope {
  FailingScope() { SetFailing(true); }
  ~FailingScope() { SetFailing(false); }
  FailingScope(const FailingScope&) = delete;
  FailingScope& operator=(const FailingScope&) = delete;
};

}  // namespace counting_new
