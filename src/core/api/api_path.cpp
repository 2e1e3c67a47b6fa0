#include "core/api/api_path.h"

#include "core/api/api_errors.h"

#include <QUrl>

namespace ApiPath {

QString segment(const QString& id) {
    if (id.isEmpty()) throw PlainError(QStringLiteral("A record id is missing."));
    // "." and ".." are path steps, not names, and no encoding hides them: the HTTP stack resolves
    // "/clinics/../patients" (and its %2E form) to "/patients".
    if (id == QLatin1String(".") || id == QLatin1String("..")) {
        throw PlainError(QStringLiteral("Invalid record id: ") + id);
    }
    // Unreserved characters stay; everything else, "/" "?" "#" "%" included, is encoded.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString clinic(const QString& clinicId, const QString& rest) {
    return QStringLiteral("/clinics/") + segment(clinicId) + rest;
}

namespace {
QString encodeComponent(const QString& text, bool plusForSpace) {
    QByteArray encoded = QUrl::toPercentEncoding(text);
    if (plusForSpace) encoded.replace("%20", "+");
    return QString::fromLatin1(encoded);
}

QString encode(const QueryItems& items, bool plusForSpace) {
    QStringList parts;
    for (const auto& [key, value] : items) {
        parts << encodeComponent(key, plusForSpace) + QLatin1Char('=') + encodeComponent(value, plusForSpace);
    }
    return parts.join(QLatin1Char('&'));
}
}  // namespace

QString queryPlus(const QueryItems& items) { return encode(items, true); }
QString queryPercent(const QueryItems& items) { return encode(items, false); }

QString withQuery(const QString& path, const QString& query) {
    return query.isEmpty() ? path : path + QLatin1Char('?') + query;
}

}  // namespace ApiPath
