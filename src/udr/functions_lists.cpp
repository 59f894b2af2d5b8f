// LIST_ITEM, IN_LIST and IN_NUMBER_LIST. Their UDF declarations take every
// argument NULL, and the UDF edition answers a missing one: a NULL list reads
// as '', a NULL index gives NULL, a NULL needle or list in IN_LIST and a NULL
// key in IN_NUMBER_LIST give 0.
#include "lists/lookups.h"
#include "udr/call.h"
#include "udr/definition.h"

#include <string>

namespace velmo::udr {

namespace {

constexpr Kind kInt = Kind::kInteger;
constexpr Kind kTxt = Kind::kText;

constexpr Definition kLists[] = {
    Define("GetCommaText", kTxt, {kTxt, kInt},
           [](Call& c) {
             if (c.IsNull(1)) return c.ReturnNull();
             // Written to only for an item with doubled quotes; an empty or
             // missing item is NULL.
             std::string storage;
             c.ReturnTextOrNull(GetCommaText(c.Text(0), c.Integer(1), storage));
           }),
    Define("IsInclude", kInt, {kTxt, kTxt},
           [](Call& c) {
             c.ReturnInteger(c.IsNull(0) || c.IsNull(1) ? 0 : IsInclude(c.Text(0), c.Text(1)));
           }),
    Define("IsKeyGenInStr", kInt, {kTxt, kInt},
           [](Call& c) { c.ReturnInteger(c.IsNull(1) ? 0 : IsKeyGenInStr(c.Text(0), c.Integer(1))); }),
};

}  // namespace

std::span<const Definition> ListDefinitions() noexcept { return kLists; }

}  // namespace velmo::udr
