// Entry points of the comma-list functions. Texts arrive as NUL-terminated
// strings, integers by reference. A null text pointer reads as the empty list;
// IsInclude answers 0 when either text is a null pointer. A null integer
// pointer (the server never passes one) is answered without reading it:
// GetCommaText gives a null pointer, as for an index out of range, and
// IsKeyGenInStr gives 0, as there is no key to find.
#include "udf/udf.h"
#include "udf/ib_string.h"
#include "lists/lookups.h"

#include <cstdint>
#include <string>

using std::int32_t;

VELMO_EXPORT char* GetCommaText(const char* list, const int32_t* index) {
  if (index == nullptr) {
    return nullptr;
  }
  // The item goes back in a new server buffer; an empty or missing item is
  // SQL NULL. Only an item with doubled quotes is unquoted into `storage`
  // first; when memory runs out there or in the server's allocator, the
  // answer is NULL and everything is released.
  return velmo::NoThrow<char*>(nullptr, [&] {
    std::string storage;
    return velmo::StringToIBStr(velmo::GetCommaText(velmo::ArgText(list), *index, storage));
  });
}

VELMO_EXPORT int32_t IsInclude(const char* needle, const char* list) {
  if (needle == nullptr || list == nullptr) {
    return 0;
  }
  return velmo::IsInclude(needle, list);
}

VELMO_EXPORT int32_t IsKeyGenInStr(const char* list, const int32_t* key) {
  if (key == nullptr) {
    return 0;
  }
  return velmo::IsKeyGenInStr(velmo::ArgText(list), *key);
}
