// Prescribing: the cart of each case, its checkout into prescriptions, their billing sheets and
// the look-up of printed remedy codes. The remedy search is served with the repertory.

#include "local_platform.h"
#include "support/dispensary_fixtures.h"
#include "support/prescription_fixtures.h"

#include <memory>

namespace {

void installPrescriptionRoutes(LocalPlatform& platform) {
    auto desk = std::make_shared<fixtures::PrescriptionDesk>();
    const auto caseKey = [](LocalPlatform::Call& call) {
        return call.param(QStringLiteral("clinicId")) + QLatin1Char('/') + call.param(QStringLiteral("caseId"));
    };
    // A checkout sends its prescription to the clinic's dispensary, for the case's patient.
    desk->onCheckout = [inbox = platform.shared<fixtures::DispensaryInbox>()](const QString& caseKey, const Json& rx) {
        const QString clinicId = caseKey.section(QLatin1Char('/'), 0, 0);
        const QString patientId = json::str(fixtures::clinicCase(caseKey.section(QLatin1Char('/'), 1)), "patient_id");
        Json patient = Json::object();
        if (!caseKey.endsWith(QLatin1String("/quick_repertory"))) {
            for (const Json& p : fixtures::clinicPatients())
                if (json::str(p, "id") == patientId) patient = p;
        }
        inbox->byClinic[clinicId].push_back(fixtures::pendingRecord(rx, patient));
    };

    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/cart"),
                      [desk, caseKey](LocalPlatform::Call& call) { return desk->cart(caseKey(call)); });
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/cart"),
                      [desk, caseKey](LocalPlatform::Call& call) { return desk->add(caseKey(call), call.body()); });
    platform.onClinic("DELETE", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/cart/{lineId}"), [desk, caseKey](LocalPlatform::Call& call) {
        return desk->remove(caseKey(call), call.param(QStringLiteral("lineId")));
    });
    platform.onClinic("POST", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/cart/checkout"), [desk, caseKey](LocalPlatform::Call& call) {
        const QString doctor = call.account ? json::str(call.account->user, "full_name") : QString();
        return desk->checkout(caseKey(call), call.body(), doctor);
    });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/prescriptions"),
                      [desk, caseKey](LocalPlatform::Call& call) { return desk->prescriptions(caseKey(call)); });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/cases/{caseId}/prescriptions/{prescriptionId}/billing"),
                      [desk, caseKey](LocalPlatform::Call& call) { return desk->billing(caseKey(call), call.param(QStringLiteral("prescriptionId"))); });
    platform.onClinic("GET", QStringLiteral("/clinics/{clinicId}/remedies/lookup-code"), [desk](LocalPlatform::Call& call) {
        return desk->lookup(call.query(QStringLiteral("code")).trimmed().toUpper());
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("prescription", installPrescriptionRoutes);
