// FLAG_BIT, FLAGS_OR, BIT_FIELD, ATTR_KIND and the rounding functions. NULL
// arguments read as 0 ('' for ATTR_KIND), as in the UDF edition.
#include "numeric/bits.h"
#include "numeric/rounding.h"
#include "udr/call.h"
#include "udr/definition.h"

namespace velmo::udr {

namespace {

// Each row gives the entry point's name, its result kind, its argument kinds and its body.
// ReadLayout compares the SQL declaration with these kinds, so changing a kind here changes which
// declarations load. Every body reads its arguments through Call and returns exactly one value;
// BIN_BIT alone takes a text.
constexpr Kind kInt = Kind::kInteger;
constexpr Kind kDbl = Kind::kDouble;

constexpr Definition kNumeric[] = {
    Define("BIN_AND", kInt, {kInt, kInt},
           [](Call& c) { c.ReturnInteger(BinAnd(c.Integer(0), c.Integer(1))); }),
    Define("BIN_OR", kInt, {kInt, kInt},
           [](Call& c) { c.ReturnInteger(BinOr(c.Integer(0), c.Integer(1))); }),
    Define("GetBits", kInt, {kInt, kInt, kInt},
           [](Call& c) { c.ReturnInteger(GetBits(c.Integer(0), c.Integer(1), c.Integer(2))); }),
    Define("BIN_BIT", kInt, {Kind::kText}, [](Call& c) { c.ReturnInteger(BinBit(c.Text(0))); }),
    Define("Trunc", kInt, {kDbl}, [](Call& c) { c.ReturnInteger(Trunc(c.Double(0))); }),
    Define("Round", kInt, {kDbl}, [](Call& c) { c.ReturnInteger(Round(c.Double(0))); }),
    Define("Trunc_flt", kDbl, {kDbl}, [](Call& c) { c.ReturnDouble(TruncFlt(c.Double(0))); }),
    Define("GetFracMult", kInt, {kDbl}, [](Call& c) { c.ReturnInteger(GetFracMult(c.Double(0))); }),
};

}  // namespace

// The span views the static array itself, so it stays valid as long as the module is loaded.
std::span<const Definition> NumericDefinitions() noexcept { return kNumeric; }

}  // namespace velmo::udr
