// The clinic's repertory: authors, chapters, rubrics and their search, the rubric tray of each
// case (kept in the clinic world), its ranking and the AI opinion, and the remedy look-ups of the
// repertorization panel. The fixture repertory is served with a few clinical rubrics more, so
// that every quick chip of the search tab and the rubrics the case form suggests find rubrics.

#include "clinic_world.h"
#include "local_platform.h"
#include "support/repertory_fixtures.h"

#include <QHash>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using Tray = RubricTray;

// One entry of the repertory, which is held as a flat list instead of a tree: roots, children and
// search results are all found by filtering that list. The parent is kept beside the row, so the
// row can be sent as it stands. Trays hold copies of these rows with a weight, and the ranking and
// the AI opinion work from the tray.
struct Rubric {
    Json row;
    QString parent;  // empty for a chapter's root
};

// The rubrics this repertory adds to the fixture's: the chips "Headache", "Cough", "Joints pain"
// and "Weakness debility", and the case form's "Head, pain, right side" and "Head, pain, sun, from
// exposure to", find rubrics here, and every chip finds some in Kent's repertory alone (whose
// fixture leaves out the pocket manual's anxiety, stomach pain and eruptions). Parents of the
// fixture's are named by their ids.
struct Addition {
    const char* id;
    // Empty makes the rubric a root of its chapter. Otherwise it has to be the id of a rubric in
    // the finished list, or the entry is reached by search alone and never by opening its parent.
    const char* parent;
    const char* chapter;
    // The separator has to be exactly " - ", because the name and the path are both cut from this
    // text.
    const char* text;
    int remedies;
};
// Parents are matched by id once the list is complete, so a child may stand before its parent. The
// order here is still the order in which siblings are shown.
const Addition kAdditions[] = {
    {"x1011", "101", "MIND", "MIND - ANXIETY - health, about", 89},
    {"x4011", "401", "STOMACH", "STOMACH - PAIN - eating, after", 97},
    {"x7011", "701", "SKIN", "SKIN - ERUPTIONS - vesicular", 118},
    {"x3011", "301", "HEAD", "HEAD - PAIN - right side", 96},
    {"x3012", "301", "HEAD", "HEAD - PAIN - sun, from exposure to", 41},
    {"x3013", "301", "HEAD", "HEAD - PAIN - headache, sick, with nausea", 58},
    {"x3014", "301", "HEAD", "HEAD - PAIN - headache, periodical", 37},
    {"x4021", "402", "STOMACH", "STOMACH - NAUSEA - headache, during", 63},
    {"x8001", "", "COUGH", "COUGH - DRY", 212},
    {"x8002", "", "COUGH", "COUGH - NIGHT", 174},
    {"x8003", "", "COUGH", "COUGH - MORNING", 121},
    {"x8004", "", "COUGH", "COUGH - SPASMODIC", 88},
    {"x8005", "x8001", "COUGH", "COUGH - DRY - night", 71},
    {"x8006", "x8001", "COUGH", "COUGH - DRY - tickling in larynx, from", 46},
    {"x9001", "", "EXTREMITIES", "EXTREMITIES - PAIN", 305},
    {"x9002", "x9001", "EXTREMITIES", "EXTREMITIES - PAIN - joints", 142},
    {"x9003", "x9002", "EXTREMITIES", "EXTREMITIES - PAIN - joints - motion agg.", 39},
    {"x9004", "x9002", "EXTREMITIES", "EXTREMITIES - PAIN - joints - wandering", 27},
    {"x9005", "x9001", "EXTREMITIES", "EXTREMITIES - PAIN - knees", 84},
    {"x9006", "", "EXTREMITIES", "EXTREMITIES - STIFFNESS", 117},
    {"x9101", "", "GENERALS", "GENERALS - WEAKNESS, debility", 268},
    {"x9102", "x9101", "GENERALS", "GENERALS - WEAKNESS, debility - morning", 52},
    {"x9103", "x9101", "GENERALS", "GENERALS - WEAKNESS, debility - walking, from", 44},
    {"x9104", "x9101", "GENERALS", "GENERALS - WEAKNESS, debility - fever, after", 31},
};
// Appended to the fixture's chapter names whichever author is asked for. An addition in a chapter
// new to the fixture needs its name here or the chapter is not offered; a name the fixture already
// has would be listed twice.
const char* const kAddedChapters[] = {"COUGH", "EXTREMITIES", "GENERALS"};
// The beginning of this text matters: the author filter recognises Kent's rubrics by their source
// starting with "Kent".
const char* const kKent = "Kent (Repertory 1897)";

