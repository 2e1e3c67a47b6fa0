// The local platform's clinic world, served in-process: a patient registered by hand travels the
// whole road under her own name and today's date (front desk, case, cart, checkout, dispensary,
// bill, printed bill), and the rubric searches the screens make find rubrics.

#include "clinic_world.h"
#include "local_platform.h"
#include "platform_documents.h"

#include "core/api/api_client.h"
#include "features/appointments/data/appointment_repository.h"
#include "features/cases/presentation/case_taking_options.h"
#include "features/patients/data/patient_repository.h"
#include "features/prescription/data/prescription_records.h"
#include "features/prescription/data/prescription_repository.h"
#include "features/repertorization/data/repertorization_repository.h"
#include "features/repertorization/presentation/repertorization_panel.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/sign_in_as.h"
#include "support/test_services.h"

#include <QTest>

namespace {

QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

// How a PDF's document information writes a text: UTF-16 big-endian after a byte-order mark.
QByteArray pdfText(const QString& text) {
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xff));
    }
    return bytes;
}

// A whole PDF file: its header, at least one page and its end marker.
void verifyPdf(const QByteArray& pdf) {
    QVERIFY2(pdf.startsWith("%PDF-1."), pdf.left(16).constData());
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    QVERIFY(pdf.contains("/Type /Page\n") || pdf.contains("/Type /Page ") || pdf.contains("/Type /Page/"));
    QVERIFY(pdf.contains("/Count 1") || pdf.contains("/Count 2"));
}

QStringList texts(const PlatformDocuments::Document& doc) {
    QStringList all = doc.letterhead;
    all << doc.heading;
    for (const auto& [label, value] : doc.facts) all << label + QStringLiteral(": ") + value;
    for (const QStringList& row : doc.rows) all << row.join(QStringLiteral(" | "));
    for (const auto& [label, value] : doc.totals) all << label + QStringLiteral(": ") + value;
    return all << doc.notes;
}

}  // namespace

class ClinicWorldTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aPatientCreatedByHandIsBilledAndPrintedUnderHerOwnName() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::clinicOwner(), "email"), QStringLiteral("doctor")));
        ApiClient& api = env.api();
        PatientRepository patients(api);
        AppointmentRepository desk(api);
        PrescriptionRepository prescribing(api);
        const QString clinic = QStringLiteral("c1");

        // Registered at the front desk's quick registration.
        const auto created = runTask(patients.create(clinic, Json{{"full_name", "Priya Desai"}, {"phone", "9811100022"}, {"gender", "Female"}, {"age", "34"}}));
        QVERIFY(created.ok());
        const QString patientId = json::str(*created.value, "id");
        QVERIFY(!patientId.isEmpty());

        // The desk's search finds her in the one register, and books her for today.
        const auto found = runTask(desk.searchPatient(clinic, QStringLiteral("priya")));
        QVERIFY(found.ok());
        QCOMPARE(found.value->size(), std::size_t(1));
        QCOMPARE(json::str(found.value->front(), "id"), patientId);
        QCOMPARE(json::str(found.value->front(), "phone"), QStringLiteral("9811100022"));
        const auto booked = runTask(desk.createAppointment(clinic, Json{{"patient_id", json::toStd(patientId)}, {"appointment_date", json::toStd(today())},
                                                                        {"appointment_time", "19:40"}, {"chief_complaint", "Headache"},
                                                                        {"appointment_type", "IN_PERSON"}, {"fee_collection_status", "after_consultation"}}));
        QVERIFY(booked.ok());
        QCOMPARE(json::str(*booked.value, "patient_name"), QStringLiteral("Priya Desai"));
        QCOMPARE(json::integer(*booked.value, "queue_number"), qint64(9));  // after the day's eight
        const QString patientCode = json::str(*booked.value, "patient_code");
        QVERIFY(patientCode.startsWith(QLatin1String("VL-OFF-")));

        // The consultation opens her case, which her own page lists.
        const auto started = runTask(desk.startConsultation(clinic, json::str(*booked.value, "id")));
        QVERIFY(started.ok());
        const QString caseId = json::str(*started.value, "case_id");
        const auto theCase = runTask(api.get(QStringLiteral("/clinics/c1/cases/") + caseId));
        QVERIFY(theCase.ok());
        QCOMPARE(json::str(*theCase.value, "patient_id"), patientId);
        QCOMPARE(json::str(*theCase.value, "chief_complaint"), QStringLiteral("Headache"));
        const auto herCases = runTask(api.get(QStringLiteral("/clinics/c1/patients/%1/cases").arg(patientId)));
        QCOMPARE(json::str(herCases.value->at(0), "id"), caseId);

        // Prescribed and checked out: the case closes and the prescription joins the queue.
        QVERIFY(runTask(prescribing.addToCart(clinic, caseId, Prescribing::DoseChoice{}.body(QStringLiteral("rm6")))).ok());
        const auto done = runTask(prescribing.checkout(clinic, caseId, 14, QStringLiteral("Rest in a dark room")));
        QVERIFY(done.ok());
        QVERIFY(json::isTrue(*done.value, "case_closed"));
        QCOMPARE(json::str(*runTask(api.get(QStringLiteral("/clinics/c1/cases/") + caseId)).value, "status"), QStringLiteral("final"));

        const auto queue = runTask(api.get(QStringLiteral("/clinics/c1/prescriptions/pending-dispensary")));
        QVERIFY(queue.ok());
        const Json pending = queue.value->at(0);
        QCOMPARE(json::str(pending, "patient_name"), QStringLiteral("Priya Desai"));
        QCOMPARE(json::str(pending, "patient_phone"), QStringLiteral("9811100022"));
        QCOMPARE(json::str(pending, "date"), today());
        QCOMPARE(json::str(pending, "doctor_name"), json::str(fixtures::clinicOwner(), "full_name"));
        const QString rxId = json::str(pending, "id");
        const QString code = json::str(pending, "prescription_code");

        // The case's invoice view is hers too.
        const auto history = runTask(prescribing.listCasePrescriptions(clinic, caseId));
        QCOMPARE(history.value->size(), std::size_t(1));
        const auto sheet = runTask(prescribing.getBillingSheet(clinic, caseId, rxId));
        QVERIFY(sheet.ok());
        QCOMPARE(json::str(*sheet.value, "patient_name"), QStringLiteral("Priya Desai"));
        QCOMPARE(json::str(*sheet.value, "patient_id"), patientCode);
        QCOMPARE(json::str(*sheet.value, "chief_complaint"), QStringLiteral("Headache"));
        QCOMPARE(json::str(*sheet.value, "date"), today());

        // Billed in full at the dispensary: it moves to the history with an invoice of its own.
        const Json bill = {{"consultation_fee", 300}, {"discount_percent", 0}, {"gst_percent", 0}, {"paid", true}, {"amount_paid", 345},
                           {"payment_mode", "upi"},
                           {"items", Json::array({{{"description", "Belladonna 30C"}, {"remedy_code", json::toStd(json::str(json::listOfMapsAt(pending, "lines").front(), "remedy_code"))},
                                                   {"remedy_id", "rm6"}, {"quantity", 1}, {"unit_price", 45}, {"is_prescribed", true},
                                                   {"dispensed_quantity", 1}}})},
                           {"mark_dispensed", true}};
        QVERIFY(runTask(api.patch(QStringLiteral("/clinics/c1/prescriptions/%1/billing").arg(rxId), bill)).ok());
        const Json billed = runTask(api.get(QStringLiteral("/clinics/c1/prescriptions/history"))).value->at(0);
        QCOMPARE(json::str(billed, "prescription_code"), code);
        QCOMPARE(json::str(billed, "patient_name"), QStringLiteral("Priya Desai"));
        QCOMPARE(json::number(billed, "total"), 345.0);
        QCOMPARE(json::str(billed, "payment_status"), QStringLiteral("paid"));
        const QString invoice = json::str(billed, "invoice_number");
        QVERIFY(invoice.startsWith(QLatin1String("INV-")));
        QCOMPARE(json::number(runTask(prescribing.listCasePrescriptions(clinic, caseId)).value->front(), "medicine_charges"), 45.0);

        // Her case history holds the visit with its prescription.
        const Json sheetHistory = *runTask(api.get(QStringLiteral("/clinics/c1/appointments/patients/%1/history").arg(patientId))).value;
        QCOMPARE(int(sheetHistory.at("history").size()), 1);
        const Json entry = sheetHistory.at("history").at(0);
        QCOMPARE(json::str(entry, "chief_complaint"), QStringLiteral("Headache"));
        QCOMPARE(json::str(entry.at("prescriptions").at(0), "prescription_code"), code);

        // Her visit is done at the front desk.
        const auto day = runTask(desk.list(clinic, {}));
        const auto visit = std::find_if(day.value->begin(), day.value->end(),
                                        [&](const Json& row) { return json::str(row, "id") == json::str(*booked.value, "id"); });
        QVERIFY(visit != day.value->end());
        QCOMPARE(json::str(*visit, "status"), QStringLiteral("completed"));

        // The printed bill is a PDF of her bill: her name and today's date in its title, and the
        // page drawn from the record (names, not codes, as asked).
        const auto pdf = runTask(api.getBytes(QStringLiteral("/clinics/c1/prescriptions/%1/pdf/billing?coded=false").arg(rxId)));
        QVERIFY(pdf.ok());
        verifyPdf(*pdf.value);
        QVERIFY(pdf.value->contains(pdfText(QStringLiteral("Priya Desai"))));
        QVERIFY(pdf.value->contains(pdfText(today())));
        ClinicRecords& records = platform.shared<ClinicWorld>()->of(clinic);
        const PrescriptionRecord* rx = records.prescription(rxId);
        QVERIFY(rx);
        const QStringList page = texts(PlatformDocuments::bill(*platform.findClinic(clinic), records, *rx, false, today()));
        QVERIFY2(page.contains(QStringLiteral("Patient: Priya Desai")), qPrintable(page.join(QLatin1Char('\n'))));
        QVERIFY(page.contains(QStringLiteral("Patient ID: ") + patientCode));
        QVERIFY(page.contains(QStringLiteral("Invoice: ") + invoice));
        QVERIFY(std::any_of(page.begin(), page.end(), [](const QString& t) { return t.startsWith(QStringLiteral("Date: ") + today()); }));
        QVERIFY(page.contains(QStringLiteral("1 | Belladonna 30C | 1 | Rs. 45.00 | Rs. 45.00")));
        QVERIFY(page.contains(QStringLiteral("Consultation: Rs. 300.00")));
        QVERIFY(page.contains(QStringLiteral("TOTAL: Rs. 345.00")));
        QVERIFY(page.contains(QStringLiteral("PAID via UPI")));
        QVERIFY(page.contains(QStringLiteral("Follow-up in 14 days")));
        QVERIFY(page.contains(QStringLiteral("Sunrise Homoeopathy Clinic")));

        // The coded bill names the remedy by its code only; the prescription names it in full.
        const QStringList coded = texts(PlatformDocuments::bill(*platform.findClinic(clinic), records, *rx, true, today()));
        QVERIFY(!coded.join(QLatin1Char('\n')).contains(QStringLiteral("Belladonna")));
        const auto rxPdf = runTask(api.getBytes(QStringLiteral("/clinics/c1/prescriptions/%1/pdf/prescription").arg(rxId)));
        QVERIFY(rxPdf.ok());
        verifyPdf(*rxPdf.value);
        QVERIFY(rxPdf.value->contains(pdfText(QStringLiteral("Priya Desai"))));
        const QStringList prescription = texts(PlatformDocuments::prescription(*platform.findClinic(clinic), records, *rx));
        QVERIFY(prescription.join(QLatin1Char('\n')).contains(QStringLiteral("Belladonna | 30C")));
        QVERIFY(prescription.contains(QStringLiteral("Dr's note: Rest in a dark room")));
    }

    // The bill's figures as the billing screen shows them: the discount from the whole subtotal,
    // then GST from the rest, each rounded to the paisa once.
    void theBillsFiguresAreTheScreens_data() {
        QTest::addColumn<double>("fee");
        QTest::addColumn<double>("medicine");
        QTest::addColumn<double>("discountPercent");
        QTest::addColumn<double>("gstPercent");
        QTest::addColumn<double>("gst");
        QTest::addColumn<double>("total");
        QTest::newRow("discount then GST") << 200.0 << 300.0 << 10.0 << 5.0 << 22.5 << 472.5;
        QTest::newRow("half a paisa of GST rounds up") << 300.0 << 185.0 << 10.0 << 5.0 << 21.83 << 458.33;
        QTest::newRow("no percentages") << 300.0 << 45.0 << 0.0 << 0.0 << 0.0 << 345.0;
    }

    void theBillsFiguresAreTheScreens() {
        QFETCH(double, fee);
        QFETCH(double, medicine);
        QFETCH(double, discountPercent);
        QFETCH(double, gstPercent);
        QFETCH(double, gst);
        QFETCH(double, total);
        PrescriptionRecord rx;
        rx.bill = {{"consultation_fee", fee}, {"discount_percent", discountPercent}, {"gst_percent", gstPercent},
                   {"items", Json::array({{{"description", "Lines"}, {"quantity", 1}, {"unit_price", medicine}}})}};
        const BillTotals t = ClinicWorld::totalsOf(rx);
        QCOMPARE(t.gst, gst);
        QCOMPARE(t.total, total);
    }

    // A bill of many lines goes on to further pages rather than off the first one.
    void aLongBillTakesMorePages() {
        PrescriptionRecord rx;
        rx.record = {{"id", "rx1"}, {"prescription_code", "RX-1"}, {"patient_name", "Walk-in patient"}, {"consultation_fee", 0}};
        Json items = Json::array();
        for (int i = 0; i < 80; ++i) items.push_back({{"description", "Item " + std::to_string(i)}, {"quantity", 1}, {"unit_price", 10}});
        rx.bill = {{"items", items}};
        ClinicRecords records;
        const QByteArray pdf = PlatformDocuments::render(PlatformDocuments::bill(fixtures::sunriseClinic(), records, rx, true, today()));
        QVERIFY(pdf.startsWith("%PDF-"));
        QVERIFY(pdf.contains("/Count 2") || pdf.contains("/Count 3"));
    }

    // Every quick chip of the search tab, and every rubric the case form suggests for a
    // complaint, finds rubrics on the platform.
    void theScreensSearchesFindRubrics_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");  // a rubric that must be among the results, or ""
        for (const QString& chip : RepertorizationPanel::quickChips()) QTest::newRow(qPrintable(chip)) << chip << QString();
        QTest::newRow("suggested: right side") << QStringLiteral("Head, pain, right side") << QStringLiteral("HEAD - PAIN - right side");
        QTest::newRow("suggested: sun") << QStringLiteral("Head, pain, sun, from exposure to") << QStringLiteral("HEAD - PAIN - sun, from exposure to");
    }

    void theScreensSearchesFindRubrics() {
        QFETCH(QString, query);
        QFETCH(QString, expected);
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::clinicOwner(), "email"), QStringLiteral("doctor")));
        RepertorizationRepository repertory(env.api());
        for (const char* author : {"ALL", "KENT"}) {
            const auto found = runTask(repertory.searchRubrics(QStringLiteral("c1"), query, QString::fromLatin1(author)));
            QVERIFY(found.ok());
            QVERIFY2(!found.value->empty(), author);
            if (!expected.isEmpty()) {
                QVERIFY(std::any_of(found.value->begin(), found.value->end(), [&](const RepertoryRubric& r) { return r.fullText == expected; }));
            }
        }
    }

    // The suggestions above are the ones the case form is given: the platform's own options.
    void theCaseFormsSuggestionsAreThoseSearched() {
        TestServices env;
        LocalPlatform platform(env.server);
        QVERIFY(signInAs(env, json::str(fixtures::clinicOwner(), "email"), QStringLiteral("doctor")));
        const auto options = runTask(env.api().get(CaseTakingOptions::optionsPath(QStringLiteral("c1"), QStringLiteral("Migraine"))));
        QVERIFY(options.ok());
        QStringList labels;
        for (const Json& r : json::listOfMapsAt(*options.value, "related_rubrics")) labels << json::str(r, "label");
        QCOMPARE(labels, QStringList({QStringLiteral("Head, pain, right side"), QStringLiteral("Head, pain, sun, from exposure to")}));
    }
};

QTEST_MAIN(ClinicWorldTest)
#include "clinic_world_test.moc"
