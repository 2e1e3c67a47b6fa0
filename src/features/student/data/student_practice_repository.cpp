/*
 * Sends the student practice requests through the shared ApiClient and checks the shape of replies
 * on the way back. How strict a call is depends on the endpoint: a null reply may read as empty,
 * go to a check that wants an object, or be handed on as it came for the caller to judge.
 * Repertory calls build their paths with the path functions here, and rubric lists arrive as raw
 * bytes that rowsOrNone turns into rows.
 */
#include "features/student/data/student_practice_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/api/reply_checks.h"
#include "core/api/api_errors.h"
#include "core/app/service_registry.h"

namespace {

// A null reply becomes an empty object, on which readers such as those of PracticeSummary give
// their defaults. Any other reply has to pass requireObject.
Json objectOrEmpty(Json reply, const char* what) {
    if (reply.is_null()) return Json::object();
    return ReplyChecks::requireObject(std::move(reply), what);
}

}  // namespace

StudentPracticeRepository::StudentPracticeRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

// Unlike referralInfo or summary, a null reply is not turned into an empty object here: without a
// case there is nothing to show defaults for.
QCoro::Task<Json> StudentPracticeRepository::daily() {
    co_return ReplyChecks::requireObject(co_await api_.get(QStringLiteral("/student/practice/daily")), "daily case");
}

QCoro::Task<std::vector<Json>> StudentPracticeRepository::history() {
    const Json reply = co_await api_.get(QStringLiteral("/student/practice/history"));
    // Null means no solved cases yet and must be caught before the list check.
    if (reply.is_null()) co_return {};
    co_return ReplyChecks::requireListOfMaps(reply, "solved-case history");
}

QCoro::Task<Json> StudentPracticeRepository::referralInfo() {
    co_return objectOrEmpty(co_await api_.get(QStringLiteral("/student/practice/referral-info")), "referral information");
}

QCoro::Task<Json> StudentPracticeRepository::summary() {
    co_return objectOrEmpty(co_await api_.get(QStringLiteral("/student/practice/summary")), "practice summary");
}

QCoro::Task<Json> StudentPracticeRepository::conversionStatus() {
    co_return objectOrEmpty(co_await api_.get(QStringLiteral("/student/practice/conversion-status")), "conversion status");
}

// The reply is returned unchecked. PracticeRecords::applyChatReply does the test itself and
// answers false for anything but an object.
QCoro::Task<Json> StudentPracticeRepository::chat(QString caseId, QString question) {
    co_return co_await api_.post(QStringLiteral("/student/practice/chat"),
                                 Json{{"case_id", json::toStd(caseId)}, {"question", json::toStd(question)}});
}

QCoro::Task<Json> StudentPracticeRepository::guidance(QString caseId) {
    co_return ReplyChecks::requireObject(co_await api_.post(QStringLiteral("/student/practice/case/guidance"),
                                                            Json{{"case_id", json::toStd(caseId)}, {"mode", "step_by_step"}}),
                                         "case guidance");
}

QCoro::Task<Json> StudentPracticeRepository::convertToDoctor(Json body) {
    co_return ReplyChecks::requireObject(co_await api_.post(QStringLiteral("/student/practice/convert-to-doctor"), std::move(body)),
                                         "conversion request");
}

QCoro::Task<Json> StudentPracticeRepository::deleteAccount() {
    co_return ReplyChecks::requireObject(co_await api_.post(QStringLiteral("/student/practice/delete-account")), "account deletion");
}

// Returned unchecked as well: PracticeRecords::readEvaluation inspects a graded reply and throws a
// FormatError when its shape is wrong.
QCoro::Task<Json> StudentPracticeRepository::submit(Json body) {
    co_return co_await api_.post(QStringLiteral("/student/practice/submit"), std::move(body));
}

namespace {

const QString kRepertory = QStringLiteral("/student/practice/repertory");

// No author gives an empty query, which searchPath tests for before it adds a separator.
QString authorQuery(const std::optional<QString>& author) {
    if (!author) return {};
    return ApiPath::queryPercent({{QStringLiteral("author"), *author}});
}

// A rubric list that is empty or no list reads as no rows (the lab shows an empty level).
std::vector<RepertoryRubric> rowsOrNone(const QByteArray& bytes) {
    // Blank bytes are no JSON document, so they are answered here and never reach the parser.
    if (bytes.trimmed().isEmpty()) return {};
    return rubricsFromBytes(bytes);
}

}  // namespace

