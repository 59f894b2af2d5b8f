/*
 * Reads a call's arguments from the engine's input message and writes its result into the output
 * message, at the offsets of the Layout's slots. Every reader checks the slot's 16-bit null flag
 * first and gives a zero value for NULL. A text slot is a 16-bit length word followed by its
 * bytes. Each Return method writes the value first and clears the null flag last; ReturnNull only
 * sets the flag.
 */
#include "udr/call.h"

#include "numeric/loadable.h"

#include <cstring>

namespace velmo::udr {

namespace {

// A flag of 0 means a value is present. IsNull treats any other flag as NULL, while the writers
// only ever write these two values.
constexpr std::int16_t kNotNull = 0;
constexpr std::int16_t kNull = -1;

// memcpy lets a flag sit at any offset in the message, whether it is aligned or not.
std::int16_t ReadFlag(const unsigned char* message, unsigned offset) noexcept {
  std::int16_t flag;
  std::memcpy(&flag, message + offset, sizeof flag);
  return flag;
}

void WriteFlag(unsigned char* message, unsigned offset, std::int16_t flag) noexcept {
  std::memcpy(message + offset, &flag, sizeof flag);
}

}  // namespace

bool Call::IsNull(unsigned arg) const noexcept {
  return ReadFlag(in_, layout_.args[arg].null_offset) != kNotNull;
}

std::int32_t Call::Integer(unsigned arg) const noexcept {
  if (IsNull(arg)) return 0;
  std::int32_t value;
  std::memcpy(&value, in_ + layout_.args[arg].offset, sizeof value);
  return value;
}

double Call::Double(unsigned arg) const noexcept {
  return IsNull(arg) ? 0.0 : LoadableDouble(in_ + layout_.args[arg].offset);
}

// The date comes first and the time directly after it, each 32 bits, as in the server's record.
DateTime Call::Timestamp(unsigned arg) const noexcept {
  DateTime value{0, 0};
  if (!IsNull(arg)) {
    const unsigned char* p = in_ + layout_.args[arg].offset;
    std::memcpy(&value.date, p, sizeof value.date);
    std::memcpy(&value.time, p + sizeof value.date, sizeof value.time);
  }
  return value;
}

std::string_view Call::Text(unsigned arg) const noexcept { return TextPrefix(arg, layout_.args[arg].length); }

// Example: a declared length of 10, a length word of 12 and a limit of 5 give 5 bytes; a NUL at
// byte 3 among them cuts the view to 3.
std::string_view Call::TextPrefix(unsigned arg, std::size_t limit) const noexcept {
  if (IsNull(arg)) return {};
  const Slot& slot = layout_.args[arg];
  std::uint16_t size;
  std::memcpy(&size, in_ + slot.offset, sizeof size);
  // The engine never sends more than the declared bytes; a length word that
  // says more is not believed.
  std::size_t length = size < slot.length ? size : slot.length;
  if (length > limit) length = limit;
  const char* bytes = reinterpret_cast<const char*>(in_ + slot.offset + sizeof size);
  const void* nul = std::memchr(bytes, '\0', length);
  return {bytes, nul == nullptr ? length : static_cast<std::size_t>(static_cast<const char*>(nul) - bytes)};
}

ISC_QUAD Call::BlobId(unsigned arg) const noexcept {
  ISC_QUAD id{};
  if (!IsNull(arg)) std::memcpy(&id, in_ + layout_.args[arg].offset, sizeof id);
  return id;
}

void Call::ReturnNull() noexcept { WriteFlag(out_, layout_.result.null_offset, kNull); }

void Call::ReturnInteger(std::int32_t value) noexcept {
  std::memcpy(out_ + layout_.result.offset, &value, sizeof value);
  WriteFlag(out_, layout_.result.null_offset, kNotNull);
}

void Call::ReturnDouble(double value) noexcept {
  std::memcpy(out_ + layout_.result.offset, &value, sizeof value);
  WriteFlag(out_, layout_.result.null_offset, kNotNull);
}

// The declared length is counted in bytes, but the truncation error reports it in characters of
// the result's character set, next to the text's own character count. Once the text fits, the
// length word, the bytes and then the flag are written.
std::span<char> Call::ReturnCopyOf(std::string_view text) {
  const Slot& slot = layout_.result;
  if (text.size() > slot.length) {
    // As the engine reports a UDF's result that is longer than declared.
    RaiseTruncation(status_, slot.length / MaxBytesPerCharacter(slot.char_set),
                    CountCharacters(text, slot.char_set, slot.length));
  }
  const auto length = static_cast<std::uint16_t>(text.size());
  std::memcpy(out_ + slot.offset, &length, sizeof length);
  char* bytes = reinterpret_cast<char*>(out_ + slot.offset + sizeof length);
  if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
  WriteFlag(out_, slot.null_offset, kNotNull);
  return {bytes, text.size()};
}

void Call::ReturnText(std::string_view text) { ReturnCopyOf(text); }

void Call::ReturnTextOrNull(std::string_view text) {
  if (text.empty()) {
    ReturnNull();
  } else {
    ReturnText(text);
  }
}

}  // namespace velmo::udr
