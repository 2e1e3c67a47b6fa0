// Online consultations as far as their prescriptions go: a prescription shared from the dialog is
// kept with its consultation in the clinic's online consultation book (online_consultation_book.h),
// so the queue then offers "Edit Prescription" and the prescription PDF. The Sunrise clinic's
// consultation "oa-1" has its case "k-online-1" in the patient register, so the case workspace
// opens the online prescription dialog for it.

#include "clinic_register.h"
#include "local_platform.h"
#include "online_consultation_book.h"
#include "online_world.h"

#include <QDateTime>

#include <memory>

namespace {

const QStringList kModes{QStringLiteral("offline"), QStringLiteral("ship"), QStringLiteral("none")};

// What a server would check before keeping a prescription: text, a known mode and, per line,
// the five texts; the reply's message is what the dialog shows.
std::optional<QString> refusalOf(const Json& body) {
    if (json::str(body, "content").trimmed().isEmpty()) return QStringLiteral("Prescription instructions are required.");
    const QString mode = json::str(body, "medicine_purchase_mode");
    if (!kModes.contains(mode)) return QStringLiteral("Unknown medicine purchase mode.");
    const Json& medicines = json::at(body, "medicines");
    if (!medicines.is_array()) return QStringLiteral("Medicines must be a list.");
    if (mode != QStringLiteral("none") && medicines.empty()) return QStringLiteral("Add at least one medicine.");
    return std::nullopt;
}

void installOnlinePrescriptionRoutes(LocalPlatform& platform) {
    auto world = platform.shared<ClinicRegister>();
    // The Sunrise clinic's book (and with it the case of "oa-1") exists from the start.
    onlineConsultationsOf(*world, json::str(fixtures::sunriseClinic(), "id"));

    platform.onSignedIn(
        "POST", QStringLiteral("/online/appointments/{appointmentId}/prescription"), [&platform](LocalPlatform::Call& call) {
            const QString id = call.param(QStringLiteral("appointmentId"));
            for (const OnlineEntry& e : OnlineWorldRules::all(platform)) {
                OnlineConsultation* c = e.consultation;
                if (c->id != id) continue;
                const bool ownWithoutClinic = e.clinicId.isEmpty() && !c->doctorProfileId.isEmpty() &&
                                              c->doctorProfileId == OnlineWorldRules::profileIdOf(platform, *call.account);
                if (!ownWithoutClinic && (e.clinicId.isEmpty() || !LocalPlatform::hasClinicRole(*call.account, e.clinicId)))
                    return LocalPlatform::error(403, QStringLiteral("You have no role in this consultation's clinic"));
                const Json body = call.body();
                if (const auto refusal = refusalOf(body)) return LocalPlatform::error(422, *refusal);
                // A prescription edited again keeps its id, so a delivery already ordered stays its own.
                const Json previousId = c->prescription.is_object() ? json::at(c->prescription, "id") : Json();
                c->prescription = body;
                c->prescription["id"] = previousId.is_string() ? previousId : Json(json::toStd(platform.nextId(QStringLiteral("orx"))));
                c->prescription["created_at"] = json::toStd(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
                OnlineWorldRules::priceMedicines(platform, e);
                return FakeReply::json({{"message", json::toStd(QStringLiteral("Prescription shared with ") + c->patientName)},
                                        {"prescription_id", c->prescription["id"]}});
            }
            return LocalPlatform::error(404, QStringLiteral("Online consultation not found"));
        });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("online_prescriptions", installOnlinePrescriptionRoutes);
