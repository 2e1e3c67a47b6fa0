/*
 * Pins the contents and the date arithmetic of the built-in study tables, so that an edit to a
 * paper, card, hunt or riddle shows up as a failed count, length or position. The tables are read
 * through static calls, and the tests share no state, so their order does not matter. A slot
 * ending in _data fills rows for the slot of the same name, which fetches its columns by name.
 * Text lengths are gathered into one list and reported together, while structural checks stop at
 * the first mismatch.
 */
#include "features/student/data/academic_game_repo.h"
#include "features/student/data/student_question_bank.h"

#include <QSet>
#include <QTest>

namespace {

// Both bounds are inclusive, and a text that fits gives a null string, which callers append anyway
// and strip out later. The text is filled in last, so a percent marker inside it is not replaced
// by a further arg call.
QString lengthIssue(const QString& what, const QString& text, int low, int high) {
    const int n = static_cast<int>(text.size());
    if (n >= low && n <= high) return {};
    return QStringLiteral("%1 has %2 characters (%3 to %4): %5").arg(what).arg(n).arg(low).arg(high).arg(text);
}

// A braced list cannot follow the << of a data row, and the row needs exactly the std::vector<int>
// its column was declared with.
std::vector<int> ints(std::initializer_list<int> values) {
    return std::vector<int>(values);
}

}  // namespace

class AcademicTablesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theBankHoldsSevenPapersOfTheGivenShape() {
        const auto& papers = StudentQuestionBank::mockPapers();
        QCOMPARE(papers.size(), size_t(7));
        // These add up to 28, the number of distinct ids the next test expects, so adding a
        // question means changing both.
        const std::vector<size_t> counts{8, 5, 3, 4, 2, 4, 2};
        const std::vector<int> minutes{20, 20, 15, 20, 20, 20, 20};
        const QStringList streams{"homeopathy", "homeopathy", "homeopathy", "ayurveda", "ayurveda", "allopathy", "allopathy"};
        // Indexing the expected lists is in range because the size comparison above leaves the
        // test when there are not seven papers.
        for (size_t i = 0; i < papers.size(); ++i) {
            QCOMPARE(papers[i].questions.size(), counts[i]);
            QCOMPARE(papers[i].durationMinutes, minutes[i]);
            QCOMPARE(papers[i].stream, streams[int(i)]);
        }
        QCOMPARE(papers[0].title, QStringLiteral("AIAPGET 2025 All-India Homoeopathy Mock 1"));
        QCOMPARE(papers[6].examLabel, QStringLiteral("UPSC CMS"));
    }

    void everyQuestionIsWellFormedAndIdsAreUnique() {
        // Declared outside the paper loop, so an id used again in a different paper is caught too.
        QSet<QString> ids;
        int byLetter[4] = {0, 0, 0, 0};
        QStringList problems;
        for (const MockExamPaper& paper : StudentQuestionBank::mockPapers()) {
            QVERIFY(paper.questions.size() >= 2);
            for (const ExamQuestion& question : paper.questions) {
                QVERIFY2(!ids.contains(question.id), qPrintable(question.id));
                ids.insert(question.id);
                QCOMPARE(question.options.size(), 4);
                // This must come before the tally below, since an option of 4 or -1 would index
                // outside byLetter.
                QVERIFY(question.correctOption >= 0 && question.correctOption < 4);
                ++byLetter[question.correctOption];
                problems << lengthIssue(question.id + " stem", question.question, 50, 235)
                         << lengthIssue(question.id + " explanation", question.explanation, 104, 263)
                         << lengthIssue(question.id + " reference", question.reference, 21, 69);
                for (const QString& option : question.options) {
                    problems << lengthIssue(question.id + " option", option, 4, 88);
                }
            }
        }
        // Fitting texts left null strings behind; without this step the list would not be empty
        // even when no length is wrong.
        problems.removeAll(QString());
        for (const QString& problem : problems) qWarning().noquote() << problem;
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        QCOMPARE(ids.size(), 28);
        // The tallies 5, 13, 9 and 1 also sum to 28. Moving a right answer to another letter
        // changes two of them.
        QCOMPARE(byLetter[0], 5);
        QCOMPARE(byLetter[1], 13);
        QCOMPARE(byLetter[2], 9);
        QCOMPARE(byLetter[3], 1);
    }

    // The student's own stream moves to the front and the rest keep their relative order: for
    // allopathy, bank positions 5 and 6 come first, then 0 to 4. A stream without papers hides
    // nothing.
    void theCatalogueShowsTheStudentsStreamFirst_data() {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<QStringList>("order");
        const QStringList bank{"homeopathy", "homeopathy", "homeopathy", "ayurveda", "ayurveda", "allopathy", "allopathy"};
        QTest::newRow("homoeopathy keeps the bank's order") << "homeopathy" << bank;
        QTest::newRow("no stream keeps the bank's order") << "" << bank;
        QTest::newRow("an unknown stream keeps the bank's order") << "unani" << bank;
        QTest::newRow("allopathy first")
            << "allopathy" << QStringList{"allopathy", "allopathy", "homeopathy", "homeopathy", "homeopathy", "ayurveda", "ayurveda"};
        QTest::newRow("ayurveda first")
            << "ayurveda" << QStringList{"ayurveda", "ayurveda", "homeopathy", "homeopathy", "homeopathy", "allopathy", "allopathy"};
    }
    void theCatalogueShowsTheStudentsStreamFirst() {
        QFETCH(QString, stream);
        QFETCH(QStringList, order);
        QStringList got;
        for (const MockExamPaper* paper : StudentQuestionBank::catalogueFor(stream)) got << paper->stream;
        QCOMPARE(got, order);
        // Within a group the bank's order holds: the first allopathy paper is the NEET one.
        if (stream == "allopathy") {
            // The list of streams cannot tell the two allopathy papers apart, so a swap inside the
            // group would pass the comparison above.
            QCOMPARE(StudentQuestionBank::catalogueFor(stream).front()->examLabel, QStringLiteral("NEET-PG / INI-CET"));
        }
    }

    // The expected start is the zero-based day of the year times 10, modulo the table size, and
    // the window wraps at the end. For 23 hunts on 4 January that is 30 % 23 = 7.
    void theDailyWindowFollowsTheCalendar_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("length");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<std::vector<int>>("window");
        QTest::newRow("cards, 1 January") << 24 << 10 << QDate(2027, 1, 1) << ints({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        QTest::newRow("cards, 2 January") << 24 << 10 << QDate(2027, 1, 2) << ints({10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
        QTest::newRow("cards, 3 January wraps") << 24 << 10 << QDate(2027, 1, 3) << ints({20, 21, 22, 23, 0, 1, 2, 3, 4, 5});
        QTest::newRow("cards, 4 January") << 24 << 10 << QDate(2027, 1, 4) << ints({6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
        QTest::newRow("hunt, 3 January") << 23 << 10 << QDate(2027, 1, 3) << ints({20, 21, 22, 0, 1, 2, 3, 4, 5, 6});
        QTest::newRow("hunt, 4 January starts at 7") << 23 << 10 << QDate(2027, 1, 4) << ints({7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
        // The window is cut to the table size, so no entry appears twice in a day.
        QTest::newRow("a pool of two") << 2 << 10 << QDate(2027, 5, 17) << ints({0, 1});
        // Day index 365 exists only in a leap year. The length is 3 but the start still advances
        // by 10 a day: 3650 % 24 = 2, giving 2, 3, 4. Stepping by the length would start at 15.
        QTest::newRow("leap-year 31 December")
            << 24 << 3 << QDate(2028, 12, 31) << ints({(365 * 10) % 24, (365 * 10 + 1) % 24, (365 * 10 + 2) % 24});
        // A size of 0 has to be handled before any modulo by the size.
        QTest::newRow("an empty table") << 0 << 10 << QDate(2027, 1, 1) << ints({});
    }
    void theDailyWindowFollowsTheCalendar() {
        QFETCH(int, size);
        QFETCH(int, length);
        QFETCH(QDate, date);
        QFETCH(std::vector<int>, window);
        QCOMPARE(AcademicGameRepo::dailyWindow(size, length, date), window);
    }

    // Twelve steps of 10 make 120, which is five full rounds of 24 cards, so the thirteenth entry
    // is 0 again.
    void theDeckStartsRepeatEveryTwelveDays() {
        const std::vector<int> starts{0, 10, 20, 6, 16, 2, 12, 22, 8, 18, 4, 14, 0};
        for (int day = 0; day < static_cast<int>(starts.size()); ++day) {
            QCOMPARE(AcademicGameRepo::dailyWindow(24, 10, QDate(2027, 1, 1).addDays(day)).front(), starts[size_t(day)]);
        }
    }

    void aDayCountsOnTheCalendarAcrossSummerTime() {
        // 31 March of a year whose clocks go forward on the 28th: still the 89th whole day.
        QCOMPARE(AcademicGameRepo::dayOfYearIndex(QDate(2027, 3, 31)), 89);
        QCOMPARE(AcademicGameRepo::dayOfYearIndex(QDate(2027, 1, 1)), 0);
    }

    void theKeynoteDeckHasTheGivenCardsAndForm() {
        const auto& cards = AcademicGameRepo::keynoteCards();
        QCOMPARE(cards.size(), size_t(24));
        // Positions matter as well as contents, because the daily window picks entries by index.
        QCOMPARE(cards[0].remedy, QStringLiteral("Aconitum Napellus"));
        QCOMPARE(cards[0].modalities,
                 QStringLiteral("Aggravation: Midnight, dry cold winds, warm room.\nAmelioration: Open air, rest."));
        QCOMPARE(cards[6].remedy, QStringLiteral("Sepia Officinalis"));
        QCOMPARE(cards[16].family, QStringLiteral("Chemical Compound (Calcarea + Sulphur)"));
        QCOMPARE(cards[23].remedy, QStringLiteral("Chelidonium Majus"));
        QStringList problems;
        for (const KeynoteCard& card : cards) {
            problems << lengthIssue(card.remedy + " keynotes", card.keynotes, 157, 214)
                     << lengthIssue(card.remedy + " modalities", card.modalities, 79, 129);
            const QStringList lines = card.modalities.split('\n');
            // The size test comes first so that the short-circuit keeps lines[1] from being read
            // when there is no line break.
            if (lines.size() != 2 || !lines[0].startsWith("Aggravation: ") || !lines[1].startsWith("Amelioration: ")
                || !lines[0].endsWith('.') || !lines[1].endsWith('.')) {
                problems << card.remedy + " modalities are not two lines of the given form";
            }
        }
        problems.removeAll(QString());
        for (const QString& problem : problems) qWarning().noquote() << problem;
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }

    void everyHuntOffersItsRightChapter() {
        const auto& hunts = AcademicGameRepo::rubricHunts();
        QCOMPARE(hunts.size(), size_t(23));
        for (size_t i = 0; i < hunts.size(); ++i) {
            const RubricHuntChallenge& hunt = hunts[i];
            QCOMPARE(hunt.chapterOptions.size(), 4);
            const int at = int(hunt.chapterOptions.indexOf(hunt.correctChapter));
            // indexOf gives -1 for a missing chapter, which matches none of the expected
            // positions, so this also proves that the right answer is offered.
            QCOMPARE(at, i == 1 ? 1 : i == 2 ? 2 : 0);
            QVERIFY(hunt.rubricPath.startsWith(hunt.correctChapter));
            QVERIFY(hunt.grade3Remedies.size() == 3 || hunt.grade3Remedies.size() == 4);
        }
    }

    void theRiddlesHaveTheirStreamsAnswersAndForm() {
        const auto& riddles = AcademicGameRepo::riddles();
        QCOMPARE(riddles.size(), size_t(22));
        QStringList problems;
        for (size_t i = 0; i < riddles.size(); ++i) {
            const RemedyRiddle& r = riddles[i];
            // The same split is written out as index lists in the riddle pool test; moving a
            // riddle means changing both.
            const QString expectedStream = (i == 3 || i == 4) ? "ayurveda" : (i == 5 || i == 6) ? "allopathy" : "homeopathy";
            QCOMPARE(r.stream, expectedStream);
            // Comparing the two booleans checks both directions: homeopathy riddles have no
            // prompt, and the others must have one.
            QCOMPARE(r.prompt.isEmpty(), expectedStream == "homeopathy");
            QCOMPARE(r.correctIndex, i == 0 ? 1 : i == 2 ? 2 : 0);
            QVERIFY(r.title.startsWith("The "));
            QCOMPARE(r.clues.size(), 4);
            QCOMPARE(r.options.size(), 4);
            problems << lengthIssue(r.title + " title", r.title, 19, 42)
                     << lengthIssue(r.title + " vignette", r.vignette, 190, 303)
                     << lengthIssue(r.title + " explanation", r.explanation, 125, 179);
            for (const QString& clue : r.clues) problems << lengthIssue(r.title + " clue", clue, 23, 78);
            for (const QString& option : r.options) problems << lengthIssue(r.title + " option", option, 5, 30);
        }
        problems.removeAll(QString());
        for (const QString& problem : problems) qWarning().noquote() << problem;
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        // Each option checked here sits at its riddle's correctIndex (1, 2 and 0), tying the index
        // to the intended answer and not just to a number.
        QCOMPARE(riddles[0].options[1], QStringLiteral("Pulsatilla Nigricans"));
        QCOMPARE(riddles[2].options[2], QStringLiteral("Lycopodium Clavatum"));
        QCOMPARE(riddles[7].options[0], QStringLiteral("Spongia Tosta"));
    }

    void theRiddlePoolFollowsTheStream_data() {
        QTest::addColumn<QString>("stream");
        QTest::addColumn<std::vector<int>>("pool");
        // Homoeopathy gets 0 to 2 and 7 to 21, 18 riddles in total. An empty or unknown stream
        // gets the full 22 instead of an empty pool.
        std::vector<int> homoeopathy{0, 1, 2};
        for (int i = 7; i < 22; ++i) homoeopathy.push_back(i);
        std::vector<int> all;
        for (int i = 0; i < 22; ++i) all.push_back(i);
        QTest::newRow("homoeopathy") << "homeopathy" << homoeopathy;
        QTest::newRow("ayurveda") << "ayurveda" << ints({3, 4});
        QTest::newRow("allopathy") << "allopathy" << ints({5, 6});
        QTest::newRow("none") << "" << all;
        QTest::newRow("unknown") << "siddha" << all;
    }
    void theRiddlePoolFollowsTheStream() {
        QFETCH(QString, stream);
        QFETCH(std::vector<int>, pool);
        QCOMPARE(AcademicGameRepo::riddlePool(stream), pool);
    }
};


// Runs without creating an application object, as these table and date checks need no event loop.
// The moc include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(AcademicTablesTest)
#include "academic_tables_test.moc"
