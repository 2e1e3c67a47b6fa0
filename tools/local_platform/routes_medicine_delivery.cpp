// The fixture patient's online prescriptions, saved delivery addresses and the paid home
// delivery of her medicines: a checkout carries a saved address's id or a typed address, opens a
// payment in the ledger, and the prescription reads paid once that payment is verified.

#include "address_book.h"
#include "local_platform.h"
#include "payment_ledger.h"

#include "support/portal_fixtures.h"

#include <QHash>

#include <cmath>

namespace {

struct DeliveryWorld {
    Json prescriptions = fixtures::patientPrescriptions();
    QHash<QString, QString> orderOf;  // prescription id → the ledger's order
};

bool isFixturePatient(const LocalPlatform::Account& account) {
    return account.id() == json::str(fixtures::patient(), "id");
}

// A one-page PDF, enough for the default viewer to show that the download worked.
QByteArray samplePdf(const QString& title) {
    const QByteArray text = title.toLatin1();
    return QByteArray("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                      "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 120]/Contents 4 0 R/Resources<</Font<</F1 5 0 R>>>>>>endobj\n"
                      "4 0 obj<</Length 44>>stream\nBT /F1 14 Tf 20 60 Td (") +
           text + QByteArray(") Tj ET\nendstream endobj\n5 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n");
}

void installMedicineDeliveryRoutes(LocalPlatform& platform) {
    auto world = std::make_shared<DeliveryWorld>();
    auto ledger = platform.shared<PaymentLedger>();

    platform.onSignedIn("GET", QStringLiteral("/online/patient/prescriptions"), [world, ledger](LocalPlatform::Call& call) {
        if (!isFixturePatient(*call.account)) return FakeReply::json(Json::array());
        for (Json& rx : world->prescriptions) {
            const QString order = world->orderOf.value(json::str(rx, "id"));
            if (!order.isEmpty() && ledger->isPaid(order)) rx["payment_status"] = "paid";
        }
        return FakeReply::json(world->prescriptions);
    });
    // The book is shared with the store's address editor, so a saved address is listed here too.
    platform.onSignedIn("GET", QStringLiteral("/online/patient/addresses"), [addresses = platform.shared<AddressBook>()](LocalPlatform::Call& call) {
        return FakeReply::json(addresses->of(call.account->id(), isFixturePatient(*call.account)));
    });
    platform.onSignedIn("GET", QStringLiteral("/online/patient/prescriptions/{prescriptionId}/pdf"), [](LocalPlatform::Call& call) {
        return FakeReply::raw(200, samplePdf(QStringLiteral("Prescription ") + call.param(QStringLiteral("prescriptionId"))),
                              "application/pdf");
    });
    platform.onSignedIn("GET", QStringLiteral("/online/appointments/{appointmentId}/invoice/pdf"), [](LocalPlatform::Call& call) {
        return FakeReply::raw(200, samplePdf(QStringLiteral("Invoice ") + call.param(QStringLiteral("appointmentId"))),
                              "application/pdf");
    });
    platform.onSignedIn("POST", QStringLiteral("/store/prescriptions/{prescriptionId}/checkout"), [world, ledger](LocalPlatform::Call& call) {
        const QString id = call.param(QStringLiteral("prescriptionId"));
        Json* found = nullptr;
        for (Json& rx : world->prescriptions) {
            if (json::str(rx, "id") == id) found = &rx;
        }
        if (!found || !isFixturePatient(*call.account)) return LocalPlatform::error(404, QStringLiteral("Prescription not found."));
        if (json::str(*found, "payment_status") == QLatin1String("paid"))
            return LocalPlatform::error(409, QStringLiteral("These medicines are already paid for."));
        const double total = json::number(*found, "total_payable");
        if (!(total > 0)) return LocalPlatform::error(400, QStringLiteral("The pharmacy has not priced this prescription yet."));
        const Json body = call.request.json();
        const bool byId = json::has(body, "address_id");
        const bool typed = json::has(body, "recipient_name") && json::has(body, "contact_phone") &&
                           json::has(body, "shipping_address") && json::has(body, "pincode");
        if (!byId && !typed) return LocalPlatform::error(422, QStringLiteral("A delivery address is required."));
        Json session = ledger->openCheckout(static_cast<qint64>(std::llround(total * 100)), QStringLiteral("Medicine delivery"),
                                            QStringLiteral("Prescription ") + id, fixtures::patientProfile());
        world->orderOf.insert(id, json::str(session, "order_id"));
        return FakeReply::json(session);
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("medicine_delivery", installMedicineDeliveryRoutes);
