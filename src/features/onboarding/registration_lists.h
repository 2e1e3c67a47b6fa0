#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The fixed pick-lists of the doctor, practice and student applications. The degree, college,
// council and state lists end with a row for a value typed by hand ("Other … (Enter Manually)").
namespace RegistrationLists {

// One row of a dropdown: the text in the open list, the shorter text of the closed field, and the
// value sent to the server.
struct Choice {
    QString listText;
    QString closedText;
    QString value;
};

// 149 Indian institutions (national institutes and colleges of the capital, homoeopathic colleges
// by state, colleges of modern medicine, ayurvedic colleges), then the row for one typed by hand.
const QStringList& medicalColleges();
const QStringList& qualifications();
const QStringList& registrationCouncils();
const QStringList& consultationLanguages();
const QStringList& specialities();
const QList<Choice>& doctorStreams();
const QList<Choice>& practiceTypes();

const QList<Choice>& studentStreams();
// The programmes and the years of study of a student stream ("homeopathy", "ayurveda", "allopathy").
const QList<Choice>& studentProgrammes(const QString& stream);
const QList<Choice>& studentYears(const QString& stream);

struct StudentDefaults {
    QString programme;
    QString year;
};
// What a student form holds after the stream is chosen.
StudentDefaults studentDefaults(const QString& stream);

}  // namespace RegistrationLists
