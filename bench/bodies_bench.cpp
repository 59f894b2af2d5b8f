// Benchmarks of every function body, with the allocations each call makes.
//
// Each benchmark does what the entry point does around its body (measuring a
// NUL-terminated argument, making the result buffer), so the figures are the
// library's own share of a call. Two counters come with every row:
//   new/call   operator new calls per call (the C++ heap)
//   ib/call    ib_util_malloc calls per call (result buffers for the server)
// Long inputs are measured against a baseline in the same run (memcpy of the
// same bytes, a plain byte-table loop, or the same function on 1/16 of the
// input); after the run a table of median ratios is printed.
//
// Run with bench/run_bodies.sh (repetitions, medians, interleaved order).
#include "blob/blob_field.h"
#include "codes/error_log.h"
#include "codes/keys.h"
#include "dates/dates.h"
#include "list_walks.h"
#include "lists/lookups.h"
#include "lists/split.h"
#include "numeric/bits.h"
#include "numeric/rounding.h"
#include "platform/load_state.h"
#include "text/case.h"
#include "text/codepage.h"
#include "text/substrings.h"
#include "udf/ib_string.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory_resource>
#include <new>
#include <string>
#include <string_view>
#include <vector>

// ---- Counting allocator (counting_alloc.cpp) -------------------------------------

namespace bench_alloc {
extern std::size_t new_calls;
extern std::size_t ib_calls;
}  // namespace bench_alloc
using bench_alloc::ib_calls;
using bench_alloc::new_calls;

namespace {

// Runs `call` as the timed loop and reports the allocations made inside the
// calls themselves (not the benchmark library's own) per call.
template <class F>
void Measure(benchmark::State& state, F&& call) {
  std::size_t news = 0, ibs = 0;
  for (auto _ : state) {
    const std::size_t new0 = new_calls, ib0 = ib_calls;
    call();
    news += new_calls - new0;
    ibs += ib_calls - ib0;
  }
  state.counters["new/call"] =
      benchmark::Counter(static_cast<double>(news), benchmark::Counter::kAvgIterations);
  state.counters["ib/call"] =
      benchmark::Counter(static_cast<double>(ibs), benchmark::Counter::kAvgIterations);
}

void FreeResult(char* p) { std::free(p); }

// ---- Inputs --------------------------------------------------------------------

constexpr std::size_t kLong = 64 * 1024;

// Text of `n` bytes 0x01..0xFF (no NUL), letters, digits and Cyrillic mixed,
// the same on every run.
std::string MixedText(std::size_t n) {
  std::string s(n, ' ');
  std::uint32_t x = 12345;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>((x >> 16) % 255 + 1);
  }
  return s;
}

// Numbers of one width, so that 16 times the items is 16 times the bytes.
std::string Fixed(std::size_t v) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08zu", v);
  return digits;
}

// "item00000000,item00000001,..." with `n` items.
std::string ItemList(std::size_t n) {
  std::string s;
  s.reserve(n * 12);
  for (std::size_t i = 0; i < n; ++i) {
    if (i != 0) s += ',';
    s += "item";
    s += Fixed(i);
  }
  return s;
}

// "00000000-00000004, 00000010, ..." with `n` items, ranges and single numbers
// mixed, of one width (leading zeros are read as any number's are).
std::string KeyList(std::size_t n) {
  std::string s;
  s.reserve(n * 12);
  for (std::size_t i = 0; i < n; ++i) {
    if (i != 0) s += ", ";
    const std::size_t base = i * 10;
    s += Fixed(base);
    if (i % 2 == 0) {
      s += '-';
      s += Fixed(base + 4);
    }
  }
  return s;
}

// ---- Numeric -------------------------------------------------------------------

void BinAnd(benchmark::State& state) {
  std::int32_t a = 0x5A5A5A5A, b = 0x0F0F0F0F;
  Measure(state, [&] {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    benchmark::DoNotOptimize(velmo::BinAnd(a, b));
  });
}
BENCHMARK(BinAnd);

void BinOr(benchmark::State& state) {
  std::int32_t a = 0x5A5A5A5A, b = 0x0F0F0F0F;
  Measure(state, [&] {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    benchmark::DoNotOptimize(velmo::BinOr(a, b));
  });
}
BENCHMARK(BinOr);

void GetBits(benchmark::State& state) {
  std::int32_t v = 0x12345678, hi = 27, lo = 4;
  Measure(state, [&] {
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(hi);
    benchmark::DoNotOptimize(lo);
    benchmark::DoNotOptimize(velmo::GetBits(v, hi, lo));
  });
}
BENCHMARK(GetBits);

// A keyword near the end of the list, and a word that is none.
void BinBit(benchmark::State& state) {
  const std::string word = state.range(0) == 0 ? "PROVIDERID" : "NOSUCHKEYWORD";
  Measure(state, [&] {
    const char* p = word.c_str();
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(velmo::BinBit(velmo::ArgText(p)));
  });
}
BENCHMARK(BinBit)->Arg(0)->Arg(1);

