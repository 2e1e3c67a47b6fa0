#pragma once

// What the clinic owner's profiles editor shows of a profile and what its form sends, kept apart
// from the widgets so every rule can be checked as a table.

#include "core/json/json_util.h"
#include "features/online_doctors/data/online_doctor_records.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace doctor_profiles {

using Window = QMap<QString, QString>;

// "8:05 AM", "12:00 PM": the 12-hour clock of the application's fixed English (United States)
// locale; `minutes` is taken modulo one day.
QString clockText(int minutes);

// A card's window labels, in order: "24/7 Round the clock" for a whole-day window, otherwise
// "<start> – <end>" with " (overnight)" when it runs past midnight. A window that cannot be read
// ends the labels; anything but a map with a "slots" list (or its JSON text) gives none.
QStringList windowLabels(const Json& availableTimings);

// The staff rows whose "role" names the doctor role, in any case, in the server's order.
std::vector<Json> staffDoctors(const Json& staffReply);
// The staff doctors without a profile among `profiles` ("id" against each "user_id", as text).
std::vector<Json> doctorsWithoutProfile(const std::vector<Json>& doctors, const std::vector<Json>& profiles);
// "full_name (staff_id)".
QString staffLabel(const Json& staffRow);

// The card's pieces.
QString initialOf(const Json& profile);          // upper-cased first letter of "name", or "D"
QString feeText(const Json& profile);            // "₹" and the fee's whole part
QString degreeLine(const Json& profile);         // "BHMS  •  12 yrs exp"

// An uploaded photo's media type from its name's extension.
QString photoMediaType(const QString& fileName);

enum class Preset { Morning, Afternoon, Evening, Night };
QString presetLabel(Preset preset);

inline const QString kRoundTheClockText = QStringLiteral("24/7 Round the Clock (00:00 - 23:59)");
bool isRoundTheClock(const Window& window);

// One opening of the profile form.
struct ProfileForm {
    std::optional<QString> profileId;   // set when editing (or once a create succeeded)
    QString staffId;
    QString name, qualification, experience, fee, languages, specialization;
    QString registrationNumber, registrationCouncil, registrationState;
    DoctorStream stream = DoctorStream::homeopathy;
    bool onlineEnabled = false;
    QList<Window> windows;
    // The stored degree was empty: the form keeps its field so the profile can be saved.
    bool qualificationMissing = false;

    bool editing() const { return profileId.has_value(); }

    static ProfileForm forCreate();
    static ProfileForm forEdit(const Json& profile);

    void applyPreset(Preset preset);
    void setRoundTheClock();       // the one window 00:00 to 23:59
    void addCustomWindow();        // appends 09:00 to 12:00
    void removeWindow(int index);
};

// The windows of a stored "available_timings": a map with a "slots" list, or a bare list, or the
// JSON text of either; none unless every element is a map of texts.
QList<Window> storedWindows(const Json& availableTimings);
QList<Window> defaultWindows();

// The first failed check's message, or the body to send (with "user_id" only when creating).
struct FormOutcome {
    std::optional<QString> refusal;
    Json body;
};
FormOutcome checkForm(const ProfileForm& form);

}  // namespace doctor_profiles
