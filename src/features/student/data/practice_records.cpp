/*
 * Turns the server's JSON for a student's daily case into plain values with defaults, and builds
 * the JSON that goes back. The functions keep no state apart from constant tables: the case object
 * itself is the store. applyChatReply writes new turn counts into it, and turnsLeft, turnProgress
 * and turnTone read them from there afterwards. Missing keys fall to defaults through truncated
 * and textOr, whereas readEvaluation throws on a reply of the wrong shape.
 */
#include "features/student/data/practice_records.h"

#include "core/api/api_errors.h"
#include "core/config/app_config.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace PracticeRecords {

Stream streamOf(const Json& user) {
    const QString s = json::str(user, "doctor_stream").toLower();
    if (s == QLatin1String("ayurveda")) return Stream::ayurveda;
    if (s == QLatin1String("allopathy")) return Stream::allopathy;
    return Stream::homoeopathy;
}

QString labTabLabel(Stream stream) {
    switch (stream) {
    case Stream::ayurveda: return QStringLiteral("Samhita & Repertory");
    case Stream::allopathy: return QStringLiteral("Formulary & Protocols");
    // Leaves the switch for the return below, so that every path returns a label.
    case Stream::homoeopathy: break;
    }
    return QStringLiteral("Rubrics & Repertory");
}

QString builtInviteCode(const Json& user) {
    if (user.is_object()) {
        const QString phone = json::str(user, "phone_number");
        // The four-character test counts the raw text, separators included; the digits are picked
        // out only afterwards. "+00 12345-67890" gives 001234567890, of which the last six make
        // "STU567890".
        if (json::has(user, "phone_number") && phone.size() >= 4) {
            QString digits;
            for (const QChar c : phone)
                if (c.isDigit()) digits += c;
            if (digits.size() >= 6) digits = digits.right(6);
            return QStringLiteral("STU") + digits;
        }
        if (json::has(user, "id")) {
            // The dashes go before the cut, so they use up none of the six places: "ab12-cd34"
            // becomes "ab12cd34" and then "STUAB12CD".
            QString id = json::text(json::at(user, "id")).remove(QLatin1Char('-'));
            return QStringLiteral("STU") + id.left(6).toUpper();
        }
    }
    // Reached when the user is no object, or has neither a long enough phone nor an id. Such users
    // all share this one code.
    return QStringLiteral("STU89021");
}

// Tries three sources in order of precedence. An empty text counts as missing, so an empty server
// code falls through to the user's own code and then to builtInviteCode.
QString homeInviteCode(const Json& referralInfo, const Json& user) {
    const QString server = json::str(referralInfo, "referral_code");
    if (!server.isEmpty()) return server;
    const QString own = json::str(user, "referral_code");
    if (!own.isEmpty() && !own.startsWith(QLatin1String("DR-")) && own != QLatin1String("...")) return own;
    return builtInviteCode(user);
}

QString studentInviteLink() { return AppConfig::websiteUrl() + QStringLiteral("/student-registration"); }

QString inviteText(const QString& code) {
    return QStringLiteral("Join me on Velmora Student Practice Portal! Use code ") + code + QStringLiteral(" to register: ") +
           studentInviteLink();
}

namespace {

// The JSON number cut to an integer; def for anything that is no number.
int truncated(const Json& map, std::string_view key, int def) {
    const Json& v = json::at(map, key);
    if (!v.is_number()) return def;
    const double d = v.get<double>();
    // An infinity or NaN takes the default too. The test must come before the cast, because clamp
    // lets NaN through and casting NaN to int is undefined.
    if (!std::isfinite(d)) return def;
    // The fraction is cut toward zero (7.9 gives 7, -7.9 gives -7). Clamping first keeps the cast
    // defined: 1e12 becomes 2147483647.
    return static_cast<int>(std::clamp(std::trunc(d), -2147483648.0, 2147483647.0));
}

// The default stands in only when json::has finds no value; a text that is present but empty is
// kept.
QString textOr(const Json& map, std::string_view key, const QString& def) {
    return json::has(map, key) ? json::text(json::at(map, key)) : def;
}

}  // namespace

// The defaults of the three turn counts agree with each other: a case without any reads as
// untouched, with 30 left and 0 used of 30, so turnProgress gives 0 and turnTone gives plenty.
int turnsLeft(const Json& dailyCase) { return truncated(dailyCase, "turns_left", 30); }
int turnsUsed(const Json& dailyCase) { return truncated(dailyCase, "turns_used", 0); }
int maxTurns(const Json& dailyCase) { return truncated(dailyCase, "max_turns", 30); }
int streak(const Json& dailyCase) { return truncated(dailyCase, "streak", 0); }
int casesCompleted(const Json& dailyCase) { return truncated(dailyCase, "cases_completed", 0); }

