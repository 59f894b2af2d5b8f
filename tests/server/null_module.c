/* A control module for the server-mode soak: the 26 entry points of
 * libvelmo.so with the same prototypes, doing as little as a UDF can. The
 * soak declares sql/velmo.sql's functions against this module in a second
 * database and runs the same clients with the same arguments there, so the
 * server does everything it does for the real library (the calls, the
 * argument and result buffers, FREE_IT, the BLOB reads) except run the
 * library's code. The server's memory growth over these rounds is its own.
 *
 * Results: 0 for numbers, an empty string from ib_util_malloc where the
 * declaration says FREE_IT, the argument's own buffer (emptied) where the
 * server copies the text from the returned pointer. BLOB_PARAM reads its
 * BLOB to the end, as the real function does. */
#include <ibase.h>
#include <ib_util.h>

#define EXPORT __attribute__((visibility("default")))

static char* EmptyFreeIt(void) {
  char* p = (char*)ib_util_malloc(1);
  if (p) *p = '\0';
  return p;
}

static char* EmptyInPlace(char* s) {
  if (s) *s = '\0';
  return s;
}

/* Numbers by value: arguments by reference, result 0. */
#define RETURNS_ZERO1(type, name, a1) \
  EXPORT type name(a1 x) {            \
    (void)x;                          \
    return 0;                         \
  }
#define RETURNS_ZERO2(type, name, a1, a2) \
  EXPORT type name(a1 x, a2 y) {          \
    (void)x, (void)y;                     \
    return 0;                             \
  }

RETURNS_ZERO2(int, BIN_AND, const int*, const int*)
RETURNS_ZERO2(int, BIN_OR, const int*, const int*)
EXPORT int GetBits(const int* v, const int* high, const int* low) {
  (void)v, (void)high, (void)low;
  return 0;
}
RETURNS_ZERO1(int, BIN_BIT, const char*)
RETURNS_ZERO1(int, Trunc, const double*)
RETURNS_ZERO1(int, Round, const double*)
RETURNS_ZERO1(double, Trunc_flt, const double*)
RETURNS_ZERO1(int, GetFracMult, const double*)
RETURNS_ZERO1(double, GetDate, const ISC_QUAD*)
RETURNS_ZERO1(int, GetTime, const ISC_QUAD*)
RETURNS_ZERO1(int, DayOfWeek, const ISC_QUAD*)
RETURNS_ZERO2(int, GetNumMonths, const ISC_QUAD*, const ISC_QUAD*)
RETURNS_ZERO1(int, StrLength, const char*)
RETURNS_ZERO2(int, IsInclude, const char*, const char*)
RETURNS_ZERO2(int, IsKeyGenInStr, const char*, const int*)
RETURNS_ZERO1(int, GetKeyGen, const char*)
RETURNS_ZERO1(int, ProtError, const char*)

/* Strings. */
EXPORT char* SubStr(const char* s, const int* a, const int* b) {
  (void)s, (void)a, (void)b;
  return EmptyFreeIt();
}
EXPORT char* GetPostfix(const char* s, const char* p) {
  (void)s, (void)p;
  return EmptyFreeIt();
}
EXPORT char* UpperCase(char* s) { return EmptyInPlace(s); }
EXPORT char* LowerCase(char* s) { return EmptyInPlace(s); }
EXPORT char* Koi8ToWin1251(char* s) { return EmptyInPlace(s); }
EXPORT char* Win1251ToKoi8(char* s) { return EmptyInPlace(s); }
EXPORT char* GetCommaText(const char* s, const int* n) {
  (void)s, (void)n;
  return EmptyFreeIt();
}
EXPORT char* GetBlobField(const char* name, BLOBCALLBACK blob) {
  (void)name;
  if (blob && blob->blob_get_segment && blob->blob_handle) {
    ISC_UCHAR buffer[1024];
    ISC_USHORT got = 0;
    while (blob->blob_get_segment(blob->blob_handle, buffer, sizeof buffer, &got) != 0) {
    }
  }
  return EmptyFreeIt();
}
EXPORT char* YieldPassword(char* s) { return EmptyInPlace(s); }
