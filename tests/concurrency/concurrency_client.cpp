// A 32-bit Firebird client, embedded or remote, that calls all 26 functions of
// the library from many threads at once, each thread on its own attachment to
// one database, and checks every answer. The inputs of each call are made from
// the thread and iteration numbers, so an answer that belonged to another
// thread (or another call) does not match. Every thread also writes numbered lines to
// the error log; `check-log` then proves that the log holds exactly the
// expected lines, none lost, none split, none doubled.
//
// Usage:
//   concurrency_client run DATABASE WRITER THREADS ITERATIONS SECONDS
//       The database has the library's declarations. DATABASE is a file,
//       opened in the embedded engine (FIREBIRD and ISC_USER set), or a
//       server's "host/port:/path", opened over TCP as ISC_USER with
//       ISC_PASSWORD. WRITER is a small number that marks this process's
//       log lines. Fails when any answer is wrong or when the iterations do
//       not finish within SECONDS.
//   concurrency_client run-control DATABASE WRITER THREADS ITERATIONS SECONDS
//       The same calls with the same arguments, on the same attachments and
//       transactions, without comparing the answers: for a database whose
//       functions are declared against a control module that does nothing
//       (the server-mode soak measures the server's own memory growth so).
//   concurrency_client check-log LOGFILE WRITER:THREADS:ITERATIONS...
//       The log must hold exactly the lines of the writers listed, each
//       whole, and each writer's thread's lines in the order written.
//
// The log lines' messages are LogMessage(writer, thread, iteration); the
// SQL script of the multi-process test builds the same messages in PSQL.
#include <ibase.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

// ---- Expected answers, worked out here from the functions' rules --------

// The log message of one LOG_ERROR call. Its length (38 to 940 bytes) and its
// filler letter change with every call, so that a line cut into or glued to
// another shows.
std::string LogMessage(int writer, int thread, int iteration) {
  // Lengths run 0 to 900 and the filler letter cycles over 26 letters; e.g. writer 1, thread 2,
  // iteration 3 gives (53 + 262 + 111) % 901 = 426 letters, the letter being 'a' + (5 + 6 + 3) =
  // 'o'. The closing '|' makes a line cut short visible, and the changing length keeps two glued
  // lines from looking like one valid message.
  const int length = (writer * 53 + thread * 131 + iteration * 37) % 901;
  const char letter = static_cast<char>('a' + (writer * 5 + thread * 3 + iteration) % 26);
  return "w" + std::to_string(writer) + " thread " + std::to_string(thread) + " iteration " +
         std::to_string(iteration) + " " + std::string(static_cast<std::size_t>(length), letter) +
         "|";
}

// Keeps only the low 32 bits, read as signed; going through the unsigned types keeps the wrap
// defined. E.g. 2^32 + 3 gives 3 and 2^31 gives INT32_MIN.
std::int32_t Low32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// The bit number is taken modulo 32, so bit 33 tests bit 1 and -1 tests bit 31. The answer is the
// bit's value in place (bit 4 set gives 16), not 0 or 1.
std::int32_t BitAnd(std::int32_t value, std::int32_t bit) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) &
                                   (1u << (static_cast<std::uint32_t>(bit) & 31u)));
}

// The left shift drops the bits above high, the right shift those below low, leaving bits
// high..low as an unsigned field. E.g. value 0xAB, high 7, low 4: s1 = 24, s2 = 28, result 0xA.
// Both shift counts are reduced modulo 32, so reversed or out-of-range bounds still give a defined
// answer.
std::int32_t BitField(std::int32_t value, std::int32_t high, std::int32_t low) {
  const std::uint32_t s1 = (31u - static_cast<std::uint32_t>(high)) & 31u;
  const std::uint32_t s2 =
      (31u - static_cast<std::uint32_t>(high) + static_cast<std::uint32_t>(low)) & 31u;
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(value) << s1) >> s2);
}

// Compared exactly and case-sensitively by AttrKind; KCID is in the list but AttrKind checks it
// before the loop.
constexpr std::array<const char*, 29> kKeywords{"USECASH",
                                                "USEPIN",
                                                "RESOURCES",
                                                "USERPASSWORD",
                                                "GRAPHS",
                                                "DISTANCETYPE",
                                                "PAYSERVICES",
                                                "FIXEDCOSTPARAMS",
                                                "KOEFFICIENTPARAMS",
                                                "EXTRAVOLUMEPARAMS",
                                                "USECOUPON",
                                                "USEACCOUNT",
                                                "USEHOTEL",
                                                "USECREDIT",
                                                "GAMES",
                                                "AUTOCALL",
                                                "ZAKCALL",
                                                "MINVOLUME",
                                                "MAXVOLUME",
                                                "FREEVOLUME",
                                                "ROUNDVOLUME",
                                                "INPUTZONE",
                                                "TAXACCOUNT",
                                                "TAXBOX",
                                                "TARIFPOLITICS",
                                                "CURRENCY",
                                                "SPLITGRAPH",
                                                "PROVIDERID",
                                                "KCID"};

std::int32_t AttrKind(const std::string& keyword) {
  // KCID alone answers 2, every other listed keyword 1, anything else, case and blank variants
  // included, 0.
  if (keyword == "KCID") return 2;
  for (const char* k : kKeywords) {
    if (keyword == k) return 1;
  }
  return 0;
}

// Seconds of the day, the quotient t / 10000 rounded with halves to even.
std::int32_t TimeSeconds(std::uint32_t t) {
  // t counts ten-thousandths of a second, as Firebird's ISC_TIME does. E.g. 15000 has q = 1 and r
  // = 5000, q is odd, so it rounds to 2; 25000 stays 2; 25001 becomes 3.
  std::uint32_t q = t / 10000;
  const std::uint32_t r = t % 10000;
  if (r > 5000 || (r == 5000 && q % 2 == 1)) ++q;
  return static_cast<std::int32_t>(q);
}

std::int32_t WeekdayIso(std::int32_t day) {
  // The second modulo lifts negative remainders into 0..6. Day 0 gives 3, day -3 gives (-1 + 7) %
  // 7 + 1 = 7.
  const std::int64_t r = ((static_cast<std::int64_t>(day) + 2) % 7 + 7) % 7;
  return static_cast<std::int32_t>(r + 1);
}

// Year and month of a day number (day 0 = 17 November 1858), by the
// days-from-civil inverse on the proleptic Gregorian calendar.
std::pair<std::int64_t, std::int64_t> YearMonth(std::int32_t day) {
  std::int64_t z = static_cast<std::int64_t>(day) - 40587 + 719468;  // 40587: 1 January 1970
  // An era is a block of 146097 days (400 Gregorian years); subtracting 146096 first makes the
  // division round down for negative z.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March, so 10 and 11 are January and February; those two belong to the
  // next year, hence the +1 in the returned year.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month};
}

// Only the calendar months count, the day of the month is ignored: 31 January to 1 February gives
// 1, 1 to 31 January gives 0, and an earlier second date gives a negative answer.
std::int32_t MonthsBetween(std::int32_t first, std::int32_t second) {
  const auto [y1, m1] = YearMonth(first);
  const auto [y2, m2] = YearMonth(second);
  return static_cast<std::int32_t>((y2 - y1) * 12 + (m2 - m1));
}

// SUB_STR's rule; nullopt-like "null" is the flag.
std::pair<bool, std::string> SubStr(const std::string& s, std::int32_t start, std::int32_t count) {
  const std::int64_t len = static_cast<std::int64_t>(s.size());
  // A start past the end is the only null case: on "abcdef" start 7 gives null, start 6 gives "f".
  // An empty text gives null for any start from 1 up.
  if (start > len) return {true, ""};
  // Starts of 0 or below read from the first byte.
  const std::int64_t i = std::max<std::int64_t>(static_cast<std::int64_t>(start) - 1, 0);
  std::int64_t n = count;
  // The count is cut to what remains after i; e.g. start 4, count 10 on "abcdef" gives i = 3 and n
  // = 3, "def". The 64-bit sum keeps i + n from overflowing when count is INT32_MAX.
  if (n > len || i + n > len) n = len - i;
  // A zero or negative count gives an empty text that is not null.
  if (n <= 0) return {false, ""};
  return {false, s.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(n))};
}