bool isEvaluated(const Json& dailyCase) { return json::isTrue(dailyCase, "completed"); }

// A case can be submitted without being evaluated: `completed_at` alone is enough here, while
// turnTone goes on judging by the turns left until `completed` is true.
bool isSubmitted(const Json& dailyCase) { return isEvaluated(dailyCase) || json::has(dailyCase, "completed_at"); }

std::optional<QString> caseIdText(const Json& dailyCase) {
    if (!json::has(dailyCase, "case_id")) return std::nullopt;
    return json::text(json::at(dailyCase, "case_id"));
}

std::optional<QString> guidanceIdText(const Json& dailyCase) {
    std::optional<QString> id = caseIdText(dailyCase);
    // `id` is tried only when `case_id` is absent. A `case_id` that is present but empty gives
    // none, without a look at `id`.
    if (!id && json::has(dailyCase, "id")) id = json::text(json::at(dailyCase, "id"));
    if (!id || id->isEmpty()) return std::nullopt;
    return id;
}

Patient patientOf(const Json& dailyCase) {
    const Json p = json::mapAt(dailyCase, "patient");
    // The values fill Patient by position. All five fields are strings, so reordering the struct
    // without reordering this list would swap them with no compile error.
    return {textOr(p, "name", QStringLiteral("Simulated Patient")), textOr(p, "age", QStringLiteral("30")),
            textOr(p, "gender", QStringLiteral("Patient")), textOr(p, "city", QStringLiteral("India")),
            textOr(p, "occupation", QStringLiteral("Patient"))};
}

QString chatName(const Json& dailyCase) { return textOr(json::mapAt(dailyCase, "patient"), "name", QStringLiteral("Patient")); }

// The limit is checked first to avoid a division by zero, and the cast keeps the division from
// being a whole-number one. 12 of 30 gives 0.4; 35 of 30 is held at 1.
double turnProgress(const Json& dailyCase) {
    const int limit = maxTurns(dailyCase);
    if (limit <= 0) return 0.0;
    return std::clamp(static_cast<double>(turnsUsed(dailyCase)) / limit, 0.0, 1.0);
}

// An evaluated case keeps its tone whatever its turns. Otherwise 4 turns left is still plenty and
// 3 is few; a missing count reads as 30, hence plenty.
TurnTone turnTone(const Json& dailyCase) {
    if (isEvaluated(dailyCase)) return TurnTone::evaluated;
    return turnsLeft(dailyCase) > 3 ? TurnTone::plenty : TurnTone::few;
}

QColor toneColor(TurnTone tone) {
    switch (tone) {
    case TurnTone::evaluated: return QColor(0x2E, 0x7D, 0x32);
    case TurnTone::few: return QColor(0xC6, 0x28, 0x28);
    case TurnTone::plenty: break;
    }
    return QColor(0x00, 0x69, 0x5C);
}

QString turnLimitText(int limit) {
    return QStringLiteral("Maximum %1-turn consultation limit reached for this case. Please submit your prescription!").arg(limit);
}

namespace {

// Ties a chip's label to the full question sent in its place. The keyword must occur in its own
// label, with the same capitals, and in no later label, because the first match wins.
struct QuickChip {
    const char* label;
    const char* keyword;
    const char* question;
};

// Tested in this order: the sixth label's capital "Worse" is not the third chip's keyword.
const QuickChip kQuickChips[] = {
    {"🌡️ Chilly or Warm?", "Chilly", "Do you generally feel more chilly or warm? How do you react to cold or warm weather?"},
    {"💧 Thirst: Large or Sips?", "Thirst", "How is your thirst? Do you drink large quantities of cold water, or small frequent sips?"},
    {"⚡ What makes it worse (<)?", "worse", "What makes your complaints worse (cold air, heat, movement, specific time of day)?"},
    {"🌿 What gives relief (>)?", "relief", "What gives you relief from the pain (rest, pressure, warmth, open air)?"},
    {"🧠 Emotional state & mood?", "Emotional",
     "How has this condition affected your mood? Do you feel anxious, restless, irritable, or tearful?"},
    {"⏰ Worse at what time?", "time", "Is there a specific time of day or night when your symptoms flare up?"},
    {"🛌 Sleep & Dreams?", "Sleep", "How is your sleep, and do you wake up at a particular time at night?"},
    {"🍽️ Food cravings/aversions?", "cravings", "Do you have any strong cravings or dislikes for specific foods (sweet, salty, spicy)?"},
};

}  // namespace

