// Memory exhaustion at every allocation an entry point makes. This program
// replaces every form of the global operator new and the server's
// ib_util_malloc with allocators that count the requests of one call and can
// make the n-th of them fail (operator new throws std::bad_alloc, its nothrow
// forms and ib_util_malloc return a null pointer). Each case is first run
// clean to count its N requests; then it is run N more times with request n
// failing, and N more with request n and every later one failing. Every run
// must return normally with the answer the library documents for exhausted
// memory and leave no block of its own behind (the ASan build adds
// LeakSanitizer on top). A sweep over all 26 entry points shows which ones
// allocate at all.
#include "codes/error_log.h"
#include "platform/load_state.h"
#include "udf/velmo_udf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using std::int32_t;
using velmo::IscQuad;


// ---- The failing allocators ------------------------------------------------

namespace {

struct Injector {
  bool armed = false;      // only requests made inside the call under test count
  long requests = 0;       // operator new and ib_util_malloc requests while armed
  long fail_at = -1;       // the 0-based request that fails (-1: none)
  bool fail_later = false; // every request after fail_at fails too
  long injected = 0;       // requests that were made to fail
  long live_blocks = 0;    // operator new blocks made while armed and not yet freed
  long server_buffers = 0; // ib_util_malloc blocks handed out while armed
  long last_server_size = -1;
};
Injector inj;

bool FailThisRequest() {
  if (!inj.armed) return false;
  const long n = inj.requests++;
  const bool fail = inj.fail_at >= 0 && (n == inj.fail_at || (inj.fail_later && n > inj.fail_at));
  if (fail) ++inj.injected;
  return fail;
}

void* Allocate(std::size_t size, std::size_t align) noexcept {
  if (FailThisRequest()) return nullptr;
  if (size == 0) size = 1;
  void* p = nullptr;
  if (align <= alignof(std::max_align_t)) {
    p = std::malloc(size);
  } else if (::posix_memalign(&p, align, size) != 0) {
    p = nullptr;
  }
  if (p != nullptr && inj.armed) ++inj.live_blocks;
  return p;
}

void Release(void* p) noexcept {
  if (p == nullptr) return;
  if (inj.armed) --inj.live_blocks;
  std::free(p);
}

void* AllocateOrThrow(std::size_t size, std::size_t align) {
  if (void* p = Allocate(size, align)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return AllocateOrThrow(n, 0); }
void* operator new[](std::size_t n) { return AllocateOrThrow(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return AllocateOrThrow(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateOrThrow(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n, 0); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }

// The server's allocator for string results; the server frees them.
extern "C" void* ib_util_malloc(long size) {
  if (FailThisRequest()) return nullptr;
  void* p = std::malloc(static_cast<std::size_t>(size));
  if (p != nullptr && inj.armed) {
    ++inj.server_buffers;
    inj.last_server_size = size;
  }
  return p;
}

// ---- One call under test ---------------------------------------------------

namespace {

// What an entry point gave back: a string result (taken over and freed, as
// the server does) or a number.
struct Outcome {
  bool threw = false;
  bool is_string = false;
  std::optional<std::string> text;  // nullopt: a null pointer
  std::int64_t number = 0;          // integers, and a double's bit pattern
  bool operator==(const Outcome&) const = default;
};

// What the call under test hands back, before anything is made of it: the
// conversion to an Outcome allocates, so it runs after the injector is off.
struct Raw {
  bool is_string = false;
  char* p = nullptr;
  std::int64_t number = 0;
};

Raw FromString(char* p) { return Raw{true, p, 0}; }
Raw FromInt(int32_t v) { return Raw{false, nullptr, v}; }
Raw FromDouble(double d) {
  Raw r;
  std::memcpy(&r.number, &d, sizeof d);
  return r;
}

// Takes a string result over and frees it, as the server does.
Outcome Take(const Raw& raw) {
  Outcome o;
  o.is_string = raw.is_string;
  o.number = raw.number;
  if (raw.p != nullptr) {
    o.text = std::string(raw.p);
    std::free(raw.p);
  }
  return o;
}

Outcome Number(int32_t v) {
  Outcome o;
  o.number = v;
  return o;
}

// One run of `call` with the given failure plan.
struct CallRun {
  Outcome outcome;
  long requests = 0;
  long injected = 0;
  long live_blocks = 0;
  long server_buffers = 0;
  long last_server_size = -1;
};

CallRun RunOnce(const std::function<Raw()>& call, long fail_at, bool fail_later) {
  inj = Injector{};
  inj.fail_at = fail_at;
  inj.fail_later = fail_later;
  inj.armed = true;
  Raw raw;
  bool threw = false;
  try {
    raw = call();
  } catch (...) {
    threw = true;
  }
  inj.armed = false;
  Outcome outcome = Take(raw);
  outcome.threw = threw;
  return CallRun{outcome, inj.requests, inj.injected, inj.live_blocks, inj.server_buffers, inj.last_server_size};
}

// Faults injected per entry point over the whole program, for the figures.
std::map<std::string, long>& FaultsInjected() {
  static std::map<std::string, long> faults;
  return faults;
}

// Runs `call` clean, then with each of its requests failing (alone, and with
// every later one). `neutral` is the answer for exhausted memory. Returns the
// clean run's request count.
long InjectEveryFault(const std::string& entry, const std::function<Raw()>& call, const Outcome& expected,
                      const Outcome& neutral, const std::function<void()>& after_each = {}) {
  const CallRun clean = RunOnce(call, -1, false);
  if (after_each) after_each();
  EXPECT_FALSE(clean.outcome.threw) << entry;
  EXPECT_EQ(clean.outcome, expected) << entry << ": the clean run's answer";
  EXPECT_EQ(clean.live_blocks, 0) << entry << ": the clean run leaves nothing behind";
  if (expected.is_string && expected.text) {
    EXPECT_EQ(clean.server_buffers, 1) << entry << ": one server buffer";
    EXPECT_EQ(clean.last_server_size, static_cast<long>(expected.text->size() + 1)) << entry;
  }
  for (long n = 0; n < clean.requests; ++n) {
    for (const bool later : {false, true}) {
      const CallRun run = RunOnce(call, n, later);
      if (after_each) after_each();
      SCOPED_TRACE(entry + ": request " + std::to_string(n) + (later ? " and later" : " alone") +
                   " failing, of " + std::to_string(clean.requests));
      EXPECT_GE(run.injected, 1) << "the failure was really injected";
      EXPECT_FALSE(run.outcome.threw) << "nothing is thrown out of the entry point";
      EXPECT_EQ(run.outcome, neutral) << "the documented answer for exhausted memory";
      EXPECT_EQ(run.live_blocks, 0) << "every block of the call is released";
      EXPECT_LE(run.server_buffers, run.outcome.text ? 1 : 0) << "no server buffer lost";
      FaultsInjected()[entry] += run.injected;
    }
  }
  return clean.requests;
}

Outcome NullString() {
  Outcome o;
  o.is_string = true;
  return o;
}
Outcome Text(const std::string& s) {
  Outcome o;
  o.is_string = true;
  o.text = s;
  return o;
}

std::string ManyItems(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += ',';
    s += std::to_string(i);
  }
  return s;
}

constexpr std::size_t kMegabytes = 4 * 1024 * 1024;

// ---- A BLOB for GetBlobField -----------------------------------------------

struct Segments {
  std::vector<std::string> parts;
  std::size_t next = 0;
  bool stuck = false;  // "fragment, length 0" for ever after the parts
};

short ReadSegment(void* handle, unsigned char* buffer, unsigned short length, unsigned short* result) {
  auto& s = *static_cast<Segments*>(handle);
  if (s.next >= s.parts.size()) {
    *result = 0;
    return s.stuck ? -1 : 0;
  }
  const std::string& part = s.parts[s.next++];
  const std::size_t n = part.size() < length ? part.size() : length;
  std::memcpy(buffer, part.data(), n);
  *result = static_cast<unsigned short>(n);
  return 1;
}

// The reader's state lives outside the call, so that setting it up allocates
// nothing while the injector is on.
Raw BlobCall(Segments& s, std::int32_t max_segment, std::int32_t total, const char* name) {
  s.next = 0;
  const velmo::tBLOB blob{ReadSegment, &s, static_cast<std::int32_t>(s.parts.size()), max_segment, total, nullptr};
  return FromString(GetBlobField(name, &blob));
}

}  // namespace

// ---- Every entry point that allocates ----------------------------------------

TEST(MemoryExhaustion, GetCommaTextGivesNullAndKeepsNothing) {
  struct Case {
    std::string list;
    int32_t index;
    Outcome expected;
    long min_requests;
  };
  const std::string long_item(kMegabytes, 'q');
  const std::vector<Case> cases = {
      {"a, b ,c", 1, Text("b"), 1},
      {R"(a,"x""y",b)", 1, Text("x\"y"), 1},  // a short unquoted copy stays on the stack
      {R"(a,"a longer item, with ""quotes"" in it",b)", 1, Text("a longer item, with \"quotes\" in it"), 2},
      {R"("""""")", 0, Text("\"\""), 1},     // only quotes
      {"\"un\"\"terminated, still open", 0, Text("un\"terminated, still open"), 2},
      {",,,,", 2, NullString(), 0},                             // only commas: empty items
      {ManyItems(100000), 99999, Text("99999"), 1},             // 100,000 items
      {"\"" + long_item + "\"\"\"", 0, Text(long_item + "\""), 2},  // a 4 MB item with a quote
  };
  for (const auto& c : cases) {
    const long n = InjectEveryFault(
        "GetCommaText", [&] { return FromString(GetCommaText(c.list.c_str(), &c.index)); }, c.expected,
        NullString());
    EXPECT_GE(n, c.min_requests) << c.list.substr(0, 40);
  }
}

TEST(MemoryExhaustion, GetBlobFieldGivesNullAndKeepsNothing) {
  const std::string big(kMegabytes, 'x');
  std::vector<std::string> big_parts;
  for (std::size_t at = 0; at < big.size(); at += 65535) big_parts.push_back(big.substr(at, 65535));
  big_parts.push_back("\nkey=found");
  struct Case {
    std::vector<std::string> parts;
    std::int32_t max_segment;
    std::int32_t total;
    const char* name;
    bool stuck;
    Outcome expected;
    long min_requests;
  };
  const std::vector<Case> cases = {
      // Records whose read buffer (longest segment + 16) is larger than the
      // stack arena of the entry point, so that it comes from the heap.
      // The value is found in the second and third segments; reading stops after it.
      {{"a=1\r", "\nb=", "2\n", std::string(300, 'p'), "\nc=3"}, 4000, 0, "B", false, Text("2"), 2},
      // A name split across segments and a value that outgrows the arena.
      {{"na", "me=" + std::string(3000, 'v')}, 3003, 0, "name", false, Text(std::string(3000, 'v')), 3},
      // A 4 MB BLOB in 65535-byte segments.
      {big_parts, 65535, static_cast<std::int32_t>(big.size() + 10), "KEY", false, Text("found"), 2},
      // A stuck reader: read buffer and value, released, then nothing.
      {{"a=1 and a text too long to stay inside the string"}, 4000, 0, "a", true, NullString(), 1},
      // Nothing matches: no server buffer.
      {{"a=1\nb=2\nand more text than a short string holds"}, 4000, 50, "c", false, NullString(), 1},
  };
  for (const auto& c : cases) {
    Segments s{c.parts, 0, c.stuck};
    const long n = InjectEveryFault(
        "GetBlobField", [&] { return BlobCall(s, c.max_segment, c.total, c.name); }, c.expected, NullString());
    EXPECT_GE(n, c.min_requests) << c.name;
  }
  // A short settings BLOB is read within the entry point's stack arena: the
  // only request is the result buffer for the server.
  Segments small{{"rate=0.5\r\n", "mode=cash"}, 0, false};
  const long n = InjectEveryFault(
      "GetBlobField", [&] { return BlobCall(small, 11, 20, "MODE"); }, Text("cash"), NullString());
  EXPECT_EQ(n, 1);
}

TEST(MemoryExhaustion, SubStrAndGetPostfixGiveNull) {
  const std::string big(kMegabytes, 'm');
  struct Case {
    std::string s;
    int32_t start, count;
    Outcome expected;
  };
  const std::vector<Case> substr_cases = {
      {"abcdef", 2, 3, Text("bcd")},
      {"abcdef", 3, 0, Text("")},  // an empty piece is still a one-byte buffer
      {big, -5, std::numeric_limits<int32_t>::max(), Text(big)},
      {big, static_cast<int32_t>(big.size()), 1, Text("m")},
  };
  for (const auto& c : substr_cases) {
    EXPECT_EQ(InjectEveryFault("SubStr", [&] { return FromString(SubStr(c.s.c_str(), &c.start, &c.count)); },
                               c.expected, NullString()),
              1);
  }
  const std::vector<std::pair<std::string, std::string>> postfix_cases = {
      {"abcdef", "abc"}, {"abc", "abc"}, {big, "mm"}, {big, big}};
  for (const auto& [s, prefix] : postfix_cases) {
    EXPECT_EQ(InjectEveryFault("GetPostfix", [&] { return FromString(GetPostfix(s.c_str(), prefix.c_str())); },
                               Text(s.substr(prefix.size())), NullString()),
              1);
  }
}

TEST(MemoryExhaustion, ProtErrorReturnsZeroAndWritesNoPartOfTheLine) {
  const std::string path =
      std::string(velmo::LogDirectory(velmo::ExecutablePath())) + std::string(velmo::kLogFileName);
  ::unlink(path.c_str());
  auto log_size = [&] {
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    return f ? static_cast<long>(f.tellg()) : 0L;
  };
  // Messages longer than the line buffer on the stack need one heap block.
  for (const std::size_t length : {std::size_t{2000}, kMegabytes}) {
    const std::string message(length, 'e');
    long size_before = log_size();
    long lines_lost = 0;
    const long n = InjectEveryFault(
        "ProtError", [&] { return FromInt(ProtError(message.c_str())); }, Number(0), Number(0), [&] {
          // Each call adds a whole line or nothing at all.
          const long size_after = log_size();
          const long added = size_after - size_before;
          EXPECT_TRUE(added == 0 || added == static_cast<long>(22 + length + 1)) << added;
          if (added == 0) ++lines_lost;
          size_before = size_after;
        });
    EXPECT_EQ(n, 1);
    EXPECT_EQ(lines_lost, 2) << "the line is lost exactly when its buffer could not be had";
  }
  ::unlink(path.c_str());
}

// ---- Which entry points allocate at all ------------------------------------

// Every one of the 26 entry points on hostile arguments, once clean and once
// with every request failing. Only the five string-building ones may make a
// request; the others must give the same answer with no memory at all.
TEST(MemoryExhaustion, OnlyTheStringBuildersAllocate) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double doubles[] = {nan, inf, -inf, std::numeric_limits<double>::denorm_min(), -0.0, 0x1p63, -0x1p63,
                            0x1p63 - 1024, 2147483647.5, -2147483648.5, 1e308};
  const int32_t ints[] = {std::numeric_limits<int32_t>::min(), -1, 0, 31, 32, std::numeric_limits<int32_t>::max()};
  const IscQuad quads[] = {{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()},
                           {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
                           {0, 863999999}, {15018, 0}, {-1, -1}};
  std::string every_byte;
  for (int b = 1; b < 256; ++b) every_byte += static_cast<char>(b);
  const std::string big(kMegabytes, 'z');
  const std::string texts[] = {"", "a", std::string(255, 'b'), std::string(256, 'c'), std::string(65535, '7'),
                               big, every_byte, ManyItems(100000), ",,,,,", "\"\"\"", "\"open, 1-3",
                               "00000000", "USECASH", "$FFFFFFFF,-2147483648,2147483648,1-2-3"};

  std::map<std::string, long> requests;
  auto check = [&](const std::string& entry, const std::function<Raw()>& call) {
    const CallRun clean = RunOnce(call, -1, false);
    const CallRun starved = RunOnce(call, 0, true);
    EXPECT_FALSE(clean.outcome.threw || starved.outcome.threw) << entry;
    EXPECT_EQ(clean.live_blocks, 0) << entry;
    EXPECT_EQ(starved.live_blocks, 0) << entry;
    requests[entry] += clean.requests;
    if (clean.requests == 0) {
      EXPECT_EQ(starved.outcome, clean.outcome) << entry << " needs no memory";
    }
  };

  for (const int32_t a : ints) {
    for (const int32_t b : ints) {
      check("BIN_AND", [&] { return FromInt(BIN_AND(&a, &b)); });
      check("BIN_OR", [&] { return FromInt(BIN_OR(&a, &b)); });
      for (const int32_t c : ints) check("GetBits", [&] { return FromInt(GetBits(&a, &b, &c)); });
    }
  }
  for (const double& d : doubles) {
    check("GetFracMult", [&] { return FromInt(GetFracMult(&d)); });
    check("Round", [&] { return FromInt(Round(&d)); });
    check("Trunc", [&] { return FromInt(Trunc(&d)); });
    check("Trunc_flt", [&] { return FromDouble(Trunc_flt(&d)); });
  }
  for (const IscQuad& q : quads) {
    check("GetDate", [&] { return FromDouble(GetDate(&q)); });
    check("GetTime", [&] { return FromInt(GetTime(&q)); });
    check("DayOfWeek", [&] { return FromInt(DayOfWeek(&q)); });
    for (const IscQuad& r : quads) check("GetNumMonths", [&] { return FromInt(GetNumMonths(&q, &r)); });
  }
  std::vector<char> copy(big.size() + 1);
  auto in_place = [&](const std::string& entry, char* (*fn)(char*), const std::string& t) {
    check(entry, [&] {
      std::memcpy(copy.data(), t.c_str(), t.size() + 1);
      return FromInt(fn(copy.data()) == copy.data() ? static_cast<int32_t>(std::strlen(copy.data())) : -1);
    });
  };
  for (const std::string& t : texts) {
    const char* s = t.c_str();
    check("BIN_BIT", [&] { return FromInt(BIN_BIT(s)); });
    check("StrLength", [&] { return FromInt(StrLength(s)); });
    check("GetKeyGen", [&] { return FromInt(GetKeyGen(s)); });
    check("IsInclude", [&] { return FromInt(IsInclude(s, texts[7].c_str()) + 2 * IsInclude("", s)); });
    for (const int32_t k : ints) {
      check("IsKeyGenInStr", [&] { return FromInt(IsKeyGenInStr(s, &k)); });
      check("GetCommaText", [&] { return FromString(GetCommaText(s, &k)); });
      check("SubStr", [&] { return FromString(SubStr(s, &k, &k)); });
    }
    check("GetPostfix", [&] { return FromString(GetPostfix(s, "a")); });
    Segments one{{t.substr(0, 65535)}, 0, false};
    check("GetBlobField", [&] { return BlobCall(one, static_cast<int32_t>(one.parts[0].size()), 0, "a"); });
    in_place("UpperCase", UpperCase, t);
    in_place("LowerCase", LowerCase, t);
    in_place("Koi8ToWin1251", Koi8ToWin1251, t);
    in_place("Win1251ToKoi8", Win1251ToKoi8, t);
    in_place("YieldPassword", YieldPassword, t);
  }
  // ProtError with short messages: the line is built on the stack.
  check("ProtError", [&] { return FromInt(ProtError("short")); });
  check("ProtError", [&] { return FromInt(ProtError(nullptr)); });
  ::unlink((std::string(velmo::LogDirectory(velmo::ExecutablePath())) + "dbErrors.log").c_str());

  ASSERT_EQ(requests.size(), 26u) << "all 26 entry points ran";
  for (const auto& [entry, count] : requests) {
    const bool builds_strings = entry == "GetCommaText" || entry == "GetBlobField" || entry == "SubStr" ||
                                entry == "GetPostfix";
    if (builds_strings) {
      EXPECT_GT(count, 0) << entry << " was expected to allocate";
    } else {
      EXPECT_EQ(count, 0) << entry << " allocates nothing";
    }
  }
}

// The figures: faults injected per entry point over this program's run.
TEST(MemoryExhaustion, ZzReportFigures) {
  std::ostringstream out;
  long total = 0;
  for (const auto& [entry, n] : FaultsInjected()) {
    out << "  " << entry << ": " << n << " faults injected\n";
    total += n;
  }
  std::printf("Faults injected per entry point (bash: build/tests/faults/fault_tests):\n%s  total: %ld\n",
              out.str().c_str(), total);
  for (const char* entry : {"GetCommaText", "GetBlobField", "SubStr", "GetPostfix", "ProtError"}) {
    EXPECT_GT(FaultsInjected()[entry], 0) << entry << " had faults injected";
  }
}
