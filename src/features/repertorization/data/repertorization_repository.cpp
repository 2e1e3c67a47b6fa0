/*
 * Builds the paths, queries and bodies of the repertory, case-rubric and remedy requests, sends
 * each through the one ApiClient and checks the shape of whatever comes back. Small replies are
 * read as Json and checked here or by the ReplyChecks helpers, while rubric lists are fetched as
 * raw bytes and decoded by rubricsFromBytes. Nothing is cached or retried, so a failure reaches
 * the awaiting caller as an exception. The string parameters are taken by value because a
 * coroutine resumes after its caller's arguments may be gone.
 */
#include "features/repertorization/data/repertorization_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_errors.h"
#include "core/api/api_path.h"
#include "core/api/reply_checks.h"
#include "core/app/service_registry.h"

// Only a reference to the registry's client is held, so that client must outlive the repository
// and its running requests.
RepertorizationRepository::RepertorizationRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

namespace {

// The rest is appended exactly as given: it starts with a slash, and a variable part must already
// have gone through ApiPath::segment.
QString rubricsPath(const QString& clinicId, const QString& rest) {
    return ApiPath::clinic(clinicId, QStringLiteral("/rubrics") + rest);
}

// Attach, weight change and detach share this path and differ only in HTTP method and body, so
// they cannot drift apart.
QString caseRubricPath(const QString& clinicId, const QString& caseId, const QString& rubricId) {
    return ApiPath::clinic(clinicId, QStringLiteral("/cases/") + ApiPath::segment(caseId) + QStringLiteral("/rubrics/") +
                                         ApiPath::segment(rubricId));
}

// "author=<id>" with the id as one URI component, or nothing.
QString authorQuery(const std::optional<QString>& author) {
    if (!author) return {};
    return ApiPath::queryPercent({{QStringLiteral("author"), *author}});
}

}  // namespace

using ReplyChecks::requireListOfMaps;
using ReplyChecks::requireObject;

QCoro::Task<QStringList> RepertorizationRepository::listChapters(QString clinicId, std::optional<QString> author) {
    const Json reply = co_await api_.get(ApiPath::withQuery(rubricsPath(clinicId, QStringLiteral("/chapters")), authorQuery(author)));
    // A reply of another shape fails here, so it is not mistaken for a clinic without chapters.
    if (!reply.is_array()) throw FormatError(QStringLiteral("The chapter list is not a list."));
    QStringList chapters;
    chapters.reserve(static_cast<qsizetype>(reply.size()));
    for (const Json& name : reply) {
        // One element that is not a string refuses the whole list, so a caller does not get a list
        // with gaps.
        if (!name.is_string()) throw FormatError(QStringLiteral("A chapter name is not a text."));
        chapters << json::toQString(name.get<std::string>());
    }
    co_return chapters;
}

QCoro::Task<std::vector<RepertoryAuthor>> RepertorizationRepository::listAuthors(QString clinicId) {
    // Kept non-const so that the reply can be moved into the author records instead of copied.
    Json reply = co_await api_.get(rubricsPath(clinicId, QStringLiteral("/authors")));
    co_return authorsFromReply(std::move(reply));
}

QCoro::Task<std::vector<Json>> RepertorizationRepository::listCaseRubrics(QString clinicId, QString caseId) {
    const Json reply =
        co_await api_.get(ApiPath::clinic(clinicId, QStringLiteral("/cases/") + ApiPath::segment(caseId) + QStringLiteral("/rubrics")));
    co_return requireListOfMaps(reply, "The case's rubric list");
}

QCoro::Task<void> RepertorizationRepository::attachRubric(QString clinicId, QString caseId, QString rubricId) {
    // The weight is fixed here, as the method has no parameter for it.
    co_await api_.post(caseRubricPath(clinicId, caseId, rubricId), Json{{"doctor_weight", 2}});
}

QCoro::Task<void> RepertorizationRepository::updateRubricWeight(QString clinicId, QString caseId, QString rubricId, int weight) {
    co_await api_.patch(caseRubricPath(clinicId, caseId, rubricId), Json{{"doctor_weight", weight}});
}