template <class R, R (*F)(double)>
void OfDouble(benchmark::State& state) {
  double x = 123.45;
  Measure(state, [&] {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(F(x));
  });
}
BENCHMARK(OfDouble<std::int32_t, velmo::Trunc>)->Name("Trunc");
BENCHMARK(OfDouble<std::int32_t, velmo::Round>)->Name("Round");
BENCHMARK(OfDouble<double, velmo::TruncFlt>)->Name("Trunc_flt");
BENCHMARK(OfDouble<std::int32_t, velmo::GetFracMult>)->Name("GetFracMult");

// ---- Dates ---------------------------------------------------------------------

template <class R, R (*F)(std::int32_t)>
void OfInt(benchmark::State& state) {
  std::int32_t v = static_cast<std::int32_t>(state.range(0));
  Measure(state, [&] {
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(F(v));
  });
}
BENCHMARK(OfInt<double, velmo::GetDate>)->Name("GetDate")->Arg(60000);
BENCHMARK(OfInt<std::int32_t, velmo::GetTime>)->Name("GetTime")->Arg(452345678);
BENCHMARK(OfInt<std::int32_t, velmo::DayOfWeek>)->Name("DayOfWeek")->Arg(60000);

void GetNumMonths(benchmark::State& state) {
  std::int32_t a = 51544, b = 60000;
  Measure(state, [&] {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    benchmark::DoNotOptimize(velmo::GetNumMonths(a, b));
  });
}
BENCHMARK(GetNumMonths);

// ---- Text: short (the demo's) and 64 KiB -----------------------------------------