// The chapter name goes through ApiPath::segment like an id, so a slash inside it does not split
// the path.
QString StudentPracticeRepository::chapterRootsPath(const QString& chapter, const std::optional<QString>& author) {
    return ApiPath::withQuery(kRepertory + QStringLiteral("/chapters/") + ApiPath::segment(chapter) + QStringLiteral("/roots"),
                              authorQuery(author));
}

QString StudentPracticeRepository::childrenPath(const QString& rubricId) {
    // A server's id is one path segment, whatever it holds.
    return kRepertory + QLatin1Char('/') + ApiPath::segment(rubricId) + QStringLiteral("/children");
}

QString StudentPracticeRepository::searchPath(const QString& text, const std::optional<QString>& author) {
    QString query = ApiPath::queryPercent({{QStringLiteral("q"), text}});
    const QString a = authorQuery(author);
    // The separator is added only when an author follows. Text "fear" with author "x" ends in
    // /search?q=fear&author=x, and without an author in /search?q=fear.
    if (!a.isEmpty()) query += QLatin1Char('&') + a;
    return ApiPath::withQuery(kRepertory + QStringLiteral("/search"), query);
}

QCoro::Task<std::vector<RepertoryAuthor>> StudentPracticeRepository::repertoryAuthors() {
    Json reply = co_await api_.get(kRepertory + QStringLiteral("/authors"));
    co_return authorsFromReply(std::move(reply));
}

QCoro::Task<Json> StudentPracticeRepository::repertoryChapters(std::optional<QString> author) {
    Json reply = co_await api_.get(ApiPath::withQuery(kRepertory + QStringLiteral("/chapters"), authorQuery(author)));
    // Only a list has its entries checked, and one entry that is no text fails the whole reply. A
    // reply that is no list, null included, goes back as it is, so the caller must test for it.
    if (reply.is_array()) {
        for (const Json& e : reply)
            if (!e.is_string()) throw FormatError(QStringLiteral("A chapter name is not a text."));
    }
    co_return reply;
}

QCoro::Task<std::vector<RepertoryRubric>> StudentPracticeRepository::chapterRoots(QString chapter, std::optional<QString> author) {
    // Fetched as bytes rather than as Json, because rowsOrNone does the parsing and also has to
    // recognise an empty body.
    const QByteArray bytes = co_await api_.getJsonBytes(chapterRootsPath(chapter, author));
    co_return rowsOrNone(bytes);
}

QCoro::Task<std::vector<RepertoryRubric>> StudentPracticeRepository::rubricChildren(QString rubricId) {
    const QByteArray bytes = co_await api_.getJsonBytes(childrenPath(rubricId));
    co_return rowsOrNone(bytes);
}

QCoro::Task<std::vector<RepertoryRubric>> StudentPracticeRepository::searchRubrics(QString text, std::optional<QString> author) {
    const QByteArray bytes = co_await api_.getJsonBytes(searchPath(text, author));
    co_return rowsOrNone(bytes);
}

// Posts the ids in the caller's order, with the weights as an object keyed by id. Ids "12" and
// "15" with weight 3 for "15" give rubric_ids ["12","15"] and weights {"15":3}; an id without a
// weight is sent without one.
QCoro::Task<std::vector<Json>> StudentPracticeRepository::calculate(QStringList rubricIds, std::map<QString, int> weights) {
    Json ids = Json::array();
    for (const QString& id : rubricIds) ids.push_back(json::toStd(id));
    // Created as an object so that an empty map goes out as {} and not as null; the id list starts
    // as an array for the same reason.
    Json w = Json::object();
    for (const auto& [id, weight] : weights) w[json::toStd(id)] = weight;
    const Json reply = ReplyChecks::requireObject(
        co_await api_.post(kRepertory + QStringLiteral("/calculate"), Json{{"rubric_ids", ids}, {"weights", w}}), "repertorization");
    co_return json::listOfMapsAt(reply, "results");
}
