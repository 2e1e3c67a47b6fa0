#include "core/api/reply_checks.h"

#include "core/api/api_errors.h"

namespace ReplyChecks {

Json requireObject(Json reply, const char* what) {
    if (!reply.is_object()) throw FormatError(QString::fromLatin1(what) + QStringLiteral(" is not an object."));
    return reply;
}

std::vector<Json> requireListOfMaps(const Json& reply, const char* what) {
    if (!reply.is_array()) throw FormatError(QString::fromLatin1(what) + QStringLiteral(" is not a list."));
    std::vector<Json> rows;
    rows.reserve(reply.size());
    for (const Json& row : reply) {
        if (!row.is_object()) throw FormatError(QString::fromLatin1(what) + QStringLiteral(" holds an entry that is not an object."));
        rows.push_back(row);
    }
    return rows;
}

}  // namespace ReplyChecks
