#pragma once

#include "core/json/json_util.h"
#include "features/repertorization/data/repertory_records.h"

#include <QCoroTask>
#include <QString>

#include <map>
#include <optional>
#include <vector>

class ApiClient;
class ServiceRegistry;

// The student's practice requests, one per method. Replies come back as the server sent them;
// the readers of practice_records decide what a missing key means.
class StudentPracticeRepository {
public:
    explicit StudentPracticeRepository(ApiClient& api) : api_(api) {}
    explicit StudentPracticeRepository(ServiceRegistry& services);

    // The day's case: an object (a FormatError otherwise).
    QCoro::Task<Json> daily();
    // The solved cases, in the server's order; an empty body is an empty list.
    QCoro::Task<std::vector<Json>> history();
    // Objects or an empty object for an empty body.
    QCoro::Task<Json> referralInfo();
    QCoro::Task<Json> summary();
    QCoro::Task<Json> conversionStatus();

    // One question to the simulated patient; the reply as received (the caller reads its shape).
    QCoro::Task<Json> chat(QString caseId, QString question);
    // The next question and the roadmap; an object (a FormatError otherwise).
    QCoro::Task<Json> guidance(QString caseId);
    // The graded prescription, as received.
    QCoro::Task<Json> submit(Json body);

    // The request to become a doctor, and the account's deletion; both answer with a `message`.
    QCoro::Task<Json> convertToDoctor(Json body);
    QCoro::Task<Json> deleteAccount();

    // The repertory lab. `author` is the author query's id (none: no parameter).
    QCoro::Task<std::vector<RepertoryAuthor>> repertoryAuthors();
    // The chapter names; a FormatError for a list holding anything but texts.
    QCoro::Task<Json> repertoryChapters(std::optional<QString> author);
    QCoro::Task<std::vector<RepertoryRubric>> chapterRoots(QString chapter, std::optional<QString> author);
    QCoro::Task<std::vector<RepertoryRubric>> rubricChildren(QString rubricId);
    QCoro::Task<std::vector<RepertoryRubric>> searchRubrics(QString text, std::optional<QString> author);
    // The ranking of the tray: the reply's `results`.
    QCoro::Task<std::vector<Json>> calculate(QStringList rubricIds, std::map<QString, int> weights);

    // The request paths, for the tests of their encoding.
    static QString chapterRootsPath(const QString& chapter, const std::optional<QString>& author);
    static QString childrenPath(const QString& rubricId);
    static QString searchPath(const QString& text, const std::optional<QString>& author);

private:
    ApiClient& api_;
};
