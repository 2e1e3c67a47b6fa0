#pragma once

#include "core/json/json_util.h"
#include "features/repertorization/data/repertory_records.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class ApiClient;
class ServiceRegistry;

// The repertory and case-rubric requests of a clinic: one request per call, nothing kept. An
// author of none leaves the author out of the request; the caller passes none for "ALL"
// (RepertoryRecords::authorParameter). Replies of the wrong shape fail with FormatError.
class RepertorizationRepository {
public:
    explicit RepertorizationRepository(ApiClient& api) : api_(api) {}
    explicit RepertorizationRepository(ServiceRegistry& services);

    ApiClient& api() { return api_; }

    // GET /clinics/{c}/rubrics/chapters[?author=]; the chapter names.
    QCoro::Task<QStringList> listChapters(QString clinicId, std::optional<QString> author);
    // GET /clinics/{c}/rubrics/authors.
    QCoro::Task<std::vector<RepertoryAuthor>> listAuthors(QString clinicId);
    // GET /clinics/{c}/cases/{case}/rubrics; the CaseRubric maps as the server lists them.
    QCoro::Task<std::vector<Json>> listCaseRubrics(QString clinicId, QString caseId);
    // POST /clinics/{c}/cases/{case}/rubrics/{rubric} with {"doctor_weight": 2}: a rubric always
    // joins a tray with weight 2; another weight takes a following updateRubricWeight.
    QCoro::Task<void> attachRubric(QString clinicId, QString caseId, QString rubricId);
    // PATCH the same path with {"doctor_weight": weight}.
    QCoro::Task<void> updateRubricWeight(QString clinicId, QString caseId, QString rubricId, int weight);
    // DELETE the same path.
    QCoro::Task<void> detachRubric(QString clinicId, QString caseId, QString rubricId);
    // GET /clinics/{c}/rubrics/search?q={query, blanks as "+"}[&author=].
    QCoro::Task<std::vector<RepertoryRubric>> searchRubrics(QString clinicId, QString query, std::optional<QString> author);
    // GET /clinics/{c}/rubrics/{rubric}/children.
    QCoro::Task<std::vector<RepertoryRubric>> getRubricChildren(QString clinicId, QString rubricId);
    // GET /clinics/{c}/rubrics/chapters/{chapter, blanks as "%20"}/roots[?author=].
    QCoro::Task<std::vector<RepertoryRubric>> getRootRubricsForChapter(QString clinicId, QString chapter,
                                                                       std::optional<QString> author = std::nullopt);
    // POST /clinics/{c}/cases/{case}/repertorize with no body at all; the ranking.
    QCoro::Task<Json> repertorize(QString clinicId, QString caseId);
    // POST /clinics/{c}/cases/{case}/ai-analysis with {"case_id": case}; the AI opinion.
    QCoro::Task<Json> aiAnalysis(QString clinicId, QString caseId);

    // The remedy look-ups of the panel that hands an AI-named remedy to the prescription.
    // GET /clinics/{c}/remedies/resolve?name=; the remedy record.
    QCoro::Task<Json> resolveRemedy(QString clinicId, QString name);
    // GET /clinics/{c}/remedies/search?q=; the remedy records.
    QCoro::Task<std::vector<Json>> searchRemedies(QString clinicId, QString query);

private:
    ApiClient& api_;
};
