// Strings through BIN_BIT, StrLength, SubStr, GetPostfix, GetKeyGen and
// YieldPassword. Input: start and count (4 bytes each, little-endian), a
// selector byte, then the subject and the prefix as two NUL-separated strings.
#include "udf/velmo_udf.h"
#include "fuzz_support.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The attribute keywords and their class, written out again from the
// library's documentation so that a changed table shows up here.
struct Keyword {
  const char* text;
  std::int32_t kind;
};
constexpr Keyword kKeywords[] = {
    {"USECASH", 1},       {"USEPIN", 1},         {"RESOURCES", 1},         {"USERPASSWORD", 1},
    {"GRAPHS", 1},        {"DISTANCETYPE", 1},   {"PAYSERVICES", 1},       {"FIXEDCOSTPARAMS", 1},
    {"KOEFFICIENTPARAMS", 1}, {"EXTRAVOLUMEPARAMS", 1}, {"USECOUPON", 1}, {"USEACCOUNT", 1},
    {"USEHOTEL", 1},      {"USECREDIT", 1},      {"GAMES", 1},             {"AUTOCALL", 1},
    {"ZAKCALL", 1},       {"MINVOLUME", 1},      {"MAXVOLUME", 1},         {"FREEVOLUME", 1},
    {"ROUNDVOLUME", 1},   {"INPUTZONE", 1},      {"TAXACCOUNT", 1},        {"TAXBOX", 1},
    {"TARIFPOLITICS", 1}, {"CURRENCY", 1},       {"SPLITGRAPH", 1},        {"PROVIDERID", 1},
    {"KCID", 2},
};

std::int32_t KeywordKind(std::string_view s) {
  for (const auto& k : kKeywords) {
    if (s == k.text) return k.kind;
  }
  return 0;
}

// SubStr by walking positions one at a time: position p (1-based) is taken
// when p >= max(start, 1) and fewer than `count` positions were taken before.
// Null (false) when start is beyond the end.
bool WalkSubStr(std::string_view s, std::int32_t start, std::int32_t count, std::string& out) {
  if (static_cast<std::int64_t>(start) > static_cast<std::int64_t>(s.size())) return false;
  out.clear();
  std::int64_t taken = 0;
  for (std::size_t p = 1; p <= s.size() && taken < count; ++p) {
    if (static_cast<std::int64_t>(p) >= start) {
      out.push_back(s[p - 1]);
      ++taken;
    }
  }
  return true;
}

