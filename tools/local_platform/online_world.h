// The online side of the local platform as one world: the online doctor profiles (whichever
// screen wrote them) make the patients' directory; a booking is one `OnlineConsultation` in the
// book of its doctor's clinic (or in the book of the doctors without a clinic), so the patient's
// consultations, the doctor's Today tab and the clinic's Online OPD read the same record; its
// payment, its shared prescription, the medicines' delivery and the invoices follow from that
// record and the payments ledger, never from a copy.

#pragma once

#include "clinic_world.h"
#include "local_platform.h"
#include "online_consultation_book.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

// The online profiles of a clinic's own doctors (the owner's and those engaged later), as the
// clinic dashboard's availability switch and the doctor's first setting write them.
struct ClinicDoctorProfile {
    QString id;
    QString accountId;
    QString clinicId;
    bool onlineEnabled = false;
    bool setupRequired = false;
    Json details = Json::object();  // what the doctor's first setting stored (fee, timings, payout, photo)
};

struct ClinicDoctorProfiles {
    std::vector<ClinicDoctorProfile> list;
};

Json clinicDoctorProfileJson(const ClinicDoctorProfile& profile, LocalPlatform& platform);

// One consultation wherever it is kept, with the clinic whose book holds it ("" for the book of
// the doctors without a clinic).
struct OnlineEntry {
    OnlineConsultation* consultation = nullptr;
    QString clinicId;
};

struct OnlineWorld {
    OnlineConsultationBook withoutClinic;  // consultations of online doctors who have no clinic
    QHash<QString, QString> medicineOrders;  // prescription id -> the ledger's latest order for it
    QHash<QString, QString> medicinePaidOn;  // prescription id -> the platform's day it was paid
    int next = 1;
};

namespace OnlineWorldRules {

// The platform's day (UTC+05:30) and the time of day there.
QDate today();
QDateTime nowIst();

// Every online doctor profile the platform knows, as the directory shows them (a full photo link
// on the host of `request`, the name, stream and clinic filled in), including those whose first
// setting is still required.
std::vector<Json> allProfiles(LocalPlatform& platform, const RecordedRequest& request);
// The patients' directory: the profiles that are set up.
Json directory(LocalPlatform& platform, const RecordedRequest& request);
std::optional<Json> profile(LocalPlatform& platform, const QString& profileId, const RecordedRequest& request);
// The profile id of a signed-in doctor; empty for an account without one.
QString profileIdOf(LocalPlatform& platform, const LocalPlatform::Account& account);

// Every online consultation of every book, each with its payment brought up to date first.
std::vector<OnlineEntry> all(LocalPlatform& platform);
OnlineConsultationBook& bookOf(LocalPlatform& platform, const QString& clinicId);
// A booked consultation of the signed-in patient.
std::optional<OnlineEntry> ownBooking(LocalPlatform& platform, const LocalPlatform::Account& account, const QString& id);

// Minutes after midnight of a time of day in 12- or 24-hour form; unreadable times sort last.
int minutesOfDay(const QString& time);
// Consultations in the order of their day and time.
bool earlier(const OnlineConsultation& a, const OnlineConsultation& b);

// Whether a booking still keeps its slot: paid, or awaiting a payment begun within the hold.
bool holdsSlot(const OnlineConsultation& c, const QDateTime& now);
// A booking's consultation as the patient's consultations page reads it.
Json patientView(LocalPlatform& platform, const OnlineEntry& entry);
// The prescriptions and invoices of a patient, from their consultations and the ledger.
Json patientPrescriptions(LocalPlatform& platform, const LocalPlatform::Account& account);
Json patientInvoices(LocalPlatform& platform, const LocalPlatform::Account& account);

// The PDFs a patient opens: a consultation's prescription and its invoice ("consultation",
// "medicines" or empty for both). nullopt when the consultation is not the patient's.
std::optional<QByteArray> prescriptionPdf(LocalPlatform& platform, const LocalPlatform::Account& account, const QString& appointmentId);
std::optional<QByteArray> invoicePdf(LocalPlatform& platform, const LocalPlatform::Account& account, const QString& appointmentId,
                                     const QString& item);

// The price of shipping a shared prescription's medicines (the clinic's stock prices by name).
void priceMedicines(LocalPlatform& platform, const OnlineEntry& entry);

}  // namespace OnlineWorldRules