// The fixture's rubrics with the additions, each under its parent.
const std::vector<Rubric>& repertory() {
    // Built on the first call and kept for the life of the program. Later calls return the same
    // list, so no request may change a row in it.
    static const std::vector<Rubric> all = [] {
        std::vector<Rubric> list;
        // A std::function and not a plain lambda because it calls itself. It puts a rubric in the
        // list before its children, so a search shows the general rubric ahead of its finer ones.
        const std::function<void(const Json&, const QString&)> walk = [&](const Json& row, const QString& parent) {
            list.push_back({row, parent});
            for (const Json& child : fixtures::rubricChildren(json::str(row, "id"))) walk(child, json::str(row, "id"));
        };
        for (const QString& chapter : fixtures::repertoryChapters(QStringLiteral("ALL"))) {
            for (const Json& root : fixtures::chapterRoots(chapter, QStringLiteral("ALL"))) walk(root, QString());
        }
        for (const Addition& a : kAdditions) {
            const QString text = QString::fromLatin1(a.text);
            // For "HEAD - PAIN - right side" the name is the last part, "right side", and the path
            // is "HEAD > PAIN > right side". The child count is a placeholder until the pass
            // below.
            Json row = {{"id", a.id},
                        {"name", json::toStd(text.section(QStringLiteral(" - "), -1))},
                        {"full_text", a.text},
                        {"path", json::toStd(QString(text).replace(QStringLiteral(" - "), QStringLiteral(" > ")))},
                        {"chapter", a.chapter},
                        {"remedy_count", a.remedies},
                        {"child_count", 0},
                        {"source_repertory", kKent}};
            list.push_back({row, QString::fromLatin1(a.parent)});
        }
        // Runs after both sources are in the list, since additions also hang under the fixture's
        // rubrics and make their own counts too low. "EXTREMITIES - PAIN" gets 2, for joints and
        // knees: only direct children count, not the two rubrics under joints.
        for (Rubric& r : list) {
            const QString id = json::str(r.row, "id");
            r.row["child_count"] = std::count_if(list.begin(), list.end(), [&](const Rubric& c) { return c.parent == id; });
        }
        return list;
    }();
    return all;
}

// Kent's own repertory leaves out the rubrics taken from the pocket manual.
bool byAuthor(const Json& row, const QString& author) {
    // No author and "ALL" let everything through; any other author narrows the list to Kent's
    // rubrics, whatever name was given.
    if (author.isEmpty() || author == QLatin1String("ALL")) return true;
    return json::str(row, "source_repertory").startsWith(QLatin1String("Kent"));
}

// Words in lower case, without the commas and dashes of a rubric's text, so a query written as
// the case form writes rubrics ("Head, pain, right side") finds "HEAD - PAIN - right side".
QStringList words(const QString& text) {
    QString plain = text.toLower();
    // The full stop is kept so that "agg." stays a word as rubrics write it. Other marks turn into
    // blanks, and runs of blanks are dropped by the split, so "HEAD - PAIN" and "head, pain" give
    // the same two words.
    for (QChar& c : plain) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('.')) c = QLatin1Char(' ');
    }
    return plain.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

Json searchRubrics(const QString& query, const QString& author) {
    const QStringList wanted = words(query);
    Json out = Json::array();
    // Without this an empty query would match everything, since a test over no words is true for
    // every rubric.
    if (wanted.isEmpty()) return out;
    for (const Rubric& r : repertory()) {
        if (!byAuthor(r.row, author)) continue;
        // The blank put before each word makes a query word match only from the start of a word:
        // "head" finds "headache", but "ache" does not. All the query's words have to occur, in
        // any order.
        const QString text = QLatin1Char(' ') + words(json::str(r.row, "full_text")).join(QLatin1Char(' '));
        if (std::all_of(wanted.begin(), wanted.end(), [&](const QString& w) { return text.contains(QLatin1Char(' ') + w); })) out.push_back(r.row);
        // Stops at 200 rows, so a very broad query gets the first 200 in the repertory's order and
        // not the best ones.
        if (out.size() >= 200) break;
    }
    return out;
}

