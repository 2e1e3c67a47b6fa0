// The platform console's world on the local platform: an application sent by the registration
// wizard reaches the verifications with its documents and, approved, signs in; a ticket raised by
// a clinic reaches the support desk and its answer reaches the clinic; only administrators are served.

#include "local_platform.h"

#include "core/api/api_client.h"
#include "support/admin_fixtures.h"
#include "support/async_test.h"
#include "support/sign_in_as.h"

#include <QUrl>

namespace {

// The bytes start with the PDF signature and are compared in full after the download, so changing
// them means changing that check too.
QList<MultipartFile> degree() {
    return {MultipartFile{QByteArray("%PDF-1.4 degree"), QStringLiteral("degree.pdf"), QStringLiteral("degree_certificate"),
                          QStringLiteral("application/pdf")}};
}

// Form fields are text, so even the boolean is sent as "false". The email is a parameter because
// the tests look the application up by it, and the password is the one the applicant later signs
// in with.
MultipartFields application(const QString& email) {
    MultipartFields f;
    f.append(QStringLiteral("full_name"), QStringLiteral("Dr. Neha Kapoor"));
    f.append(QStringLiteral("email"), email);
    f.append(QStringLiteral("phone_number"), QStringLiteral("9000012345"));
    f.append(QStringLiteral("password"), QStringLiteral("Neha#2026"));
    f.append(QStringLiteral("is_student"), QStringLiteral("false"));
    f.append(QStringLiteral("doctor_stream"), QStringLiteral("homeopathy"));
    f.append(QStringLiteral("clinic_name"), QStringLiteral("Kapoor Homoeo Clinic"));
    return f;
}

// Returns a copy of the first row whose key has the given value. A null result means that no row
// matched, and the tests use that to show that something is not in a list.
Json find(const Json& list, const char* key, const QString& value) {
    for (const Json& row : list)
        if (json::str(row, key) == value) return row;
    return Json();
}

}  // namespace

