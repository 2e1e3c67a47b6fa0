#pragma once

#include "core/json/json_util.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <vector>

// What the patient's consultations page decides from one consultation record, without a screen:
// the tab, the card's status line and actions, the ready banner and the details sheet's values.
namespace patient_consultations {

struct Split {
    std::vector<Json> upcoming;  // paid and not over, in the server's order
    std::vector<Json> history;   // over or not paid, in the server's order
};
Split split(const std::vector<Json>& appointments, const QDateTime& nowUtc);

// "paid" and "failed" are compared exactly on the card and in the banner ("Paid" is neither).
bool isPaidExactly(const Json& appointment);
bool isFailedExactly(const Json& appointment);

QString statusLine(const Json& appointment, bool upcomingTab);
// The "READY" badge: an upcoming, paid card whose doctor has started.
bool showsReadyBadge(const Json& appointment, bool upcomingTab);
// "date  •  time" (date, else appointment_date; time, else appointment_time).
QString when(const Json& appointment);

enum class Action {
    Details,
    UploadReports,
    ViewReports,
    Prescription,
    DownloadPrescription,
    OrderMedicines,
    Join,
};

enum class Badge { None, MedicinesShipped, PaymentFailed, PaymentPending };

struct CardItem {
    enum Kind { Button, DisabledButton, Badge } kind = Button;
    Action action = Action::Details;  // for buttons
    QString text;
};

// The card's row of actions and badges, in their order.
// medicinesBusy: the prescription's medicine checkout is running, so its button is disabled.
QList<CardItem> cardItems(const Json& appointment, bool upcomingTab, bool medicinesBusy = false);
bool hasPrescription(const Json& appointment);
// The medicine item's text, or empty for none.
QString medicineText(const Json& appointment, bool* isButton);

// The banner's consultations: those of the first tab that may be joined and are paid exactly.
std::vector<Json> ready(const std::vector<Json>& upcoming);

// The details sheet's values; a missing value is "—", never one made up.
struct Details {
    QString doctor, degrees, specialityLine, clinic, schedule, fee, payment;
};
Details details(const Json& appointment);
inline constexpr const char* kMissing = "\u2014";
// The consultation's own payment state in words, from its payment_status.
QString paymentWords(const Json& appointment);

// The content type sent with an uploaded report, from its name's extension.
QString documentContentType(const QString& fileName);
inline constexpr qint64 kMaxReportBytes = 10485760;
inline const QStringList kReportExtensions{QStringLiteral("pdf"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")};

// The doctor's name as the portal shows it: a leading title "dr" (any case, as a word of its own)
// becomes "Dr. ", any other text gets "Dr. " in front; nothing at all is "Dr. Doctor".
QString cleanDocName(const Json& value);

// "Dr. " before the name unless it already begins with "Dr."; "Doctor" when there is none.
QString roomDoctorName(const QString& doctorName, const Json& appointment);

inline constexpr const char* kNoLinkText = "Meeting session could not be opened.";

}  // namespace patient_consultations
