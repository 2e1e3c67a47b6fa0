#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Builders for request paths. Every id that goes into a path is one percent-encoded segment, so a
// server-given id can never add segments, a query or a fragment of its own.
namespace ApiPath {

// The id encoded as one path segment. An empty id, "." or ".." is an error (PlainError): never
// "//" or a step to another path.
QString segment(const QString& id);

// "/clinics/{clinicId}" followed by rest (which must be empty or begin with "/").
QString clinic(const QString& clinicId, const QString& rest = {});

using QueryItems = QList<QPair<QString, QString>>;

// Form encoding: a blank becomes "+" (application/x-www-form-urlencoded).
QString queryPlus(const QueryItems& items);
// URI encoding: a blank becomes "%20".
QString queryPercent(const QueryItems& items);

// path + "?" + query, or path alone when the query is empty.
QString withQuery(const QString& path, const QString& query);

}  // namespace ApiPath