std::string StripPrefix(const std::string& s, const std::string& prefix) {
  // An empty prefix, or one that does not match, returns s unchanged; a prefix longer than s never
  // compares equal.
  if (!prefix.empty() && s.compare(0, prefix.size(), prefix) == 0 && s.size() >= prefix.size()) {
    return s.substr(prefix.size());
  }
  return s;
}

// Four byte-to-byte tables indexed by unsigned byte value.
struct ByteMaps {
  std::array<unsigned char, 256> upper{}, lower{}, koi_to_win{}, win_to_koi{};
};

// The case tables and the KOI8-U / Windows-1251 letter pairs, written out
// from the published code pages.
const ByteMaps& Maps() {
  // Built once, on first use; a function-local static is initialised thread-safely, so worker
  // threads may call Maps() together.
  static const ByteMaps maps = [] {
    ByteMaps m;
    for (int b = 0; b < 256; ++b) {
      const auto c = static_cast<unsigned char>(b);
      // All four start as the identity, so any byte not set below maps to itself.
      m.upper[c] = m.lower[c] = m.koi_to_win[c] = m.win_to_koi[c] = c;
    }
    for (int b = 0; b < 256; ++b) {
      const auto c = static_cast<unsigned char>(b);
      // Letter pairs differ by 0x20. 0xF7 lies outside the upper ranges and 0xD7 outside the lower
      // ones, so each stays as it is.
      if ((b >= 0x61 && b <= 0x7A) || (b >= 0xE0 && b <= 0xF6) || (b >= 0xF8 && b <= 0xFE)) {
        m.upper[c] = static_cast<unsigned char>(b - 0x20);
      }
      if ((b >= 0x41 && b <= 0x5A) || (b >= 0xC0 && b <= 0xD6) || (b >= 0xD8 && b <= 0xDE)) {
        m.lower[c] = static_cast<unsigned char>(b + 0x20);
      }
    }
    // 0xFF is outside the upper ranges and gets its own mapping.
    m.upper[0xFF] = 'Y';
    const std::pair<int, int> outside[] = {{0xA3, 0xB8}, {0xA4, 0xBA}, {0xA6, 0xB3}, {0xA7, 0xBF},
                                           {0xAD, 0xB4}, {0xB3, 0xA8}, {0xB4, 0xAA}, {0xB6, 0xB2},
                                           {0xB7, 0xAF}, {0xBD, 0xA5}};
    const unsigned char main_block[64] = {
        0xFE, 0xE0, 0xE1, 0xF6, 0xE4, 0xE5, 0xF4, 0xE3, 0xF5, 0xE8, 0xE9, 0xEA, 0xEB,
        0xEC, 0xED, 0xEE, 0xEF, 0xFF, 0xF0, 0xF1, 0xF2, 0xF3, 0xE6, 0xE2, 0xFC, 0xFB,
        0xE7, 0xF8, 0xFD, 0xF9, 0xF7, 0xFA, 0xDE, 0xC0, 0xC1, 0xD6, 0xC4, 0xC5, 0xD4,
        0xC3, 0xD5, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xDF, 0xD0, 0xD1,
        0xD2, 0xD3, 0xC6, 0xC2, 0xDC, 0xDB, 0xC7, 0xD8, 0xDD, 0xD9, 0xD7, 0xDA};
    // The ten outside pairs plus the 64 from main_block (KOI8 byte 0xC0 + k paired with
    // main_block[k]) go into both tables as inverses; if a byte appears in two pairs, the later
    // pair wins.
    std::vector<std::pair<int, int>> pairs(std::begin(outside), std::end(outside));
    for (int k = 0; k < 64; ++k) pairs.emplace_back(0xC0 + k, main_block[k]);
    for (const auto& [koi, win] : pairs) {
      m.koi_to_win[static_cast<std::size_t>(koi)] = static_cast<unsigned char>(win);
      m.win_to_koi[static_cast<std::size_t>(win)] = static_cast<unsigned char>(koi);
    }
    return m;
  }();
  return maps;
}

std::string MapBytes(const std::string& s, const std::array<unsigned char, 256>& map) {
  std::string out = s;
  // Maps a copy byte by byte; the length never changes.
  for (char& c : out) c = static_cast<char>(map[static_cast<unsigned char>(c)]);
  return out;
}

// Keys under 8 bytes give -1. Otherwise bit p - 2 is set when the byte at index p - 1 is in
// kSets[p - 2], for p from 2 to 8, so the answer is 0..127. The first byte is never read. E.g.
// "x0121234999" has every byte in its set and gives 127.
std::int32_t KeySeries(const std::string& key) {
  static constexpr const char* kSets[7] = {"01234", "13579", "24680", "12458",
                                           "23679", "34670", "45081"};
  if (key.size() < 8) return -1;
  std::int32_t n = 0;
  for (int p = 2; p <= 8; ++p) {
    // strchr also finds a set's own terminating NUL, so the second test keeps a NUL byte from
    // counting as a member.
    if (std::strchr(kSets[p - 2], key[static_cast<std::size_t>(p - 1)]) != nullptr &&
        key[static_cast<std::size_t>(p - 1)] != '\0') {
      n += 1 << (p - 2);
    }
  }
  return n;
}

// ---- Deterministic inputs ------------------------------------------------

struct Rng {
  std::uint64_t state;
  std::uint64_t Next() {  // splitmix64
    // The state moves by a fixed step each draw, so the same seed repeats the whole sequence.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // n must not be 0.
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }
  // The low 32 bits of a draw read as signed, so negative values come out too.
  std::int32_t Int() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Next())); }
  std::int32_t Range(std::int32_t lo, std::int32_t hi) {  // lo..hi inclusive
    // Both ends are included, e.g. Range(-2, 2) gives one of 5 values; hi - lo is computed in
    // int32, so callers keep the span inside that type.
    return static_cast<std::int32_t>(
        lo + static_cast<std::int64_t>(Next() % (static_cast<std::uint64_t>(hi - lo) + 1)));
  }
  // n bytes from 0x01..0xFF, or from the printable ASCII range.
  std::string Bytes(std::size_t n, bool printable = false) {
    std::string s(n, ' ');
    // Bytes are never 0, so no generated text has a NUL inside; the printable range 0x21..0x7E
    // excludes the blank.
    for (char& c : s) c = static_cast<char>(printable ? 0x21 + Below(94) : 1 + Below(255));
    return s;
  }
};

// ---- A thin layer over the Firebird client API ----------------------------

std::string StatusText(const ISC_STATUS* status) {
  std::string text;
  const ISC_STATUS* p = status;
  char message[512];
  while (fb_interpret(message, sizeof message, &p) != 0) text += std::string(" ") + message;
  return text;
}

// The one exception this file throws; the thread body in RunCommand catches it and counts that
// thread as broken.
struct ClientError {
  std::string what;
};

void Check(const ISC_STATUS* status, const std::string& what) {
  // A status vector reports an error when its first element is 1 and its second is nonzero.
  if (status[0] == 1 && status[1] != 0) throw ClientError{what + ":" + StatusText(status)};
}