// Keeps the repertory's order and has no limit on the rows, unlike the search. No match gives an
// empty array.
Json rubricsWhere(const std::function<bool(const Rubric&)>& keep) {
    Json out = Json::array();
    for (const Rubric& r : repertory()) {
        if (keep(r)) out.push_back(r.row);
    }
    return out;
}

Json findRubric(const QString& id) {
    for (const Rubric& r : repertory()) {
        if (json::str(r.row, "id") == id) return r.row;
    }
    // Null marks an unknown id; the attach route turns it into a 404.
    return nullptr;
}

// A query value of a form-encoded query ("+" for a blank), read from the raw request target.
QString formQuery(const RecordedRequest& request, const QByteArray& name) {
    const qsizetype mark = request.target.indexOf('?');
    if (mark < 0) return {};
    // The pairs are split before anything is decoded, so an encoded "&" inside a value does not
    // cut it short.
    for (const QByteArray& pair : request.target.mid(mark + 1).split('&')) {
        // The "=" is part of the comparison, which keeps "q" from matching a longer name that
        // begins with it. The first pair of that name wins.
        if (!pair.startsWith(name + '=')) continue;
        QByteArray value = pair.mid(name.size() + 1);
        // Has to come before the percent decoding: a real plus sign arrives as %2B and would
        // become a blank if the order were turned round.
        value.replace('+', ' ');
        return QUrl::fromPercentEncoding(value);
    }
    return {};
}

Json trayRows(const Tray& tray) {
    Json rows = Json::array();
    // Rows come out in the order the rubrics were attached, each with its weight beside it and not
    // inside it.
    for (const auto& [rubric, weight] : tray) rows.push_back({{"rubric", rubric}, {"doctor_weight", weight}});
    return rows;
}

