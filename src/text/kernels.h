// The vector kernels of the case and code-page conversions, one file per
// instruction set, each compiled with that set's flags (src/text/CMakeLists.txt):
//   kernels_sse2.cpp    -msse2                               UpperCase/LowerCase
//   kernels_ssse3.cpp   -mssse3                              CodePageSsse3
//   kernels_avx512.cpp  -mavx512f -mavx512bw -mavx512vbmi    CodePageAvx512
// The maps themselves (the byte tables and their compile-time checks), the
// plain paths and the choice of a kernel at run time are in text/case.cpp and
// text/codepage.cpp, compiled for the plain processor; they call a kernel only
// where cpu::Supported() reports its instruction set.
//
// Why the kernels are kept apart like this: a file compiled with -mssse3 builds
// every inline function it uses with SSSE3, and emits those it does not inline
// as weak copies that the linker may pick for the whole library, the plain
// path included, which would then stop with an illegal instruction on an older
// processor. So the kernel files, and the headers they include (this one,
// text/walk16.h, text/case_ranges.h), use no C++ standard library type or
// inline function and never include case.h or codepage.h: a kernel takes raw
// pointers and sizes, and any table it needs is passed in by the rule file
// (or, for the case range tests, is a constant of case_ranges.h). Everything
// a kernel file defines is in namespace velmo::kernels, and the helpers shared
// between kernel files have internal linkage, so that each file has its own
// copy built with its own instruction set.
//
// Every kernel converts in place and writes no byte outside the text: the
// sized forms touch exactly text[0..size); the NUL-terminated forms rewrite
// the bytes before the first NUL, never write the NUL or anything after it,
// and return `text`. `text` must not be null.
#pragma once

#include <cstddef>

namespace velmo::kernels {

// ---- Case (text/case.cpp), SSE2 -----------------------------------------------

// The upper- and lower-case maps as range tests on 16 bytes at a time
// (text/case_ranges.h). `table` is the same map's 256-entry table: the bytes
// outside whole blocks, and those before the NUL in the block that holds it,
// go through it.
void UpperCaseSse2(char* text, std::size_t size, const unsigned char* table) noexcept;
void LowerCaseSse2(char* text, std::size_t size, const unsigned char* table) noexcept;
char* UpperCaseToNulSse2(char* text, const unsigned char* table) noexcept;
char* LowerCaseToNulSse2(char* text, const unsigned char* table) noexcept;

// ---- Code pages (text/codepage.cpp) ---------------------------------------------
//
// A code-page map keeps every byte below 0x80 and looks up the others.

// SSSE3: the high bytes of 16 bytes at a time through byte shuffles (the steps
// are described in kernels_ssse3.cpp). `rows` are the shuffle tables
// kFirstShuffleRow..7 of that scheme, 16 bytes each, one after the other,
// 16-byte aligned; the map must keep every byte below 0x80 + 16 *
// kFirstShuffleRow as well (the tables before would be all zero). `table` is
// the map's 256-entry table, for the bytes taken one at a time.
inline constexpr int kFirstShuffleRow = 2;
void CodePageSsse3(char* text, std::size_t size, const unsigned char* table,
                   const unsigned char* rows) noexcept;
char* CodePageToNulSsse3(char* text, const unsigned char* table, const unsigned char* rows) noexcept;

// AVX-512 F, BW and VBMI: the high bytes of 64 bytes at a time through a byte
// permute, and only they are written. `high` is the map's entries for
// 0x80..0xFF (128 bytes, 64-byte aligned).
void CodePageAvx512(char* text, std::size_t size, const unsigned char* high) noexcept;
char* CodePageToNulAvx512(char* text, const unsigned char* high) noexcept;

}  // namespace velmo::kernels