// One input parameter of a call.
struct Param {
  // kind tells which field holds the value; the other fields keep their defaults.
  enum Kind { kInt, kDouble, kText, kTimestamp, kBlob, kNull } kind;
  explicit Param(Kind k) : kind(k) {}
  std::int32_t i = 0;
  double d = 0;
  std::string s;
  ISC_TIMESTAMP ts{};
  ISC_QUAD blob{};
};
Param Int(std::int32_t v) {
  Param p(Param::kInt);
  p.i = v;
  return p;
}
Param Dbl(double v) {
  Param p(Param::kDouble);
  p.d = v;
  return p;
}
Param Text(std::string v) {
  Param p(Param::kText);
  p.s = std::move(v);
  return p;
}
Param Stamp(std::int32_t day, std::uint32_t time) {
  Param p(Param::kTimestamp);
  p.ts.timestamp_date = day;
  p.ts.timestamp_time = time;
  return p;
}
Param Blob(ISC_QUAD id) {
  Param p(Param::kBlob);
  p.blob = id;
  return p;
}
// Sent by Run as an INTEGER whose indicator is -1.
Param Null() { return Param(Param::kNull); }

struct Answer {
  bool null = false;
  // 64-bit because integer results are fetched as BIGINT.
  std::int64_t i = 0;
  double d = 0;
  std::string s;
};

enum class ResultKind { kInt, kDouble, kText };

