#pragma once

#include "core/json/json_util.h"

#include <QString>

#include <optional>
#include <vector>

// The repertory's own rows as every screen that shows them reads them: the clinic's
// repertorization, the student repertory lab and the administration browser. The fields are read
// from each row once, so long lists are drawn and filtered without reading JSON again.

// One rubric row. A chapter runs to tens of thousands of them, so a row holds its fields only.
struct RepertoryRubric {
    QString id;               // the id's text form; empty when the row has none
    QString name;
    QString fullText;
    QString path;
    QString chapter;
    QString sourceRepertory;  // empty when absent
    qint64 childCount = 0;
    qint64 remedyCount = 0;

    static RepertoryRubric fromJson(Json row);
    // A row without an id can be neither opened nor put in a tray.
    bool hasId() const { return !id.isEmpty(); }
    bool hasChildren() const { return childCount > 0; }
    // The short name of the source repertory: the text before its first "(", trimmed.
    QString sourceBadge() const;
    // Rows are the same rubric when their ids have the same text form (a number and its text
    // count as one).
    bool sameRubric(const RepertoryRubric& other) const { return hasId() && id == other.id; }

    bool operator==(const RepertoryRubric&) const = default;
};

// A list reply of rubric rows. Anything but an array, or an element that is not an object, is a
// FormatError.
std::vector<RepertoryRubric> rubricsFromReply(Json reply);
// The same read straight from the reply's bytes (ApiClient::getJsonBytes), with the same records
// and the same failures; the repository's road for rubric lists, which run to thousands of rows.
std::vector<RepertoryRubric> rubricsFromBytes(const QByteArray& utf8);

// One selectable author of the repertory.
struct RepertoryAuthor {
    Json record;
    QString id;
    QString displayName;       // empty when absent
    QString badge;             // empty when absent
    QString repertoryTitle;
    QString description;
    double rubricsCount = 0;

    static RepertoryAuthor fromJson(Json row);
    // The reserved id that stands for every author together; it is never sent.
    bool isAll() const { return id == QLatin1String("ALL"); }
    // The name the author sheet lists: the display name, else the id.
    QString shownName() const { return displayName.isEmpty() ? id : displayName; }
    // The header's short tag.
    QString badgeOrDefault() const { return badge.isEmpty() ? QStringLiteral("Classical") : badge; }
};

std::vector<RepertoryAuthor> authorsFromReply(Json reply);

namespace RepertoryRecords {

// The count form of a rubric count: above 1000 in thousands with one decimal and a "k" (40900
// gives 40.9k, 1001 gives 1.0k); otherwise the whole number (1000 gives 1000).
QString countText(double count);
// "<count> Rubrics".
QString rubricsBadge(double count);

// The author taken while none is chosen: the first whose id is "ALL" or whose display name
// contains "All Classical", else the first of the list; none for an empty list.
std::optional<std::size_t> defaultAuthorIndex(const std::vector<RepertoryAuthor>& authors);

// The author id that requests carry: none when no author is chosen or it stands for all.
std::optional<QString> authorParameter(const std::optional<RepertoryAuthor>& author);

}  // namespace RepertoryRecords