// Each test builds its own TestServices and puts a LocalPlatform on its server, so what one test
// changes is not seen by the next. Where a test needs several people, they take turns in one
// environment: the platform keeps its data while the session changes through logout and signInAs.
// The platform is declared after the environment because it uses the environment's server.
class AdminRoutesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Follows one application through its whole life: sent while signed out, refused at sign-in,
    // found and approved by an administrator, and finally used to sign in.
    void anApprovedApplicationSignsIn() {
        TestServices env;
        LocalPlatform platform(env.server);
        // The application is sent without a session, as by somebody who has no account yet.
        env.startSignedOut();
        const QString email = QStringLiteral("neha@kapoorhomoeo.in");
        QVERIFY(runTask(env.api().postMultipartMulti(QStringLiteral("/onboarding/clinic-registration"), application(email), degree(), false)).ok());
        // Not yet decided: no account to sign in to.
        QVERIFY(!signInAs(env, email, QStringLiteral("doctor"), QStringLiteral("Neha#2026")));

        // Administrators sign in with the same "doctor" choice as clinic staff; the account's
        // system_role is what sets them apart.
        QVERIFY(signInAs(env, QStringLiteral("meera@velmora.in"), QStringLiteral("doctor")));
        const auto apps = runTask(env.api().get(QStringLiteral("/platform-admin/verifications")));
        QVERIFY(apps.ok());
        // The applicant does not know the id the platform gave the application, so the row is
        // found by email and the id is read from it for the calls that follow.
        const Json app = find(*apps.value, "email", email);
        QCOMPARE(json::str(app, "clinic_name"), QStringLiteral("Kapoor Homoeo Clinic"));
        const QString id = json::str(app, "id");
        const auto docs = runTask(env.api().get(QStringLiteral("/platform-admin/verifications/") + id + QStringLiteral("/documents")));
        QCOMPARE(docs.value->size(), std::size_t(1));
        QCOMPARE(json::str((*docs.value)[0], "extension"), QStringLiteral(".pdf"));
        // The path comes from the document list and is passed on as it is, which shows that the
        // listed paths can really be fetched.
        const auto bytes = runTask(env.api().getBytes(json::str((*docs.value)[0], "download_path")));
        QCOMPARE(*bytes.value, QByteArray("%PDF-1.4 degree"));

        // The decision and its comment travel in the query, and the body is an empty object. An
        // empty comment is accepted for an approval.
        QVERIFY(runTask(env.api().post(QStringLiteral("/platform-admin/verifications/") + id +
                                           QStringLiteral("/decision?status=approved&comment="),
                                       Json::object()))
                    .ok());
        const auto after = runTask(env.api().get(QStringLiteral("/platform-admin/verifications")));
        // A decided application leaves the list, and the directory entry checked next keeps its
        // id, so the doctor can still be traced back to it.
        QVERIFY(find(*after.value, "email", email).is_null());
        const auto directory = runTask(env.api().get(QStringLiteral("/platform-admin/doctors")));
        QCOMPARE(json::str(find(*directory.value, "email", email), "application_id"), id);

        // Ends the administrator's session before the new doctor signs in.
        runTask(env.auth().logout());
        // The same call with the same password failed before the approval, so the approval is what
        // created the account.
        QVERIFY(signInAs(env, email, QStringLiteral("doctor"), QStringLiteral("Neha#2026")));
        QCOMPARE(json::str(env.auth().user(), "system_role"), QStringLiteral("clinic_user"));
    }

    // Unlike an approved application, one put on hold stays in the list, now with the
    // administrator's comment.
    void aHeldApplicationKeepsItsComment() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, QStringLiteral("meera@velmora.in"), QStringLiteral("doctor")));
        // Taken from the fixtures the platform starts with, so no application has to be sent
        // first.
        const QString id = json::str(AdminFixtures::applications()[0], "id");
        // In a query "+" stands for a space and %26 for "&", so the stored comment must read "scan
        // & stamp". An undecoded "&" would end the value early.
        QVERIFY(runTask(env.api().post(QStringLiteral("/platform-admin/verifications/") + id +
                                           QStringLiteral("/decision?status=on_hold&comment=scan+%26+stamp"),
                                       Json::object()))
                    .ok());
        const auto apps = runTask(env.api().get(QStringLiteral("/platform-admin/verifications")));
        QCOMPARE(json::str(find(*apps.value, "id", id), "verification_comment"), QStringLiteral("scan & stamp"));
    }

    // The clinic and the desk use different paths for one ticket. The clinic raises it, the
    // administrator reads and answers it, and the clinic then sees the new status.
    void aClinicTicketReachesTheDeskAndItsAnswerTheClinic() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, QStringLiteral("kavya@sunrise.in"), QStringLiteral("doctor")));
        MultipartFields f;
        f.append(QStringLiteral("subject"), QStringLiteral("Stock report"));
        f.append(QStringLiteral("description"), QStringLiteral("The stock report is empty."));
        f.append(QStringLiteral("contact_email"), QStringLiteral("kavya@sunrise.in"));
        // The screenshot is 12 bytes: the 8-byte PNG signature and "shot". The length is given
        // explicitly and the size of the downloaded attachment is compared with it.
        const auto raised = runTask(env.api().postMultipartMulti(QStringLiteral("/clinics/c1/support/tickets"), f,
                                                                 {MultipartFile{QByteArray("\x89PNG\r\n\x1A\nshot", 12), QStringLiteral("s.png"),
                                                                                QStringLiteral("screenshot"), {}}}));
        QVERIFY(raised.ok());
        // This id is what links the clinic's ticket with the row the desk sees later.
        const QString ticketId = json::str(*raised.value, "id");
        // Not for a clinic owner.
        QVERIFY(!runTask(env.api().get(QStringLiteral("/platform-admin/support/tickets"))).ok());
        runTask(env.auth().logout());

        QVERIFY(signInAs(env, QStringLiteral("meera@velmora.in"), QStringLiteral("doctor")));
        const auto desk = runTask(env.api().get(QStringLiteral("/platform-admin/support/tickets")));
        const Json ticket = find(*desk.value, "id", ticketId);
        QCOMPARE(json::str(ticket, "description"), QStringLiteral("The stock report is empty."));
        QVERIFY(json::isTrue(ticket, "has_attachment"));
        // The attachment, the status and the comments are all addressed below this path.
        const QString base = QStringLiteral("/platform-admin/support/tickets/") + ticketId;
        QCOMPARE(runTask(env.api().getBytes(base + QStringLiteral("/attachment"))).value->size(), 12);
        // As with the decision on an application, the new status is in the query and the body is
        // empty.
        QVERIFY(runTask(env.api().patch(base + QStringLiteral("/status?status=in_progress"), Json::object())).ok());
        QVERIFY(runTask(env.api().post(base + QStringLiteral("/comments?comment=Looking+into+it"), Json::object())).ok());
        runTask(env.auth().logout());

        QVERIFY(signInAs(env, QStringLiteral("kavya@sunrise.in"), QStringLiteral("doctor")));
        const auto mine = runTask(env.api().get(QStringLiteral("/clinics/c1/support/tickets")));
        // Read from the clinic's own list, so the change made at the desk must have reached the
        // same stored ticket. The status is what is compared; the comment is just checked for
        // being accepted.
        QCOMPARE(json::str(find(*mine.value, "id", ticketId), "status"), QStringLiteral("in_progress"));
    }

    // Four separate console actions on the starting data. Each change is read back through a
    // different request from the one that made it.
    void toggleRevokeAndStatistics() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, QStringLiteral("meera@velmora.in"), QStringLiteral("doctor")));
        // The call flips the present state. d1 is active at the start, so one call leaves the
        // account inactive and a second would turn it on again.
        QVERIFY(runTask(env.api().post(QStringLiteral("/platform-admin/doctors/d1/toggle-status"), Json::object())).ok());
        const auto directory = runTask(env.api().get(QStringLiteral("/platform-admin/doctors")));
        QVERIFY(!json::isTrue(find(*directory.value, "user_id", QStringLiteral("d1")), "is_active"));
        QVERIFY(runTask(env.api().post(QStringLiteral("/platform-admin/patients/p1/revoke"), Json::object())).ok());
        // The patient was revoked by id alone; the effect is looked for in the patient list of
        // clinic c1.
        const auto details = runTask(env.api().get(QStringLiteral("/platform-admin/clinics/c1/details")));
        QVERIFY(!json::isTrue(find(json::at(*details.value, "patients"), "id", QStringLiteral("p1")), "account_active"));
        const auto stats = runTask(env.api().get(QStringLiteral("/platform-admin/system-stats")));
        // Depends on the starting data holding one student, so adding another there changes this
        // number.
        QCOMPARE(json::integer(*stats.value, "students"), 1);
        const auto sent = runTask(env.api().post(QStringLiteral("/platform-admin/promotions/send"),
                                                 Json{{"channel", "email"}, {"target_audience", "test_recipient"}, {"subject", "S"}, {"message", "M"}}));
        // A test recipient is one address, so the count of emails sent is 1 and not the size of an
        // audience.
        QCOMPARE(json::integer(json::at(*sent.value, "stats"), "email_sent"), 1);
    }

    // The store administrator has a role and rights of its own: products and orders are open to
    // it, while the platform's prescription queue is refused.
    void theStoreAdministratorKeepsProductsAndOrders() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, QStringLiteral("store@velmora.in"), QStringLiteral("doctor")));
        QCOMPARE(json::str(env.auth().user(), "system_role"), QStringLiteral("medical_admin"));
        // The new product's id is taken from the answer, and the photo is then attached to it in a
        // second request.
        const auto created = runTask(env.api().post(QStringLiteral("/store/admin/medicines"),
                                                    Json{{"name", "Belladonna 30C"}, {"sale_price", 95.0}, {"mrp", 100.0}, {"stock_qty", 5}}));
        QVERIFY(created.ok());
        const QString id = json::str(*created.value, "id");
        // No form fields, just one file under the name "files". Its bytes begin with the JPEG
        // signature.
        QVERIFY(runTask(env.api().postMultipartMulti(QStringLiteral("/store/admin/medicines/") + id + QStringLiteral("/images"), {},
                                                     {MultipartFile{QByteArray("\xFF\xD8\xFFjpg", 6), QStringLiteral("a.jpg"), QStringLiteral("files"), {}}}))
                    .ok());
        const auto products = runTask(env.api().get(QStringLiteral("/store/admin/medicines")));
        // Read from the list and not from the upload's answer, so the image must have been stored
        // with the product.
        QCOMPARE(json::textList(json::at(find(*products.value, "id", id), "images")).size(), 1);
        // Shipping sends the status together with the carrier's details in one change, and the
        // tracking number is read back further down.
        QVERIFY(runTask(env.api().patch(QStringLiteral("/store/admin/orders/so-2603"),
                                        Json{{"status", "shipped"}, {"carrier_name", "DTDC"}, {"tracking_number", "D1"},
                                             {"courier_website", "https://www.dtdc.in"}}))
                    .ok());
        // An unpaid order is not moved on.
        QVERIFY(!runTask(env.api().patch(QStringLiteral("/store/admin/orders/so-2608"), Json{{"status", "processing"}})).ok());
        const auto orders = runTask(env.api().get(QStringLiteral("/store/admin/orders")));
        QCOMPARE(json::str(find(*orders.value, "id", QStringLiteral("so-2603")), "tracking_number"), QStringLiteral("D1"));
        // The platform's queue is not the store administrator's.
        QVERIFY(!runTask(env.api().get(QStringLiteral("/store/prescriptions"))).ok());
    }

    // A prescription is priced by the administrator and the sum then appears in the patient's own
    // list.
    void aQuoteReachesThePatient() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, QStringLiteral("meera@velmora.in"), QStringLiteral("doctor")));
        const auto queue = runTask(env.api().get(QStringLiteral("/store/prescriptions")));
        QVERIFY(queue.ok());
        QVERIFY(!find(*queue.value, "id", QStringLiteral("rx1")).is_null());
        QVERIFY(find(*queue.value, "id", QStringLiteral("rx3")).is_null());  // bought offline
        // Shipping is refused at this stage: rx1 has not even been priced, so the payment request
        // has to come first.
        QVERIFY(!runTask(env.api().post(QStringLiteral("/store/prescriptions/rx1/mark-shipped"), Json{{"carrier_name", "X"}})).ok());
        // The platform adds the two amounts, 200 + 40, and the patient must see 240 as the total
        // payable.
        QVERIFY(runTask(env.api().post(QStringLiteral("/store/prescriptions/rx1/request-payment"),
                                       Json{{"medicine_price", 200.0}, {"delivery_charges", 40.0}, {"fulfillment_notes", "Globules"}}))
                    .ok());
        const auto insights = runTask(env.api().get(QStringLiteral("/store/admin/insights")));
        // A lower bound, so that more orders in the starting data do not break the test.
        QVERIFY(json::integer(*insights.value, "orders_placed") >= 3);
        runTask(env.auth().logout());
        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        const auto mine = runTask(env.api().get(QStringLiteral("/online/patient/prescriptions")));
        QCOMPARE(json::number(find(*mine.value, "id", QStringLiteral("rx1")), "total_payable"), 240.0);
    }

    // The platform administrator saves the rules and the store administrator reads them, so both
    // consoles must share one stored set.
    void loyaltyRulesSavedInOneConsoleAreReadInTheOther() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, QStringLiteral("meera@velmora.in"), QStringLiteral("doctor")));
        // Sends a single field. The referral bonus checked at the end still has its value of 50,
        // so a save changes the fields it is given and keeps the rest.
        QVERIFY(runTask(env.api().put(QStringLiteral("/rewards/admin/config"), Json{{"store_reward_percent", 8.0}})).ok());
        runTask(env.auth().logout());
        QVERIFY(signInAs(env, QStringLiteral("store@velmora.in"), QStringLiteral("doctor")));
        const auto rules = runTask(env.api().get(QStringLiteral("/rewards/admin/config")));
        QCOMPARE(json::number(*rules.value, "store_reward_percent"), 8.0);
        QCOMPARE(json::integer(*rules.value, "referral_bonus_coins"), 50);
    }

    void storeSettingsAndCouponsAreKept() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, QStringLiteral("store@velmora.in"), QStringLiteral("doctor")));
        const auto settings = runTask(env.api().get(QStringLiteral("/store/admin/settings")));
        QCOMPARE(json::str(*settings.value, "pickup_pincode"), QStringLiteral("500081"));
        // The whole settings object is copied, edited and sent back, which is why the same copy
        // can be made invalid further down.
        Json changed = *settings.value;
        changed["delivery_fee"] = 59.0;
        QVERIFY(runTask(env.api().put(QStringLiteral("/store/admin/settings"), changed)).ok());
        // A PIN code of four digits is refused. Just this field differs from the save that
        // succeeded, so it must be the cause.
        changed["pickup_pincode"] = "5000";
        QVERIFY(!runTask(env.api().put(QStringLiteral("/store/admin/settings"), changed)).ok());
        // Fetched again after the refused save: the fee from the accepted one is still in force.
        QCOMPARE(json::number(*runTask(env.api().get(QStringLiteral("/store/admin/settings"))).value, "delivery_fee"), 59.0);

        const auto coupons = runTask(env.api().get(QStringLiteral("/store/admin/coupons")));
        QVERIFY(!find(*coupons.value, "code", QStringLiteral("VL199")).is_null());
        // The two limits are sent as JSON null and not left out, and the platform has to accept
        // that.
        const Json fresh{{"code", "DIWALI10"}, {"discount_type", "percent"}, {"discount_value", 10.0}, {"min_order_amount", 0.0},
                         {"max_discount_amount", nullptr}, {"usage_limit", nullptr}, {"is_active", true}};
        QVERIFY(runTask(env.api().post(QStringLiteral("/store/admin/coupons"), fresh)).ok());
        // A code is kept once.
        QVERIFY(!runTask(env.api().post(QStringLiteral("/store/admin/coupons"), fresh)).ok());
        // The coupon is fetched again because its id is given by the platform, and the row as a
        // whole is then sent back with one value changed.
        Json off = find(*runTask(env.api().get(QStringLiteral("/store/admin/coupons"))).value, "code", QStringLiteral("DIWALI10"));
        off["is_active"] = false;
        QVERIFY(runTask(env.api().patch(QStringLiteral("/store/admin/coupons/") + json::str(off, "id"), off)).ok());
        // Read anew so that the check looks at the stored coupon and not at the copy edited above.
        off = find(*runTask(env.api().get(QStringLiteral("/store/admin/coupons"))).value, "code", QStringLiteral("DIWALI10"));
        QCOMPARE(json::isTrue(off, "is_active"), false);
        // Switching a coupon off does not count as using it.
        QCOMPARE(json::integer(off, "usage_count"), 0);
    }

    void bothConsolesBrowseTheClinicalCatalogue() {
        // Both administrators get the same checks, each in a new environment, so neither relies on
        // the other's session.
        for (const char* admin : {"meera@velmora.in", "store@velmora.in"}) {
            TestServices env;
            LocalPlatform platform(env.server);
            QVERIFY(signInAs(env, QString::fromLatin1(admin), QStringLiteral("doctor")));
            const auto complaints = runTask(env.api().get(QStringLiteral("/platform-admin/clinical/complaints")));
            QVERIFY(complaints.ok());
            // A lower bound, which leaves room for the catalogue to grow.
            QVERIFY(complaints.value->size() > 10);
            const auto rubrics = runTask(env.api().get(QStringLiteral("/platform-admin/clinical/rubrics?q=head+pain")));
            QVERIFY(rubrics.ok());
            // Without this check an empty answer would pass the loop below, which would then have
            // nothing to look at.
            QVERIFY(!rubrics.value->empty());
            // Lower case on purpose, because the catalogue's own spelling may have capitals.
            for (const Json& r : *rubrics.value) QVERIFY(json::str(r, "full_text").toLower().contains(QStringLiteral("pain")));
        }
        TestServices env;
        LocalPlatform platform(env.server);
        // The refusal is tried with a signed-in patient, so it is about the role and not about a
        // missing session.
        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        QVERIFY(!runTask(env.api().get(QStringLiteral("/platform-admin/clinical/complaints"))).ok());
    }

    // The administrator's product list and the patients' shop must be the same data: a new
    // product, a changed price and an uploaded photo are all looked for on the patient's side.
    void theAdministratorsCatalogueIsWhatPatientsBuy() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, QStringLiteral("store@velmora.in"), QStringLiteral("doctor")));
        const auto created = runTask(env.api().post(QStringLiteral("/store/admin/medicines"),
                                                    Json{{"name", "Calendula Ointment"}, {"sale_price", 80.0}, {"mrp", 100.0}, {"stock_qty", 9}}));
        QVERIFY(created.ok());
        const QString id = json::str(*created.value, "id");
        const auto listed = runTask(env.api().get(QStringLiteral("/store/admin/medicines")));
        // Takes whichever product the list gives first, so the test does not depend on a fixed id.
        const QString existing = json::str((*listed.value)[0], "id");
        // A sale price of 12 against 24 is half, and the shop must show a discount of 50 percent
        // that was not sent here.
        QVERIFY(runTask(env.api().put(QStringLiteral("/store/admin/medicines/") + existing, Json{{"sale_price", 12.0}, {"mrp", 24.0}})).ok());
        QVERIFY(runTask(env.api().postMultipartMulti(QStringLiteral("/store/admin/medicines/") + id + QStringLiteral("/images"), {},
                                                     {MultipartFile{QByteArray("\xFF\xD8\xFFjpg", 6), QStringLiteral("a.jpg"), QStringLiteral("files"), {}}}))
                    .ok());
        runTask(env.auth().logout());

        QVERIFY(signInAs(env, json::str(fixtures::patient(), "email"), QStringLiteral("patient")));
        const auto shop = runTask(env.api().get(QStringLiteral("/store/medicines")));
        QVERIFY(shop.ok());
        // The shop uses the same ids as the administrator's list, so the product can be found by
        // the id from its creation.
        const Json mine = find(*shop.value, "id", id);
        QCOMPARE(json::str(mine, "name"), QStringLiteral("Calendula Ointment"));
        QCOMPARE(json::number(find(*shop.value, "id", existing), "sale_price"), 12.0);
        QCOMPARE(json::number(find(*shop.value, "id", existing), "discount_percent"), 50.0);
        // The uploaded photo is a public file of the platform.
        const QString photo = json::str(mine, "image_url");
        QVERIFY(photo.startsWith(QStringLiteral("http://")));
        // The shop gives a full URL while the API client is given a path, so the host part is cut
        // off first.
        const auto bytes = runTask(env.api().getBytes(QUrl(photo).path()));
        QVERIFY(bytes.ok());
        // The first three bytes are the JPEG signature of the uploaded file, which shows that the
        // photo came back and not some other answer.
        QVERIFY(bytes.value->startsWith("\xFF\xD8\xFF"));
    }
};

QTEST_MAIN(AdminRoutesTest)
#include "admin_routes_test.moc"