// A prepared one-row SELECT of one function call.
class Statement {
 public:
  // Prepares sql once; the output column is rebound below to a client type chosen by kind, so the
  // server converts the function's result to it.
  Statement(isc_db_handle* db, isc_tr_handle* tr, const std::string& sql, ResultKind kind)
      : kind_(kind) {
    ISC_STATUS_ARRAY status;
    isc_dsql_allocate_statement(status, db, &handle_);
    Check(status, "allocate " + sql);
    out_ = Sqlda(1);
    isc_dsql_prepare(status, tr, &handle_, 0, sql.c_str(), 3, out_);
    Check(status, "prepare " + sql);
    // Room for 8 parameters; the statements in this file take at most 3.
    in_ = Sqlda(8);
    isc_dsql_describe_bind(status, &handle_, 1, in_);
    Check(status, "describe_bind " + sql);
    XSQLVAR& v = out_->sqlvar[0];
    switch (kind_) {
      case ResultKind::kInt:
        // Integers come back as 64-bit, so a 32-bit result arrives without narrowing.
        v.sqltype = SQL_INT64 + 1;
        v.sqllen = 8;
        v.sqlscale = 0;
        break;
      case ResultKind::kDouble:
        v.sqltype = SQL_DOUBLE + 1;
        v.sqllen = 8;
        break;
      case ResultKind::kText:
        v.sqltype = SQL_VARYING + 1;
        // The declared maximum length stays, so the buffer fits the longest answer.
        break;  // keeps the declared length
    }
    // Two extra bytes for the VARYING length prefix.
    out_data_.resize(static_cast<std::size_t>(v.sqllen) + 2);
    v.sqldata = out_data_.data();
    v.sqlind = &out_null_;
  }
  // DSQL_drop releases the statement on the server; the descriptors came from calloc in Sqlda,
  // hence free.
  ~Statement() {
    ISC_STATUS_ARRAY status;
    isc_dsql_free_statement(status, &handle_, DSQL_drop);
    std::free(in_);
    std::free(out_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // The number of ? markers the prepare found.
  int Params() const { return in_->sqld; }

  Answer Run(isc_tr_handle* tr, const std::vector<Param>& params) {
    ISC_STATUS_ARRAY status;
    // A call must supply exactly as many values as the statement has markers.
    if (static_cast<int>(params.size()) != in_->sqld) throw ClientError{"parameter count"};
    // sqldata points into these buffers, so they must live until execute returns.
    std::vector<std::vector<char>> data(params.size());
    std::vector<short> nulls(params.size(), 0);
    for (std::size_t k = 0; k < params.size(); ++k) {
      const Param& p = params[k];
      XSQLVAR& v = in_->sqlvar[k];
      std::vector<char>& b = data[k];
      // Type, length and scale are set anew for each value from its Param kind, so one prepared
      // statement accepts any of them; the server converts to the declared argument type.
      v.sqlscale = 0;
      v.sqlsubtype = 0;
      switch (p.kind) {
        case Param::kInt:
          Put(b, &p.i, 4);
          v.sqltype = SQL_LONG + 1;
          v.sqllen = 4;
          break;
        case Param::kDouble:
          Put(b, &p.d, 8);
          v.sqltype = SQL_DOUBLE + 1;
          v.sqllen = 8;
          break;
        case Param::kTimestamp:
          Put(b, &p.ts, sizeof p.ts);
          v.sqltype = SQL_TIMESTAMP + 1;
          v.sqllen = sizeof p.ts;
          break;
        case Param::kBlob:
          Put(b, &p.blob, sizeof p.blob);
          v.sqltype = SQL_BLOB + 1;
          v.sqllen = sizeof p.blob;
          break;
        case Param::kText: {
          // The length prefix is 16 bits; the texts built here stay far below 65535 bytes.
          const auto n = static_cast<unsigned short>(p.s.size());
          b.resize(2 + p.s.size());
          std::memcpy(b.data(), &n, 2);
          std::memcpy(b.data() + 2, p.s.data(), p.s.size());
          v.sqltype = SQL_VARYING + 1;
          v.sqllen = static_cast<short>(p.s.size());
          break;
        }
        case Param::kNull:
          // A null still needs a type and a buffer; the -1 indicator is what marks it null.
          b.assign(8, 0);
          v.sqltype = SQL_LONG + 1;
          v.sqllen = 4;
          nulls[k] = -1;
          break;
      }
      v.sqldata = b.data();
      v.sqlind = &nulls[k];
    }
    isc_dsql_execute(status, tr, &handle_, 1, in_);
    Check(status, "execute");
    // Cleared before the fetch so an earlier row's indicator is never read.
    out_null_ = 0;
    const ISC_STATUS fetched = isc_dsql_fetch(status, &handle_, 1, out_);
    Check(status, "fetch");
    // Each SELECT reads one row from RDB$DATABASE; a fetch result of 100 means no row came back.
    if (fetched != 0) throw ClientError{"no row"};
    Answer a;
    a.null = out_null_ < 0;
    if (!a.null) {
      switch (kind_) {
        case ResultKind::kInt:
          std::memcpy(&a.i, out_data_.data(), 8);
          break;
        case ResultKind::kDouble:
          std::memcpy(&a.d, out_data_.data(), 8);
          break;
        case ResultKind::kText: {
          unsigned short n;
          std::memcpy(&n, out_data_.data(), 2);
          a.s.assign(out_data_.data() + 2, n);
          break;
        }
      }
    }
    // Closing the cursor without dropping the statement lets the same handle run again on the next
    // call.
    isc_dsql_free_statement(status, &handle_, DSQL_close);
    Check(status, "close");
    return a;
  }

 private:
  static XSQLDA* Sqlda(int n) {
    // calloc zeroes every XSQLVAR; version and sqln tell the client library how many slots there
    // are.
    auto* d = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
    d->version = SQLDA_VERSION1;
    d->sqln = static_cast<short>(n);
    return d;
  }
  static void Put(std::vector<char>& b, const void* p, std::size_t n) {
    // Copies exactly n bytes of the value into a buffer of that size.
    b.resize(n);
    std::memcpy(b.data(), p, n);
  }

  ResultKind kind_;
  isc_stmt_handle handle_ = 0;
  XSQLDA* in_ = nullptr;
  XSQLDA* out_ = nullptr;
  std::vector<char> out_data_;
  short out_null_ = 0;
};

// ---- The run: threads, attachments and checks -----------------------------

struct Function {
  // Name shown in failure messages and used by MakeCall to pick inputs; a function's index in
  // kFunctions is also its index in each worker's statements.
  const char* name;
  const char* sql;
  ResultKind kind;
};

// The 26 functions, as the declarations script names them.
constexpr std::array<Function, 26> kFunctions{{
    {"FLAG_BIT", "SELECT FLAG_BIT(?, ?) FROM RDB$DATABASE", ResultKind::kInt},
    {"FLAGS_OR", "SELECT FLAGS_OR(?, ?) FROM RDB$DATABASE", ResultKind::kInt},
    {"BIT_FIELD", "SELECT BIT_FIELD(?, ?, ?) FROM RDB$DATABASE", ResultKind::kInt},
    {"ATTR_KIND", "SELECT ATTR_KIND(?) FROM RDB$DATABASE", ResultKind::kInt},
    {"TRUNC_INT", "SELECT TRUNC_INT(?) FROM RDB$DATABASE", ResultKind::kInt},
    {"ROUND_INT", "SELECT ROUND_INT(?) FROM RDB$DATABASE", ResultKind::kInt},
    {"TRUNC_FLOAT", "SELECT TRUNC_FLOAT(?) FROM RDB$DATABASE", ResultKind::kDouble},
    {"FRAC_MULT", "SELECT FRAC_MULT(?) FROM RDB$DATABASE", ResultKind::kInt},
    {"DAY_NUMBER", "SELECT DAY_NUMBER(?) FROM RDB$DATABASE", ResultKind::kDouble},
    {"TIME_SECONDS", "SELECT TIME_SECONDS(?) FROM RDB$DATABASE", ResultKind::kInt},
    {"WEEKDAY_ISO", "SELECT WEEKDAY_ISO(?) FROM RDB$DATABASE", ResultKind::kInt},
    {"MONTHS_BETWEEN", "SELECT MONTHS_BETWEEN(?, ?) FROM RDB$DATABASE", ResultKind::kInt},
    {"STR_LENGTH", "SELECT STR_LENGTH(?) FROM RDB$DATABASE", ResultKind::kInt},
    {"SUB_STR", "SELECT SUB_STR(?, ?, ?) FROM RDB$DATABASE", ResultKind::kText},
    {"STRIP_PREFIX", "SELECT STRIP_PREFIX(?, ?) FROM RDB$DATABASE", ResultKind::kText},
    {"TO_UPPER", "SELECT TO_UPPER(?) FROM RDB$DATABASE", ResultKind::kText},
    {"TO_LOWER", "SELECT TO_LOWER(?) FROM RDB$DATABASE", ResultKind::kText},
    {"KOI8_TO_WIN1251", "SELECT KOI8_TO_WIN1251(?) FROM RDB$DATABASE", ResultKind::kText},
    {"WIN1251_TO_KOI8", "SELECT WIN1251_TO_KOI8(?) FROM RDB$DATABASE", ResultKind::kText},
    {"LIST_ITEM", "SELECT LIST_ITEM(?, ?) FROM RDB$DATABASE", ResultKind::kText},
    {"IN_LIST", "SELECT IN_LIST(?, ?) FROM RDB$DATABASE", ResultKind::kInt},
    {"IN_NUMBER_LIST", "SELECT IN_NUMBER_LIST(?, ?) FROM RDB$DATABASE", ResultKind::kInt},
    {"BLOB_PARAM", "SELECT BLOB_PARAM(?, ?) FROM RDB$DATABASE", ResultKind::kText},
    {"KEY_SERIES", "SELECT KEY_SERIES(?) FROM RDB$DATABASE", ResultKind::kInt},
    {"FIXED_PASSWORD", "SELECT FIXED_PASSWORD(?) FROM RDB$DATABASE", ResultKind::kText},
    {"LOG_ERROR", "SELECT LOG_ERROR(?) FROM RDB$DATABASE", ResultKind::kInt},
}};

// One call to make: its parameters and the answer it must give.
struct Call {
  // Values in the order of the ? markers.
  std::vector<Param> params;
  Answer want;
};

Answer WantInt(std::int64_t v) {
  Answer a;
  a.i = v;
  return a;
}
Answer WantDouble(double v) {
  Answer a;
  a.d = v;
  return a;
}
Answer WantText(std::string v) {
  Answer a;
  a.s = std::move(v);
  return a;
}
Answer WantNull() {
  Answer a;
  // For a wanted null only the null flag is compared.
  a.null = true;
  return a;
}

// Printable ASCII except the backslash is shown as is, every other byte as \xNN, so a literal
// backslash can't be mistaken for an escape; anything over 300 characters is cut and marked "...".
std::string Shown(const std::string& s) {
  std::string out;
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out.size() > 300 ? out.substr(0, 300) + "..." : out;
}

std::string Shown(const Answer& a, ResultKind kind) {
  if (a.null) return "NULL";
  switch (kind) {
    case ResultKind::kInt:
      return std::to_string(a.i);
    case ResultKind::kDouble: {
      char text[64];
      // 17 significant digits show a double's exact value.
      std::snprintf(text, sizeof text, "%.17g", a.d);
      return text;
    }
    case ResultKind::kText:
      return "[" + Shown(a.s) + "]";
  }
  return "?";
}

bool Same(const Answer& got, const Answer& want, ResultKind kind) {
  if (got.null != want.null) return false;
  if (got.null) return true;
  switch (kind) {
    case ResultKind::kInt:
      return got.i == want.i;
    case ResultKind::kDouble:
      return got.d == want.d && std::signbit(got.d) == std::signbit(want.d);
    case ResultKind::kText:
      return got.s == want.s;
  }
  return false;
}

// mutex guards ready, threads, connections and stderr output; cv is the start barrier. The atomics
// are updated without the lock.
struct Shared {
  std::mutex mutex;
  std::condition_variable cv;
  int ready = 0;
  int threads = 0;
  std::atomic<long> calls{0};
  std::atomic<long> failures{0};
  // inside counts calls in flight, most_inside keeps the highest count seen.
  std::atomic<int> inside{0};
  std::atomic<int> most_inside{0};
  std::atomic<bool> out_of_time{false};
  // False in run-control, where answers are only fetched.
  bool check_answers = true;
  // CURRENT_CONNECTION ids; as a set, a shared attachment shows as fewer ids than threads.
  std::set<std::int64_t> connections;
  // Checked at the start of each iteration, not during one.
  std::chrono::steady_clock::time_point deadline;
};

void Report(Shared& shared, const std::string& text) {
  // Every failure is counted, only the first 20 printed; the lock keeps printed lines from
  // interleaving.
  if (shared.failures.fetch_add(1) < 20) {
    std::lock_guard<std::mutex> lock(shared.mutex);
    std::fprintf(stderr, "FAIL %s\n", text.c_str());
  }
}

// The worker of one thread: its own attachment, its own prepared statements.
class Worker {
 public:
  // Attaches at once; a failed attach throws ClientError out of the constructor.
  Worker(const std::string& database, int writer, int thread, Shared& shared)
      : writer_(writer), thread_(thread), shared_(shared) {
    ISC_STATUS_ARRAY status;
    isc_attach_database(status, 0, database.c_str(), &db_, 0, nullptr);
    Check(status, "attach");
  }
  ~Worker() {
    // The statements are freed first, while the attachment still exists.
    statements_.clear();
    ISC_STATUS_ARRAY status;
    // A transaction is still open here only when Run threw inside one.
    if (tr_ != 0) isc_rollback_transaction(status, &tr_);
    if (db_ != 0) isc_detach_database(status, &db_);
  }

  void Run(int iterations) {
    // The statements are prepared in this first transaction and stay usable in the later ones.
    Begin();
    for (const Function& f : kFunctions)
      statements_.push_back(std::make_unique<Statement>(&db_, &tr_, f.sql, f.kind));
    Statement connection(&db_, &tr_, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE",
                         ResultKind::kInt);
    // This attachment's id, collected to show that each thread has its own.
    const std::int64_t id = connection.Run(&tr_, {}).i;
    Commit();
    {
      // All threads attach and prepare first, then start together.
      std::unique_lock<std::mutex> lock(shared_.mutex);
      // Once this thread is counted, waiters are woken to recheck; the wait ends when every thread
      // has registered, or when failed threads have lowered threads to the count already ready.
      shared_.connections.insert(id);
      ++shared_.ready;
      shared_.cv.notify_all();
      shared_.cv.wait(lock, [&] { return shared_.ready == shared_.threads; });
    }
    for (int iteration = 0; iteration < iterations; ++iteration) {
      // Past the deadline the worker stops before this iteration; out_of_time then fails the run,
      // and the call count falls short as well.
      if (std::chrono::steady_clock::now() > shared_.deadline) {
        shared_.out_of_time = true;
        return;
      }
      Begin();
      // The seed depends only on writer, thread and iteration, so run and run-control make the
      // same calls, and no two threads or iterations share inputs.
      Rng rng{(static_cast<std::uint64_t>(writer_) << 48) ^
              (static_cast<std::uint64_t>(thread_) << 32) ^ static_cast<std::uint64_t>(iteration)};
      // Each thread starts its round at another function, so different
      // functions and the same function both run at the same moment.
      for (std::size_t k = 0; k < kFunctions.size(); ++k) {
        // E.g. thread 3 in iteration 5 starts at index 8, DAY_NUMBER, and wraps from LOG_ERROR
        // back to FLAG_BIT.
        const std::size_t f =
            (k + static_cast<std::size_t>(thread_ + iteration)) % kFunctions.size();
        // MakeCall draws from rng in call order, so each call's inputs also depend on the calls
        // made before it in the round.
        CallOne(f, MakeCall(f, rng, iteration), iteration);
      }
      Commit();
    }
  }

 private:
  void Begin() {
    ISC_STATUS_ARRAY status;
    isc_start_transaction(status, &tr_, 1, &db_, 0, nullptr);
    Check(status, "start transaction");
  }
  void Commit() {
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, &tr_);
    Check(status, "commit");
  }

  void CallOne(std::size_t f, const Call& call, int iteration) {
    // The loop raises most_inside to now unless another thread has already stored a larger value;
    // a failed compare_exchange_weak reloads most and the test repeats.
    const int now = shared_.inside.fetch_add(1) + 1;
    int most = shared_.most_inside.load();
    while (now > most && !shared_.most_inside.compare_exchange_weak(most, now)) {
    }
    // Throws ClientError on any engine error, which ends this worker.
    const Answer got = statements_[f]->Run(&tr_, call.params);
    shared_.inside.fetch_sub(1);
    shared_.calls.fetch_add(1);
    // Arguments are formatted only when an answer is wrong.
    if (shared_.check_answers && !Same(got, call.want, kFunctions[f].kind)) {
      std::string args;
      for (const Param& p : call.params) {
        if (!args.empty()) args += ", ";
        switch (p.kind) {
          case Param::kInt:
            args += std::to_string(p.i);
            break;
          case Param::kDouble: {
            char t[64];
            std::snprintf(t, sizeof t, "%.17g", p.d);
            args += t;
            break;
          }
          case Param::kText:
            args += "[" + Shown(p.s) + "]";
            break;
          case Param::kTimestamp:
            args += "{" + std::to_string(p.ts.timestamp_date) + "," +
                    std::to_string(p.ts.timestamp_time) + "}";
            break;
          case Param::kBlob:
            args += "<blob>";
            break;
          case Param::kNull:
            args += "NULL";
            break;
        }
      }
      Report(shared_, "thread " + std::to_string(thread_) + " iteration " +
                          std::to_string(iteration) + ": " + kFunctions[f].name + "(" + args +
                          ") gave " + Shown(got, kFunctions[f].kind) + ", want " +
                          Shown(call.want, kFunctions[f].kind));
    }
  }

  // A BLOB written with segments of varying sizes in the current transaction.
  ISC_QUAD WriteBlob(const std::string& text, Rng& rng) {
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    isc_create_blob2(status, &db_, &tr_, &blob, &id, 0, nullptr);
    Check(status, "create blob");
    for (std::size_t at = 0; at < text.size();) {
      // Segments of 1 to 700 bytes, the last cut to what remains, so lines and line breaks cross
      // segment ends.
      const std::size_t n = std::min<std::size_t>(1 + rng.Below(700), text.size() - at);
      isc_put_segment(status, &blob, static_cast<unsigned short>(n), text.data() + at);
      Check(status, "put segment");
      at += n;
    }
    isc_close_blob(status, &blob);
    Check(status, "close blob");
    return id;
  }

  std::string Tag(int iteration) const {
    // E.g. "w2t5i17"; built into inputs so that an answer belonging to another thread or iteration
    // does not match.
    return "w" + std::to_string(writer_) + "t" + std::to_string(thread_) + "i" +
           std::to_string(iteration);
  }

  Call MakeCall(std::size_t f, Rng& rng, int iteration);

  int writer_, thread_;
  Shared& shared_;
  isc_db_handle db_ = 0;
  isc_tr_handle tr_ = 0;
  std::vector<std::unique_ptr<Statement>> statements_;
};

// A number written in one of the ways the number lists accept, as long as it
// has no dash: decimal with or without +, leading zeros, $ / 0x / x hex,
// % binary, & octal.
std::string WriteNumber(std::uint32_t v, Rng& rng) {
  char text[64];
  // Of the seven outcomes, 5 and 6 take the default, so the 8-digit $ form comes up most often.
  switch (rng.Below(7)) {
    case 0:
      std::snprintf(text, sizeof text, "$%X", v);
      break;
    case 1:
      std::snprintf(text, sizeof text, "0x%x", v);
      break;
    case 2:
      std::snprintf(text, sizeof text, "&%o", v);
      break;
    case 3: {
      std::string bits;
      for (std::uint32_t b = v; b != 0; b >>= 1)
        bits.insert(bits.begin(), static_cast<char>('0' + (b & 1)));
      // Zero has no bits and is written "%0".
      return "%" + (bits.empty() ? std::string("0") : bits);
    }
    case 4:
      // Plain decimal only up to INT32_MAX; larger patterns, the negative int32 values, fall
      // through to hex, so no minus sign appears where a dash would mark a range.
      if (v <= 2147483647u) {
        std::snprintf(text, sizeof text, "+00%u", v);
        break;
      }
      [[fallthrough]];
    default:
      std::snprintf(text, sizeof text, "$%08X", v);
      break;
  }
  return text;
}

// Each branch draws its inputs from rng and works out the wanted answer with the helpers above;
// the date branches share the day and time drawn after the earlier names are passed.
Call Worker::MakeCall(std::size_t f, Rng& rng, int iteration) {
  const std::string tag = Tag(iteration);
  const std::string name = kFunctions[f].name;
  if (name == "FLAG_BIT") {
    std::int32_t v = rng.Int();
    // Bit numbers outside 0..31 check the modulo-32 rule.
    const std::int32_t n = rng.Range(-40, 70);
    // Half the time the asked bit is forced on, so nonzero answers come up often.
    if (rng.Below(2) == 0)
      v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) |
                                    (1u << (static_cast<std::uint32_t>(n) & 31u)));
    return {{Int(v), Int(n)}, WantInt(BitAnd(v, n))};
  }
  if (name == "FLAGS_OR") {
    const std::int32_t a = rng.Int(), b = rng.Int();
    return {{Int(a), Int(b)},
            WantInt(static_cast<std::int32_t>(static_cast<std::uint32_t>(a) |
                                              static_cast<std::uint32_t>(b)))};
  }
  if (name == "BIT_FIELD") {
    // Bounds from -4 to 40 include reversed and out-of-range pairs.
    const std::int32_t v = rng.Int(), h = rng.Range(-4, 40), l = rng.Range(-4, 40);
    return {{Int(v), Int(h), Int(l)}, WantInt(BitField(v, h, l))};
  }
  if (name == "ATTR_KIND") {
    // 0..28 picks a keyword, 29..34 one of the six decoys, each of which must answer 0.
    const std::uint32_t k = rng.Below(35);
    std::string keyword;
    if (k < kKeywords.size()) {
      keyword = kKeywords[k];
    } else {
      const std::string decoys[] = {"usecash", "USECASH ", "KCIDX", "", tag, "KCI"};
      keyword = decoys[k - kKeywords.size()];
    }
    return {{Text(keyword)}, WantInt(AttrKind(keyword))};
  }
  if (name == "TRUNC_INT" || name == "ROUND_INT" || name == "TRUNC_FLOAT") {
    // A whole part up to 2^40 (beyond 32 bits, so the low-32-bit rule shows)
    // and a fraction of quarters, halves included: exact in a double.
    const std::int64_t whole = static_cast<std::int64_t>(rng.Next() % (1ull << 41)) - (1ll << 40);
    const double x = static_cast<double>(whole) +
                     static_cast<double>(rng.Below(4)) * 0.25 * (whole < 0 ? -1 : 1);
    if (name == "TRUNC_INT")
      return {{Dbl(x)}, WantInt(Low32(static_cast<std::int64_t>(std::trunc(x))))};
    if (name == "ROUND_INT")
      return {{Dbl(x)}, WantInt(Low32(static_cast<std::int64_t>(std::nearbyint(x))))};
    // Adding 0.0 turns trunc(-0.25), which is -0.0, into +0.0; Same compares signs, so the
    // function must answer +0.0.
    return {{Dbl(x)}, WantDouble(std::trunc(x) + 0.0)};
  }
  if (name == "FRAC_MULT") {
    // Binary fractions whose first whole product is known exactly.
    struct Case {
      double fraction;
      std::int32_t mult;
    };
    static constexpr Case kCases[] = {
        {0.0, 100},    {0.25, 100},     {0.5, 100},      {0.75, 100},       {0.125, 1000},
        {0.375, 1000}, {0.0625, 10000}, {0.3125, 10000}, {0.03125, 100000}, {0.015625, 100000}};
    const Case& c = kCases[rng.Below(std::size(kCases))];
    // A whole part of 0 to 2000000, either sign.
    const double x =
        (static_cast<double>(rng.Below(2000001)) + c.fraction) * (rng.Below(2) == 0 ? 1 : -1);
    // The wanted answer is the case's mult, whatever the whole part and sign.
    return {{Dbl(x)}, WantInt(c.mult)};
  }
  // Day numbers from 1 January of the year 1 to 31 December 9999.
  const std::int32_t day = rng.Range(-678575, 2973483);
  // 864000000 ten-thousandths of a second make one day.
  std::uint32_t time = rng.Below(864000000);
  // A third of the times end in exactly 5000, the ties that TimeSeconds rounds to even.
  if (rng.Below(3) == 0) time = time / 10000 * 10000 + 5000;  // an exact half second
  // The time part never changes the day number.
  if (name == "DAY_NUMBER") return {{Stamp(day, time)}, WantDouble(static_cast<double>(day))};
  if (name == "TIME_SECONDS") return {{Stamp(day, time)}, WantInt(TimeSeconds(time))};
  if (name == "WEEKDAY_ISO") return {{Stamp(day, time)}, WantInt(WeekdayIso(day))};
  if (name == "MONTHS_BETWEEN") {
    // Half the time a second date within 400 days, clamped to the range, so spans of 0 or 1 month
    // come up often.
    const std::int32_t second = rng.Below(2) == 0
                                    ? rng.Range(-678575, 2973483)
                                    : std::clamp(day + rng.Range(-400, 400), -678575, 2973483);
    return {{Stamp(day, time), Stamp(second, rng.Below(864000000))},
            WantInt(MonthsBetween(day, second))};
  }
  if (name == "STR_LENGTH") {
    // The tag plus up to 989 bytes, none of them NUL.
    const std::string s = tag + rng.Bytes(rng.Below(990));
    return {{Text(s)}, WantInt(static_cast<std::int64_t>(s.size()))};
  }
  if (name == "SUB_STR") {
    // One text in 20 is empty.
    const std::string s = rng.Below(20) == 0 ? std::string() : tag + rng.Bytes(rng.Below(300));
    const auto len = static_cast<std::int32_t>(s.size());
    // Starts mostly from -3 to len + 2, around both ends, now and then any int32; counts from -2
    // to len + 3, now and then INT32_MAX.
    const std::int32_t start = rng.Below(10) == 0 ? rng.Int() : rng.Range(-3, len + 2);
    const std::int32_t count = rng.Below(10) == 0 ? 2147483647 : rng.Range(-2, len + 3);
    const auto [null, piece] = SubStr(s, start, count);
    return {{Text(s), Int(start), Int(count)}, null ? WantNull() : WantText(piece)};
  }
  if (name == "STRIP_PREFIX") {
    const std::string s = tag + rng.Bytes(rng.Below(200));
    std::string prefix;
    switch (rng.Below(4)) {
      case 0:
        // A true prefix of s, possibly empty or the whole of s.
        prefix = s.substr(0, rng.Below(static_cast<std::uint32_t>(s.size()) + 1));
        break;
      case 1:
        // The start of another thread's tag.
        prefix = "w" + std::to_string(writer_) + "t" + std::to_string(thread_ + 1) + "i";
        break;
      case 2:
        // One byte longer than s, so it never matches.
        prefix = s + "x";
        break;
      default:
        prefix = tag;
        break;
    }
    return {{Text(s), Text(prefix)}, WantText(StripPrefix(s, prefix))};
  }
  if (name == "TO_UPPER" || name == "TO_LOWER" || name == "KOI8_TO_WIN1251" ||
      name == "WIN1251_TO_KOI8") {
    const std::string s = tag + rng.Bytes(rng.Below(400));
    const ByteMaps& m = Maps();
    const auto& map = name == "TO_UPPER"          ? m.upper
                      : name == "TO_LOWER"        ? m.lower
                      : name == "KOI8_TO_WIN1251" ? m.koi_to_win
                                                  : m.win_to_koi;
    return {{Text(s)}, WantText(MapBytes(s, map))};
  }
  if (name == "LIST_ITEM" || name == "IN_LIST") {
    // Items tagged with thread and iteration; some quoted with commas,
    // blanks and doubled quotes inside, some empty (never the first).
    std::vector<std::string> items;
    std::string list;
    // 1 to 12 items.
    const std::uint32_t count = 1 + rng.Below(12);
    // Blanks and tabs around the commas; the wanted items hold none, so the function must drop
    // them.
    static const char* kSeparators[] = {",", ", ", " ,", "\t,\t", " , "};
    for (std::uint32_t j = 0; j < count; ++j) {
      std::string item, written;
      // Shape 0 is an empty item, 1 a plain one, 2 a quoted one; the first item is always 1 or 2.
      const std::uint32_t shape = j == 0 ? 1 + rng.Below(2) : rng.Below(3);
      if (shape == 1) {
        item = tag + "." + std::to_string(j) + rng.Bytes(rng.Below(6), true);
        // Plain items lose commas and quotes; printable bytes contain no blank.
        item.erase(
            std::remove_if(item.begin(), item.end(), [](char c) { return c == ',' || c == '"'; }),
            item.end());
        written = item;
      } else if (shape == 2) {
        item = tag + ", \"" + std::to_string(j) + "\" x";
        // item is the value; written is its quoted form, with the inner quotes doubled.
        written = "\"" + tag + ", \"\"" + std::to_string(j) + "\"\" x\"";
      }
      items.push_back(item);
      if (j != 0) list += kSeparators[rng.Below(std::size(kSeparators))];
      list += written;
    }
    if (name == "LIST_ITEM") {
      // A null list or a null index gives null.
      if (rng.Below(25) == 0) return {{Null(), Int(0)}, WantNull()};
      if (rng.Below(25) == 0) return {{Text(list), Null()}, WantNull()};
      const std::int32_t index = rng.Range(-1, static_cast<std::int32_t>(count));
      // Index -1 and index count are out of range; an empty item also gives null rather than an
      // empty text.
      if (index < 0 || index >= static_cast<std::int32_t>(count) ||
          items[static_cast<std::size_t>(index)].empty()) {
        return {{Text(list), Int(index)}, WantNull()};
      }
      return {{Text(list), Int(index)}, WantText(items[static_cast<std::size_t>(index)])};
    }
    std::string needle;
    switch (rng.Below(5)) {
      case 0:
      case 1:
        // May pick an empty item, and then the empty needle is wanted as found.
        needle = items[rng.Below(count)];
        break;
      case 2:
        // The first item with a trailing blank, which no item equals.
        needle = items[0] + " ";
        break;
      case 3:
        needle = "w" + std::to_string(writer_) + "t" + std::to_string(thread_ + 1) + "i" +
                 std::to_string(iteration) + ".0";
        break;
      default:
        // A lowercased copy; the wanted answer comes from exact comparison, so it is found only
        // when lowering changed nothing.
        needle = MapBytes(items[0], Maps().lower);
        break;
    }
    // A null needle answers 0, not null.
    if (rng.Below(25) == 0) return {{Null(), Text(list)}, WantInt(0)};
    const bool found = std::find(items.begin(), items.end(), needle) != items.end();
    return {{Text(needle), Text(list)}, WantInt(found ? 1 : 0)};
  }
  if (name == "IN_NUMBER_LIST") {
    // Numbers and ranges from the thread's and iteration's own values; the
    // key is one of them, inside a range, or any number.
    struct Piece {
      std::int32_t lo, hi;
    };
    std::vector<Piece> pieces;
    std::string list;
    // 1 to 8 pieces.
    const std::uint32_t count = 1 + rng.Below(8);
    for (std::uint32_t j = 0; j < count; ++j) {
      if (j != 0) list += rng.Below(2) == 0 ? "," : ", ";
      if (rng.Below(3) == 0) {
        // lo is never negative and always written in decimal; hi runs from lo - 3 to lo + 300, so
        // a range may be empty.
        const std::int32_t lo = thread_ * 100000 + iteration * 10 + rng.Range(0, 5000);
        const std::int32_t hi = lo + rng.Range(-3, 300);
        pieces.push_back({lo, hi});
        list += std::to_string(lo) + "-" +
                (rng.Below(2) == 0 ? std::to_string(hi)
                                   : WriteNumber(static_cast<std::uint32_t>(hi), rng));
      } else {
        // A quarter of the single values are any int32.
        const std::int32_t v =
            rng.Below(4) == 0 ? rng.Int() : thread_ * 100000 + iteration * 10 + rng.Range(0, 5000);
        pieces.push_back({v, v});
        list += WriteNumber(static_cast<std::uint32_t>(v), rng);
      }
    }
    std::int32_t key;
    switch (rng.Below(3)) {
      case 0: {
        const Piece& p = pieces[rng.Below(count)];
        // A reversed range offers only lo, found only if another piece covers it.
        key = p.lo <= p.hi ? rng.Range(p.lo, p.hi) : p.lo;
        break;
      }
      case 1:
        // The window reaches 5300 past the base, the highest end any range can have, so hits and
        // misses both come up.
        key = thread_ * 100000 + iteration * 10 + rng.Range(0, 5300);
        break;
      default:
        key = rng.Int();
        break;
    }
    bool found = false;
    // The same inclusive test serves ranges and single values.
    for (const Piece& p : pieces) found = found || (p.lo <= key && key <= p.hi);
    // A null key answers 0.
    if (rng.Below(25) == 0) return {{Text(list), Null()}, WantInt(0)};
    return {{Text(list), Int(key)}, WantInt(found ? 1 : 0)};
  }
  if (name == "BLOB_PARAM") {
    // A settings text of name=value lines with mixed line breaks, written in
    // segments of 1 to 700 bytes; a later line repeats a name (the first wins).
    std::vector<std::pair<std::string, std::string>> lines;
    // 2 to 61 lines.
    const std::uint32_t count = 2 + rng.Below(60);
    std::string text;
    static const char* kBreaks[] = {"\r\n", "\n", "\r"};
    for (std::uint32_t j = 0; j < count; ++j) {
      std::string key = "key" + std::to_string(j) + "_" + tag;
      // Values contain '=' after the tag, so the name must end at the first '='; a value ends in a
      // blank when no random bytes follow, and the wanted answer keeps it.
      std::string value = tag + "=v" + std::to_string(j) + " " + rng.Bytes(rng.Below(200), true);
      // The last line reuses an earlier name with another value.
      if (j + 1 == count && j > 0) key = lines[rng.Below(j)].first;  // a repeated name
      lines.emplace_back(key, value);
      text += key + "=" + value + kBreaks[rng.Below(3)];
    }
    const ISC_QUAD id = WriteBlob(text, rng);
    // pick == count asks for a name that is absent.
    const std::uint32_t pick = rng.Below(count + 1);
    if (pick == count) return {{Text("absent_" + tag), Blob(id)}, WantNull()};
    std::string asked = lines[pick].first;
    std::string want;
    for (const auto& [k, v] : lines) {
      if (k == asked) {
        want = v;
        break;
      }
    }
    // Half the asks are uppercased and must still find the line.
    if (rng.Below(2) == 0) asked = MapBytes(asked, Maps().upper);  // names match without case
    return {{Text(asked), Blob(id)}, WantText(want)};
  }
  if (name == "KEY_SERIES") {
    // One time in 8 a short printable key of under 8 bytes; an empty draw falls through to the
    // digit key.
    std::string key = rng.Below(8) == 0 ? rng.Bytes(rng.Below(8), true) : std::string();
    if (key.empty()) {
      // 8 to 15 bytes, about one in 12 a letter.
      const std::uint32_t n = 8 + rng.Below(8);
      for (std::uint32_t j = 0; j < n; ++j)
        key += static_cast<char>(rng.Below(12) == 0 ? 'a' + rng.Below(26) : '0' + rng.Below(10));
    }
    return {{Text(key)}, WantInt(KeySeries(key))};
  }
  if (name == "FIXED_PASSWORD") {
    const std::string text = rng.Bytes(rng.Below(16), true) + (rng.Below(3) == 0 ? tag : "");
    // Texts of 4 bytes or more want the fixed answer, shorter ones an empty text.
    return {{Text(text)}, WantText(text.size() >= 4 ? "mivt" : "")};
  }
  // LOG_ERROR
  return {{Text(LogMessage(writer_, thread_, iteration))}, WantInt(0)};
}

