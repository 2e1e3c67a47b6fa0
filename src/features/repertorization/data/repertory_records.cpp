#include "features/repertorization/data/repertory_records.h"

#include "core/api/api_errors.h"
#include "core/json/fast_json.h"

#include <cmath>

namespace {

// The text form of a key's value, empty when absent or null.
QString textAt(const Json& row, std::string_view key) {
    const Json& value = json::at(row, key);
    return value.is_null() ? QString() : json::text(value);
}

// Every element of a list reply read as one Row; a reply of another shape is refused, naming what
// was not a list and what was not an object.
template <typename Row>
std::vector<Row> rowsFromReply(Json reply, const QString& notAList, const QString& notAnObject) {
    if (!reply.is_array()) throw FormatError(notAList);
    std::vector<Row> rows;
    rows.reserve(reply.size());
    for (Json& row : reply) {
        if (!row.is_object()) throw FormatError(notAnObject);
        rows.push_back(Row::fromJson(std::move(row)));
    }
    return rows;
}

}  // namespace

RepertoryRubric RepertoryRubric::fromJson(Json row) {
    RepertoryRubric rubric;
    rubric.id = textAt(row, "id");
    rubric.name = textAt(row, "name");
    rubric.fullText = textAt(row, "full_text");
    rubric.path = textAt(row, "path");
    rubric.chapter = textAt(row, "chapter");
    rubric.sourceRepertory = textAt(row, "source_repertory");
    rubric.childCount = json::integer(row, "child_count");
    rubric.remedyCount = json::integer(row, "remedy_count");
    return rubric;
}

QString RepertoryRubric::sourceBadge() const {
    const qsizetype paren = sourceRepertory.indexOf(QLatin1Char('('));
    return (paren < 0 ? sourceRepertory : sourceRepertory.left(paren)).trimmed();
}

namespace {
const QString kRubricsNotAList = QStringLiteral("The rubric list is not a list.");
const QString kRubricNotAnObject = QStringLiteral("A rubric of the list is not an object.");
}  // namespace

std::vector<RepertoryRubric> rubricsFromReply(Json reply) {
    return rowsFromReply<RepertoryRubric>(std::move(reply), kRubricsNotAList, kRubricNotAnObject);
}

std::vector<RepertoryRubric> rubricsFromBytes(const QByteArray& utf8) {
    // The keys and readings of RepertoryRubric::fromJson, member by member. A chapter's rows
    // share their chapter and source, and a root's path is its full text: such texts are held
    // once.
    fastjson::SharedText chapter, source;
    return fastjson::decodeList<RepertoryRubric>(
        utf8, kRubricsNotAList, kRubricNotAnObject, [&](RepertoryRubric& rubric, std::string_view key, fastjson::Value value) {
            if (key == "id") rubric.id = fastjson::text(value);
            else if (key == "full_text") fastjson::textLike(value, rubric.path, rubric.fullText);
            else if (key == "path") fastjson::textLike(value, rubric.fullText, rubric.path);
            else if (key == "remedy_count") rubric.remedyCount = fastjson::integer(value);
            else if (key == "child_count") rubric.childCount = fastjson::integer(value);
            else if (key == "source_repertory") source.read(value, rubric.sourceRepertory);
            else if (key == "name") rubric.name = fastjson::text(value);
            else if (key == "chapter") chapter.read(value, rubric.chapter);
            else fastjson::check(value);
        });
}

RepertoryAuthor RepertoryAuthor::fromJson(Json row) {
    RepertoryAuthor author;
    author.id = textAt(row, "id");
    author.displayName = textAt(row, "display_name");
    author.badge = textAt(row, "badge");
    author.repertoryTitle = textAt(row, "repertory_title");
    author.description = textAt(row, "description");
    author.rubricsCount = json::number(row, "rubrics_count");
    author.record = std::move(row);
    return author;
}

std::vector<RepertoryAuthor> authorsFromReply(Json reply) {
    return rowsFromReply<RepertoryAuthor>(std::move(reply), QStringLiteral("The author list is not a list."),
                                          QStringLiteral("An author of the list is not an object."));
}

namespace RepertoryRecords {

QString countText(double count) {
    if (count > 1000) return QString::number(count / 1000.0, 'f', 1) + QLatin1Char('k');
    // Counts are whole numbers; a fractional one is shown in its shortest form.
    if (count == std::floor(count)) return QString::number(static_cast<qint64>(count));
    return QString::number(count);
}

QString rubricsBadge(double count) { return countText(count) + QStringLiteral(" Rubrics"); }

std::optional<std::size_t> defaultAuthorIndex(const std::vector<RepertoryAuthor>& authors) {
    for (std::size_t i = 0; i < authors.size(); ++i) {
        if (authors[i].isAll() || authors[i].displayName.contains(QLatin1String("All Classical"))) return i;
    }
    if (authors.empty()) return std::nullopt;
    return 0;
}

std::optional<QString> authorParameter(const std::optional<RepertoryAuthor>& author) {
    if (!author || author->isAll() || author->id.isEmpty()) return std::nullopt;
    return author->id;
}

}  // namespace RepertoryRecords
