/*
 * Checks reply shapes and throws FormatError on a mismatch; both list readers share two message
 * helpers, so the byte and Json paths word their failures alike.
 */
#include "core/api/reply_checks.h"

#include "core/api/api_errors.h"
#include "core/json/fast_json.h"

namespace ReplyChecks {

void throwNotJson() { throw FormatError(QStringLiteral("The server's reply is not valid JSON.")); }

// Taken by value, so a caller that moves its reply in gets it back without a copy.
Json requireObject(Json reply, const char* what) {
    if (!reply.is_object()) throw FormatError(QString::fromLatin1(what) + QStringLiteral(" is not an object."));
    return reply;
}

namespace {
QString notAList(const char* what) { return QString::fromLatin1(what) + QStringLiteral(" is not a list."); }
QString notAnObject(const char* what) {
    return QString::fromLatin1(what) + QStringLiteral(" holds an entry that is not an object.");
}
}  // namespace

std::vector<Json> requireListOfMaps(const QByteArray& utf8, const char* what) {
    return fastjson::listOfMaps(utf8, notAList(what), notAnObject(what));
}

std::vector<Json> requireListOfMaps(const Json& reply, const char* what) {
    if (!reply.is_array()) throw FormatError(notAList(what));
    std::vector<Json> rows;
    rows.reserve(reply.size());
    for (const Json& row : reply) {
        // One bad entry rejects the whole list: [{}, 3] throws and returns no rows.
        if (!row.is_object()) throw FormatError(notAnObject(what));
        rows.push_back(row);
    }
    return rows;
}

}  // namespace ReplyChecks
