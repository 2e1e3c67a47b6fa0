#pragma once

// Remedy names that need no server: the built-in table, the name field's suggestions and the
// picker's filter. The table is sorted, so every list made from it keeps the table's order.

#include <QList>
#include <QString>
#include <QStringList>

// The table itself (remedy_names_table.cpp).
extern const char* const kBuiltInRemedyNames[];
extern const int kBuiltInRemedyNameCount;

namespace RemedyNames {

// The table as texts, made once.
const QStringList& all();
int count();

// The indexes into all() of the names whose lower-case form contains the filter, trimmed and in
// lower case; every index when the filter is blank.
QList<int> matching(const QString& filter);

// The name field's options: nothing for a blank text; else the first `limit` of the server's
// names that contain the text (in the server's order) followed by the table's matches, each
// exact name once, at its first place.
QStringList suggestions(const QString& text, const QStringList& serverNames, int limit = 20);

// "4309" for the picker's line, "4,300+" for the hints: both follow the table's size.
QString countText();
QString roundedCountText();

}  // namespace RemedyNames
