// The 26 entry points of libvelmo.so, declared once, as the server calls them:
// C linkage, the i386/x86-64 C calling convention, every argument by
// reference. The shims define them against this list, and the tests and fuzz
// targets that call them (directly or through dlopen) take their types from
// here, so a definition that drifts from it does not compile.
#pragma once

#include <cstdint>

#include "udf/server_types.h"

#define VELMO_EXPORT extern "C" __attribute__((visibility("default")))

// Bits and flag words.
VELMO_EXPORT std::int32_t BIN_AND(const std::int32_t* value, const std::int32_t* bit);
VELMO_EXPORT std::int32_t BIN_OR(const std::int32_t* a, const std::int32_t* b);
VELMO_EXPORT std::int32_t GetBits(const std::int32_t* value, const std::int32_t* high,
                                  const std::int32_t* low);
VELMO_EXPORT std::int32_t BIN_BIT(const char* keyword);

// Rounding.
VELMO_EXPORT std::int32_t Trunc(const double* x);
VELMO_EXPORT std::int32_t Round(const double* x);
VELMO_EXPORT double Trunc_flt(const double* x);
VELMO_EXPORT std::int32_t GetFracMult(const double* x);

// Dates: each argument is the server's 8-byte {date, time} record.
VELMO_EXPORT double GetDate(const velmo::IscQuad* date);
VELMO_EXPORT std::int32_t GetTime(const velmo::IscQuad* timestamp);
VELMO_EXPORT std::int32_t DayOfWeek(const velmo::IscQuad* date);
VELMO_EXPORT std::int32_t GetNumMonths(const velmo::IscQuad* first, const velmo::IscQuad* second);

// Text. The last four rewrite the caller's buffer and return it.
VELMO_EXPORT std::int32_t StrLength(const char* s);
VELMO_EXPORT char* SubStr(const char* s, const std::int32_t* start, const std::int32_t* count);
VELMO_EXPORT char* GetPostfix(const char* s, const char* prefix);
VELMO_EXPORT char* UpperCase(char* text);
VELMO_EXPORT char* LowerCase(char* text);
VELMO_EXPORT char* Koi8ToWin1251(char* text);
VELMO_EXPORT char* Win1251ToKoi8(char* text);

// Comma lists.
VELMO_EXPORT char* GetCommaText(const char* list, const std::int32_t* index);
VELMO_EXPORT std::int32_t IsInclude(const char* needle, const char* list);
VELMO_EXPORT std::int32_t IsKeyGenInStr(const char* list, const std::int32_t* key);

// BLOB settings.
VELMO_EXPORT char* GetBlobField(const char* name, const velmo::tBLOB* blob);

// Keys, the password and the error log.
VELMO_EXPORT std::int32_t GetKeyGen(const char* key);
VELMO_EXPORT char* YieldPassword(char* buffer);
VELMO_EXPORT std::int32_t ProtError(const char* message);