// Runs the workers on their own threads, waits for all of them, then judges the whole run; returns
// 0 or 1.
int RunCommand(const std::string& database, int writer, int threads, int iterations, int seconds,
               bool check_answers) {
  Shared shared;
  shared.threads = threads;
  shared.check_answers = check_answers;
  shared.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // Threads that ended by ClientError.
  std::atomic<int> broken{0};
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    // t by value, the rest by reference; all of it outlives the join.
    pool.emplace_back([&, t] {
      try {
        Worker worker(database, writer, t, shared);
        worker.Run(iterations);
      } catch (const ClientError& e) {
        broken.fetch_add(1);
        std::lock_guard<std::mutex> lock(shared.mutex);
        std::fprintf(stderr, "FAIL thread %d: %s\n", t, e.what.c_str());
        // Let the others go on rather than wait for a thread that is gone.
        shared.threads = std::max(0, shared.threads - 1);
        shared.cv.notify_all();
      }
    });
  }
  for (std::thread& t : pool) t.join();
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Every thread makes 26 calls per iteration.
  const long expected =
      static_cast<long>(threads) * iterations * static_cast<long>(kFunctions.size());
  bool ok = broken == 0 && shared.failures == 0;
  if (shared.out_of_time) {
    std::fprintf(stderr, "FAIL the iterations did not finish within %d s\n", seconds);
    ok = false;
  }
  if (shared.calls != expected) {
    std::fprintf(stderr, "FAIL %ld calls made, %ld planned\n", shared.calls.load(), expected);
    ok = false;
  }
  // A thread that failed before registering leaves fewer ids, which fails the run as well.
  if (static_cast<int>(shared.connections.size()) != threads) {
    std::fprintf(stderr, "FAIL %zu distinct attachments for %d threads\n",
                 shared.connections.size(), threads);
    ok = false;
  }
  std::printf(
      "%s: writer %d: %d threads on %zu attachments, %d iterations each: %ld calls of the 26 "
      "functions, "
      "%s; up to %d calls inside the engine at once; %.1f s\n",
      ok ? "ok" : "FAIL", writer, threads, shared.connections.size(), iterations,
      shared.calls.load(),
      check_answers ? (std::to_string(shared.failures.load()) + " wrong").c_str()
                    : "answers not compared",
      shared.most_inside.load(), elapsed);
  return ok ? 0 : 1;
}

