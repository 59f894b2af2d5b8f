// The benchmarks' allocator: the global operator new and the server's
// ib_util_malloc, both counted (one thread: the benchmarks run one at a time).
// In a file of its own so that the compiler does not see malloc and free
// paired across the replaced operators.
#include <cstddef>
#include <cstdlib>
#include <new>

namespace bench_alloc {
std::size_t new_calls = 0;
std::size_t ib_calls = 0;
}  // namespace bench_alloc
using bench_alloc::ib_calls;
using bench_alloc::new_calls;

void* operator new(std::size_t size) {
  ++new_calls;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align) {
  ++new_calls;
  const auto a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

// The server's allocator, as the library imports it; the server would free
// the result, the benchmarks free it themselves.
extern "C" void* ib_util_malloc(long size) {
  ++ib_calls;
  return std::malloc(static_cast<std::size_t>(size));
}

