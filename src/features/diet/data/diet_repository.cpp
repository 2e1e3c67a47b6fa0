/*
 * Turns the diet feature's operations into HTTP requests on one shared ApiClient and hands back
 * the decoded replies unexamined. Where a path takes parameters it is built first, through the
 * static path helpers or inline with ApiPath; where data is sent, the JSON body is moved from the
 * caller's argument or shaped by generationBody or chatBody. Nothing here caches, retries or
 * catches, so an exception out of the client reaches whoever awaits the task. The client is held
 * by reference and must outlive the repository and its running tasks.
 */
#include "features/diet/data/diet_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/app/service_registry.h"

namespace {

// Shared by dailyLogPath and saveDailyLog, which keeps reading and writing a day on the same
// endpoint.
const QString kDailyLog = QStringLiteral("/patient-portal/nutrition/daily-log");

}  // namespace

DietRepository::DietRepository(ServiceRegistry& services) : api_(services.get<ApiClient>()) {}

// Without a member the filter is left out altogether instead of being sent empty. Day 3 for member
// 42 gives family_member_id=42 and day_number=3; with no member only day_number=3 remains.
QString DietRepository::dietPlanPath(const Member& member, int dayNumber) {
    ApiPath::QueryItems query;
    if (member) query.append({QStringLiteral("family_member_id"), *member});
    query.append({QStringLiteral("day_number"), QString::number(dayNumber)});
    return ApiPath::withQuery(QStringLiteral("/patient-portal/diet-plan"), ApiPath::queryPercent(query));
}

QString DietRepository::dailyLogPath(const QString& day, const Member& member) {
    ApiPath::QueryItems query{{QStringLiteral("log_date"), day}};
    if (member) query.append({QStringLiteral("family_member_id"), *member});
    return ApiPath::withQuery(kDailyLog, ApiPath::queryPercent(query));
}

QCoro::Task<Json> DietRepository::familyMembers() {
    co_return co_await api_.get(QStringLiteral("/patient-portal/family-members"));
}

// The id becomes part of the path here, not a query value, so it goes through ApiPath::segment
// instead of queryPercent.
QCoro::Task<void> DietRepository::removeFamilyMember(QString memberId) {
    co_await api_.del(QStringLiteral("/patient-portal/family-members/") + ApiPath::segment(memberId));
}

QCoro::Task<Json> DietRepository::dietProfile() {
    co_return co_await api_.get(QStringLiteral("/patient-portal/diet/profile"));
}

QCoro::Task<Json> DietRepository::saveDietProfile(Json profile) {
    co_return co_await api_.post(QStringLiteral("/patient-portal/diet/profile"), std::move(profile));
}

QCoro::Task<Json> DietRepository::dietPlan(Member member, int dayNumber) {
    co_return co_await api_.get(dietPlanPath(member, dayNumber));
}

// Like the other coroutines here, this takes its arguments by value: a reference parameter could
// dangle once the task is suspended and the caller's temporary is gone.
QCoro::Task<Json> DietRepository::dailyLog(QString day, Member member) {
    co_return co_await api_.get(dailyLogPath(day, member));
}

// No query is added on saving, so the day and the member have to be named in the body, as
// journal::snapshot does.
QCoro::Task<Json> DietRepository::saveDailyLog(Json snapshot) {
    co_return co_await api_.post(kDailyLog, std::move(snapshot));
}

QCoro::Task<Json> DietRepository::analyticsReport(QString period, Member member) {
    ApiPath::QueryItems query{{QStringLiteral("period"), period}};
    if (member) query.append({QStringLiteral("family_member_id"), *member});
    co_return co_await api_.get(
        ApiPath::withQuery(QStringLiteral("/patient-portal/nutrition/analytics-report"), ApiPath::queryPercent(query)));
}

QCoro::Task<Json> DietRepository::smartJournalStatus() {
    co_return co_await api_.get(QStringLiteral("/diet/smart-journal/today-status"));
}

QCoro::Task<Json> DietRepository::smartJournalStatus(QString day, int clientHour) {
    co_return co_await api_.get(ApiPath::withQuery(
        QStringLiteral("/diet/smart-journal/today-status"),
        ApiPath::queryPercent({{QStringLiteral("log_date"), day}, {QStringLiteral("client_hour"), QString::number(clientHour)}})));
}

QCoro::Task<Json> DietRepository::logMealPhoto(Json body) {
    co_return co_await api_.post(QStringLiteral("/diet/smart-journal/log-meal"), std::move(body));
}

QCoro::Task<Json> DietRepository::foodLog(Json body) {
    co_return co_await api_.post(QStringLiteral("/patient-portal/diet/food-log"), std::move(body));
}

QCoro::Task<Json> DietRepository::milestones() {
    co_return co_await api_.get(QStringLiteral("/patient-portal/nutrition/challenges"));
}

QCoro::Task<Json> DietRepository::claimMilestones() {
    co_return co_await api_.post(QStringLiteral("/patient-portal/nutrition/challenges/claim"), Json::object());
}

QCoro::Task<Json> DietRepository::activeStoryShares() {
    co_return co_await api_.get(QStringLiteral("/rewards/story-share/active"));
}

QCoro::Task<Json> DietRepository::nextDayMenu() {
    co_return co_await api_.get(QStringLiteral("/patient-portal/diet/next-day-menu"));
}

QCoro::Task<Json> DietRepository::nextDayPreference() {
    co_return co_await api_.get(QStringLiteral("/patient-portal/diet/next-day-preference"));
}

// ---- the diet coach

Json DietRepository::generationBody(const MenuChoices& choices) {
    // A list made only of pairs that start with a string becomes a JSON object, not an array. The
    // cuisines travel as one string: two choices A and B give "A, B", and no choice gives an empty
    // string.
    return {{"meal_frequency", choices.mealFrequency},
            {"cuisine_preference", json::toStd(choices.cuisines.join(QStringLiteral(", ")))},
            {"protein_sources", json::toStd(choices.proteinSources)},
            {"energy_focus", json::toStd(choices.energyFocus)}};
}

Json DietRepository::chatBody(const QString& message, const Json& chatHistory) {
    // A history that is not an array, such as a null Json, is replaced by an empty one, so
    // chat_history goes out as an array in either case.
    return {{"message", json::toStd(message)}, {"chat_history", chatHistory.is_array() ? chatHistory : Json::array()}};
}

QCoro::Task<Json> DietRepository::generateNextDayMenu(MenuChoices choices) {
    co_return co_await api_.post(QStringLiteral("/patient-portal/diet/generate-next-day-menu"), generationBody(choices));
}

QCoro::Task<Json> DietRepository::dietChat(QString message, Json chatHistory) {
    co_return co_await api_.post(QStringLiteral("/patient-portal/diet/chat"), chatBody(message, chatHistory));
}
