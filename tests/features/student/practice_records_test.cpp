// The practice records' rules: the stream's lab label, the turn counters and their colour, the
// quick questions, the chat reply forms, the guidance defaults and checklist, the submission
// body, the graded reply, the remedy names and their suggestions.

#include "features/student/data/practice_records.h"

#include "core/api/api_errors.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTest>

namespace pr = PracticeRecords;

// Comparing dumped text prints both values on failure and keeps a number distinct from the same
// digits as a string. An expected value written with braces needs its own parentheses, or the
// preprocessor splits it at the commas.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

// Many rows carry raw JSON text, so that missing, null and wrongly typed fields reach the
// functions as they would in a parsed reply.
class PracticeRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void labLabelFollowsTheStream_data() {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("label");
        QTest::newRow("ayurveda in capitals") << "Ayurveda" << true << "Samhita & Repertory";
        QTest::newRow("allopathy") << "allopathy" << true << "Formulary & Protocols";
        QTest::newRow("homeopathy") << "homeopathy" << true << "Rubrics & Repertory";
        // With present false the doctor_stream key is left out altogether, which is a different
        // input from an empty or unknown value but ends in the same default label.
        QTest::newRow("no stream") << "" << false << "Rubrics & Repertory";
        QTest::newRow("another value") << "unani" << true << "Rubrics & Repertory";
    }
    void labLabelFollowsTheStream() {
        QFETCH(QString, stream);
        QFETCH(bool, present);
        QFETCH(QString, label);
        Json user = {{"id", "u5"}};
        if (present) user["doctor_stream"] = json::toStd(stream);
        QCOMPARE(pr::labTabLabel(pr::streamOf(user)), label);
    }

    // Left, used and limit are read separately with defaults of 30, 0 and 30; left is not worked
    // out from the other two. Progress is used divided by limit, held within 0 to 1.
    void turnCountersAndTheirTone_data() {
        QTest::addColumn<QString>("caseJson");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("used");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("tone");
        QTest::addColumn<double>("progress");
        QTest::newRow("defaults") << "{}" << 30 << 0 << 30 << int(pr::TurnTone::plenty) << 0.0;
        QTest::newRow("4 left is teal") << R"({"turns_left":4,"turns_used":26,"max_turns":30})" << 4 << 26 << 30 << int(pr::TurnTone::plenty) << 26.0 / 30;
        // The fraction is dropped, not rounded: 3.9 becomes 3, which is already in the few range,
        // while 4 is still plenty.
        QTest::newRow("3 left is red") << R"({"turns_left":3.9,"turns_used":27,"max_turns":30})" << 3 << 27 << 30 << int(pr::TurnTone::few) << 0.9;
        // Completion takes precedence over the low count; one turn left would otherwise give the
        // few tone. The limit falls back to 30, so progress is 9 / 30 = 0.3.
        QTest::newRow("evaluated is green") << R"({"completed":true,"turns_left":1,"turns_used":9})" << 1 << 9 << 30 << int(pr::TurnTone::evaluated) << 0.3;
        // A limit of 0 is kept as received and not replaced by the default, so progress must avoid
        // dividing 5 by 0.
        QTest::newRow("a limit of 0 is an empty bar") << R"({"turns_used":5,"max_turns":0})" << 30 << 5 << 0 << int(pr::TurnTone::plenty) << 0.0;
        // 40 / 20 would be 2.0 and is capped at 1.0. The tone stays plenty because turns_left is
        // missing and reads as 30.
        QTest::newRow("over the limit stays full") << R"({"turns_used":40,"max_turns":20})" << 30 << 40 << 20 << int(pr::TurnTone::plenty) << 1.0;
    }
    void turnCountersAndTheirTone() {
        QFETCH(QString, caseJson);
        const Json c = Json::parse(caseJson.toStdString());
        QTEST(pr::turnsLeft(c), "left");
        QTEST(pr::turnsUsed(c), "used");
        QTEST(pr::maxTurns(c), "limit");
        QTEST(int(pr::turnTone(c)), "tone");
        QFETCH(double, progress);
        // An absolute tolerance also works for the rows that expect 0.0, where a relative one has
        // nothing to scale by.
        QVERIFY(qAbs(pr::turnProgress(c) - progress) < 1e-9);
    }

    void theTurnLimitNoticeNamesTheCasesLimit() {
        QCOMPARE(pr::turnLimitText(20), QStringLiteral("Maximum 20-turn consultation limit reached for this case. Please submit your prescription!"));
    }

    void submittedMeansCompletedOrACompletionTime() {
        // A completed_at key holding null counts as no completion time, so the key's presence
        // alone is not enough.
        QVERIFY(!pr::isSubmitted(Json{{"completed", false}, {"completed_at", nullptr}}));
        // A completion time is sufficient even when the completed flag says false.
        QVERIFY(pr::isSubmitted(Json{{"completed", false}, {"completed_at", "2026-12-19T09:00:00"}}));
        QVERIFY(pr::isSubmitted(Json{{"completed", true}}));
    }

    void quickChipsExpandByTheirKeywordInOrder_data() {
        QTest::addColumn<int>("chip");
        QTest::addColumn<QString>("question");
        QTest::newRow("chilly") << 0 << "Do you generally feel more chilly or warm? How do you react to cold or warm weather?";
        QTest::newRow("thirst") << 1 << "How is your thirst? Do you drink large quantities of cold water, or small frequent sips?";
        QTest::newRow("worse") << 2 << "What makes your complaints worse (cold air, heat, movement, specific time of day)?";
        QTest::newRow("relief") << 3 << "What gives you relief from the pain (rest, pressure, warmth, open air)?";
        QTest::newRow("emotional") << 4 << "How has this condition affected your mood? Do you feel anxious, restless, irritable, or tearful?";
        // This chip must get the time-of-day question and not the one chip 2 gets. Going by the
        // row name, its label has a capital "Worse", so ignoring case in the match would change
        // the answer.
        QTest::newRow("capital Worse reaches time") << 5 << "Is there a specific time of day or night when your symptoms flare up?";
        QTest::newRow("sleep") << 6 << "How is your sleep, and do you wake up at a particular time at night?";
        QTest::newRow("cravings") << 7 << "Do you have any strong cravings or dislikes for specific foods (sweet, salty, spicy)?";
    }
    void quickChipsExpandByTheirKeywordInOrder() {
        QFETCH(int, chip);
        QFETCH(QString, question);
        // Checked before at(chip), which requires a valid index; the rows use 0 to 7.
        QCOMPARE(pr::quickQuestionChips().size(), 8);
        QCOMPARE(pr::expandQuickChipQuestion(pr::quickQuestionChips().at(chip)), question);
    }
    void aLabelWithoutAKeywordIsItsOwnQuestion() { QCOMPARE(pr::expandQuickChipQuestion(QStringLiteral("Any fever?")), QStringLiteral("Any fever?")); }

    // A chat list replaces the whole conversation, while a single reply is added after the
    // question already there. The applied flag reports whether the answer was a usable object, not
    // whether any text was added.
    void chatReplyForms_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("left");
        QTest::addColumn<bool>("applied");
        QTest::newRow("chat wins over reply") << R"({"chat":[{"role":"student","text":"Q"},{"role":"patient","text":"A"}],"reply":"ignored","turns_left":27})"
                                              << QStringList{"Q", "A"} << 27 << true;
        QTest::newRow("reply appends") << R"({"reply":"Since Monday","turns_left":27,"turns_used":3})" << QStringList{"Q", "Since Monday"} << 27 << true;
        // A null turns_left leaves the earlier count of 28 in place instead of falling back to the
        // default of 30.
        QTest::newRow("neither keeps the question") << R"({"turns_left":null})" << QStringList{"Q"} << 28 << true;
        QTest::newRow("no object changes nothing") << R"("text")" << QStringList{"Q"} << 28 << false;
    }
    void chatReplyForms() {
        QFETCH(QString, reply);
        QFETCH(QStringList, texts);
        // The student's question is in the chat before the answer arrives, so a reply without text
        // must not remove it.
        std::vector<Json> chat = {Json{{"role", "student"}, {"text", "Q"}}};
        Json c = {{"case_id", 1}, {"turns_left", 28}, {"max_turns", 20}};
        // The chat and the case are updated in place, and the checks below read those same two
        // objects.
        QTEST(pr::applyChatReply(Json::parse(reply.toStdString()), chat, c, QDateTime::currentDateTime()), "applied");
        QStringList got;
        for (const Json& t : chat) got << json::str(t, "text");
        QCOMPARE(got, texts);
        QTEST(pr::turnsLeft(c), "left");
        // No reply in the rows carries max_turns, so the case's own limit of 20 has to survive the
        // update.
        QCOMPARE(pr::maxTurns(c), 20);
    }

    void guidanceDefaultsAndPillars() {
        // The category, question and reasoning are left out to bring up their defaults, and an
        // empty alternative question must read as none.
        const pr::Guidance g = pr::readGuidance(Json{{"alternative_question", ""},
                                                     {"full_totality_roadmap", Json::array({Json{{"category", "Mind"}}, Json{{"focus", "Thermals"}}})}});
        QCOMPARE(g.category, QStringLiteral("Key Modalities"));
        QCOMPARE(g.question, QStringLiteral("What makes your symptoms worse or better?"));
        QCOMPARE(g.reasoning, QStringLiteral("Modalities individualize the homeopathic case."));
        QVERIFY(!g.alternative);
        QCOMPARE(g.roadmap.size(), size_t(2));
        // The second entry has a focus but no category, so its title comes from its position
        // counted from 1.
        QCOMPARE(g.roadmap[1].title, QStringLiteral("Pillar 2"));
        QVERIFY(g.roadmap[1].questions.isEmpty());
    }

    // Each letter is one of five rows in order. A category can leave two rows pending, as "CCPCP"
    // does for rows 3 and 5, and one that matches nothing leaves them all covered. Matching is
    // case-sensitive, which the last row shows.
    void checklistMarksThePendingTopics_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("states");  // rows 1..5, C covered, P pending
        QTest::newRow("default") << "Key Modalities" << "CPCCC";
        QTest::newRow("mental") << "Mental Generals" << "CCCPC";
        QTest::newRow("sleep and thermals") << "Sleep & Thermals" << "CCPCP";
        QTest::newRow("lower-case modalities") << "key modalities" << "CCCCC";
    }
    void checklistMarksThePendingTopics() {
        QFETCH(QString, category);
        QString states;
        // Joining the letters into one string checks the number and order of rows along with their
        // states.
        for (const pr::ChecklistRow& r : pr::checklist(category)) states += r.covered ? QLatin1Char('C') : QLatin1Char('P');
        QTEST(states, "states");
    }

    void theSubmissionBodyKeepsTheCaseIdAsReceived() {
        // A rubric is sent by its name, or by its full_text when the name is missing or empty. The
        // entry with only an id has neither and is dropped, so four tray entries give three
        // rubrics.
        const std::vector<Json> tray = {Json{{"name", "Headache, sun, from"}}, Json{{"full_text", "HEAD - PAIN - jar agg."}},
                                        Json{{"id", 12}}, Json{{"name", ""}, {"full_text", "MIND - irritability"}}};
        // The blanks and the line break around the remedy and the analysis must be trimmed off in
        // the body.
        const Json body = pr::submissionBody(Json(4102), QStringLiteral("  Glonoinum "), QStringLiteral("200C"), tray, QStringLiteral(" sun headache \n"));
        QCOMPARE_JSON(body, (Json{{"case_id", 4102},
                                  {"selected_remedy", "Glonoinum"},
                                  {"potency", "200C"},
                                  {"rubrics", Json::array({"Headache, sun, from", "HEAD - PAIN - jar agg.", "MIND - irritability"})},
                                  {"analysis", "sun headache"}}));
        // A text id stays text just as the number 4102 above stays a number; converting either
        // would change the type sent back.
        QCOMPARE_JSON(pr::submissionBody(Json("c-7"), "x", "30C", {}, "y")["case_id"], Json("c-7"));
        // An empty tray still sends the key with an empty array, not null.
        QCOMPARE_JSON(pr::submissionBody(Json("c-7"), "x", "30C", {}, "y")["rubrics"], Json::array());
    }

    // Missing or null fields get defaults, but a value of the wrong type is an error: "82" as text
    // is refused, while 82.5 is accepted and becomes 82. Score and feedback are not compared in
    // the failing rows.
    void gradedReplies_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("feedback");
        QTest::newRow("whole score") << R"({"score":75,"feedback":"Good"})" << true << 75 << "Good";
        QTest::newRow("no score") << R"({"feedback":null})" << true << 0 << "";
        QTest::newRow("a decimal score is rounded down") << R"({"score":82.5,"feedback":"Fine"})" << true << 82 << "Fine";
        QTest::newRow("a text score fails") << R"({"score":"82"})" << false << 0 << "";
        QTest::newRow("a feedback that is no text fails") << R"({"score":80,"feedback":{"a":1}})" << false << 0 << "";
        QTest::newRow("no object fails") << R"([1])" << false << 0 << "";
    }
    void gradedReplies() {
        QFETCH(QString, reply);
        QFETCH(bool, ok);
        try {
            const pr::Evaluation e = pr::readEvaluation(Json::parse(reply.toStdString()));
            // Reaching this line means the reply was accepted, so a row that expects a failure
            // fails here. The catch block covers the opposite case, and only for FormatError.
            QVERIFY(ok);
            QTEST(e.score, "score");
            QTEST(e.feedback, "feedback");
        } catch (const FormatError&) {
            QVERIFY(!ok);
        }
    }

    void theBandsMeetAt75() {
        // The bound is inclusive: 75 itself already counts as excellent.
        QVERIFY(!pr::isExcellent(74));
        QVERIFY(pr::isExcellent(75));
    }

    void theRemedyNamesHaveTheirShape() {
        const QStringList& names = pr::remedyNames();
        QCOMPARE(names.size(), 294);
        QCOMPARE(names.first(), QStringLiteral("Abies Canadensis"));
        QCOMPARE(names.last(), QStringLiteral("Zingiber Officinale"));
        // A set drops duplicates, so an equal size proves that the names are distinct.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 294);
        QVERIFY(names.contains(QStringLiteral("Cimicifuga Racemosa (Actaea)")));
        QVERIFY(names.contains(QStringLiteral("Opium (Papaver)")));
        int outOfOrder = 0, withParentheses = 0;
        QMap<int, int> byWords;
        // Takes off a closing part in parentheses with the blank before it, so "Opium (Papaver)"
        // counts as one word and "Cimicifuga Racemosa (Actaea)" as two.
        static const QRegularExpression aside(QStringLiteral("\\s*\\(.*\\)$"));
        for (int i = 0; i < names.size(); ++i) {
            // The list is sorted except for one accepted pair, Alumina before Alumen. Any other
            // inversion fails on the names, and the count afterwards requires this one to be
            // present.
            if (i > 0 && names[i - 1] > names[i]) {
                ++outOfOrder;
                QCOMPARE(names[i - 1], QStringLiteral("Alumina"));
                QCOMPARE(names[i], QStringLiteral("Alumen"));
            }
            if (names[i].contains(QLatin1Char('('))) ++withParentheses;
            // remove changes the string it is called on, so it works on a copy and leaves the
            // shared list alone.
            const QStringList words = QString(names[i]).remove(aside).split(QLatin1Char(' '));
            ++byWords[static_cast<int>(words.size())];
            for (const QString& w : words) QVERIFY2(w.at(0).isUpper(), qPrintable(names[i]));
        }
        QCOMPARE(outOfOrder, 1);
        QCOMPARE(withParentheses, 3);
        // 50 + 237 + 7 = 294, the full list, so no name has more than three words once its aside
        // is removed.
        QCOMPARE(byWords.value(1), 50);
        QCOMPARE(byWords.value(2), 237);
        QCOMPARE(byWords.value(3), 7);
    }

    // Typed text is trimmed and matched without regard to case, and at most ten names come back.
    // Blank input gives no suggestions, although an empty search text would match every name.
    void remedySuggestions_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("count");
        QTest::newRow("bry") << "bry" << "Bryonia Alba" << 1;
        QTest::newRow("ACON with blanks") << "  ACON " << "Aconitum Napellus" << 1;
        QTest::newRow("a stops at ten") << "a" << "Abies Canadensis" << 10;
        QTest::newRow("blank") << "   " << "" << 0;
    }
    void remedySuggestions() {
        QFETCH(QString, typed);
        QFETCH(QString, first);
        const QStringList s = pr::remedySuggestions(typed);
        QTEST(int(s.size()), "count");
        // The guard keeps first() off an empty list; the blank row is checked by its count alone.
        if (!s.isEmpty()) QCOMPARE(s.first(), first);
        // The cap must keep the earliest matches in list order, not just any ten.
        if (typed == QLatin1String("a")) QCOMPARE(s, pr::remedyNames().mid(0, 10));
    }

    // Sources are tried in order: the server's code, the user's own code, the phone, the id, then
    // a fixed code. Codes built from the phone or id start with STU.
    void theHomeInviteCode_data() {
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("code");
        QTest::newRow("server code wins") << R"({"referral_code":"SRV1"})" << R"({"referral_code":"RIYA26"})" << "SRV1";
        QTest::newRow("the user's code") << "{}" << R"({"referral_code":"RIYA26","phone_number":"9988776655"})" << "RIYA26";
        // The DR- code is passed over and the phone is used instead: its digits are 919988776655,
        // and the last six give 776655.
        QTest::newRow("a doctor's code is not the student's") << "{}" << R"({"referral_code":"DR-77","phone_number":"+91 99887 76655"})" << "STU776655";
        // An empty server code and a code of dots are both skipped, so the phone decides again.
        QTest::newRow("dots are no code") << R"({"referral_code":""})" << R"({"referral_code":"...","phone_number":"+91 998877 66554"})" << "STU766554";
        QTest::newRow("a short phone keeps its digits") << "{}" << R"({"phone_number":"12-34"})" << "STU1234";
        // Three digits are too few, whereas the four in the row above were enough. The id then
        // loses its hyphens, is cut to six characters and put in capitals: ab12cd becomes AB12CD.
        QTest::newRow("a three-character phone gives the id") << "{}" << R"({"phone_number":"123","id":"ab12-cd34-ef56"})" << "STUAB12CD";
        // The id may be a number; it is read as text and used whole when shorter than six
        // characters.
        QTest::newRow("a short id") << "{}" << R"({"id":42})" << "STU42";
        QTest::newRow("no user") << "{}" << "null" << "STU89021";
    }
    void theHomeInviteCode() {
        QFETCH(QString, info);
        QFETCH(QString, user);
        QTEST(pr::homeInviteCode(Json::parse(info.toStdString()), Json::parse(user.toStdString())), "code");
    }

    void historyRowDefaults() {
        // An empty object must yield a row that can be shown, so each missing field has a default
        // and none raises an error.
        const pr::HistoryRow r = pr::readHistoryRow(Json::object());
        QCOMPARE(r.title, QStringLiteral("Clinical Case"));
        QCOMPARE(r.score, 0);
        QVERIFY(r.date.isEmpty());
    }
};

// Creates a core application without any GUI, so these tests can run where there is no display.
QTEST_GUILESS_MAIN(PracticeRecordsTest)
#include "practice_records_test.moc"
