// The entry points the fuzz targets call, declared as the server sees them.
#pragma once

#include <cstdint>

#include "host/server_types.h"

extern "C" {
std::int32_t BIN_BIT(const char* keyword);
std::int32_t StrLength(const char* s);
char* SubStr(const char* s, const std::int32_t* start, const std::int32_t* count);
char* GetPostfix(const char* s, const char* prefix);
// Non-const, like LowerCase and both converters: these results live in the argument's own buffer,
// which the engine floor returns unchanged.
char* UpperCase(char* text);
char* LowerCase(char* text);
char* Koi8ToWin1251(char* text);
char* Win1251ToKoi8(char* text);
char* GetCommaText(const char* list, const std::int32_t* index);
std::int32_t IsInclude(const char* needle, const char* list);
std::int32_t IsKeyGenInStr(const char* list, const std::int32_t* key);
// fuzz_blob checks that this returns null for a null record, a null reader or a null name, and
// that it asks the reader for the record's maximum segment length plus 16, capped at 65535 (100
// gives 116).
char* GetBlobField(const char* name, const velmo::tBLOB* blob);
std::int32_t GetKeyGen(const char* key);
char* YieldPassword(char* buffer);
std::int32_t ProtError(const char* message);
}