// ---- The log check --------------------------------------------------------

bool Digits(std::string_view s, std::size_t at, std::size_t n, int lo, int hi) {
  int v = 0;
  // Callers keep at + n within s.
  for (std::size_t k = at; k < at + n; ++k) {
    if (s[k] < '0' || s[k] > '9') return false;
    v = v * 10 + (s[k] - '0');
  }
  return v >= lo && v <= hi;
}

// "dd.mm.yy hh:nn:ss:zzz:" with every field in its range.
bool TimestampPrefix(std::string_view line) {
  // The message starts right after the 22-character prefix.
  if (line.size() < 22) return false;
  const std::string_view marks = line.substr(0, 22);
  static constexpr char kShape[] = "dd.dd.dd dd:dd:dd:ddd:";
  for (std::size_t k = 0; k < 22; ++k) {
    // Fixed characters must match exactly; each 'd' place is checked as a digit, with its range,
    // below.
    if (kShape[k] != 'd' && marks[k] != kShape[k]) return false;
  }
  // Day 1..31, month 1..12, two-digit year, hour 0..23, minute 0..59, seconds up to 60,
  // milliseconds 0..999.
  return Digits(line, 0, 2, 1, 31) && Digits(line, 3, 2, 1, 12) && Digits(line, 6, 2, 0, 99) &&
         Digits(line, 9, 2, 0, 23) && Digits(line, 12, 2, 0, 59) && Digits(line, 15, 2, 0, 60) &&
         Digits(line, 18, 3, 0, 999);
}

