#pragma once

#include "core/json/json_util.h"

#include <vector>

// Checks of a reply's shape before a repository hands it on; a reply of another shape is a
// FormatError that names `what` ("The cart is not a list.").
namespace ReplyChecks {

// The failure of a reply that is not JSON, for the general decoder and the list decoders alike.
[[noreturn]] void throwNotJson();

Json requireObject(Json reply, const char* what);
// A list whose every entry is an object.
std::vector<Json> requireListOfMaps(const Json& reply, const char* what);
// The same read straight from a long list reply's bytes (ApiClient::getJsonBytes): the same rows
// and the same failures, without a JSON value of the whole reply.
std::vector<Json> requireListOfMaps(const QByteArray& utf8, const char* what);

}  // namespace ReplyChecks