// The list is built on the first call and kept, so the returned reference stays valid. The labels
// hold emoji and are therefore decoded as UTF-8.
const QStringList& quickQuestionChips() {
    static const QStringList chips = [] {
        QStringList out;
        for (const QuickChip& c : kQuickChips) out << QString::fromUtf8(c.label);
        return out;
    }();
    return chips;
}

// Works on any text, not just on chip labels. "⏰ Worse at what time?" passes the keyword "worse"
// because of its capital and matches "time"; a typed "worse at what time" would stop at "worse"
// and get the third question instead.
QString expandQuickChipQuestion(const QString& label) {
    for (const QuickChip& c : kQuickChips) {
        if (label.contains(QString::fromUtf8(c.keyword), Qt::CaseSensitive)) return QString::fromUtf8(c.question);
    }
    return label;
}

Json chatTurn(const QString& role, const QString& text, const QDateTime& at) {
    return Json{{"role", json::toStd(role)}, {"text", json::toStd(text)},
                {"at", json::toStd(at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")))}};
}

bool applyChatReply(const Json& reply, std::vector<Json>& chat, Json& dailyCase, const QDateTime& now) {
    // Returns before anything is touched, so a false result means that chat and case are
    // unchanged.
    if (!reply.is_object()) return false;
    const Json& list = json::at(reply, "chat");
    if (list.is_array()) {
        std::vector<Json> turns;
        turns.reserve(list.size());
        // An entry that is no object becomes an empty one instead of being dropped, so the other
        // turns keep their positions and readers meet objects only.
        for (const Json& t : list) turns.push_back(t.is_object() ? t : Json::object());
        // The server's list is the whole conversation and replaces the local one, including turns
        // the client added itself; an empty list clears it. A single `reply` is appended instead.
        chat = std::move(turns);
    } else if (json::has(reply, "reply")) {
        chat.push_back(chatTurn(QStringLiteral("patient"), json::text(json::at(reply, "reply")), now));
    }
    // The counts below are written by key, which needs an object.
    if (!dailyCase.is_object()) dailyCase = Json::object();
    for (const char* key : {"turns_left", "turns_used"}) {
        // A count that the reply leaves out keeps its old value. The type is not checked here;
        // truncated does that when the count is read.
        if (json::has(reply, key)) dailyCase[key] = json::at(reply, key);
    }
    return true;
}

Guidance readGuidance(const Json& reply) {
    Guidance g;
    // This default contains "Modalities", the keyword by which checklist marks its second row as
    // not covered.
    g.category = textOr(reply, "recommended_category", QStringLiteral("Key Modalities"));
    g.question = textOr(reply, "recommended_question", QStringLiteral("What makes your symptoms worse or better?"));
    g.reasoning = textOr(reply, "clinical_reasoning", QStringLiteral("Modalities individualize the homeopathic case."));
    if (json::has(reply, "alternative_question")) {
        const QString alt = json::text(json::at(reply, "alternative_question"));
        if (!alt.isEmpty()) g.alternative = alt;
    }
    const Json& roadmap = json::at(reply, "full_totality_roadmap");
    if (roadmap.is_array()) {
        int n = 0;
        for (const Json& entry : roadmap) {
            // Counts every entry, titled or not, so an untitled third entry is called "Pillar 3"
            // whatever came before it.
            ++n;
            RoadmapPillar p;
            p.title = textOr(entry, "category", QStringLiteral("Pillar %1").arg(n));
            p.focus = textOr(entry, "focus", QString());
            p.questions = json::textList(json::at(entry, "questions"));
            g.roadmap.push_back(std::move(p));
        }
    }
    return g;
}

// Marks as open the rows whose keyword occurs in the category, and the rest as covered; the first
// row is always covered. "Key Modalities" leaves only row 2 open, and a category with none of the
// keywords leaves no row open. Capitals matter, so "modalities" would not match.
std::vector<ChecklistRow> checklist(const QString& category) {
    auto pending = [&](const char* keyword) { return category.contains(QLatin1String(keyword), Qt::CaseSensitive); };
    return {{QStringLiteral("1. Chief Complaint & Sensations"), true},
            {QStringLiteral("2. Modalities (< & >)"), !pending("Modalities")},
            {QStringLiteral("3. Physical Generals (Thermals & Thirst)"), !pending("Thermals")},
            {QStringLiteral("4. Mental & Emotional Generals"), !pending("Mental")},
            {QStringLiteral("5. Sleep, Dreams & Appetite"), !pending("Sleep")}};
}

const std::vector<Potency>& potencies() {
    static const std::vector<Potency> table = {
        {QStringLiteral("30C"), QStringLiteral("30C (Acute Centesimal)")},
        {QStringLiteral("200C"), QStringLiteral("200C (Dynamic/Vital)")},
        {QStringLiteral("1M"), QStringLiteral("1M (High Potency)")},
        {QStringLiteral("10M"), QStringLiteral("10M (Constitutional Deep)")},
        {QStringLiteral("LM 0/1"), QStringLiteral("LM 0/1 (Fifty Millesimal)")},
        {QStringLiteral("6X"), QStringLiteral("6X (Biochemic Tissue Salt)")},
    };
    return table;
}

QStringList remedySuggestions(const QString& text, int limit) {
    const QString query = text.trimmed().toLower();
    QStringList out;
    // Every name contains the empty text, so without this return a blank field would list the
    // start of the table.
    if (query.isEmpty()) return out;
    for (const QString& name : remedyNames()) {
        // The text may match anywhere in a name, and hits keep the table's order rather than being
        // ranked. The scan ends once the limit is reached.
        if (name.toLower().contains(query)) {
            out << name;
            if (out.size() >= limit) break;
        }
    }
    return out;
}

QString rubricText(const Json& rubric) {
    if (json::has(rubric, "name")) {
        const QString name = json::text(json::at(rubric, "name"));
        // A name that is present but empty counts as missing and lets `full_text` take over.
        if (!name.isEmpty()) return name;
    }
    return json::has(rubric, "full_text") ? json::text(json::at(rubric, "full_text")) : QString();
}

// The case id is passed as JSON, so a number stays a number and a text stays a text. Remedy and
// analysis are trimmed; the potency goes out as given.
Json submissionBody(const Json& caseId, const QString& remedy, const QString& potency, const std::vector<Json>& tray,
                    const QString& analysis) {
    // Starting from an array makes an empty tray go out as [] rather than null. Rubrics without a
    // text are left out, so the list can be shorter than the tray.
    Json rubrics = Json::array();
    for (const Json& r : tray) {
        const QString t = rubricText(r);
        if (!t.isEmpty()) rubrics.push_back(json::toStd(t));
    }
    return Json{{"case_id", caseId},
                {"selected_remedy", json::toStd(remedy.trimmed())},
                {"potency", json::toStd(potency)},
                {"rubrics", rubrics},
                {"analysis", json::toStd(analysis.trimmed())}};
}

Evaluation readEvaluation(const Json& reply) {
    if (!reply.is_object()) throw FormatError(QStringLiteral("The graded submission is no object."));
    Evaluation e;
    const Json& score = json::at(reply, "score");
    // A score that is null is accepted and stays 0, as a null feedback stays empty; only a value
    // of the wrong type is refused.
    if (!score.is_null()) {
        if (!score.is_number()) throw FormatError(QStringLiteral("The graded submission's score is no number."));
        const double d = score.get<double>();
        if (!std::isfinite(d)) throw FormatError(QStringLiteral("The graded submission's score is no number."));
        // Rounding down keeps 74.9 at 74, below the 75 that isExcellent asks for. The clamp keeps
        // the cast within the range of int.
        e.score = static_cast<int>(std::clamp(std::floor(d), -2147483648.0, 2147483647.0));
    }
    const Json& feedback = json::at(reply, "feedback");
    if (!feedback.is_null()) {
        if (!feedback.is_string()) throw FormatError(QStringLiteral("The graded submission's feedback is no text."));
        e.feedback = json::toQString(feedback.get<std::string>());
    }
    return e;
}

// More lenient than readEvaluation: a score that is no number becomes 0 instead of throwing, so
// one odd row does not cost the whole history. A fraction is cut, 82.6 to 82.
HistoryRow readHistoryRow(const Json& row) {
    HistoryRow h;
    h.title = textOr(row, "title", QStringLiteral("Clinical Case"));
    h.score = truncated(row, "score", 0);
    h.date = textOr(row, "date", QString());
    h.correctRemedy = textOr(row, "correct_remedy", QString());
    h.submission = textOr(row, "submission", QString());
    h.feedback = textOr(row, "feedback", QString());
    return h;
}

}  // namespace PracticeRecords
