#pragma once

#include "core/json/json_util.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <span>
#include <vector>

// What the patient home shows that needs no widget: the fixed tiles and cards as tables, and
// the rules that pick the hero, build its lines, greet the patient and turn a tap into a
// directory search.
namespace PatientHomeCatalogue {

// Where a tile leads: a page of the portal, a directory search, or a wellness tool.
enum class HomeTarget {
    Doctors,
    Pharmacy,
    Consultations,
    Orders,
    Referral,
    Search,          // the directory with `query` and `stream`
    ProgramSheet,    // the programme's detail sheet
    BmiCalculator,
    StepsTarget,
    CalorieMacros,
    Breathwork,
};

struct CarouselCard {
    QString titleFirst, titleSecond, text;
    QStringView icon;  // the Material Icons name
    HomeTarget target;
};

struct ServiceTile {
    QString title, subtitle;
    QStringView icon;  // the Material Icons name
    HomeTarget target;
};

// The detail sheet of a clinical programme.
struct ProgramSheet {
    QString title, badge, specialty, description;
    QStringList offerings, conditions;
    QString buttonText() const { return QStringLiteral("Find ") + specialty + QStringLiteral(" Doctors"); }
};

// A programme card: the medical systems, the programmes, the calculators and the breathwork.
struct ProgramCard {
    QString title, badge, description;
    QColor accent;
    QStringView icon;  // the Material Icons name
    HomeTarget target;
    QString stream;                  // HomeTarget::Search: the medical-system filter
    std::optional<ProgramSheet> sheet;  // HomeTarget::ProgramSheet
};

std::span<const CarouselCard> carouselCards();
std::span<const ServiceTile> serviceTiles();
std::span<const ProgramCard> medicalSystems();
std::span<const ProgramCard> clinicalPrograms();
std::span<const ProgramCard> healthCalculators();
const ProgramCard& breathworkCard();
QStringList builtInSpecialties();
QStringList symptoms();
// The symptom a chip or the search box names, and the specialty it searches; none for any other
// text (matched exactly, letter case included).
std::optional<QString> specialtyForSymptom(const QString& symptom);

// What the directory opens with.
struct DirectorySearch {
    QString query;
    QString searchBy;  // "All" or "Specialization"
    QString stream;    // "all" or a medical system
    bool operator==(const DirectorySearch&) const = default;
};
DirectorySearch doctorSearch(const QString& query, const QString& stream = QStringLiteral("all"));

// The built-in specialties, then the featured doctors' specializations split at ",", "|" and
// ";", each once (compared exactly), twelve at most.
QStringList doctorSpecialties(const std::vector<Json>& featuredDoctors);

// Columns of the service grid at a width.
int serviceColumns(int width);

// "there" for an empty name or "Patient"; an e-mail-like name reads as its local part without
// dots, underscores and digits, capitalised; then the first word.
QString greetingWord(const QString& userName);
QString greetingTitle(const QString& userName);
// The name the greeting uses: the session's, else (a sign-in reply without one) the profile's.
QString greetingName(const Json& sessionUser, const Json& profile);

// "Dr. " and the name, with a leading title "dr" of the name's own dropped; "Doctor" when empty.
QString cleanDocName(const Json& value);

// The consultation the hero shows: of those still upcoming now, the first the server lets the
// patient join, else the first paid one; none when there is neither.
std::optional<Json> upcomingAppointment(const std::vector<Json>& recent, const QDateTime& nowUtc);

bool canJoin(const Json& appointment);
bool isDoctorReady(const Json& appointment);
QString readyPill(const Json& appointment);
// The degrees " • " the specialty (else the medical system upper-cased, else "Specialist").
QString heroSpecialtyLine(const Json& appointment);
// The time followed by " IST".
QString heroTimeText(const Json& appointment);
QString medicalSystem(const Json& appointment);
// The status pill of a consultation card: upper-cased with blanks for "_", "SCHEDULED" when empty.
QString statusChipText(const Json& appointment);

}  // namespace PatientHomeCatalogue
