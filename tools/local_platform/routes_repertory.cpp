// The clinic's repertory: authors, chapters, rubrics and their search, the rubric tray of each
// case, its ranking and the AI opinion, and the remedy look-ups of the repertorization panel.

#include "local_platform.h"
#include "support/repertory_fixtures.h"

#include <QHash>
#include <QUrl>

#include <memory>

namespace {

using Tray = std::vector<std::pair<Json, int>>;

// A query value of a form-encoded query ("+" for a blank), read from the raw request target.
QString formQuery(const RecordedRequest& request, const QByteArray& name) {
    const qsizetype mark = request.target.indexOf('?');
    if (mark < 0) return {};
    for (const QByteArray& pair : request.target.mid(mark + 1).split('&')) {
        if (!pair.startsWith(name + '=')) continue;
        QByteArray value = pair.mid(name.size() + 1);
        value.replace('+', ' ');
        return QUrl::fromPercentEncoding(value);
    }
    return {};
}

Json trayRows(const Tray& tray) {
    Json rows = Json::array();
    for (const auto& [rubric, weight] : tray) rows.push_back({{"rubric", rubric}, {"doctor_weight", weight}});
    return rows;
}

void installRepertoryRoutes(LocalPlatform& platform) {
    // Trays by clinic and case; "quick_repertory" is a case like any other.
    auto trays = std::make_shared<QHash<QString, Tray>>();
    auto trayOf = [trays](LocalPlatform::Call& call) -> Tray& {
        return (*trays)[call.param(QStringLiteral("clinicId")) + QLatin1Char('/') + call.param(QStringLiteral("caseId"))];
    };

    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/rubrics/authors"),
                      [](LocalPlatform::Call&) { return FakeReply::json(fixtures::repertoryAuthors()); });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/rubrics/chapters"), [](LocalPlatform::Call& call) {
        Json names = Json::array();
        for (const QString& name : fixtures::repertoryChapters(call.query(QStringLiteral("author")))) names.push_back(json::toStd(name));
        return FakeReply::json(names);
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/rubrics/chapters/{chapter}/roots"), [](LocalPlatform::Call& call) {
        return FakeReply::json(fixtures::chapterRoots(call.param(QStringLiteral("chapter")), call.query(QStringLiteral("author"))));
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/rubrics/search"), [](LocalPlatform::Call& call) {
        return FakeReply::json(fixtures::searchRubrics(formQuery(call.request, "q"), call.query(QStringLiteral("author"))));
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/rubrics/{rubricId}/children"), [](LocalPlatform::Call& call) {
        return FakeReply::json(fixtures::rubricChildren(call.param(QStringLiteral("rubricId"))));
    });

    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/rubrics"),
                      [trayOf](LocalPlatform::Call& call) { return FakeReply::json(trayRows(trayOf(call))); });
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/rubrics/{rubricId}"), [trayOf](LocalPlatform::Call& call) {
        const Json rubric = fixtures::findRubric(call.param(QStringLiteral("rubricId")));
        if (rubric.is_null()) return LocalPlatform::error(404, QStringLiteral("Rubric not found"));
        Tray& tray = trayOf(call);
        const bool present = std::any_of(tray.begin(), tray.end(), [&](const auto& e) { return e.first == rubric; });
        if (!present) tray.emplace_back(rubric, 2);
        return FakeReply::json({{"status", "attached"}}, 201);
    });
    platform.onClinic("PATCH", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/rubrics/{rubricId}"), [trayOf](LocalPlatform::Call& call) {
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
        tray.erase(std::remove_if(tray.begin(), tray.end(), [&](const auto& e) { return json::str(e.first, "id") == id; }), tray.end());
        return FakeReply::empty();
    });
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/repertorize"),
                      [trayOf](LocalPlatform::Call& call) { return FakeReply::json(fixtures::rankTray(trayOf(call))); });
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/ai-analysis"),
                      [trayOf](LocalPlatform::Call& call) { return FakeReply::json(fixtures::aiAnalysis(trayOf(call))); });

    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/remedies/resolve"), [](LocalPlatform::Call& call) {
        const QString name = formQuery(call.request, "name").trimmed();
        for (const Json& remedy : fixtures::remedies()) {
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
            if (!query.isEmpty() && json::str(remedy, "name").contains(query, Qt::CaseInsensitive)) found.push_back(remedy);
        }
        return FakeReply::json(found);
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("repertory", installRepertoryRoutes);
