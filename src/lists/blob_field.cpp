#include "lists/blob_field.h"

#include <array>
#include <cstring>

namespace velmo {

namespace {

// The name fold: ISO 8859-1 lower case applied to bytes, the same byte map as
// the lower-case table of the case functions.
//   0x41..0x5A  A..Z  -> +0x20
//   0xC0..0xD6        -> +0x20
//   0xD7              (multiplication sign) unchanged
//   0xD8..0xDE        -> +0x20
//   everything else   unchanged (0xDF..0xFF included)
constexpr std::array<unsigned char, 256> MakeNameFold() {
  std::array<unsigned char, 256> fold{};
  for (unsigned b = 0; b < 256; ++b) {
    const bool upper = (b >= 0x41 && b <= 0x5A) || (b >= 0xC0 && b <= 0xD6) || (b >= 0xD8 && b <= 0xDE);
    fold[b] = static_cast<unsigned char>(upper ? b + 0x20 : b);
  }
  return fold;
}
constexpr std::array<unsigned char, 256> kNameFold = MakeNameFold();

static_assert(kNameFold['A'] == 'a' && kNameFold['Z'] == 'z' && kNameFold['a'] == 'a');
static_assert(kNameFold[0xC0] == 0xE0 && kNameFold[0xD6] == 0xF6 && kNameFold[0xD8] == 0xF8 &&
              kNameFold[0xDE] == 0xFE);
static_assert(kNameFold[0xD7] == 0xD7 && kNameFold[0xDF] == 0xDF && kNameFold[0xF7] == 0xF7 &&
              kNameFold[0xFF] == 0xFF);
// Only "=" folds to "=": a line's name (which holds no "=") can never match a
// requested name holding one.
constexpr bool OnlyEqualsFoldsToEquals() {
  for (unsigned b = 0; b < 256; ++b) {
    if ((kNameFold[b] == '=') != (b == '=')) return false;
  }
  return true;
}
static_assert(OnlyEqualsFoldsToEquals());

bool SameName(const char* line, std::string_view name) noexcept {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (kNameFold[static_cast<unsigned char>(line[i])] !=
        kNameFold[static_cast<unsigned char>(name[i])]) {
      return false;
    }
  }
  return true;
}

// The read buffer, taken from `memory` and given back on every path out.
class ReadBuffer {
 public:
  ReadBuffer(std::pmr::memory_resource* memory, std::size_t size)
      : memory_(memory), size_(size), data_(static_cast<unsigned char*>(memory->allocate(size, 1))) {}
  ~ReadBuffer() { memory_->deallocate(data_, size_, 1); }
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;
  unsigned char* data() const noexcept { return data_; }

 private:
  std::pmr::memory_resource* memory_;
  std::size_t size_;
  unsigned char* data_;
};

}  // namespace

std::int32_t ReadBufferLength(std::int32_t max_segment_length) noexcept {
  if (max_segment_length < 0 || max_segment_length > kMaxSegmentLength) {
    return 0;
  }
  const std::int32_t length = max_segment_length + kReadBufferSlack;  // [16, 65551]
  return length > kMaxReadBuffer ? kMaxReadBuffer : length;
}

bool ReadBlobText(const BlobSource& blob, std::pmr::string& text) {
  text.clear();
  const std::int32_t buffer_length = ReadBufferLength(blob.max_segment_length);
  if (blob.get_segment == nullptr || buffer_length == 0) {
    return false;
  }
  // The server's total length spares most of the regrowth; a record that
  // overstates it costs at most kMaxReserve bytes for the call.
  if (blob.total_length > 0) {
    text.reserve(static_cast<std::size_t>(blob.total_length < kMaxReserve ? blob.total_length
                                                                          : kMaxReserve));
  }
  ReadBuffer buffer(text.get_allocator().resource(), static_cast<std::size_t>(buffer_length));
  std::int32_t zero_length_calls = 0;
  for (;;) {
    unsigned short length = 0;
    const short result = blob.get_segment(blob.handle, buffer.data(),
                                          static_cast<unsigned short>(buffer_length), &length);
    if ((result & 0xFF) == 0) {  // the end; the length of this call is not used
      return true;
    }
    // 1 (whole segment) and -1 (fragment) both deliver bytes. Never trust a
    // length beyond the buffer.
    std::size_t delivered = length < buffer_length ? length : static_cast<std::size_t>(buffer_length);
    if (delivered == 0) {
      if (++zero_length_calls >= kZeroLengthCallLimit) {
        text.clear();
        return false;
      }
      continue;
    }
    zero_length_calls = 0;
    if (const void* nul = std::memchr(buffer.data(), 0, delivered)) {
      delivered = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - buffer.data());
    }
    text.append(reinterpret_cast<const char*>(buffer.data()), delivered);
  }
}

std::string_view FindBlobField(std::string_view text, std::string_view name) noexcept {
  const std::size_t n = name.size();
  if (n == 0 || name.find('=') != std::string_view::npos) {
    return {};
  }
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    const char* line_end = p;
    while (line_end != end && *line_end != '\r' && *line_end != '\n') ++line_end;
    // The line [p, line_end) matches when its first "=" stands right after n
    // bytes that fold to the name (the name holds no "=", so neither do they).
    if (static_cast<std::size_t>(line_end - p) > n && p[n] == '=' && SameName(p, name)) {
      return {p + n + 1, static_cast<std::size_t>(line_end - (p + n + 1))};
    }
    p = line_end;
    if (p != end && *p == '\r') ++p;
    if (p != end && *p == '\n') ++p;
  }
  return {};
}

std::string_view LookUpBlobField(const BlobSource& blob, std::string_view name,
                                 std::pmr::string& text) {
  if (name.empty() || name.find('=') != std::string_view::npos) {
    return {};  // matches no line, whatever the BLOB holds
  }
  if (!ReadBlobText(blob, text)) {
    return {};
  }
  return FindBlobField(text, name);
}

}  // namespace velmo