// Returns 0 when the log holds exactly the listed writers' lines, each whole and each thread's in
// order, 1 when it doesn't, 2 for a bad argument.
int CheckLogCommand(const std::string& path, const std::vector<std::string>& listed) {
  // writer -> {threads, iterations}; (writer, thread) -> next iteration.
  std::map<int, std::pair<int, int>> writers;
  std::map<std::pair<int, int>, int> next;
  long expected = 0;
  for (const std::string& entry : listed) {
    int w = 0, t = 0, n = 0;
    // THREADS must be positive; ITERATIONS may be 0.
    if (std::sscanf(entry.c_str(), "%d:%d:%d", &w, &t, &n) != 3 || t <= 0 || n < 0) {
      std::fprintf(stderr, "bad writer %s (want WRITER:THREADS:ITERATIONS)\n", entry.c_str());
      return 2;
    }
    writers[w] = {t, n};
    // Every listed thread starts due at iteration 0.
    for (int k = 0; k < t; ++k) next[{w, k}] = 0;
    expected += static_cast<long>(t) * n;
  }
  // Read in binary so every byte, CR included, is kept; a stray CR then fails the exact message
  // comparison.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "FAIL no log at %s\n", path.c_str());
    return 1;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  long problems = 0, lines = 0;
  // How often the next line came from another process (writer) or another
  // thread: a measure of how much the writers really overlapped.
  long other_writer = 0, other_thread = 0;
  std::pair<int, int> last{-1, -1};
  auto problem = [&](long line, const std::string& what) {
    if (++problems <= 20) std::fprintf(stderr, "FAIL log line %ld: %s\n", line, what.c_str());
  };
  if (!text.empty() && text.back() != '\n') problem(0, "the log does not end with a line feed");
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line with no LF is still checked.
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    at = end + 1;
    ++lines;
    // A line split in two leaves a piece without a timestamp.
    if (!TimestampPrefix(line)) {
      problem(lines, "no timestamp: [" + Shown(std::string(line)) + "]");
      continue;
    }
    const std::string message(line.substr(22));
    int w = -1, t = -1, i = -1;
    // sscanf reads only the head; the exact comparison below checks the rest.
    if (std::sscanf(message.c_str(), "w%d thread %d iteration %d ", &w, &t, &i) != 3) {
      problem(lines, "not a test message: [" + Shown(message) + "]");
      continue;
    }
    const auto writer = writers.find(w);
    if (writer == writers.end() || t < 0 || t >= writer->second.first || i < 0 ||
        i >= writer->second.second) {
      problem(lines, "from no listed writer, thread and iteration: [" + Shown(message) + "]");
      continue;
    }
    // A byte-for-byte comparison with the regenerated message catches cut, glued or altered lines.
    if (message != LogMessage(w, t, i)) {
      problem(lines, "message changed or split: [" + Shown(message) + "]");
      continue;
    }
    // Counts how often consecutive lines switch writer or thread.
    if (last.first >= 0 && last.first != w) ++other_writer;
    if (last.first >= 0 && last != std::make_pair(w, t)) ++other_thread;
    last = {w, t};
    int& want = next[{w, t}];
    // A lost line shows as a gap, a doubled one as a repeat.
    if (i != want) {
      problem(lines, "writer " + std::to_string(w) + " thread " + std::to_string(t) +
                         ": iteration " + std::to_string(i) + " where " + std::to_string(want) +
                         " was due");
    }
    // Resyncs to i + 1, so one lost line is reported once and not at every later line.
    want = i + 1;
  }
  // Catches threads whose last lines are missing.
  for (const auto& [key, due] : next) {
    const int iterations = writers[key.first].second;
    if (due != iterations) {
      problem(lines, "writer " + std::to_string(key.first) + " thread " +
                         std::to_string(key.second) + ": last line for iteration " +
                         std::to_string(due - 1) + ", want " + std::to_string(iterations - 1));
    }
  }
  // The total catches extra or missing lines the checks above let through.
  if (lines != expected)
    problem(lines, std::to_string(lines) + " lines, want " + std::to_string(expected));
  std::printf(
      "%s: %s: %ld lines from %zu writers checked whole and in order, %ld problems; "
      "%ld times the next line came from another writer, %ld times from another thread\n",
      problems == 0 ? "ok" : "FAIL", path.c_str(), lines, writers.size(), problems, other_writer,
      other_thread);
  return problems == 0 ? 0 : 1;
}

