// The four in-place converters: UpperCase, LowerCase, Koi8ToWin1251 and
// Win1251ToKoi8. The whole input, NULs included, is laid in a buffer with a
// NUL and guard bytes behind it; each function must rewrite exactly the bytes
// before the first NUL, each by its byte table, and return the same pointer.
#include "udf/velmo_udf.h"
#include "fuzz_support.h"
#include "text/codepage.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Table = std::array<unsigned char, 256>;

// The case tables as the library documents them, by byte ranges.
Table UpperTable() {
  Table t{};
  for (unsigned b = 0; b < 256; ++b) {
    const bool down = (b >= 0x61 && b <= 0x7A) || (b >= 0xE0 && b <= 0xF6) || (b >= 0xF8 && b <= 0xFE);
    t[b] = static_cast<unsigned char>(b == 0xFF ? 0x59 : (down ? b - 0x20 : b));
  }
  return t;
}
Table LowerTable() {
  Table t{};
  for (unsigned b = 0; b < 256; ++b) {
    const bool up = (b >= 0x41 && b <= 0x5A) || (b >= 0xC0 && b <= 0xD6) || (b >= 0xD8 && b <= 0xDE);
    t[b] = static_cast<unsigned char>(up ? b + 0x20 : b);
  }
  return t;
}
// The code-page maps by a plain search of the 74 letter pairs.
Table PairTable(bool from_koi8u) {
  Table t{};
  for (unsigned b = 0; b < 256; ++b) {
    t[b] = static_cast<unsigned char>(b);
    for (const auto& p : velmo::WK_PAIR) {
      if ((from_koi8u ? p.koi8u : p.win1251) == b) {
        t[b] = from_koi8u ? p.win1251 : p.koi8u;
        break;
      }
    }
  }
  return t;
}

void CheckConverter(char* (*convert)(char*), const Table& table, const std::uint8_t* data,
                    std::size_t size, const char* name) {
  constexpr std::size_t kGuard = 8;
  std::vector<char> buffer(data, data + size);
  buffer.push_back('\0');
  buffer.insert(buffer.end(), kGuard, '\xAA');
  const std::vector<char> before = buffer;
  const std::size_t length = std::strlen(before.data());

  FUZZ_CHECK(convert(buffer.data()) == buffer.data(), name);
  FUZZ_CHECK(std::strlen(buffer.data()) == length, "the length never changes (no NUL written)");
  for (std::size_t i = 0; i < length; ++i) {
    FUZZ_CHECK(static_cast<unsigned char>(buffer[i]) == table[static_cast<unsigned char>(before[i])],
               "each byte goes through its table");
  }
  FUZZ_CHECK(std::memcmp(buffer.data() + length, before.data() + length, buffer.size() - length) == 0,
             "nothing from the NUL on is touched");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Table upper = UpperTable();
  static const Table lower = LowerTable();
  static const Table koi8_to_win = PairTable(true);
  static const Table win_to_koi8 = PairTable(false);

  CheckConverter(UpperCase, upper, data, size, "UpperCase returns its argument");
  CheckConverter(LowerCase, lower, data, size, "LowerCase returns its argument");
  CheckConverter(Koi8ToWin1251, koi8_to_win, data, size, "Koi8ToWin1251 returns its argument");
  CheckConverter(Win1251ToKoi8, win_to_koi8, data, size, "Win1251ToKoi8 returns its argument");

  FUZZ_CHECK(UpperCase(nullptr) == nullptr && LowerCase(nullptr) == nullptr &&
                 Koi8ToWin1251(nullptr) == nullptr && Win1251ToKoi8(nullptr) == nullptr,
             "a null text comes back unchanged");
  FUZZ_CHECK(fuzz::Allocated().calls == 0, "the in-place functions allocate nothing");
  return 0;
}
