// The patient's online prescriptions (from her consultations: the seeded ones and what doctors
// shared after a booking), their PDFs, the saved delivery addresses and the paid home delivery of
// the medicines: a checkout carries a saved address's id or a typed address, opens a payment in
// the ledger, and the prescription reads paid once that payment is verified.

#include "local_platform.h"
#include "online_world.h"
#include "payment_ledger.h"

#include "support/portal_fixtures.h"

#include <cmath>

namespace {

// The saved addresses belong to a single seeded patient, and any other account gets an empty list.
bool isFixturePatient(const LocalPlatform::Account& account) {
    return account.id() == json::str(fixtures::patient(), "id");
}

void installMedicineDeliveryRoutes(LocalPlatform& platform) {
    // The ledger is shared across the platform, so medicine payments and consultation bookings
    // open their checkouts in the same one.
    auto ledger = platform.shared<PaymentLedger>();

    platform.onSignedIn("GET", QStringLiteral("/online/patient/prescriptions"), [&platform](LocalPlatform::Call& call) {
        return FakeReply::json(OnlineWorldRules::patientPrescriptions(platform, *call.account));
    });
    platform.onSignedIn("GET", QStringLiteral("/online/patient/addresses"), [](LocalPlatform::Call& call) {
        return FakeReply::json(isFixturePatient(*call.account) ? fixtures::patientAddresses() : Json::array());
    });
    platform.onSignedIn("GET", QStringLiteral("/online/patient/prescriptions/{prescriptionId}/pdf"), [&platform](LocalPlatform::Call& call) {
        // The account goes along with the id, so the prescription is looked up for the patient who
        // is signed in. An empty result becomes the 404.
        const auto pdf = OnlineWorldRules::prescriptionPdf(platform, *call.account, call.param(QStringLiteral("prescriptionId")));
        if (!pdf) return LocalPlatform::error(404, QStringLiteral("Prescription not found."));
        return FakeReply::raw(200, *pdf, "application/pdf");
    });
    platform.onSignedIn("GET", QStringLiteral("/online/appointments/{appointmentId}/invoice/pdf"), [&platform](LocalPlatform::Call& call) {
        const auto pdf = OnlineWorldRules::invoicePdf(platform, *call.account, call.param(QStringLiteral("appointmentId")),
                                                      call.query(QStringLiteral("item")));
        if (!pdf) return LocalPlatform::error(404, QStringLiteral("No invoice for this consultation yet."));
        return FakeReply::raw(200, *pdf, "application/pdf");
    });
    platform.onSignedIn("POST", QStringLiteral("/store/prescriptions/{prescriptionId}/checkout"), [&platform, ledger](LocalPlatform::Call& call) {
        const QString id = call.param(QStringLiteral("prescriptionId"));
        Json found;
        // Searching the patient's own list, not all prescriptions, means that another patient's id
        // is answered with the same 404 as an unknown one.
        for (const Json& rx : OnlineWorldRules::patientPrescriptions(platform, *call.account)) {
            if (json::str(rx, "id") == id) found = rx;
        }
        if (found.is_null()) return LocalPlatform::error(404, QStringLiteral("Prescription not found."));
        // From here the order of the checks decides which answer a client sees: first whether the
        // medicines are to be shipped, then whether they are already paid, then whether they have
        // a price, and the address last.
        if (json::str(found, "medicine_purchase_mode") != QLatin1String("ship"))
            return LocalPlatform::error(400, QStringLiteral("The doctor did not ask the platform to ship these medicines."));
        if (json::str(found, "payment_status") == QLatin1String("paid"))
            return LocalPlatform::error(409, QStringLiteral("These medicines are already paid for."));
        const double total = json::number(found, "total_payable");
        // Written as a negation so that a total that is not a number is refused along with zero
        // and negative ones.
        if (!(total > 0)) return LocalPlatform::error(400, QStringLiteral("The pharmacy has not priced this prescription yet."));
        const Json body = call.request.json();
        const bool byId = json::has(body, "address_id");
        // A typed address counts only when all four fields are present: a name and phone without a
        // pincode gets the 422, unless an address id is sent too.
        const bool typed = json::has(body, "recipient_name") && json::has(body, "contact_phone") &&
                           json::has(body, "shipping_address") && json::has(body, "pincode");
        if (!byId && !typed) return LocalPlatform::error(422, QStringLiteral("A delivery address is required."));
        // Rounding matters because a product such as 19.99 * 100 comes out just below 1999 in
        // floating point, and a plain cast would charge 1998. The two rows at the end show how the
        // sum splits into medicines and courier.
        Json session = ledger->openCheckout(static_cast<qint64>(std::llround(total * 100)), QStringLiteral("Medicine delivery"),
                                            QStringLiteral("Prescription ") + id,
                                            Json{{"name", json::at(call.account->user, "full_name")},
                                                 {"email", json::at(call.account->user, "email")},
                                                 {"phone", json::at(call.account->user, "phone_number")}},
                                            Json::array(),
                                            Json::array({{{"label", "Medicines"}, {"amount", json::number(found, "medicine_price")}},
                                                         {{"label", "Courier"}, {"amount", json::number(found, "delivery_charges")}}}));
        // Ties the prescription to the order just opened, so its payment can be found again. A new
        // checkout for the same prescription puts its order in place of the earlier one.
        platform.shared<OnlineWorld>()->medicineOrders.insert(id, json::str(session, "order_id"));
        return FakeReply::json(session);
    });
}

}  // namespace

VELMORA_PLATFORM_ROUTES("medicine_delivery", installMedicineDeliveryRoutes);
