/*
 * Turns the engine's message metadata for one declared function into cached offsets, and rejects
 * declarations that do not match the entry point's Definition. ReadFunctionName builds the name
 * used in every error. ReadLayout then fetches the input and output metadata, checks the counts,
 * and calls ReadSlot for each argument and for the result; ReadSlot checks the type with Fits and
 * the position against the message length. Each engine call is followed by status.Check, so an
 * engine error stops the read by throwing Raised, with the error left in the status.
 */
#include "udr/layout.h"

#include "udr/held.h"

#include <cstdio>
#include <cstring>

namespace velmo::udr {

namespace {

using Firebird::IMessageMetadata;

// The SQL name of a message type, for the errors of a declaration that does
// not fit.
const char* TypeName(unsigned type, int scale) noexcept {
  // An integer type with a non-zero scale is a scaled NUMERIC or DECIMAL, so the error names that
  // form rather than INTEGER.
  switch (type) {
    case SQL_VARYING: return "VARCHAR";
    case SQL_TEXT: return "CHAR";
    case SQL_DOUBLE: return "DOUBLE PRECISION";
    case SQL_FLOAT: return "FLOAT";
    case SQL_LONG: return scale == 0 ? "INTEGER" : "NUMERIC or DECIMAL";
    case SQL_SHORT: return scale == 0 ? "SMALLINT" : "NUMERIC or DECIMAL";
    case SQL_INT64: return scale == 0 ? "BIGINT" : "NUMERIC or DECIMAL";
    case SQL_TIMESTAMP: return "TIMESTAMP";
    case SQL_TYPE_DATE: return "DATE";
    case SQL_TYPE_TIME: return "TIME";
    case SQL_BLOB: return "BLOB";
    case SQL_BOOLEAN: return "BOOLEAN";
    default: return "another type";
  }
}

const char* KindName(Kind kind) noexcept {
  switch (kind) {
    case Kind::kInteger: return "INTEGER";
    case Kind::kDouble: return "DOUBLE PRECISION";
    case Kind::kTimestamp: return "TIMESTAMP";
    case Kind::kBlob: return "BLOB";
    case Kind::kText: return "VARCHAR";
  }
  // Reached only for a value outside the five enumerators, each of which returns above.
  return "?";
}

// The message type and value size a kind takes (texts: any size the engine
// accepts for a VARCHAR).
bool Fits(Kind kind, unsigned type, int scale, unsigned length) noexcept {
  // INTEGER also needs scale 0, so a NUMERIC(9,2) stored as SQL_LONG is rejected; DOUBLE has no
  // scale check. A text's length may be up to 65535, the most its 2-byte length word can hold.
  switch (kind) {
    case Kind::kInteger: return type == SQL_LONG && scale == 0 && length == 4;
    case Kind::kDouble: return type == SQL_DOUBLE && length == 8;
    case Kind::kTimestamp: return type == SQL_TIMESTAMP && length == 8;
    case Kind::kBlob: return type == SQL_BLOB && length == sizeof(ISC_QUAD);
    case Kind::kText: return type == SQL_VARYING && length <= 0xFFFFu;
  }
  return false;
}

// Reads value `index` of `message` into a Slot, checking its type and that
// it lies inside the message. `what` names it in an error ("argument 2",
// "the result").
Slot ReadSlot(const Status& status, IMessageMetadata* message, unsigned index, Kind kind,
              const char* what, const Definition& definition, std::string_view function) {
  Firebird::CheckStatusWrapper* st = status.get();
  // Clearing the low bit drops the engine's nullable marker, so SQL_LONG and SQL_LONG + 1 compare
  // equal.
  const unsigned type = message->getType(st, index) & ~1u;
  status.Check();
  const int scale = message->getScale(st, index);
  status.Check();
  Slot slot;
  slot.length = message->getLength(st, index);
  status.Check();
  slot.offset = message->getOffset(st, index);
  status.Check();
  slot.null_offset = message->getNullOffset(st, index);
  status.Check();
  slot.char_set = message->getCharSet(st, index);
  status.Check();
  // The whole message's size, which bounds every offset checked below.
  const unsigned size = message->getMessageLength(st);
  status.Check();

  char text[200];
  if (!Fits(kind, type, scale, slot.length)) {
    std::snprintf(text, sizeof text, "%s of velmo_udr!%s is declared %s; it takes %s", what,
                  definition.entry_point, TypeName(type, scale), KindName(kind));
    // RaiseDeclarationError never returns, so the bounds check runs only for a type that fits.
    RaiseDeclarationError(status, function, text);
  }
  // A VARCHAR's length excludes its 2-byte length word, so a length of 40 needs 42 bytes from the
  // offset.
  const unsigned value_bytes = slot.length + (kind == Kind::kText ? 2u : 0u);
  // Each offset is compared with size before size is subtracted, so the unsigned subtraction
  // cannot wrap. For example, size 48, offset 40 and 10 value bytes fail, since 10 > 8; the 2-byte
  // null flag must also fit.
  if (slot.offset > size || value_bytes > size - slot.offset || slot.null_offset > size ||
      size - slot.null_offset < 2) {
    std::snprintf(text, sizeof text, "%s of velmo_udr!%s lies outside its message", what,
                  definition.entry_point);
    RaiseDeclarationError(status, function, text);
  }
  return slot;
}

}  // namespace

void FunctionName::Append(std::string_view part) noexcept {
  // Copies only the room left, and text_ has one byte more than kMaxBytes, so the NUL always fits;
  // size_ 250 with a 10-byte part copies 5.
  const std::size_t n = part.size() < kMaxBytes - size_ ? part.size() : kMaxBytes - size_;
  if (n > 0) std::memcpy(text_ + size_, part.data(), n);
  size_ += n;
  text_[size_] = '\0';
}

FunctionName ReadFunctionName(const Status& status, Firebird::IRoutineMetadata* metadata,
                              const Definition& definition) {
  FunctionName name;
  const char* package = metadata->getPackage(status.get());
  status.Check();
  const char* own = metadata->getName(status.get());
  status.Check();
  // A null or empty package counts as none, so the name has no leading dot.
  if (package != nullptr && *package != '\0') {
    name.Append(package);
    name.Append(".");
  }
  name.Append(own != nullptr && *own != '\0' ? own : definition.entry_point);
  return name;
}

Layout ReadLayout(const Status& status, Firebird::IRoutineMetadata* metadata,
                  const Definition& definition, std::string_view function) {
  // Held releases both metadata objects on every path out, including the throws below.
  Held<IMessageMetadata> in(metadata->getInputMetadata(status.get()));
  status.Check();
  Held<IMessageMetadata> out(metadata->getOutputMetadata(status.get()));
  status.Check();
  char text[200];
  if (in.get() == nullptr || out.get() == nullptr) {
    std::snprintf(text, sizeof text, "the engine gave no message metadata for velmo_udr!%s",
                  definition.entry_point);
    RaiseDeclarationError(status, function, text);
  }

  const unsigned arg_count = in->getCount(status.get());
  status.Check();
  // Once arg_count equals the definition's, which Define keeps at or below kMaxArgs,
  // layout.args[i] stays in range.
  if (arg_count != definition.arg_count) {
    std::snprintf(text, sizeof text, "velmo_udr!%s takes %u argument%s; the declaration has %u",
                  definition.entry_point, definition.arg_count, definition.arg_count == 1 ? "" : "s",
                  arg_count);
    RaiseDeclarationError(status, function, text);
  }
  const unsigned result_count = out->getCount(status.get());
  status.Check();
  if (result_count != 1) {
    std::snprintf(text, sizeof text, "velmo_udr!%s returns one value; the declaration has %u",
                  definition.entry_point, result_count);
    RaiseDeclarationError(status, function, text);
  }

  Layout layout;
  for (unsigned i = 0; i < arg_count; ++i) {
    char what[24];
    std::snprintf(what, sizeof what, "argument %u", i + 1);
    layout.args[i] = ReadSlot(status, in.get(), i, definition.args[i], what, definition, function);
  }
  // Index 0 is the only output value, since exactly one was required above.
  layout.result = ReadSlot(status, out.get(), 0, definition.result, "the result", definition, function);
  return layout;
}

unsigned MaxBytesPerCharacter(unsigned char_set) noexcept {
  switch (char_set) {
    case 3: return 3;   // UNICODE_FSS
    case 4: return 4;   // UTF8
    case 5:             // SJIS_0208
    case 6:             // EUCJ_0208
    case 44:            // KSC_5601
    case 56:            // BIG_5
    case 57:            // GB_2312
    case 67:            // GBK
    case 68: return 2;  // CP943C
    case 69: return 4;  // GB18030
    // Set ids not listed are treated as single-byte.
    default: return 1;
  }
}

unsigned CountCharacters(std::string_view text, unsigned char_set, std::size_t limit) noexcept {
  // Continuation bytes (10xxxxxx) are skipped, so each counted byte starts a character; the bytes
  // C3 A9 61 count as 2.
  if (char_set == 3 || char_set == 4) {
    const std::size_t n = text.size() < limit ? text.size() : limit;
    unsigned count = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if ((static_cast<unsigned char>(text[i]) & 0xC0u) != 0x80u) ++count;
    }
    return count;
  }
  // The other sets count bytes, with no limit applied.
  return static_cast<unsigned>(text.size());
}

}  // namespace velmo::udr
