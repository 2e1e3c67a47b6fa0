/*
 * Declares a page widget bound to one clinic and one patient, whose ids are given at construction
 * and have no setter. Its loads and user actions are coroutines that can suspend, so a call may
 * return before its data is in. The accessors give whatever is held at that moment.
 */
#pragma once

#include "core/json/json_util.h"
#include "features/patient_portal/family_member_model.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <vector>

// Forward declarations suffice because these types appear only as pointers and references here;
// code that calls into them needs their full headers.
class AppBar;
class AuthProvider;
class CaseProvider;
class CaseTimelineModel;
class FitListView;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ServiceRegistry;

// One patient's page in the clinic: the particulars, the family and the case timeline.
class PatientDetailScreen : public QWidget {
    Q_OBJECT
public:
    PatientDetailScreen(ServiceRegistry& services, QString clinicId, QString patientId, QWidget* parent = nullptr);

    const QString& clinicId() const { return clinicId_; }
    const QString& patientId() const { return patientId_; }
    // Refers to the member itself, so copy it if it must outlive the screen or stay unchanged
    // across a suspension.
    const Json& patient() const { return patient_; }
    const std::vector<FamilyMemberModel>& family() const { return family_; }

    // Whether the signed-in user sees the patient's phone number: not for doctors of the clinic.
    static bool showsPhone(const AuthProvider& auth, const QString& clinicId);
    // "<relation> • <age> yrs • <gender>", the age "--" when unknown.
    static QString memberLine(const FamilyMemberModel& member);

    QCoro::Task<void> fullLoad();
    QCoro::Task<void> loadFamily();

private:
    void showPatient();
    void showFamily();
    void showCases();
    QCoro::Task<void> addMember();
    QCoro::Task<void> newCase();
    // Taken by value so the coroutine frame owns the case and it stays valid after the caller's
    // object is gone.
    QCoro::Task<void> openCase(Json caseMap);

    // Held by reference, so the registry must outlive the screen. Members initialise in
    // declaration order, which makes this one usable when the two below are set.
    ServiceRegistry& services_;
    AuthProvider& auth_;
    CaseProvider& cases_;
    QString clinicId_;
    QString patientId_;
    Json patient_;
    std::vector<FamilyMemberModel> family_;
    bool familyLoading_ = false;
    bool loaded_ = false;
    quint64 loadSeq_ = 0;
    quint64 familySeq_ = 0;

    AppBar* bar_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* loadingPage_ = nullptr;
    QWidget* errorPage_ = nullptr;
    QLabel* errorText_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* header_ = nullptr;
    QVBoxLayout* headerLayout_ = nullptr;
    QLabel* familyCount_ = nullptr;
    QWidget* familyBody_ = nullptr;
    QVBoxLayout* familyLayout_ = nullptr;
    QPushButton* newCase_ = nullptr;
    QWidget* caseProgress_ = nullptr;
    QLabel* noCases_ = nullptr;
    QWidget* caseFailure_ = nullptr;
    QLabel* caseFailureText_ = nullptr;
    CaseTimelineModel* caseModel_ = nullptr;
    FitListView* caseList_ = nullptr;
};
