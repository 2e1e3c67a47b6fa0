/*
 * Parses a program argument into an address, where text without a scheme, such as "downloads",
 * gives an empty one, and reads query parameters.
 */
#include "app/start_address.h"

StartAddress StartAddress::fromArgument(const QString& argument) {
    const QUrl url(argument.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty()) return StartAddress();
    return StartAddress(url);
}

std::optional<QString> StartAddress::query(const QString& name) const {
    const QUrlQuery q(url_);
    if (!q.hasQueryItem(name)) return std::nullopt;
    return q.queryItemValue(name, QUrl::FullyDecoded);
}