void installRepertoryRoutes(LocalPlatform& platform) {
    // Trays by case in the clinic world; "quick_repertory" is a case like any other.
    auto trayOf = [world = platform.shared<ClinicWorld>()](LocalPlatform::Call& call) -> Tray& {
        // Reached by clinic first and then by case, so "quick_repertory" has a separate tray in
        // each clinic. A case asked for the first time gets an empty tray, which is why these
        // routes have no "case not found".
        return world->of(call.param(QStringLiteral("clinicId"))).trays[call.param(QStringLiteral("caseId"))];
    };

    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/rubrics/authors"),
                      [](LocalPlatform::Call&) { return FakeReply::json(fixtures::repertoryAuthors()); });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/rubrics/chapters"), [](LocalPlatform::Call& call) {
        Json names = Json::array();
        for (const QString& name : fixtures::repertoryChapters(call.query(QStringLiteral("author")))) names.push_back(json::toStd(name));
        for (const char* name : kAddedChapters) names.push_back(name);
        return FakeReply::json(names);
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/rubrics/chapters/{chapter}/roots"), [](LocalPlatform::Call& call) {
        const QString chapter = call.param(QStringLiteral("chapter"));
        const QString author = call.query(QStringLiteral("author"));
        // The chapter has to match exactly, capitals included, so it should be sent as the
        // chapters route gave it.
        return FakeReply::json(rubricsWhere([&](const Rubric& r) {
            return r.parent.isEmpty() && json::str(r.row, "chapter") == chapter && byAuthor(r.row, author);
        }));
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/rubrics/search"), [](LocalPlatform::Call& call) {
        return FakeReply::json(searchRubrics(formQuery(call.request, "q"), call.query(QStringLiteral("author"))));
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/rubrics/{rubricId}/children"), [](LocalPlatform::Call& call) {
        const QString parent = call.param(QStringLiteral("rubricId"));
        // An unknown rubric and one without children both give an empty array. No author filter
        // applies at this level.
        return FakeReply::json(rubricsWhere([&](const Rubric& r) { return r.parent == parent; }));
    });

    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/rubrics"),
                      [trayOf](LocalPlatform::Call& call) { return FakeReply::json(trayRows(trayOf(call))); });
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/rubrics/{rubricId}"), [trayOf](LocalPlatform::Call& call) {
        const Json rubric = findRubric(call.param(QStringLiteral("rubricId")));
        if (rubric.is_null()) return LocalPlatform::error(404, QStringLiteral("Rubric not found"));
        Tray& tray = trayOf(call);
        // Attaching twice is accepted with the same reply but adds no second entry, and a weight
        // already set by the doctor is not put back to 2.
        const bool present = std::any_of(tray.begin(), tray.end(), [&](const auto& e) { return e.first == rubric; });
        // A new rubric starts at 2, the middle of the allowed weights 1 to 3.
        if (!present) tray.emplace_back(rubric, 2);
        return FakeReply::json({{"status", "attached"}}, 201);
    });
    platform.onClinic("PATCH", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/rubrics/{rubricId}"), [trayOf](LocalPlatform::Call& call) {
        // A missing weight reads as 0 and so fails the range test. That test comes before the tray
        // is searched: a bad weight gives 422 even for a rubric that is not in the case.
        const int weight = static_cast<int>(json::integer(call.body(), "doctor_weight", 0));
        if (weight < 1 || weight > 3) return LocalPlatform::error(422, QStringLiteral("The weight must be 1, 2 or 3"));
        for (auto& entry : trayOf(call)) {
            if (json::str(entry.first, "id") == call.param(QStringLiteral("rubricId"))) {
                entry.second = weight;
                return FakeReply::json({{"doctor_weight", weight}});
            }
        }
        return LocalPlatform::error(404, QStringLiteral("This rubric is not in the case"));
    });
    platform.onClinic("DELETE", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/rubrics/{rubricId}"), [trayOf](LocalPlatform::Call& call) {
        Tray& tray = trayOf(call);
        const QString id = call.param(QStringLiteral("rubricId"));
        // Removing a rubric that is not there changes nothing and still succeeds, so a repeated
        // delete does no harm. The others keep their order.
        tray.erase(std::remove_if(tray.begin(), tray.end(), [&](const auto& e) { return json::str(e.first, "id") == id; }), tray.end());
        return FakeReply::empty();
    });
    // The ranking is asked for with the tray as it stands at this request and is not stored here,
    // so a changed weight or a removed rubric counts from the next call on.
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/repertorize"),
                      [trayOf](LocalPlatform::Call& call) { return FakeReply::json(fixtures::rankTray(trayOf(call))); });
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/ai-analysis"),
                      [trayOf](LocalPlatform::Call& call) { return FakeReply::json(fixtures::aiAnalysis(trayOf(call))); });

    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/remedies/resolve"), [](LocalPlatform::Call& call) {
        const QString name = formQuery(call.request, "name").trimmed();
        for (const Json& remedy : fixtures::remedies()) {
            // The whole name or the whole abbreviation has to match, capitals aside; a part of a
            // name is left to the search below.
            if (json::str(remedy, "name").compare(name, Qt::CaseInsensitive) == 0 ||
                json::str(remedy, "abbreviation").compare(name, Qt::CaseInsensitive) == 0) {
                return FakeReply::json(remedy);
            }
        }
        return LocalPlatform::error(404, QStringLiteral("Remedy not found"));
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/remedies/search"), [](LocalPlatform::Call& call) {
        const QString query = formQuery(call.request, "q").trimmed();
        Json found = Json::array();
        for (const Json& remedy : fixtures::remedies()) {
            // An empty query is excluded because every name contains the empty text, and the whole
            // list would come back. The query may match anywhere in the name, but abbreviations
            // are not searched.
            if (!query.isEmpty() && json::str(remedy, "name").contains(query, Qt::CaseInsensitive)) found.push_back(remedy);
        }
        return FakeReply::json(found);
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("repertory", installRepertoryRoutes);
