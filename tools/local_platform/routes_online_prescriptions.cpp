// Online consultations as far as their prescriptions go: the Sunrise clinic has one online
// consultation whose case sits in the patient register, so the case workspace opens the online
// prescription dialog for it and the prescription shared there is kept with the consultation.

#include "clinic_register.h"
#include "local_platform.h"

#include <QDateTime>

#include <memory>

namespace {

struct OnlineConsultation {
    QString id;
    QString clinicId;
    QString caseId;
    QString patientName;
    Json prescription;  // null until one is shared
};

const QStringList kModes{QStringLiteral("offline"), QStringLiteral("ship"), QStringLiteral("none")};

Json onlineCase(const OnlineConsultation& c) {
    return {{"id", json::toStd(c.caseId)},
            {"patient_id", "p1"},
            {"patient_name", json::toStd(c.patientName)},
            {"chief_complaint", "Dry cough for two weeks (online)"},
            {"status", "draft"},
            {"appointment_id", json::toStd(c.id)},
            {"is_online", true},
            {"symptoms", Json::array()}};
}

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
    auto consultations = std::make_shared<std::vector<OnlineConsultation>>();
    const QString clinicId = json::str(fixtures::sunriseClinic(), "id");
    consultations->push_back({QStringLiteral("oa-1"), clinicId, QStringLiteral("k-online-1"), QStringLiteral("Meera Iyer"), Json()});
    auto clinics = platform.shared<ClinicRegister>();
    for (const OnlineConsultation& c : *consultations) clinics->addCaseIfMissing(c.clinicId, onlineCase(c));

    platform.onSignedIn(
        "POST", QStringLiteral("/online/appointments/{appointmentId}/prescription"), [&platform, consultations](LocalPlatform::Call& call) {
            for (OnlineConsultation& c : *consultations) {
                if (c.id != call.param(QStringLiteral("appointmentId"))) continue;
                if (!LocalPlatform::hasClinicRole(*call.account, c.clinicId))
                    return LocalPlatform::error(403, QStringLiteral("You have no role in this consultation's clinic"));
                const Json body = call.body();
                if (const auto refusal = refusalOf(body)) return LocalPlatform::error(422, *refusal);
                c.prescription = body;
                c.prescription["id"] = json::toStd(platform.nextId(QStringLiteral("orx")));
                c.prescription["created_at"] = json::toStd(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
                return FakeReply::json({{"message", json::toStd(QStringLiteral("Prescription shared with ") + c.patientName)},
                                        {"prescription_id", c.prescription["id"]}});
            }
            return LocalPlatform::error(404, QStringLiteral("Online consultation not found"));
        });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("online_prescriptions", installOnlinePrescriptionRoutes);
