#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

struct KeynoteCard {
    QString remedy;
    QString keynotes;
    QString modalities;  // "Aggravation: …\nAmelioration: …"
    QString family;
};

struct RubricHuntChallenge {
    QString symptom;
    QString correctChapter;
    QStringList chapterOptions;  // four, shown in this order
    QString rubricPath;
    QStringList grade3Remedies;
};

struct RemedyRiddle {
    QString title;
    QString vignette;
    QStringList clues;    // four
    QStringList options;  // four, shown in this order
    int correctIndex = 0;
    QString explanation;
    QString stream;  // "homeopathy", "ayurveda" or "allopathy"
    QString prompt;  // empty: the default question
};

// The compiled tables of the knowledge games and the rule that picks the day's items. Nothing here
// is fetched or stored: every student sees the same items on the same calendar day.
namespace AcademicGameRepo {

const std::vector<KeynoteCard>& keynoteCards();
const std::vector<RubricHuntChallenge>& rubricHunts();
const std::vector<RemedyRiddle>& riddles();

// Whole calendar days since 1 January of the date's year (0 on 1 January). Counted on the
// calendar, so a day that is 23 or 25 hours long still counts as one.
int dayOfYearIndex(const QDate& localDate);

// The table positions of the day's window: it starts at (day × 10) mod size and takes `length`
// consecutive items (at most `size`), wrapping to the table's start.
std::vector<int> dailyWindow(int size, int length, const QDate& localDate);

// The riddles a student of `stream` (already lower-cased) draws from, as table positions: those of
// that stream, or the whole table when none is of it.
std::vector<int> riddlePool(const QString& stream);

QString defaultRiddlePrompt();

}  // namespace AcademicGameRepo
