/*
 * Keeps the case list of one patient at a time and tells its listeners when it changes. Calls to
 * the server are coroutines that can finish late, so generation_ marks results from before a
 * reset() and latestLoad_ marks loads overtaken by newer ones; such results do not reach the list.
 * Creating or finalising a case edits the held list instead of reloading it.
 */
#include "features/cases/presentation/case_provider.h"

#include "core/api/api_errors.h"
#include "features/cases/data/case_repository.h"

#include <QPointer>

CaseProvider::CaseProvider(CaseRepository& repository, QObject* parent)
    : Observable(parent), repository_(repository) {}

QCoro::Task<void> CaseProvider::loadCases(QString clinicId, QString patientId) {
    QPointer<CaseProvider> self(this);
    const quint64 generation = generation_;
    const quint64 load = ++latestLoad_;
    isLoading_ = true;
    notifyListeners();
    std::vector<Json> cases;
    QString error;
    try {
        cases = co_await repository_.listForPatient(clinicId, patientId);
    } catch (...) {
        error = errorText(std::current_exception());
    }
    // An overtaken load leaves isLoading_ alone, because the newest load is the one that clears
    // it.
    if (!self || load != latestLoad_) co_return;
    isLoading_ = false;
    if (generation == generation_) {
        if (error.isEmpty()) {
            cases_ = std::move(cases);
        } else if (!holds(clinicId, patientId)) {
            // After a failure, rows of the same patient stay; another patient's rows must go
            // before the ids below change to the new patient.
            cases_.clear();
        }
        clinicId_ = clinicId;
        patientId_ = patientId;
        error_ = error;
    }
    notifyListeners();
}

QCoro::Task<bool> CaseProvider::createCase(QString clinicId, QString patientId, QString chiefComplaint, QString notes) {
    QPointer<CaseProvider> self(this);
    const quint64 generation = generation_;
    Json created;
    bool ok = false;
    try {
        created = co_await repository_.create(clinicId, patientId, chiefComplaint, notes);
        ok = true;
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        if (self) createError_ = reason;
    }
    if (!self) co_return ok;
    if (ok) createError_.clear();
    if (ok && generation == generation_) {
        // Another patient's list is left alone; this patient's screen reloads its own.
        if (holds(clinicId, patientId) || (clinicId_.isEmpty() && cases_.empty())) {
            cases_.insert(cases_.begin(), created);
            clinicId_ = clinicId;
            patientId_ = patientId;
        }
    }
    notifyListeners();
    co_return ok;
}

QCoro::Task<bool> CaseProvider::finalizeCase(QString clinicId, QString caseId) {
    QPointer<CaseProvider> self(this);
    const quint64 generation = generation_;
    Json updated;
    bool ok = false;
    try {
        updated = co_await repository_.setStatus(clinicId, caseId);
        ok = true;
    } catch (...) {
    }
    if (!self) co_return ok;
    if (ok && generation == generation_ && clinicId_ == clinicId) {
        std::vector<Json> next;
        next.reserve(cases_.size());
        // Puts the server's answer in the place of the matching entry; with no match the list
        // stays the same.
        for (const Json& entry : cases_) next.push_back(json::text(json::at(entry, "id")) == caseId ? updated : entry);
        cases_ = std::move(next);
    }
    notifyListeners();
    co_return ok;
}

void CaseProvider::reset() {
    // Calls still running compare their saved generation with this one, so their results no longer
    // enter the emptied list.
    ++generation_;
    cases_.clear();
    clinicId_.clear();
    patientId_.clear();
    error_.clear();
    createError_.clear();
    notifyListeners();
}
