#include "blob/blob_field.h"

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
// "=", CR and LF are each the only byte that folds to itself: a name holding
// none of them can never take a line's "=" or line break for a name byte.
constexpr bool OnlyItselfFoldsTo(unsigned char c) {
  for (unsigned b = 0; b < 256; ++b) {
    if ((kNameFold[b] == c) != (b == c)) return false;
  }
  return true;
}
static_assert(OnlyItselfFoldsTo('=') && OnlyItselfFoldsTo('\r') && OnlyItselfFoldsTo('\n'));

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

// The first CR or LF in [p, end), or end.
const char* FindLineBreak(const char* p, const char* end) noexcept {
  while (p != end && *p != '\r' && *p != '\n') ++p;
  return p;
}

// The line walk over the text as it arrives, one state per place a segment
// boundary can fall:
//   kName    within a line's first bytes, which so far fold equal to the
//            first `matched_` bytes of the name;
//   kSkip    within a line that cannot match: its rest is stepped over;
//   kAfterCr right after a CR that ended a line: an LF here belongs to it;
//   kValue   within the matching line's value, which is collected;
//   kDone    the value is complete.
// The name is not empty and holds no "=", CR or LF.
class LineMatcher final : public SegmentSink {
 public:
  LineMatcher(std::string_view name, std::pmr::string& value) noexcept : name_(name), value_(value) {}

  bool Take(const char* p, std::size_t size) override {
    const char* const end = p + size;
    while (p != end) {
      switch (state_) {
        case kName: {
          const auto b = static_cast<unsigned char>(*p);
          if (matched_ < name_.size() &&
              kNameFold[b] == kNameFold[static_cast<unsigned char>(name_[matched_])]) {
            ++matched_;  // not "=", CR or LF: none of them folds to a name byte
            ++p;
          } else if (b == '=' && matched_ == name_.size()) {
            state_ = kValue;
            ++p;
          } else {
            state_ = kSkip;  // this byte may be the line's own break
          }
          break;
        }
        case kSkip:
          p = FindLineBreak(p, end);
          if (p == end) return true;
          EndLine(*p++);
          break;
        case kAfterCr:
          if (*p == '\n') ++p;
          StartLine();
          break;
        case kValue: {
          const char* const line_end = FindLineBreak(p, end);
          value_.append(p, static_cast<std::size_t>(line_end - p));
          if (line_end == end) return true;
          state_ = kDone;
          return false;
        }
        case kDone:
          return false;
      }
    }
    return state_ != kDone;
  }

  // After the last byte: whether a line matched (its value is complete).
  bool Matched() const noexcept { return state_ == kValue || state_ == kDone; }

 private:
  enum State : unsigned char { kName, kSkip, kAfterCr, kValue, kDone };

  void StartLine() noexcept {
    state_ = kName;
    matched_ = 0;
  }
  void EndLine(char brk) noexcept {
    if (brk == '\r') {
      state_ = kAfterCr;
    } else {
      StartLine();
    }
  }

  std::string_view name_;
  std::pmr::string& value_;
  State state_ = kName;
  std::size_t matched_ = 0;
};

}  // namespace

std::int32_t ReadBufferLength(std::int32_t max_segment_length) noexcept {
  if (max_segment_length < 0 || max_segment_length > kMaxSegmentLength) {
    return 0;
  }
  const std::int32_t length = max_segment_length + kReadBufferSlack;  // [16, 65551]
  return length > kMaxReadBuffer ? kMaxReadBuffer : length;
}

bool ReadBlobSegments(const BlobSource& blob, std::pmr::memory_resource* memory, SegmentSink& sink) {
  const std::int32_t buffer_length = ReadBufferLength(blob.max_segment_length);
  if (blob.get_segment == nullptr || buffer_length == 0) {
    return false;
  }
  ReadBuffer buffer(memory, static_cast<std::size_t>(buffer_length));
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
        return false;
      }
      continue;
    }
    zero_length_calls = 0;
    if (const void* nul = std::memchr(buffer.data(), 0, delivered)) {
      delivered = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - buffer.data());
    }
    if (delivered != 0 && !sink.Take(reinterpret_cast<const char*>(buffer.data()), delivered)) {
      return true;
    }
  }
}

std::string_view LookUpBlobField(const BlobSource& blob, std::string_view name, std::pmr::string& value) {
  value.clear();
  if (name.empty() || name.find_first_of("=\r\n") != std::string_view::npos) {
    return {};  // matches no line, whatever the BLOB holds
  }
  LineMatcher matcher(name, value);
  if (!ReadBlobSegments(blob, value.get_allocator().resource(), matcher) || !matcher.Matched()) {
    value.clear();
    return {};
  }
  return value;
}

}  // namespace velmo
