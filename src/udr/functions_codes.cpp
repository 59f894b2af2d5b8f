// KEY_SERIES, FIXED_PASSWORD and LOG_ERROR. A NULL text reads as ''.
#include "codes/error_log.h"
#include "codes/keys.h"
#include "platform/load_state.h"
#include "udr/call.h"
#include "udr/definition.h"

#include <cstring>

namespace velmo::udr {

namespace {

constexpr Kind kTxt = Kind::kText;

// The first N - 1 bytes of text argument `arg` (fewer when it is shorter or
// has a NUL among them) as a NUL-terminated string in `out`, for the bodies
// that read no further; the rest of a long text is not even scanned.
template <std::size_t N>
char* Prefix(const Call& c, unsigned arg, char (&out)[N]) noexcept {
  const std::string_view text = c.TextPrefix(arg, N - 1);
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return out;
}

constexpr Definition kCodes[] = {
    // GetKeyGen reads a key's first 8 bytes and no further.
    Define("GetKeyGen", Kind::kInteger, {kTxt},
           [](Call& c) {
             char key[9];
             c.ReturnInteger(GetKeyGen(Prefix(c, 0, key)));
           }),
    // YieldPassword decides on the first 4 bytes and writes 5 ("mivt" and
    // its NUL) over the buffer it rewrites; the result is the string it leaves.
    Define("YieldPassword", kTxt, {kTxt},
           [](Call& c) {
             char buffer[5];
             c.ReturnText(YieldPassword(Prefix(c, 0, buffer)));
           }),
    // The log lies beside the server's executable; its path and the time-zone
    // offset were recorded when the module was loaded.
    Define("ProtError", Kind::kInteger, {kTxt},
           [](Call& c) {
             c.ReturnInteger(
                 ProtError(LogDirectory(ExecutablePath()), LocalUtcOffsetSeconds(), c.Text(0)));
           }),
};

}  // namespace

std::span<const Definition> CodeDefinitions() noexcept { return kCodes; }

}  // namespace velmo::udr
