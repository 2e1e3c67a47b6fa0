#pragma once

#include "core/json/json_util.h"

#include <vector>

// Checks of a reply's shape before a repository hands it on; a reply of another shape is a
// FormatError that names `what` ("The cart is not a list.").
namespace ReplyChecks {

Json requireObject(Json reply, const char* what);
// A list whose every entry is an object.
std::vector<Json> requireListOfMaps(const Json& reply, const char* what);

}  // namespace ReplyChecks