QCoro::Task<void> RepertorizationRepository::detachRubric(QString clinicId, QString caseId, QString rubricId) {
    co_await api_.del(caseRubricPath(clinicId, caseId, rubricId));
}

QCoro::Task<std::vector<RepertoryRubric>> RepertorizationRepository::searchRubrics(QString clinicId, QString query,
                                                                                   std::optional<QString> author) {
    // The text is form-encoded (blanks as "+") while the author id is a URI component (blanks as
    // "%20"), so the two halves of the query are built apart.
    QString q = ApiPath::queryPlus({{QStringLiteral("q"), query}});
    // A query for "burning pain" with the author id "a b" becomes q=burning+pain&author=a%20b;
    // without an author no trailing "&" is left behind.
    if (author) q += QLatin1Char('&') + authorQuery(author);
    // The bytes go straight to the list decoder, which saves building a Json tree for thousands of
    // rows.
    const QByteArray reply = co_await api_.getJsonBytes(ApiPath::withQuery(rubricsPath(clinicId, QStringLiteral("/search")), q));
    co_return rubricsFromBytes(reply);
}

QCoro::Task<std::vector<RepertoryRubric>> RepertorizationRepository::getRubricChildren(QString clinicId, QString rubricId) {
    const QByteArray reply =
        co_await api_.getJsonBytes(rubricsPath(clinicId, QLatin1Char('/') + ApiPath::segment(rubricId) + QStringLiteral("/children")));
    co_return rubricsFromBytes(reply);
}

QCoro::Task<std::vector<RepertoryRubric>> RepertorizationRepository::getRootRubricsForChapter(QString clinicId, QString chapter,
                                                                                              std::optional<QString> author) {
    // The chapter name is free text, so it is encoded as one path segment before the fixed
    // "/roots" is added.
    const QString path = rubricsPath(clinicId, QStringLiteral("/chapters/") + ApiPath::segment(chapter) + QStringLiteral("/roots"));
    const QByteArray reply = co_await api_.getJsonBytes(ApiPath::withQuery(path, authorQuery(author)));
    co_return rubricsFromBytes(reply);
}

QCoro::Task<Json> RepertorizationRepository::repertorize(QString clinicId, QString caseId) {
    Json reply = co_await api_.post(ApiPath::clinic(clinicId, QStringLiteral("/cases/") + ApiPath::segment(caseId) +
                                                                  QStringLiteral("/repertorize")));
    // Only the outer object is checked; the entries inside the ranking are read by whoever draws
    // it.
    co_return requireObject(std::move(reply), "The remedy ranking");
}

QCoro::Task<Json> RepertorizationRepository::aiAnalysis(QString clinicId, QString caseId) {
    // The case id goes out twice, encoded as a segment in the path and unencoded in the body.
    Json reply = co_await api_.post(
        ApiPath::clinic(clinicId, QStringLiteral("/cases/") + ApiPath::segment(caseId) + QStringLiteral("/ai-analysis")),
        Json{{"case_id", json::toStd(caseId)}});
    co_return requireObject(std::move(reply), "The AI analysis");
}

QCoro::Task<Json> RepertorizationRepository::resolveRemedy(QString clinicId, QString name) {
    // A GET that resolves one name to one record; searchRemedies is the looser look-up that yields
    // a list.
    Json reply = co_await api_.get(ApiPath::withQuery(ApiPath::clinic(clinicId, QStringLiteral("/remedies/resolve")),
                                                      ApiPath::queryPlus({{QStringLiteral("name"), name}})));
    co_return requireObject(std::move(reply), "The remedy");
}

QCoro::Task<std::vector<Json>> RepertorizationRepository::searchRemedies(QString clinicId, QString query) {
    const Json reply = co_await api_.get(ApiPath::withQuery(ApiPath::clinic(clinicId, QStringLiteral("/remedies/search")),
                                                            ApiPath::queryPlus({{QStringLiteral("q"), query}})));
    co_return requireListOfMaps(reply, "The remedy list");
}