// The argument of each text benchmark: its length in bytes.
std::string TextOf(benchmark::State& state) {
  return MixedText(static_cast<std::size_t>(state.range(0)));
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Baseline: memcpy of the same number of bytes.
void Memcpy(benchmark::State& state) {
  const std::string src = TextOf(state);
  std::string dst(src.size(), '\0');
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}
BENCHMARK(Memcpy)->Arg(kLong);

// Baseline: the C library's strlen.
void Strlen(benchmark::State& state) {
  const std::string s = TextOf(state);
  for (auto _ : state) {
    const char* p = s.c_str();
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(std::strlen(p));
  }
  SetBytes(state);
}
BENCHMARK(Strlen)->Arg(kLong);

// Baseline: a plain byte-table loop over bytes whose length is known.
void PlainTableLoop(benchmark::State& state) {
  std::string s = TextOf(state);
  for (auto _ : state) {
    for (char& c : s) c = static_cast<char>(velmo::kKoi8ToWin1251[static_cast<unsigned char>(c)]);
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}
BENCHMARK(PlainTableLoop)->Arg(kLong);

void StrLength(benchmark::State& state) {
  const std::string s = TextOf(state);
  Measure(state, [&] {
    const char* p = s.c_str();
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(velmo::StrLength(velmo::ArgText(p)));
  });
  SetBytes(state);
}
BENCHMARK(StrLength)->Arg(11)->Arg(kLong);

// The whole text from position 2: a piece of almost its length.
void SubStr(benchmark::State& state) {
  const std::string s = TextOf(state);
  Measure(state, [&] {
    const char* p = s.c_str();
    benchmark::DoNotOptimize(p);
    const auto piece = velmo::SubStr(velmo::ArgText(p), 2, INT32_MAX);
    FreeResult(piece ? velmo::CopyToIBStr(*piece) : nullptr);
  });
  SetBytes(state);
}
BENCHMARK(SubStr)->Arg(11)->Arg(kLong);

void GetPostfix(benchmark::State& state) {
  const std::string s = TextOf(state);
  const std::string prefix = s.substr(0, 3);
  Measure(state, [&] {
    const char* p = s.c_str();
    benchmark::DoNotOptimize(p);
    FreeResult(velmo::CopyToIBStr(velmo::GetPostfix(velmo::ArgText(p), prefix)));
  });
  SetBytes(state);
}
BENCHMARK(GetPostfix)->Arg(11)->Arg(kLong);

// In-place functions rewrite the same buffer on every call: the work per byte
// does not depend on the bytes.
template <char* (*F)(char*)>
void InPlaceString(benchmark::State& state) {
  std::string s = TextOf(state);
  Measure(state, [&] {
    benchmark::DoNotOptimize(F(s.data()));
    benchmark::ClobberMemory();
  });
  SetBytes(state);
}

// What the code-page entry points do: measure, then convert.
template <void (*F)(std::span<char>) noexcept>
char* MeasureThenConvert(char* text) {
  F({text, std::strlen(text)});
  return text;
}
template <char* (*F)(char*) noexcept>
char* Call(char* text) {
  return F(text);
}

BENCHMARK(InPlaceString<Call<velmo::UpperCaseString>>)->Name("UpperCase")->Arg(11)->Arg(kLong);
BENCHMARK(InPlaceString<Call<velmo::LowerCaseString>>)->Name("LowerCase")->Arg(11)->Arg(kLong);
BENCHMARK(InPlaceString<Call<velmo::Koi8ToWin1251String>>)
    ->Name("Koi8ToWin1251")->Arg(11)->Arg(kLong);
BENCHMARK(InPlaceString<Call<velmo::Win1251ToKoi8String>>)
    ->Name("Win1251ToKoi8")->Arg(11)->Arg(kLong);
BENCHMARK(InPlaceString<MeasureThenConvert<velmo::Koi8ToWin1251>>)
    ->Name("Koi8ToWin1251_strlen_then_table")->Arg(kLong);

// Latin text with a Cyrillic word now and then, as much of a billing
// database holds: the ASCII runs are skipped.
void Koi8ToWin1251_mostly_ascii(benchmark::State& state) {
  std::string s;
  while (s.size() < static_cast<std::size_t>(state.range(0))) s += "Account 12345, tariff \xF4\xC9\xD2; ";
  s.resize(static_cast<std::size_t>(state.range(0)));
  Measure(state, [&] {
    benchmark::DoNotOptimize(velmo::Koi8ToWin1251String(s.data()));
    benchmark::ClobberMemory();
  });
  SetBytes(state);
}
BENCHMARK(Koi8ToWin1251_mostly_ascii)->Arg(kLong);

// Russian text in KOI8-U (words of Cyrillic letters between spaces and
// punctuation), through the selected path and through the plain one.
template <char* (*F)(char*) noexcept>
void Koi8ToWin1251Cyrillic(benchmark::State& state) {
  std::string s;
  while (s.size() < static_cast<std::size_t>(state.range(0))) {
    s += "\xF4\xC1\xD2\xC9\xC6 \xE4\xCF\xCD\xC1\xDB\xCE\xC9\xCA, "
         "\xCB\xD7\xC1\xD2\xD4\xC9\xD2\xC1 12. ";
  }
  s.resize(static_cast<std::size_t>(state.range(0)));
  Measure(state, [&] {
    benchmark::DoNotOptimize(F(s.data()));
    benchmark::ClobberMemory();
  });
  SetBytes(state);
}
BENCHMARK(Koi8ToWin1251Cyrillic<velmo::Koi8ToWin1251String>)
    ->Name("Koi8ToWin1251_cyrillic")->Arg(kLong);
BENCHMARK(Koi8ToWin1251Cyrillic<velmo::codepage_detail::Koi8ToWin1251StringPlain>)
    ->Name("Koi8ToWin1251_cyrillic_plain")->Arg(kLong);
BENCHMARK(InPlaceString<Call<velmo::codepage_detail::Koi8ToWin1251StringPlain>>)
    ->Name("Koi8ToWin1251_plain")->Arg(kLong);

// The SSSE3 path by name, beside the selected one (AVX-512 where the
// processor has it), so both are timed in the same run.
BENCHMARK(InPlaceString<Call<velmo::codepage_detail::Koi8ToWin1251StringSsse3>>)
    ->Name("Koi8ToWin1251_ssse3")->Arg(11)->Arg(kLong);
BENCHMARK(InPlaceString<Call<velmo::codepage_detail::Win1251ToKoi8StringSsse3>>)
    ->Name("Win1251ToKoi8_ssse3")->Arg(kLong);
BENCHMARK(Koi8ToWin1251Cyrillic<velmo::codepage_detail::Koi8ToWin1251StringSsse3>)
    ->Name("Koi8ToWin1251_cyrillic_ssse3")->Arg(kLong);

// The two case paths by name, and the earlier measure-then-convert form.
BENCHMARK(InPlaceString<Call<velmo::case_detail::UpperCaseStringPlain>>)
    ->Name("UpperCase_plain")->Arg(kLong);
BENCHMARK(InPlaceString<MeasureThenConvert<velmo::case_detail::UpperCaseSse2>>)
    ->Name("UpperCase_strlen_then_sse2")->Arg(kLong);
BENCHMARK(InPlaceString<MeasureThenConvert<velmo::case_detail::UpperCasePlain>>)
    ->Name("UpperCase_strlen_then_plain")->Arg(kLong);

// ---- Lists -----------------------------------------------------------------------

// The last item of a list of range(0) items.
void GetCommaText(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string list = ItemList(n);
  Measure(state, [&] {
    const char* p = list.c_str();
    benchmark::DoNotOptimize(p);
    std::string storage;
    FreeResult(velmo::StringToIBStr(
        velmo::GetCommaText(velmo::ArgText(p), static_cast<std::int32_t>(n - 1), storage)));
  });
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
// 6,250 and 100,000 items: 16x the input within the same cache level; 1,600,000
// items leave the 4 MiB L2 cache (shown, without a target).
BENCHMARK(GetCommaText)->Arg(3)->Arg(6250)->Arg(100000)->Arg(1600000);

// The engine benchmark's long list, LPAD('', 31990, 'cash, card , "bank,
// transfer", ') || ', last' (a third of its items quoted), and the item at
// index range(0): GetCommaText, which counts the items before it, and the walk
// that cuts each of them with the cursor, in the same run.
template <std::string_view (*Body)(std::string_view, std::int32_t, std::string&)>
void CommaTextCash(benchmark::State& state) {
  const std::string_view pattern = "cash, card , \"bank, transfer\", ";
  std::string list;
  while (list.size() < 31990) list += pattern;
  list.resize(31990);
  list += ", last";
  const auto index = static_cast<std::int32_t>(state.range(0));
  Measure(state, [&] {
    const char* p = list.c_str();
    benchmark::DoNotOptimize(p);
    std::string storage;
    FreeResult(velmo::StringToIBStr(Body(velmo::ArgText(p), index, storage)));
  });
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * index);
}
BENCHMARK(CommaTextCash<velmo::GetCommaText>)->Name("GetCommaText_cash")->Arg(3000);
BENCHMARK(CommaTextCash<velmo::reference::GetCommaTextWalk>)
    ->Name("GetCommaText_cash_walk")
    ->Arg(3000);

void IsInclude(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string list = ItemList(n);
  const std::string needle = "item" + Fixed(n - 1);
  Measure(state, [&] {
    const char* p = list.c_str();
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(velmo::IsInclude(needle, velmo::ArgText(p)));
  });
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(IsInclude)->Arg(3)->Arg(6250)->Arg(100000)->Arg(1600000);

// The C library's strlen alone over the same lists: how much of a 16x
// longer list's cost is the memory system's (the 100,000-item list fills
// most of the L2 cache, the 6,250-item one does not) rather than the walk's.
void ListStrlen(benchmark::State& state) {
  const std::string list = ItemList(static_cast<std::size_t>(state.range(0)));
  Measure(state, [&] {
    const char* p = list.c_str();
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(std::strlen(p));
  });
}
BENCHMARK(ListStrlen)->Arg(6250)->Arg(100000);

// range(0) bytes of "cash, card, " and the needle "cheque", in no item, so
// the whole list is read: IsInclude's own choice (the byte search on a long
// list), the SSE2 search, and the item walk it replaces, in the same run.
std::int32_t IncludeSse2(std::string_view needle, std::string_view list) {
  return velmo::split_detail::HaveSse2() ? velmo::lists_detail::IsIncludeSse2(needle, list)
                                         : velmo::lists_detail::IsIncludeWalk(needle, list, false);
}
std::int32_t IncludeWalk(std::string_view needle, std::string_view list) {
  return velmo::lists_detail::IsIncludeWalk(needle, list, true);
}
template <std::int32_t (*F)(std::string_view, std::string_view)>
void IsIncludeCash(benchmark::State& state) {
  std::string list;
  while (list.size() < static_cast<std::size_t>(state.range(0))) list += "cash, card, ";
  list.resize(static_cast<std::size_t>(state.range(0)));
  Measure(state, [&] {
    const char* p = list.c_str();
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(F("cheque", velmo::ArgText(p)));
  });
  SetBytes(state);
}
BENCHMARK(IsIncludeCash<velmo::IsInclude>)->Name("IsInclude_cash")->Arg(64)->Arg(32000);
BENCHMARK(IsIncludeCash<IncludeSse2>)->Name("IsInclude_cash_sse2")->Arg(64)->Arg(32000);
BENCHMARK(IsIncludeCash<IncludeWalk>)->Name("IsInclude_cash_walk")->Arg(64)->Arg(32000);

// A key in the last item (a range when the count is odd).
void IsKeyGenInStr(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string list = KeyList(n);
  const auto key = static_cast<std::int32_t>((n - 1) * 10);
  Measure(state, [&] {
    const char* p = list.c_str();
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(velmo::IsKeyGenInStr(velmo::ArgText(p), key));
  });
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(IsKeyGenInStr)->Arg(3)->Arg(6250)->Arg(100000)->Arg(1600000);

// The engine benchmark's long number list: `1,5-7,10,` repeated to 32,000
// bytes (10,666 short items), key 8 in none of them, so every item is read;
// the direct reading against the cursor walk that cuts every item first.
template <std::int32_t (*Body)(std::string_view, std::int32_t)>
void NumberList(benchmark::State& state) {
  std::string list;
  while (list.size() < static_cast<std::size_t>(state.range(0))) list += "1,5-7,10,";
  list.resize(static_cast<std::size_t>(state.range(0)));
  Measure(state, [&] {
    const char* p = list.c_str();
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(Body(velmo::ArgText(p), 8));
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}
BENCHMARK(NumberList<velmo::IsKeyGenInStr>)->Name("IsKeyGenInStr_numbers")->Arg(32000);
BENCHMARK(NumberList<velmo::reference::IsKeyGenInStrWalk>)
    ->Name("IsKeyGenInStr_numbers_walk")
    ->Arg(32000);

// ---- Lists: the cost of one more item, against strlen -------------------------
//
// Each lookup on lists of 1 KiB, 2 KiB and 32 KiB, on every path the processor
// has (plain, SSE2, AVX2, and the one the lookup selects), next to strlen over
// the same list bytes. The table after the run gives the slope from 1 KiB to
// 32 KiB (what each additional byte, so each additional item, costs) as a
// ratio to strlen's slope, and the 32 KiB time against the 2 KiB one (16x the
// items).

enum ListKind : int {
  kPlainItems,   // item000000,item000001,...
  kThirdQuoted,  // item000000, item000001, "it,em 000002", ...
  kNumbers,      // 0-4,10,20-24,30,... (numbers and ranges)
};

// The items of a list of the kind, added while the text is shorter than
// `bytes` (so the list ends after a whole item).
std::vector<std::string> KindItems(int kind, std::size_t bytes, std::string* list) {
  std::vector<std::string> items;
  std::string& s = *list;
  s.clear();
  char buf[40];
  for (std::size_t i = 0; s.size() < bytes; ++i) {
    if (i != 0) s += kind == kThirdQuoted ? ", " : ",";
    if (kind == kNumbers) {
      if (i % 2 == 0) {
        std::snprintf(buf, sizeof buf, "%zu-%zu", i * 10, i * 10 + 4);
      } else {
        std::snprintf(buf, sizeof buf, "%zu", i * 10);
      }
      s += buf;
      items.emplace_back(buf);
    } else if (kind == kThirdQuoted && i % 3 == 2) {
      std::snprintf(buf, sizeof buf, "it,em %06zu", i);
      s += '"';
      s += buf;
      s += '"';
      items.emplace_back(buf);
    } else {
      std::snprintf(buf, sizeof buf, "item%06zu", i);
      s += buf;
      items.emplace_back(buf);
    }
  }
  return items;
}

const char* const kKindNames[] = {"plain", "quoted", "numbers"};

bool HavePath(benchmark::State& state, int path) {
  if (path < 0) return true;  // the lookup's own choice
  if (velmo::lists_detail::PathAvailable(static_cast<velmo::lists_detail::ListPath>(path))) {
    return true;
  }
  state.SkipWithError("the processor lacks this path");
  return false;
}

// range(0): bytes; range(1): list kind; range(2): 1 the last item, 0 absent;
// range(3): path (ListPath), or -1 for the lookup's own choice. `lookup`
// takes the path (-1 or a ListPath) and the list as the entry point reads it.
template <class Lookup>
void OnList(benchmark::State& state, const std::string& list, Lookup lookup) {
  const int path = static_cast<int>(state.range(3));
  if (!HavePath(state, path)) return;
  Measure(state, [&] {
    const char* p = list.c_str();
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(lookup(path, velmo::ArgText(p)));
  });
}

using velmo::lists_detail::ListPath;

void ListItemSlope(benchmark::State& state) {
  std::string list;
  const auto items = KindItems(static_cast<int>(state.range(1)),
                               static_cast<std::size_t>(state.range(0)), &list);
  const auto index = static_cast<std::int32_t>(items.size()) - (state.range(2) != 0 ? 1 : 0);
  OnList(state, list, [&](int path, std::string_view text) {
    std::string storage;
    return (path < 0 ? velmo::GetCommaText(text, index, storage)
                     : velmo::lists_detail::GetCommaTextOn(static_cast<ListPath>(path), text,
                                                           index, storage))
        .size();
  });
}

void InListSlope(benchmark::State& state) {
  std::string list;
  const auto items = KindItems(static_cast<int>(state.range(1)),
                               static_cast<std::size_t>(state.range(0)), &list);
  // Absent: a needle like the items that is none of them.
  const std::string needle = state.range(2) != 0 ? items.back() : "item99999";
  OnList(state, list, [&](int path, std::string_view text) {
    return path < 0 ? velmo::IsInclude(needle, text)
                    : velmo::lists_detail::IsIncludeOn(static_cast<ListPath>(path), needle, text);
  });
}

void InNumberListSlope(benchmark::State& state) {
  std::string list;
  const auto items = KindItems(kNumbers, static_cast<std::size_t>(state.range(0)), &list);
  // The last item's first number, or 7, which no item holds.
  const auto key = state.range(2) != 0
                       ? static_cast<std::int32_t>(std::atoi(items.back().c_str()))
                       : std::int32_t{7};
  OnList(state, list, [&](int path, std::string_view text) {
    return path < 0 ? velmo::IsKeyGenInStr(text, key)
                    : velmo::lists_detail::IsKeyGenInStrOn(static_cast<ListPath>(path), text, key);
  });
}

// strlen over the list of range(1)'s kind.
void ListKindStrlen(benchmark::State& state) {
  std::string list;
  KindItems(static_cast<int>(state.range(1)), static_cast<std::size_t>(state.range(0)), &list);
  Measure(state, [&] {
    const char* p = list.c_str();
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(std::strlen(p));
  });
}

constexpr std::int64_t kSlopeSizes[] = {1024, 2048, 32768};
constexpr std::int64_t kPathArgs[] = {0, 1, 2, -1};  // plain, SSE2, AVX2, selected

void SlopeArgs(benchmark::internal::Benchmark* b, std::initializer_list<int> kinds) {
  b->ArgNames({"bytes", "list", "last", "path"});
  for (const int kind : kinds) {
    for (const int last : {1, 0}) {
      for (const std::int64_t path : kPathArgs) {
        for (const std::int64_t bytes : kSlopeSizes) b->Args({bytes, kind, last, path});
      }
    }
  }
}
BENCHMARK(ListItemSlope)->Apply([](auto* b) { SlopeArgs(b, {kPlainItems, kThirdQuoted}); });
BENCHMARK(InListSlope)->Apply([](auto* b) { SlopeArgs(b, {kPlainItems, kThirdQuoted}); });
BENCHMARK(InNumberListSlope)->Apply([](auto* b) { SlopeArgs(b, {kNumbers}); });
BENCHMARK(ListKindStrlen)->Apply([](auto* b) {
  b->ArgNames({"bytes", "list"});
  for (const int kind : {kPlainItems, kThirdQuoted, kNumbers}) {
    for (const std::int64_t bytes : kSlopeSizes) b->Args({bytes, kind});
  }
});

// ---- BLOB ------------------------------------------------------------------------

// A BLOB in memory, handed out in segments as the server's reader does.
struct MemoryBlob {
  std::string_view data;
  std::size_t pos = 0;
  std::size_t segment = 0;
};

short ReadSegment(void* handle, unsigned char* buffer, unsigned short buffer_length,
                  unsigned short* result_length) {
  auto& b = *static_cast<MemoryBlob*>(handle);
  if (b.pos >= b.data.size()) {
    *result_length = 0;
    return 0;
  }
  std::size_t n = b.data.size() - b.pos;
  if (n > b.segment) n = b.segment;
  if (n > buffer_length) n = buffer_length;
  std::memcpy(buffer, b.data.data() + b.pos, n);
  b.pos += n;
  *result_length = static_cast<unsigned short>(n);
  return 1;
}

// Exactly `bytes` bytes of name=value lines, CR LF between them; the name
// asked for is on the last line, whose value pads the text to its size.
std::string SettingsText(std::size_t bytes) {
  const std::string last = "Wanted=found";
  std::string s;
  s.reserve(bytes);
  for (std::size_t i = 0;; ++i) {
    std::string line = "setting" + std::to_string(i) + "=value " + std::to_string(i * 7) + "\r\n";
    if (s.size() + line.size() + last.size() + 8 > bytes) break;
    s += line;
  }
  s += last;
  s.append(bytes > s.size() ? bytes - s.size() : 0, 'x');
  return s;
}

// range(0): BLOB size; range(1): 1 when the record states the total length.
void GetBlobField(benchmark::State& state) {
  const std::string text = SettingsText(static_cast<std::size_t>(state.range(0)));
  constexpr std::int32_t kSegment = 32768;
  MemoryBlob blob{text, 0, kSegment};
  const velmo::BlobSource source{ReadSegment, &blob, kSegment,
                                 state.range(1) != 0 ? static_cast<std::int32_t>(text.size()) : 0};
  Measure(state, [&] {
    blob.pos = 0;
    std::pmr::string joined;
    FreeResult(velmo::StringToIBStr(velmo::LookUpBlobField(source, "WANTED", joined)));
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(GetBlobField)
    ->Args({100, 1})
    ->Args({1 << 20, 1})
    ->Args({16 << 20, 1})
    ->Args({16 << 20, 0})
    ->Unit(benchmark::kMicrosecond);

// The same lookup on a BLOB whose segments are made, not stored: every
// segment but the last is one 32 KiB block of whole lines, handed out again
// and again, and the last holds the line asked for. The reader's copy then
// comes from the cache at every size, as the server's does from its page
// cache, so 1 MiB and 16 MiB differ only in the bytes the lookup itself
// walks: this pair shows whether its cost is linear. (The pair above also
// shows the memory system: 16 MiB of source no longer fits the cache.)
struct RepeatedBlob {
  std::string_view block;  // a whole number of lines
  std::string_view last;   // the line asked for, padded to the block's size
  std::size_t blocks = 0;
  std::size_t next = 0;
};

short ReadRepeatedSegment(void* handle, unsigned char* buffer, unsigned short buffer_length,
                          unsigned short* result_length) {
  auto& b = *static_cast<RepeatedBlob*>(handle);
  if (b.next >= b.blocks) {
    *result_length = 0;
    return 0;
  }
  const std::string_view from = ++b.next == b.blocks ? b.last : b.block;
  const std::size_t n = from.size() < buffer_length ? from.size() : buffer_length;
  std::memcpy(buffer, from.data(), n);
  *result_length = static_cast<unsigned short>(n);
  return 1;
}

// range(0): BLOB size, a multiple of the 32 KiB block.
void GetBlobFieldRepeated(benchmark::State& state) {
  constexpr std::size_t kBlock = 32768;
  std::string block;
  for (std::size_t i = 0;; ++i) {
    const std::string line =
        "setting" + std::to_string(i) + "=value " + std::to_string(i * 7) + "\r\n";
    if (block.size() + line.size() + 2 > kBlock) break;
    block += line;
  }
  block.append(kBlock - 2 - block.size(), 'x');  // a last line of padding, still whole
  block += "\r\n";
  std::string last = "Wanted=found";
  last.append(kBlock - last.size(), 'x');
  const auto bytes = static_cast<std::size_t>(state.range(0));
  RepeatedBlob blob{block, last, bytes / kBlock, 0};
  const velmo::BlobSource source{ReadRepeatedSegment, &blob, static_cast<std::int32_t>(kBlock),
                                 static_cast<std::int32_t>(bytes)};
  Measure(state, [&] {
    blob.next = 0;
    std::pmr::string joined;
    FreeResult(velmo::StringToIBStr(velmo::LookUpBlobField(source, "WANTED", joined)));
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(GetBlobFieldRepeated)
    ->Arg(1 << 20)
    ->Arg(16 << 20)
    ->Unit(benchmark::kMicrosecond);

// ---- Codes -----------------------------------------------------------------------

void GetKeyGen(benchmark::State& state) {
  const std::string key = "12345678";
  Measure(state, [&] {
    const char* p = key.c_str();
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(velmo::GetKeyGen(p));
  });
}
BENCHMARK(GetKeyGen);

void YieldPassword(benchmark::State& state) {
  char buffer[] = "password-buffer";
  Measure(state, [&] {
    benchmark::DoNotOptimize(velmo::YieldPassword(buffer));
    benchmark::ClobberMemory();
  });
}
BENCHMARK(YieldPassword);

// The whole call: clock, timestamp and one appended line in dbErrors.log
// beside this program (removed again at exit, when this run created it).
void ProtError(benchmark::State& state) {
  const std::string_view folder = velmo::LogDirectory(velmo::ExecutablePath());
  Measure(state, [&] {
    benchmark::DoNotOptimize(
        velmo::ProtError(folder, velmo::LocalUtcOffsetSeconds(), "benchmark line"));
  });
}
BENCHMARK(ProtError)->Iterations(20000);

// ---- Ratios ----------------------------------------------------------------------

// Keeps the console output and the median CPU time of each benchmark.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  MedianReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (median || (r.run_type == Run::RT_Iteration && r.repetitions <= 1)) {
        medians_[r.run_name.str()] =
            r.GetAdjustedCPUTime() * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
            benchmark::GetTimeUnitMultiplier(r.time_unit);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const std::map<std::string, double>& medians() const { return medians_; }

 private:
  std::map<std::string, double> medians_;
};

struct Ratio {
  const char* subject;
  const char* baseline;
  double limit;
  const char* what;
};

const Ratio kRatios[] = {
    {"StrLength/65536", "Memcpy/65536", 4, "64 KiB against memcpy"},
    {"SubStr/65536", "Memcpy/65536", 4, "64 KiB against memcpy"},
    {"GetPostfix/65536", "Memcpy/65536", 4, "64 KiB against memcpy"},
    {"UpperCase/65536", "Memcpy/65536", 4, "64 KiB against memcpy"},
    {"LowerCase/65536", "Memcpy/65536", 4, "64 KiB against memcpy"},
    {"Koi8ToWin1251/65536", "Memcpy/65536", 0, "64 KiB against memcpy (target: the table loop)"},
    {"Win1251ToKoi8/65536", "Memcpy/65536", 0, "64 KiB against memcpy (target: the table loop)"},
    {"UpperCase_plain/65536", "Memcpy/65536", 0, "64 KiB against memcpy (plain path, no target)"},
    {"StrLength/65536", "Strlen/65536", 0, "64 KiB against strlen (no target)"},
    {"Koi8ToWin1251/65536", "PlainTableLoop/65536", 1, "64 KiB against a byte-table loop"},
    {"Win1251ToKoi8/65536", "PlainTableLoop/65536", 1, "64 KiB against a byte-table loop"},
    {"Koi8ToWin1251_strlen_then_table/65536", "PlainTableLoop/65536", 0,
     "the earlier measure-then-convert form (no target)"},
    {"Koi8ToWin1251_mostly_ascii/65536", "PlainTableLoop/65536", 0,
     "mostly ASCII text against the table loop (no target)"},
    {"Koi8ToWin1251_cyrillic/65536", "PlainTableLoop/65536", 1,
     "Russian text against the table loop"},
    {"Koi8ToWin1251_cyrillic/65536", "Memcpy/65536", 0, "Russian text against memcpy (no target)"},
    {"Koi8ToWin1251_plain/65536", "PlainTableLoop/65536", 0,
     "plain path against the table loop (no target)"},
    {"Koi8ToWin1251_cyrillic_plain/65536", "PlainTableLoop/65536", 0,
     "plain path, Russian text, against the table loop (no target)"},
    {"Koi8ToWin1251_ssse3/65536", "Memcpy/65536", 0, "SSSE3 path against memcpy (no target)"},
    {"Koi8ToWin1251/65536", "Koi8ToWin1251_ssse3/65536", 0,
     "selected path against the SSSE3 path (no target)"},
    {"Win1251ToKoi8/65536", "Win1251ToKoi8_ssse3/65536", 0,
     "selected path against the SSSE3 path (no target)"},
    {"Koi8ToWin1251_cyrillic/65536", "Koi8ToWin1251_cyrillic_ssse3/65536", 0,
     "selected path against SSSE3, Russian text (no target)"},
    {"Koi8ToWin1251/11", "Koi8ToWin1251_ssse3/11", 0,
     "selected path against SSSE3, 11 bytes (no target)"},
    {"GetCommaText/100000", "GetCommaText/6250", 17, "16x the items"},
    {"IsInclude/100000", "IsInclude/6250", 17, "16x the items"},
    {"ListStrlen/100000", "ListStrlen/6250", 0,
     "strlen alone over the same lists: the memory system's share (no target)"},
    {"IsKeyGenInStr/100000", "IsKeyGenInStr/6250", 17, "16x the items"},
    {"GetCommaText/1600000", "GetCommaText/100000", 0, "16x the items, out of L2 (no target)"},
    {"IsInclude/1600000", "IsInclude/100000", 0, "16x the items, out of L2 (no target)"},
    {"GetCommaText_cash/3000", "GetCommaText_cash_walk/3000", 0,
     "counting the items against the item walk (no target)"},
    {"IsInclude_cash/32000", "IsInclude_cash_walk/32000", 0,
     "byte search against the item walk (no target)"},
    {"IsInclude_cash_sse2/32000", "IsInclude_cash_walk/32000", 0,
     "SSE2 search against the item walk (no target)"},
    {"IsKeyGenInStr/1600000", "IsKeyGenInStr/100000", 0, "16x the items, out of L2 (no target)"},
    {"IsKeyGenInStr_numbers/32000", "IsKeyGenInStr_numbers_walk/32000", 0,
     "direct reading against the item walk (no target)"},
    {"GetBlobFieldRepeated/16777216", "GetBlobFieldRepeated/1048576", 17,
     "16x the bytes, segments from the cache"},
    {"GetBlobField/16777216/1", "GetBlobField/1048576/1", 0,
     "16x the bytes, 16 MiB of source from memory (no target)"},
};

void PrintRatios(const std::map<std::string, double>& medians) {
  std::printf("\nRatios of median CPU times (limit 0: no target, shown for comparison)\n");
  std::printf("%-38s %-24s %8s %6s  %s\n", "subject", "baseline", "ratio", "limit", "");
  for (const Ratio& r : kRatios) {
    const auto s = medians.find(r.subject);
    const auto b = medians.find(r.baseline);
    if (s == medians.end() || b == medians.end() || b->second <= 0) continue;  // filtered out
    const double ratio = s->second / b->second;
    const char* verdict = r.limit == 0 ? "" : (ratio <= r.limit ? "within" : "MISSED");
    std::printf("%-38s %-24s %8.2f %6.0f  %-6s %s\n", r.subject, r.baseline, ratio, r.limit, verdict,
                r.what);
  }
}

// The slopes of the list lookups (ListItemSlope and the others above): per
// additional item from 1 KiB to 32 KiB, as a ratio to strlen's slope over the
// same bytes, and 32 KiB against 2 KiB (16x the items).
void PrintSlopes(const std::map<std::string, double>& medians) {
  struct Fn {
    const char* bench;
    const char* sql;
    double limit;
    std::initializer_list<int> kinds;
  };
  const Fn fns[] = {{"ListItemSlope", "LIST_ITEM", 3, {kPlainItems, kThirdQuoted}},
                    {"InListSlope", "IN_LIST", 3, {kPlainItems, kThirdQuoted}},
                    {"InNumberListSlope", "IN_NUMBER_LIST", 5, {kNumbers}}};
  const char* const path_names[] = {"plain", "sse2", "avx2", "selected"};
  const auto at = [&](const std::string& name) {
    const auto it = medians.find(name);
    return it == medians.end() ? -1.0 : it->second;
  };
  std::printf("\nList slopes, 1 KiB to 32 KiB, median CPU times (limits on the vector paths)\n");
  std::printf("%-15s %-8s %-6s %-8s %9s %9s %9s %6s  %8s %6s\n", "function", "list", "needle",
              "path", "ns/item", "strlen", "x strlen", "limit", "32K/2K", "");
  for (const Fn& fn : fns) {
    for (const int kind : fn.kinds) {
      std::string small, large;
      const double items = static_cast<double>(KindItems(kind, 32768, &large).size() -
                                               KindItems(kind, 1024, &small).size());
      const std::string list = "/list:" + std::to_string(kind);
      const double s1 = at("ListKindStrlen/bytes:1024" + list);
      const double s32 = at("ListKindStrlen/bytes:32768" + list);
      for (const int last : {1, 0}) {
        for (int pi = 0; pi < 4; ++pi) {
          const std::string tail = list + "/last:" + std::to_string(last) +
                                   "/path:" + std::to_string(kPathArgs[pi]);
          const double t1 = at(std::string(fn.bench) + "/bytes:1024" + tail);
          const double t2 = at(std::string(fn.bench) + "/bytes:2048" + tail);
          const double t32 = at(std::string(fn.bench) + "/bytes:32768" + tail);
          if (t1 <= 0 || t2 <= 0 || t32 <= 0 || s1 <= 0 || s32 <= s1) continue;
          const double ratio = (t32 - t1) / (s32 - s1);
          const double linear = t32 / t2;
          const bool target = pi != 0;  // the plain path has none
          const bool met = ratio <= fn.limit && linear <= 17;
          std::printf("%-15s %-8s %-6s %-8s %9.3f %9.3f %9.2f %6.0f  %8.2f %6s\n", fn.sql,
                      kKindNames[kind], last != 0 ? "last" : "absent", path_names[pi],
                      (t32 - t1) / items, (s32 - s1) / items, ratio, fn.limit, linear,
                      target ? (met ? "within" : "MISSED") : "");
        }
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // ProtError writes beside the executable; leave no log behind that this run made.
  std::string log_path;
  {
    char exe[512];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
      log_path.assign(exe, static_cast<std::size_t>(n));
      log_path = log_path.substr(0, log_path.rfind('/') + 1) + std::string(velmo::kLogFileName);
    }
  }
  const bool log_existed = !log_path.empty() && ::access(log_path.c_str(), F_OK) == 0;

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("UpperCase/LowerCase path: %s\n", velmo::case_detail::HaveSse2() ? "SSE2" : "plain");
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintRatios(reporter.medians());
  PrintSlopes(reporter.medians());

  if (!log_path.empty() && !log_existed) ::unlink(log_path.c_str());
  return 0;
}
