// The queue's rules: the tab of each consultation (status × past its time) and what its card
// offers (paid, started, can join, can complete, status, prescription).

#include "features/online_doctors/data/online_consultation_records.h"

#include <QTest>

namespace oc = online_consultations;
using oc::Action;

namespace {
// Takes a C string so that raw literals can be passed straight in. The table-driven tests hold
// their rows as QString and convert with toStdString() instead.
Json parse(const char* text) { return Json::parse(text); }

// Flattens a list of actions into one comparable string, keeping their order, so a wrong label,
// order or enabled state shows up in a single QCOMPARE. An empty list gives an empty string, which
// is why "" in the tables means no actions. The row is needed because a label can depend on it:
// the same list position reads "Write Prescription" or "Edit Prescription".
QString describe(const QList<oc::CardAction>& actions, const Json& row) {
    QStringList out;
    // The + binds tighter than <<, so the " (off)" suffix joins its label before the result is
    // appended as one list entry.
    for (const oc::CardAction& a : actions) out << oc::actionLabel(a.action, row) + (a.enabled ? QString() : QStringLiteral(" (off)"));
    return out.join(QStringLiteral(", "));
}
}  // namespace

// Qt Test runs each private slot as a test and calls a slot named X_data first to fill the table
// for X. The QFETCH names and types must match the addColumn calls, and each row must stream its
// values in column order.
class OnlineConsultationRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splitsTheTabs_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("upcoming");
        QTest::addColumn<bool>("completed");
        QTest::newRow("waiting") << R"({"status":"waiting"})" << true << false;
        // A missing status still lands in the upcoming tab, like "waiting".
        QTest::newRow("no status") << R"({})" << true << false;
        QTest::newRow("confirmed") << R"({"status":"confirmed","is_past_scheduled":false})" << true << false;
        QTest::newRow("in progress") << R"({"status":"in_progress"})" << true << false;
        QTest::newRow("in progress, past") << R"({"status":"in_progress","is_past_scheduled":true})" << false << true;
        QTest::newRow("completed") << R"({"status":"completed"})" << false << true;
        QTest::newRow("completed, not past") << R"({"status":"completed","is_past_scheduled":false})" << false << true;
        // A cancelled consultation whose time has not passed is in neither tab, so the two
        // expectations are not opposites and need separate columns.
        QTest::newRow("cancelled, not past") << R"({"status":"cancelled","is_past_scheduled":false})" << false << false;
        QTest::newRow("cancelled, past") << R"({"status":"cancelled","is_past_scheduled":true})" << false << true;
        // Only a JSON boolean true counts as past; the text "true" leaves the row upcoming.
        QTest::newRow("past as text is not true") << R"({"status":"waiting","is_past_scheduled":"true"})" << true << false;
        QTest::newRow("payment failed, past") << R"({"status":"payment_failed","is_past_scheduled":true})" << false << true;
        QTest::newRow("status in capitals is another status") << R"({"status":"COMPLETED"})" << true << false;
    }
    void splitsTheTabs() {
        QFETCH(QString, row);
        QFETCH(bool, upcoming);
        QFETCH(bool, completed);
        const oc::Tabs tabs = oc::split({Json::parse(row.toStdString())});
        // One row goes in, so a size of 1 means it was placed in this tab and 0 means it was not.
        QCOMPARE(tabs.upcoming.size() == 1, upcoming);
        QCOMPARE(tabs.completed.size() == 1, completed);
    }

    // The input order b, a, c, d mixes the two tabs, so each result shows that splitting keeps
    // relative order: a, d upcoming and b, c completed.
    void keepsTheServersOrder() {
        const oc::Tabs tabs = oc::split({parse(R"({"id":"b","status":"completed"})"), parse(R"({"id":"a"})"),
                                         parse(R"({"id":"c","is_past_scheduled":true})"), parse(R"({"id":"d"})")});
        // QCOMPARE returns from the test on a mismatch, so this has to come before the indexing of
        // upcoming below.
        QCOMPARE(tabs.upcoming.size(), size_t(2));
        QCOMPARE(json::str(tabs.upcoming[0], "id"), QStringLiteral("a"));
        QCOMPARE(json::str(tabs.upcoming[1], "id"), QStringLiteral("d"));
        QCOMPARE(json::str(tabs.completed[0], "id"), QStringLiteral("b"));
        QCOMPARE(json::str(tabs.completed[1], "id"), QStringLiteral("c"));
    }

    // The actions and bottom columns use the format of describe(), and note is the expected
    // joinNote. Rows mostly vary one flag at a time, so a changed rule points to the row that
    // names it.
    void offersTheCardsActions_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("upcomingTab");
        QTest::addColumn<QString>("actions");
        QTest::addColumn<bool>("note");
        QTest::addColumn<QString>("bottom");
        // Without payment the main actions are empty even when can_join is true, yet can_join
        // still enables Case Taking.
        QTest::newRow("unpaid") << R"({"payment_status":"unpaid","can_join":true})" << true << "" << false << "Case Taking, Patient Docs";
        QTest::newRow("unpaid, not joinable") << R"({})" << true << "" << false << "Case Taking (off), Patient Docs";
        QTest::newRow("paid, waiting for its time") << R"({"payment_status":"paid"})" << true << "Join Video Call (off)" << true
                                                    << "Case Taking (off), Patient Docs";
        QTest::newRow("paid, joinable") << R"({"payment_status":"paid","can_join":true})" << true << "Join Video Call" << false
                                        << "Case Taking, Patient Docs";
        // doctor_started keeps the call open after can_join has turned false, and it also brings
        // in the prescription action.
        QTest::newRow("started, no longer joinable")
            << R"({"payment_status":"paid","doctor_started":true,"can_join":false})" << true << "Join Video Call, Write Prescription"
            << false << "Case Taking, Patient Docs";
        // The in_progress status alone brings in Write Prescription but does not enable joining,
        // so the note stays on.
        QTest::newRow("in progress before the doctor started")
            << R"({"payment_status":"paid","status":"in_progress"})" << true << "Join Video Call (off), Write Prescription" << true
            << "Case Taking (off), Patient Docs";
        QTest::newRow("with a prescription file")
            << R"({"payment_status":"paid","status":"in_progress","can_join":true,"prescription_pdf_url":"/rx.pdf"})" << true
            << "Join Video Call, Edit Prescription" << false << "Case Taking, Patient Docs, Prescription PDF";
        // has_prescription is enough without a file link: it switches Write to Edit and adds
        // Prescription PDF to the bottom row.
        QTest::newRow("has a prescription, can complete")
            << R"({"payment_status":"paid","doctor_started":true,"has_prescription":true,"can_complete":true})" << true
            << "Join Video Call, Edit Prescription, Mark Completed" << false << "Case Taking, Patient Docs, Prescription PDF";
        QTest::newRow("an empty file link is no prescription")
            << R"({"payment_status":"paid","doctor_started":true,"prescription_pdf_url":""})" << true
            << "Join Video Call, Write Prescription" << false << "Case Taking, Patient Docs";
        // split() puts a completed row in the other tab, so this pairing is reached only by
        // calling cardFor directly. Joining is off despite can_join, and no note is shown.
        QTest::newRow("completed but listed upcoming")
            << R"({"payment_status":"paid","status":"completed","can_join":true})" << true << "Join Video Call (off)" << false
            << "Case Taking, Patient Docs";
        QTest::newRow("paid only as the exact word") << R"({"payment_status":"PAID","can_join":true})" << true << "" << false
                                                     << "Case Taking, Patient Docs";
        // Text "true" and the number 1 are not boolean true, so joining stays off and Mark
        // Completed does not appear.
        QTest::newRow("flags as text are false") << R"({"payment_status":"paid","can_join":"true","can_complete":1})" << true
                                                 << "Join Video Call (off)" << true << "Case Taking (off), Patient Docs";
        // The flags here would offer actions on an upcoming card; passing false for upcomingTab
        // removes them and leaves the bottom row.
        QTest::newRow("the Completed tab offers only the bottom row")
            << R"({"payment_status":"paid","status":"completed","doctor_started":true,"can_complete":true,"has_prescription":true})"
            << false << "" << false << "Case Taking, Patient Docs, Prescription PDF";
    }
    void offersTheCardsActions() {
        QFETCH(QString, row);
        QFETCH(bool, upcomingTab);
        QFETCH(QString, actions);
        QFETCH(bool, note);
        QFETCH(QString, bottom);
        const Json a = Json::parse(row.toStdString());
        const oc::Card card = oc::cardFor(a, upcomingTab);
        QCOMPARE(describe(card.actions, a), actions);
        QCOMPARE(card.joinNote, note);
        QCOMPARE(describe(card.bottom, a), bottom);
    }

    void showsTheCardsTexts_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("payment");
        QTest::newRow("absent name") << R"({})" << "Patient" << "P" << "WAITING" << "Payment: UNPAID • Waiting to start";
        // An empty name is kept as it is, unlike an absent one, which becomes "Patient"; the
        // avatar letter falls back to P in both cases.
        QTest::newRow("empty name") << R"({"patient_name":"","status":"in_progress","payment_status":"paid","doctor_started":true})" << ""
                                    << "P" << "IN PROGRESS" << "Payment: PAID • Doctor started";
        // Only the avatar letter is capitalised, not the name. The payment text comes from
        // payment_status, so a payment_failed status without that field reads UNPAID.
        QTest::newRow("small first letter") << R"({"patient_name":"meera","status":"payment_failed"})" << "meera" << "M"
                                            << "PAYMENT FAILED" << "Payment: UNPAID • Waiting to start";
    }
    void showsTheCardsTexts() {
        QFETCH(QString, row);
        QFETCH(QString, name);
        QFETCH(QString, letter);
        QFETCH(QString, chip);
        QFETCH(QString, payment);
        const Json a = Json::parse(row.toStdString());
        QCOMPARE(oc::patientName(a), name);
        QCOMPARE(oc::avatarLetter(a), letter);
        // statusOf supplies the default for a row without a status, which is how {} gets the
        // WAITING chip.
        QCOMPARE(oc::statusLabel(oc::statusOf(a)), chip);
        QCOMPARE(oc::paymentLine(a), payment);
    }

    void coloursTheChip() {
        QCOMPARE(oc::statusColor(QStringLiteral("in_progress")), QColor(0x3949AB));
        QCOMPARE(oc::statusColor(QStringLiteral("completed")), QColor(0x2E7D32));
        // Waiting is only required to differ from completed, so its exact shade can change without
        // breaking this test.
        QVERIFY(oc::statusColor(QStringLiteral("waiting")) != oc::statusColor(QStringLiteral("completed")));
    }
};

// Generates the main() that runs the slots above. The .moc include after it is needed because the
// Q_OBJECT class is declared in a .cpp file rather than a header.
QTEST_MAIN(OnlineConsultationRecordsTest)
#include "online_consultation_records_test.moc"
