// Entry points of the text functions. New strings go back through
// CopyToIBStr (an empty answer is a one-byte buffer, so SQL sees ''); a null
// pointer (SQL NULL) comes back only for a null string argument and for a
// SubStr start beyond the end. The case and code-page functions rewrite the
// caller's buffer and return the same pointer; they find the NUL while they
// convert (one pass over the text), and a null pointer comes back unchanged.
#include "udf/udf.h"
#include "udf/ib_string.h"
#include "text/case.h"
#include "text/codepage.h"
#include "text/substrings.h"

#include <cstdint>

using std::int32_t;

VELMO_EXPORT int32_t StrLength(const char* s) { return velmo::StrLength(velmo::ArgText(s)); }

// start and count always come from the server; a null pointer there is not
// read and answers null, as a null string does.
VELMO_EXPORT char* SubStr(const char* s, const int32_t* start, const int32_t* count) {
  if (s == nullptr || start == nullptr || count == nullptr) {
    return nullptr;
  }
  const auto piece = velmo::SubStr(s, *start, *count);
  return piece ? velmo::CopyToIBStr(*piece) : nullptr;
}

VELMO_EXPORT char* GetPostfix(const char* s, const char* prefix) {
  if (s == nullptr || prefix == nullptr) {
    return nullptr;
  }
  return velmo::CopyToIBStr(velmo::GetPostfix(s, prefix));
}

VELMO_EXPORT char* UpperCase(char* text) { return velmo::UpperCaseString(text); }

VELMO_EXPORT char* LowerCase(char* text) { return velmo::LowerCaseString(text); }

VELMO_EXPORT char* Koi8ToWin1251(char* text) { return velmo::Koi8ToWin1251String(text); }

VELMO_EXPORT char* Win1251ToKoi8(char* text) { return velmo::Win1251ToKoi8String(text); }
