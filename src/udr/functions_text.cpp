// STR_LENGTH, SUB_STR, STRIP_PREFIX, the case functions and the code-page
// converters. A NULL text reads as '' (none of them is declared NULL in the
// UDF edition); SUB_STR and STRIP_PREFIX give '' for an empty piece, and
// SUB_STR NULL for a start beyond the end. The four in-place functions of the
// UDF edition return their converted argument.
#include "text/case.h"
#include "text/codepage.h"
#include "text/substrings.h"
#include "udr/call.h"
#include "udr/definition.h"

namespace velmo::udr {

namespace {

constexpr Kind kInt = Kind::kInteger;
constexpr Kind kTxt = Kind::kText;

constexpr Definition kText[] = {
    Define("StrLength", kInt, {kTxt}, [](Call& c) { c.ReturnInteger(StrLength(c.Text(0))); }),
    Define("SubStr", kTxt, {kTxt, kInt, kInt},
           [](Call& c) {
             const auto piece = SubStr(c.Text(0), c.Integer(1), c.Integer(2));
             if (piece) {
               c.ReturnText(*piece);
             } else {
               c.ReturnNull();
             }
           }),
    Define("GetPostfix", kTxt, {kTxt, kTxt}, [](Call& c) { c.ReturnText(GetPostfix(c.Text(0), c.Text(1))); }),
    Define("UpperCase", kTxt, {kTxt}, [](Call& c) { UpperCase(c.ReturnCopyOf(c.Text(0))); }),
    Define("LowerCase", kTxt, {kTxt}, [](Call& c) { LowerCase(c.ReturnCopyOf(c.Text(0))); }),
    Define("Koi8ToWin1251", kTxt, {kTxt}, [](Call& c) { Koi8ToWin1251(c.ReturnCopyOf(c.Text(0))); }),
    Define("Win1251ToKoi8", kTxt, {kTxt}, [](Call& c) { Win1251ToKoi8(c.ReturnCopyOf(c.Text(0))); }),
};

}  // namespace

std::span<const Definition> TextDefinitions() noexcept { return kText; }

}  // namespace velmo::udr