// The series number by the library's documented rule: position p (2..8)
// adds 2^(p-2) when its byte is in that position's digit set.
std::int32_t KeySeries(std::string_view key) {
  static const char* const kSets[8] = {"", "01234", "13579", "24680", "12458", "23679", "34670", "45081"};
  if (key.size() < 8) return -1;
  std::int32_t n = 0;
  for (int p = 2; p <= 8; ++p) {
    if (std::string_view(kSets[p - 1]).find(key[static_cast<std::size_t>(p - 1)]) != std::string_view::npos) {
      n += 1 << (p - 2);
    }
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::int32_t start = in.Int32();
  const std::int32_t count = in.Int32();
  const std::uint8_t select = in.Byte();
  const std::string s = in.CString();
  const std::string prefix = in.CString();
  bool is_null = false;

  // BIN_BIT: exactly the listed keywords, case and length counting.
  FUZZ_CHECK(BIN_BIT(s.c_str()) == KeywordKind(s), "BIN_BIT classifies by the keyword table");

  // StrLength: the byte count.
  FUZZ_CHECK(StrLength(s.c_str()) == static_cast<std::int32_t>(s.size()), "StrLength is the byte count");

  // SubStr: the piece a position walk gives, in a buffer of length + 1.
  {
    std::string expected;
    bool has = WalkSubStr(s, start, count, expected);
    int before = fuzz::Allocated().calls;
    std::string got = fuzz::TakeResult(SubStr(s.c_str(), &start, &count), before, is_null);
    FUZZ_CHECK(is_null == !has, "SubStr is null exactly when start is beyond the end");
    FUZZ_CHECK(got == expected, "SubStr gives the walked piece");
    if (has && !expected.empty()) {
      // The piece stands in s at max(start, 1).
      const std::size_t at = start < 1 ? 0 : static_cast<std::size_t>(start - 1);
      FUZZ_CHECK(s.compare(at, got.size(), got) == 0, "SubStr piece stands at its start");
    }
    // A start a little before the end, so that short inputs reach the tail too.
    const std::int32_t near_end = static_cast<std::int32_t>(s.size()) - (select & 7);
    has = WalkSubStr(s, near_end, count, expected);
    before = fuzz::Allocated().calls;
    got = fuzz::TakeResult(SubStr(s.c_str(), &near_end, &count), before, is_null);
    FUZZ_CHECK(is_null == !has && got == expected, "SubStr near the end gives the walked piece");
  }

  // GetPostfix: the subject less one leading prefix.
  {
    const bool strip = !prefix.empty() && s.starts_with(prefix);
    const std::string expected = strip ? s.substr(prefix.size()) : s;
    int before = fuzz::Allocated().calls;
    std::string got = fuzz::TakeResult(GetPostfix(s.c_str(), prefix.c_str()), before, is_null);
    FUZZ_CHECK(!is_null && got == expected, "GetPostfix takes off one leading prefix");
    // The subject's own head as a prefix always comes off.
    const std::string head = s.substr(0, select % (s.size() + 1));
    before = fuzz::Allocated().calls;
    got = fuzz::TakeResult(GetPostfix(s.c_str(), head.c_str()), before, is_null);
    FUZZ_CHECK(!is_null && got == (head.empty() ? s : s.substr(head.size())), "GetPostfix of a real head");
  }

  // Null pointers, as an SQL NULL or a broken caller would pass them.
  {
    const int before = fuzz::Allocated().calls;
    FUZZ_CHECK(SubStr(nullptr, &start, &count) == nullptr, "SubStr of null");
    FUZZ_CHECK(SubStr(s.c_str(), nullptr, &count) == nullptr, "SubStr with null start");
    FUZZ_CHECK(SubStr(s.c_str(), &start, nullptr) == nullptr, "SubStr with null count");
    FUZZ_CHECK(GetPostfix(nullptr, prefix.c_str()) == nullptr, "GetPostfix of null");
    FUZZ_CHECK(GetPostfix(s.c_str(), nullptr) == nullptr, "GetPostfix with null prefix");
    FUZZ_CHECK(fuzz::Allocated().calls == before, "null arguments allocate nothing");
    FUZZ_CHECK(BIN_BIT(nullptr) == 0 && StrLength(nullptr) == 0 && GetKeyGen(nullptr) == -1,
               "null strings read as empty");
    FUZZ_CHECK(YieldPassword(nullptr) == nullptr, "YieldPassword of null");
  }

  // GetKeyGen: -1 or 0..127, by the digit sets; a key is read only to its
  // eighth byte, so a copy cut there and one with another first byte agree.
  {
    const std::int32_t series = GetKeyGen(s.c_str());
    FUZZ_CHECK(series == -1 || (series >= 0 && series <= 127), "GetKeyGen is -1 or 0..127");
    FUZZ_CHECK(series == KeySeries(s), "GetKeyGen follows the digit sets");
    if (s.size() >= 8) {
      std::string cut = s.substr(0, 8);
      cut[0] = static_cast<char>(select | 1);
      FUZZ_CHECK(GetKeyGen(cut.c_str()) == series, "GetKeyGen ignores byte 1 and bytes after 8");
    }
  }

  // YieldPassword: in place, "mivt" for 4 or more characters, else empty;
  // nothing past the first five bytes (or past the NUL) changes.
  {
    std::vector<char> buffer(s.begin(), s.end());
    buffer.push_back('\0');
    buffer.insert(buffer.end(), {'\x7f', '\x7f'});  // guard bytes behind the NUL
    const std::vector<char> before = buffer;
    char* result = YieldPassword(buffer.data());
    FUZZ_CHECK(result == buffer.data(), "YieldPassword returns the caller's buffer");
    const std::size_t changed = s.size() >= 4 ? 5 : 1;
    if (s.size() >= 4) {
      FUZZ_CHECK(std::memcmp(buffer.data(), "mivt", 5) == 0, "YieldPassword writes mivt and a NUL");
    } else {
      FUZZ_CHECK(buffer[0] == '\0', "YieldPassword empties a short text");
    }
    FUZZ_CHECK(std::equal(buffer.begin() + static_cast<std::ptrdiff_t>(changed), buffer.end(),
                          before.begin() + static_cast<std::ptrdiff_t>(changed)),
               "YieldPassword leaves the rest of the buffer");
  }
  return 0;
}
