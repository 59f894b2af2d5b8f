/*
 * Implements the engine objects that fake_engine.h declares. The status copies each error vector,
 * and every string in it, into fixed arrays, so it never allocates and holds no pointer into the
 * caller's memory. A message works out the offsets of its fields and null flags from the field
 * list and a gap. Each reference-counted object starts with one reference and is never freed by
 * release; every addRef and release also moves the shared live_references counter, so a test can
 * compare that counter before and after a call. Attachment::openBlob builds a ReadBlob in place
 * from an indexed StoredBlob and records what it was opened with, and ReadBlob serves the stored
 * segments with the failures and fragmenting the StoredBlob asks for.
 */
#include "fake_engine.h"

#include <algorithm>
#include <cstring>

namespace fake {

// Starts at zero and is moved only by addRef, release and the ReadBlob constructor. The initial
// reference of a Message, Transaction or Attachment is not counted, so only references handed out
// and given back show in it.
long live_references = 0;

// ---- Status -----------------------------------------------------------------

void Status::init() {
  // The success vector: code 0 after isc_arg_gds is what failed() tests for no error. strings_ is
  // not cleared, because the next setErrors writes it again from its start.
  errors_[0] = isc_arg_gds;
  errors_[1] = 0;
  errors_[2] = isc_arg_end;
}

// Warnings are never reported, since setWarnings discards them.
unsigned Status::getState() const { return failed() ? STATE_ERRORS : 0; }

void Status::setErrors2(unsigned length, const intptr_t* value) {
  // Copied up to `length` entries; the vector always ends with isc_arg_end.
  intptr_t copy[64];
  // At most 63 entries are taken, so copy keeps a slot for the terminator; with length 70, entries
  // 0 to 62 are copied and copy[63] is isc_arg_end.
  const unsigned n = std::min(length, 63u);
  std::copy(value, value + n, copy);
  copy[n] = isc_arg_end;
  setErrors(copy);
}

// Takes the vector pair by pair, and copies every string argument into strings_ so the status owns
// its text. A caller may pass a temporary or stack string and let it go after the call.
void Status::setErrors(const intptr_t* value) {
  std::size_t out = 0, text = 0;
  // Goes on only while out is at most 60, which leaves room for one more two-entry pair and the
  // closing isc_arg_end. Arguments beyond that space are dropped.
  while (out + 3 < std::size(errors_) && value[0] != isc_arg_end) {
    const intptr_t kind = value[0];
    if (kind == isc_arg_string || kind == isc_arg_interpreted || kind == isc_arg_sql_state) {
      const char* s = reinterpret_cast<const char*>(value[1]);
      // Each string is cut to the room left in strings_, keeping one byte for its NUL.
      const std::size_t n = std::min(std::strlen(s), sizeof strings_ - text - 1);
      std::memcpy(strings_ + text, s, n);
      strings_[text + n] = '\0';
      errors_[out++] = kind;
      errors_[out++] = reinterpret_cast<intptr_t>(strings_ + text);
      text += n + 1;
      value += 2;
    } else if (kind == isc_arg_cstring) {
      // A counted string (length, then pointer, three entries in all) is stored as an ordinary
      // NUL-terminated isc_arg_string, so every stored argument takes exactly two entries.
      const auto n0 = static_cast<std::size_t>(value[1]);
      const std::size_t n = std::min(n0, sizeof strings_ - text - 1);
      std::memcpy(strings_ + text, reinterpret_cast<const char*>(value[2]), n);
      strings_[text + n] = '\0';
      errors_[out++] = isc_arg_string;
      errors_[out++] = reinterpret_cast<intptr_t>(strings_ + text);
      text += n + 1;
      value += 3;
    } else {
      // Codes, numbers and every other kind carry one value each.
      errors_[out++] = kind;
      errors_[out++] = value[1];
      value += 2;
    }
  }
  errors_[out] = isc_arg_end;
}

std::vector<std::intptr_t> Status::codes() const {
  std::vector<std::intptr_t> all;
  // Stepping by two is sound because setErrors stores every argument, cstrings included, as a
  // kind-value pair.
  for (const intptr_t* p = errors_; p[0] != isc_arg_end; p += 2) {
    if (p[0] == isc_arg_gds || p[0] == isc_arg_number) all.push_back(p[1]);
  }
  return all;
}

std::string Status::text() const {
  std::string all;
  for (const intptr_t* p = errors_; p[0] != isc_arg_end; p += 2) {
    // Only isc_arg_string entries are joined, so interpreted and SQL-state strings are left out.
    // For example, {gds, code, string "a", string "b"} reads as "a | b".
    if (p[0] == isc_arg_string) {
      if (!all.empty()) all += " | ";
      all += reinterpret_cast<const char*>(p[1]);
    }
  }
  return all;
}

// ---- Messages -----------------------------------------------------------------

Field Integer() { return Field{SQL_LONG, 0, 4}; }
Field Double() { return Field{SQL_DOUBLE, 0, 8}; }
Field Timestamp() { return Field{SQL_TIMESTAMP, 0, 8}; }
Field Blob() { return Field{SQL_BLOB, 0, 8}; }
// bytes is the text alone; Message's layout adds the two-byte length word in front of it.
Field Varchar(unsigned bytes, unsigned char_set) { return Field{SQL_VARYING, 0, bytes, char_set}; }
Field Char(unsigned bytes) { return Field{SQL_TEXT, 0, bytes}; }

// Worked example for Integer then Varchar(9) with gap 0: the Integer sits at 0 with its flag at 4.
// The Varchar is aligned from 6 up to 8, runs to 19, and its flag is aligned to 20, which gives
// length 22. With gap 1, the Integer sits at 1 with its flag at 6, and so on.
Message::Message(std::vector<Field> f, unsigned gap) : fields(std::move(f)) {
  unsigned at = 0;
  for (Field& field : fields) {
    // With gap 0 each value is rounded up to a multiple of 4. Any other gap puts the value exactly
    // gap bytes after the previous null flag, so offsets can be odd and unaligned.
    at = gap == 0 ? (at + 3) / 4 * 4 : at + gap;
    field.offset = at;
    at += field.length + (field.type == SQL_VARYING ? 2 : 0);
    // The null flag is rounded to an even offset only when gap is 0.
    at = gap == 0 ? (at + 1) / 2 * 2 : at + gap;
    field.null_offset = at;
    at += 2;
  }
  // The message ends right after the last two-byte null flag.
  length = at;
}

void Message::addRef() {
  ++references_;
  ++live_references;
}

// Never deletes anything, since the test owns the object. The result is the count left, so a
// release of the initial reference returns 0.
int Message::release() {
  --live_references;
  return --references_;  // the test owns the object itself
}

// Each call hands out one more reference, which the caller must release; live_references shows it
// until then.
Firebird::IMessageMetadata* Routine::getInputMetadata(CheckStatusWrapper*) const {
  in_->addRef();
  return in_;
}

Firebird::IMessageMetadata* Routine::getOutputMetadata(CheckStatusWrapper*) const {
  out_->addRef();
  return out_;
}

// ---- BLOBs ----------------------------------------------------------------------

namespace {

// Sets isc_random with the given text on the caller's status. setErrors copies the text, so a
// string literal or a temporary works.
void SetError(CheckStatusWrapper* status, const char* text) {
  const intptr_t errors[] = {isc_arg_gds, isc_random, isc_arg_string, reinterpret_cast<intptr_t>(text),
                             isc_arg_end};
  status->setErrors(errors);
}

}  // namespace

// Unlike the other objects, the initial reference is counted as live here. The reference that
// openBlob hands out without an addRef therefore shows until the module releases it.
ReadBlob::ReadBlob(const StoredBlob& s) : stored(s) { ++live_references; }

void ReadBlob::addRef() {
  ++references_;
  ++live_references;
}

int ReadBlob::release() {
  --live_references;
  return --references_;
}

// Answers only isc_info_blob_max_segment, and only when the stored BLOB is set to give it; every
// other item is skipped without an answer. The scan stops at the end of the items or at
// isc_info_end.
void ReadBlob::getInfo(CheckStatusWrapper*, unsigned items_length, const unsigned char* items, unsigned buffer_length,
                   unsigned char* buffer) {
  std::size_t longest = 0;
  for (const std::string& s : stored.segments) longest = std::max(longest, s.size());
  unsigned at = 0;
  for (unsigned i = 0; i < items_length && items[i] != isc_info_end; ++i) {
    // The five answer bytes plus one byte for isc_info_end must fit, or the item is left out.
    if (items[i] == isc_info_blob_max_segment && stored.give_max_segment && at + 5 < buffer_length) {
      buffer[at++] = isc_info_blob_max_segment;
      buffer[at++] = 2;
      buffer[at++] = 0;
      // The longest segment length follows a two-byte length of 2, low byte first. For example,
      // 100 gives item, 2, 0, 100, 0; a length over 65535 keeps only its low 16 bits.
      buffer[at++] = static_cast<unsigned char>(longest & 0xFF);
      buffer[at++] = static_cast<unsigned char>(longest >> 8);
    }
  }
  // The end marker is written only when a byte is left for it, so an empty buffer stays untouched.
  if (at < buffer_length) buffer[at] = isc_info_end;
}

int ReadBlob::getSegment(CheckStatusWrapper* status, unsigned buffer_length, void* buffer, unsigned* length) {
  *length = 0;
  // Records the buffer size the module chose for its first read, which the tests compare with the
  // longest stored segment.
  if (reads == 0) first_buffer_length = buffer_length;
  // reads counts every call, the failing one included. fail_at_read of -1 never matches, because
  // reads starts at 0.
  if (reads++ == stored.fail_at_read) {
    SetError(status, "segment read failed");
    return Firebird::IStatus::RESULT_ERROR;
  }
  // After the last segment, every call gives RESULT_NO_DATA with length 0.
  if (segment >= stored.segments.size()) return Firebird::IStatus::RESULT_NO_DATA;
  const std::string& s = stored.segments[segment];
  // A buffer shorter than the rest of the segment gives a fragment. For segment "abcdef" and
  // buffer 4, the first call gives 4 bytes and RESULT_SEGMENT, and the next gives 2 bytes and
  // RESULT_OK.
  const std::size_t n = std::min<std::size_t>(buffer_length, s.size() - offset);
  std::memcpy(buffer, s.data() + offset, n);
  *length = static_cast<unsigned>(n);
  offset += n;
  const bool whole = offset == s.size();
  if (whole) {
    ++segment;
    offset = 0;
  }
  // A stream BLOB reports every piece as a fragment, even the last piece of a segment.
  return whole && !stored.stream ? Firebird::IStatus::RESULT_OK : Firebird::IStatus::RESULT_SEGMENT;
}

// Writing always fails, since the BLOB is read-only.
void ReadBlob::putSegment(CheckStatusWrapper* status, unsigned, const void*) { SetError(status, "read only"); }

// Seeking always fails with an error and returns 0.
int ReadBlob::seek(CheckStatusWrapper* status, int, int) {
  SetError(status, "no seek");
  return 0;
}

// ---- Transaction, attachment, context ----------------------------------------

void Transaction::addRef() {
  ++references_;
  ++live_references;
}

int Transaction::release() {
  --live_references;
  return --references_;
}

void Attachment::addRef() {
  ++references_;
  ++live_references;
}

int Attachment::release() {
  --live_references;
  return --references_;
}

Firebird::IBlob* Attachment::openBlob(CheckStatusWrapper* status, Firebird::ITransaction* transaction, ISC_QUAD* id,
                                      unsigned bpb_length, const unsigned char* bpb) {
  // Recorded before the id is checked, so a test can inspect them even when the open fails.
  last_transaction = static_cast<Transaction*>(transaction);
  last_bpb.assign(reinterpret_cast<const char*>(bpb), bpb_length);
  // Only the low half of the id is used, as an index into blobs. A nonzero high half, or an index
  // past the end, fails with a null result.
  const auto index = static_cast<std::size_t>(id->gds_quad_low);
  if (id->gds_quad_high != 0 || index >= blobs.size()) {
    SetError(status, "invalid BLOB ID");
    return nullptr;
  }
  // emplace destroys any BLOB opened before and builds the new one inside the optional without
  // allocating, starting at segment 0 and offset 0. The pointer returned stays valid only until
  // the next openBlob.
  last_blob.emplace(blobs[index]);
  return &*last_blob;
}

// Each attachment call the module is not meant to make fails with isc_random and returns null, so
// a stray call shows up as an error.
Firebird::ITransaction* Attachment::startTransaction(CheckStatusWrapper* status, unsigned, const unsigned char*) {
  SetError(status, "not in this fake");
  return nullptr;
}
Firebird::ITransaction* Attachment::reconnectTransaction(CheckStatusWrapper* status, unsigned, const unsigned char*) {
  SetError(status, "not in this fake");
  return nullptr;
}
Firebird::IRequest* Attachment::compileRequest(CheckStatusWrapper* status, unsigned, const unsigned char*) {
  SetError(status, "not in this fake");
  return nullptr;
}
Firebird::IBlob* Attachment::createBlob(CheckStatusWrapper* status, Firebird::ITransaction*, ISC_QUAD*, unsigned,
                                        const unsigned char*) {
  SetError(status, "not in this fake");
  return nullptr;
}
Firebird::IStatement* Attachment::prepare(CheckStatusWrapper* status, Firebird::ITransaction*, unsigned, const char*,
                                          unsigned, unsigned) {
  SetError(status, "not in this fake");
  return nullptr;
}
Firebird::ITransaction* Attachment::execute(CheckStatusWrapper* status, Firebird::ITransaction*, unsigned, const char*,
                                            unsigned, Firebird::IMessageMetadata*, void*, Firebird::IMessageMetadata*,
                                            void*) {
  SetError(status, "not in this fake");
  return nullptr;
}
Firebird::IResultSet* Attachment::openCursor(CheckStatusWrapper* status, Firebird::ITransaction*, unsigned,
                                             const char*, unsigned, Firebird::IMessageMetadata*, void*,
                                             Firebird::IMessageMetadata*, const char*, unsigned) {
  SetError(status, "not in this fake");
  return nullptr;
}
Firebird::IEvents* Attachment::queEvents(CheckStatusWrapper* status, Firebird::IEventCallback*, unsigned,
                                         const unsigned char*) {
  SetError(status, "not in this fake");
  return nullptr;
}

// Each call hands out one more reference, counted in live_references until the module releases it.
Firebird::IAttachment* Context::getAttachment(CheckStatusWrapper*) {
  attachment_->addRef();
  return attachment_;
}

Firebird::ITransaction* Context::getTransaction(CheckStatusWrapper*) {
  transaction_->addRef();
  return transaction_;
}

}  // namespace fake
