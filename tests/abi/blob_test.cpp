// GetBlobField called as the server calls it: the name and a pointer to the
// server's blob record, whose reader has the server's signature.
#include "abi_support.h"
#include "udf/server_types.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {


// A reader that hands out `segments` one per call, then 0.
struct Segments {
  std::vector<std::string> segments;
  std::size_t next = 0;
  static short Read(void* handle, unsigned char* buffer, unsigned short buffer_length,
                    unsigned short* length) {
    auto* self = static_cast<Segments*>(handle);
    if (self->next == self->segments.size()) {
      *length = 0;
      return 0;
    }
    const std::string& s = self->segments[self->next++];
    const std::size_t n = std::min<std::size_t>(s.size(), buffer_length);
    std::memcpy(buffer, s.data(), n);
    *length = static_cast<unsigned short>(n);
    return n < s.size() ? -1 : 1;
  }
  velmo::tBLOB Record() {
    std::int32_t longest = 0, total = 0;
    for (const auto& s : segments) {
      longest = std::max<std::int32_t>(longest, static_cast<std::int32_t>(s.size()));
      total += static_cast<std::int32_t>(s.size());
    }
    return {&Read, this, static_cast<std::int32_t>(segments.size()), longest, total, nullptr};
  }
};

TEST(BlobEntry, ValueComesBackInOneBufferOfItsLengthPlusOne) {
  const auto get = VELMO_ENTRY(GetBlobField);
  Segments blob{{"a=1\r", "\nkey=some value", "\r\nkey=second"}};
  const velmo::tBLOB record = blob.Record();
  so::ResetAllocations();
  so::Result r(get("KEY", &record));
  ASSERT_NE(r.p, nullptr);
  EXPECT_STREQ(r.p, "some value");
  EXPECT_EQ(so::Allocations().calls, 1);
  EXPECT_EQ(so::Allocations().last_size, 11);
}

TEST(BlobEntry, NullResultsAllocateNothing) {
  const auto get = VELMO_ENTRY(GetBlobField);
  struct Case {
    const char* what;
    const char* name;
    std::vector<std::string> segments;
  };
  const Case cases[] = {
      {"empty value", "a", {"a=\nb=2"}},
      {"missing name", "c", {"a=1\nb=2"}},
      {"empty BLOB", "a", {""}},
      {"null name", nullptr, {"a=1"}},
  };
  for (const auto& c : cases) {
    Segments blob{c.segments};
    const velmo::tBLOB record = blob.Record();
    so::ResetAllocations();
    EXPECT_EQ(get(c.name, &record), nullptr) << c.what;
    EXPECT_EQ(so::Allocations().calls, 0) << c.what;
  }
  // A null record, and the record of an SQL NULL BLOB (reader and handle null).
  so::ResetAllocations();
  EXPECT_EQ(get("a", nullptr), nullptr);
  const velmo::tBLOB null_blob{nullptr, nullptr, 0, 0, 0, nullptr};
  EXPECT_EQ(get("a", &null_blob), nullptr);
  // A record whose longest segment is out of range: the reader is never called.
  Segments blob{{"a=1"}};
  for (const std::int32_t bad : {-1, 65536, INT32_MAX, INT32_MIN}) {
    velmo::tBLOB record = blob.Record();
    record.MaxSegmentLength = bad;
    EXPECT_EQ(get("a", &record), nullptr) << bad;
    EXPECT_EQ(blob.next, 0u) << bad;
  }
  EXPECT_EQ(so::Allocations().calls, 0);
}

TEST(BlobEntry, AllocatorFailureGivesNull) {
  const auto get = VELMO_ENTRY(GetBlobField);
  Segments blob{{"a=1"}};
  const velmo::tBLOB record = blob.Record();
  so::ResetAllocations();
  so::FailAllocationsAfter(0);
  EXPECT_EQ(get("a", &record), nullptr);
  EXPECT_EQ(so::Allocations().calls, 1);
  so::ResetAllocations();
}

#if !defined(__SANITIZE_ADDRESS__)
// A matching line whose value never ends fills the library's memory (only
// the value is kept): the entry point must return a null pointer, not throw
// into its caller. Run in a child process whose address space is capped.
TEST(BlobEntry, RunningOutOfMemoryReturnsNull) {
  const auto get = VELMO_ENTRY(GetBlobField);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    // Room for what is mapped now plus 64 MiB.
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (64u << 20);
    setrlimit(RLIMIT_AS, &limit);
    struct Endless {
      static short Read(void* first, unsigned char* buffer, unsigned short length, unsigned short* out) {
        std::memset(buffer, 'x', length);
        if (*static_cast<bool*>(first)) buffer[1] = '=';  // "x=xxx...", then x for ever
        *static_cast<bool*>(first) = false;
        *out = length;
        return 1;
      }
    };
    bool first = true;
    const velmo::tBLOB record{&Endless::Read, &first, 1, 65535, 0, nullptr};
    char* r = get("x", &record);
    _exit(r == nullptr ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

}  // namespace