int Usage(const char* self) {
  std::fprintf(stderr,
               "usage: %s run DATABASE WRITER THREADS ITERATIONS SECONDS\n"
               "       %s run-control DATABASE WRITER THREADS ITERATIONS SECONDS\n"
               "       %s check-log LOGFILE WRITER:THREADS:ITERATIONS...\n",
               self, self, self);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // run-control takes the same arguments as run, with answer checks off.
  const bool control = argc >= 2 && std::strcmp(argv[1], "run-control") == 0;
  if (argc == 7 && (control || std::strcmp(argv[1], "run") == 0)) {
    const int writer = std::atoi(argv[3]), threads = std::atoi(argv[4]);
    const int iterations = std::atoi(argv[5]), seconds = std::atoi(argv[6]);
    // atoi gives 0 for text that isn't a number, so such THREADS or SECONDS are rejected here.
    if (writer < 0 || threads < 1 || iterations < 0 || seconds < 1) return Usage(argv[0]);
    return RunCommand(argv[2], writer, threads, iterations, seconds, !control);
  }
  if (argc >= 4 && std::strcmp(argv[1], "check-log") == 0) {
    // Every argument after the log path is one WRITER:THREADS:ITERATIONS entry.
    return CheckLogCommand(argv[2], std::vector<std::string>(argv + 3, argv + argc));
  }
  return Usage(argv[0]);
}
