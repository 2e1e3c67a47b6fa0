#pragma once

// The student's practice records as the screen reads them: the day's case, its chat turns, the
// guidance reply, the graded submission and the solved-case history. Every reader is a pure
// function over the server's JSON, with the defaults the screens show for a missing key.

#include "core/json/json_util.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace PracticeRecords {

enum class Stream { homoeopathy, allopathy, ayurveda };

// The signed-in user's doctor_stream, lower-cased; anything but the two named streams is
// homoeopathy.
Stream streamOf(const Json& user);
// The lab tab's label for the stream.
QString labTabLabel(Stream stream);

// --- Invitations ---------------------------------------------------------------------------

// The code built for a student without one: "STU" and the phone's last six digits (a phone of at
// least 4 characters), else "STU" and the id without dashes cut to six, in capitals, else
// "STU89021".
QString builtInviteCode(const Json& user);
// The code the home shows: the server's, else the user's own (not "DR-…" nor "..."), else the
// built one.
QString homeInviteCode(const Json& referralInfo, const Json& user);
// "Join me on Velmora Student Practice Portal! Use code <code> to register: <link>".
QString inviteText(const QString& code);
// The student registration page of the web site, named in the invitation.
QString studentInviteLink();

// --- The day's case -------------------------------------------------------------------------

int turnsLeft(const Json& dailyCase);   // 30 when absent
int turnsUsed(const Json& dailyCase);   // 0 when absent
int maxTurns(const Json& dailyCase);    // 30 when absent
int streak(const Json& dailyCase);      // 0 when absent
int casesCompleted(const Json& dailyCase);
bool isEvaluated(const Json& dailyCase);  // `completed` is true
// Submitted for the purpose of asking: evaluated, or `completed_at` present and not null.
bool isSubmitted(const Json& dailyCase);
// The case id as the chat and guidance requests send it; none when absent or null.
std::optional<QString> caseIdText(const Json& dailyCase);
// The guidance request's id: `case_id`, else `id`, in text form; none when both are missing or
// the text is empty.
std::optional<QString> guidanceIdText(const Json& dailyCase);

// The patient's fields with the defaults of the card ("Simulated Patient", "30", "Patient",
// "India", "Patient").
struct Patient {
    QString name;
    QString age;
    QString gender;
    QString city;
    QString occupation;
};
Patient patientOf(const Json& dailyCase);
// The name in chat labels and the typing row: "Patient" when absent.
QString chatName(const Json& dailyCase);

// turnsUsed / maxTurns limited to 0..1; an empty bar for a limit of 0 or less.
double turnProgress(const Json& dailyCase);

// The colour of the turn badge and bar: green for an evaluated case, red with 3 or fewer turns
// left, teal otherwise.
enum class TurnTone { evaluated, plenty, few };
TurnTone turnTone(const Json& dailyCase);
QColor toneColor(TurnTone tone);

// The refusal once no turns are left; it names the case's own limit.
QString turnLimitText(int maxTurns);

inline constexpr const char* kAlreadySubmittedText = "This case has already been completed and submitted.";

// The quick question chips in order, and the question a label stands for (the label itself when
// it holds none of the keywords).
const QStringList& quickQuestionChips();
QString expandQuickChipQuestion(const QString& label);

// One turn the client adds itself; `at` is the local time without a zone.
Json chatTurn(const QString& role, const QString& text, const QDateTime& at);

// How a chat reply changes the chat and the case. Returns false when the reply is no object.
bool applyChatReply(const Json& reply, std::vector<Json>& chat, Json& dailyCase, const QDateTime& now);

// --- Guidance -------------------------------------------------------------------------------

struct RoadmapPillar {
    QString title;
    QString focus;
    QStringList questions;
};

struct Guidance {
    QString category;
    QString question;
    QString reasoning;
    std::optional<QString> alternative;  // none when absent, null or empty
    std::vector<RoadmapPillar> roadmap;
};
Guidance readGuidance(const Json& reply);

struct ChecklistRow {
    QString label;
    bool covered = true;
};
std::vector<ChecklistRow> checklist(const QString& category);

// --- Submission and evaluation --------------------------------------------------------------

struct Potency {
    QString value;
    QString label;
};
const std::vector<Potency>& potencies();

// The built-in remedy names of the remedy field (practice_remedy_names_table.cpp).
const QStringList& remedyNames();
// The first `limit` names whose lower-case form contains the trimmed, lower-cased text; none for
// a blank text.
QStringList remedySuggestions(const QString& text, int limit = 10);

// A tray rubric's text in the submission and its chips: `name`, else `full_text`, else empty.
QString rubricText(const Json& rubric);

Json submissionBody(const Json& caseId, const QString& remedy, const QString& potency, const std::vector<Json>& tray,
                    const QString& analysis);

struct Evaluation {
    int score = 0;
    QString feedback;
};
// The graded reply. A score that is not a whole number is taken rounded down (the server has
// recorded the submission); a reply that is no object, a score that is no number or a feedback
// that is no text throws a FormatError.
Evaluation readEvaluation(const Json& reply);

// 75 or more is a success.
inline bool isExcellent(int score) { return score >= 75; }

// --- History --------------------------------------------------------------------------------

struct HistoryRow {
    QString title;
    int score = 0;
    QString date;
    QString correctRemedy;
    QString submission;
    QString feedback;
};
HistoryRow readHistoryRow(const Json& row);

}  // namespace PracticeRecords
