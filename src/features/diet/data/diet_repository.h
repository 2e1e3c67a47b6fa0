#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class ApiClient;
class ServiceRegistry;

// The diet page's requests, one per method. A member id is none for the patient's own records;
// ids go into queries percent-encoded. Replies come back as decoded JSON: the page checks their
// shape, since each load treats a wrong shape its own way.
class DietRepository {
public:
    explicit DietRepository(ServiceRegistry& services);
    explicit DietRepository(ApiClient& api) : api_(api) {}

    using Member = std::optional<QString>;

    QCoro::Task<Json> familyMembers();                                  // GET /patient-portal/family-members
    QCoro::Task<void> removeFamilyMember(QString memberId);             // DELETE /patient-portal/family-members/{id}
    QCoro::Task<Json> dietProfile();                                    // GET /patient-portal/diet/profile
    QCoro::Task<Json> saveDietProfile(Json profile);                    // POST /patient-portal/diet/profile
    QCoro::Task<Json> dietPlan(Member member, int dayNumber);           // GET /patient-portal/diet-plan
    QCoro::Task<Json> dailyLog(QString day, Member member);             // GET /patient-portal/nutrition/daily-log
    QCoro::Task<Json> saveDailyLog(Json snapshot);                      // POST /patient-portal/nutrition/daily-log
    QCoro::Task<Json> analyticsReport(QString period, Member member);   // GET /patient-portal/nutrition/analytics-report
    QCoro::Task<Json> smartJournalStatus();                             // GET /diet/smart-journal/today-status
    QCoro::Task<Json> smartJournalStatus(QString day, int clientHour);  // … ?log_date=&client_hour=
    QCoro::Task<Json> logMealPhoto(Json body);                          // POST /diet/smart-journal/log-meal
    QCoro::Task<Json> foodLog(Json body);                               // POST /patient-portal/diet/food-log
    QCoro::Task<Json> milestones();                                     // GET /patient-portal/nutrition/challenges
    QCoro::Task<Json> claimMilestones();                                // POST /patient-portal/nutrition/challenges/claim
    QCoro::Task<Json> activeStoryShares();                              // GET /rewards/story-share/active
    QCoro::Task<Json> nextDayMenu();                                    // GET /patient-portal/diet/next-day-menu
    QCoro::Task<Json> nextDayPreference();                              // GET /patient-portal/diet/next-day-preference

    // ---- the diet coach
    // What the coach's wizard asks before the menu is generated.
    struct MenuChoices {
        int mealFrequency = 4;
        QStringList cuisines;  // in the order chosen
        QString proteinSources;
        QString energyFocus;
    };
    QCoro::Task<Json> generateNextDayMenu(MenuChoices choices);    // POST /patient-portal/diet/generate-next-day-menu
    QCoro::Task<Json> dietChat(QString message, Json chatHistory);  // POST /patient-portal/diet/chat
    static Json generationBody(const MenuChoices& choices);
    static Json chatBody(const QString& message, const Json& chatHistory);

    static QString dietPlanPath(const Member& member, int dayNumber);
    static QString dailyLogPath(const QString& day, const Member& member);

private:
    ApiClient& api_;
};
