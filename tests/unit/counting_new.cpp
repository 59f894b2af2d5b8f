#include "counting_new.h"

#include <cstdlib>
#include <new>

namespace counting_new {
namespace {
thread_local std::size_t count = 0;
thread_local bool failing = false;
}  // namespace

std::size_t Count() { return count; }
void SetFailing(bool on) { failing = on; }

}  // namespace counting_new

// The replaceable global allocation functions. The array and nothrow forms of
// the standard library call these two.
void* operator new(std::size_t size) {
  ++counting_new::count;
  if (counting_new::failing) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
