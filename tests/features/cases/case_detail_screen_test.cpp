// The case workspace: the draft with its tabs, finalising against the cart, the finalised view with
// its prescriptions and bills, reopening, and the way into prescribing for clinic and online cases.

#include "features/cases/presentation/case_detail_screen.h"
#include "features/cases/presentation/narrative_notes_form.h"
#include "features/online_doctors/homeo_prescription_dialog.h"
#include "features/prescription/presentation/prescription_screen.h"
#include "features/prescription/presentation/rich_billing_dialog.h"
#include "features/repertorization/presentation/repertorization_panel.h"
#include "support/screen_harness.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QToolButton>

namespace {

const QString kK1 = QStringLiteral("/clinics/c1/cases/k1");

// The screen gets the case as JSON, so a test reaches a state by editing a fixture before opening.
// Special server replies are registered before this call too where the screen loads data on
// opening.
CaseDetailScreen* open(ScreenHarness& h, const Json& caseData) {
    return h.push(new CaseDetailScreen(h.env.services(), QStringLiteral("c1"), caseData));
}

// The shown button of that name, once it shows; a button just added shows on the next turn.
QPushButton* buttonIn(QWidget* root, const char* name) {
    QPushButton* found = nullptr;
    // The result of the wait is dropped: on a timeout the function returns null, and callers that
    // click at once would crash there.
    waitUntil([&] {
        for (QPushButton* b : root->findChildren<QPushButton*>(QString::fromLatin1(name))) {
            // Hidden buttons of the same name are passed over, and the first visible one wins,
            // which matters where each prescription card may carry its own button.
            if (b->isVisible() && !found) found = b;
        }
        return found != nullptr;
    });
    return found;
}

// Answers the alert that is showing with the button of the given label; false when none shows.
bool answerAlert(QWidget* root, const QString& title, const QString& label) {
    QDialog* alert = nullptr;
    if (!waitUntil([&] {
            // The visibility check keeps an alert that was closed but not yet deleted from being
            // taken for the current one.
            for (QDialog* d : root->findChildren<QDialog*>(QStringLiteral("alertDialog")))
                if (d->isVisible()) alert = d;
            return alert != nullptr;
        }))
        return false;
    // A wrong title or an unknown label also gives false and leaves the alert open, so a failing
    // caller should look at all three causes.
    if (labelText(alert, QStringLiteral("dialogTitle")) != title) return false;
    for (QPushButton* b : alert->findChildren<QPushButton*>()) {
        if (b->text() == label) {
            b->click();
            return true;
        }
    }
    return false;
}

// Takes hidden labels as well, in the order findChildren returns them. The tests compare whole
// lists, so they check the order of the cards and lines along with the texts.
QStringList texts(QWidget* root, const char* name) {
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>(QString::fromLatin1(name))) out << l->text();
    return out;
}

}  // namespace

// Each test opens the screen on its own harness, with k1 as the draft and k2 as the finalised
// case. Replies not registered in a test come from the harness's fixtures. Where nothing should be
// sent, the tests first wait 50 ms and for open replies, since a count of 0 taken at once would
// prove nothing.
class CaseDetailScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlineCases_data() {
        QTest::addColumn<QByteArray>("caseData");
        QTest::addColumn<bool>("online");
        QTest::newRow("clinic case") << QByteArray(R"({"id":"k1"})") << false;
        // An appointment id that is present decides, even when it is 0 and the flag says false; a
        // plain truth test on the id would get this row wrong.
        QTest::newRow("appointment id 0") << QByteArray(R"({"id":"k1","appointment_id":0,"is_online":false})") << true;
        QTest::newRow("flag alone") << QByteArray(R"({"id":"k1","is_online":true})") << true;
        // The flag counts only as a real boolean, so the text "true" leaves the case a clinic
        // case.
        QTest::newRow("flag as text") << QByteArray(R"({"id":"k1","is_online":"true"})") << false;
        // A null id is treated like a missing one.
        QTest::newRow("null appointment") << QByteArray(R"({"id":"k1","appointment_id":null})") << false;
    }
    void onlineCases() {
        QFETCH(QByteArray, caseData);
        QFETCH(bool, online);
        QCOMPARE(CaseDetailScreen::isOnlineCase(Json::parse(caseData.toStdString())), online);
    }

    void draftFinalisesWithAnEmptyCart() {
        ScreenHarness h;
        CaseDetailScreen* s = open(h, ClinicFixtures::caseById("k1"));
        QVERIFY(!s->showsFinalised());
        auto* form = s->findChild<NarrativeNotesForm*>();
        QVERIFY(form);
        // The symptoms arrive with the form's own load, so counting them before it ends could see
        // too few.
        QVERIFY(waitUntil([&] { return !form->isLoading(); }));
        QCOMPARE(form->symptoms().size(), size_t(2));
        // A draft does not ask for prescriptions; that load belongs to the finalised view.
        QCOMPARE(h.env.server.count("GET", kK1 + QStringLiteral("/prescriptions")), 0);
        buttonIn(s, "finalizeCase")->click();
        QVERIFY(waitUntil([&] { return s->showsFinalised(); }));
        // Finalising reads the cart once and then sends the status. The next two tests show that a
        // line in the cart, or a failed read, stops it before the PUT.
        QCOMPARE(h.env.server.count("GET", kK1 + QStringLiteral("/cart")), 1);
        QCOMPARE_JSON(h.env.server.requests("PUT", kK1).front().json(), Json({{"status", "final"}}));
        // The list loads after the view has switched, so the text for an empty list needs its own
        // wait.
        QVERIFY(waitUntil([&] { return labelText(s, QStringLiteral("noMedicineTitle")) == QStringLiteral("Case completed without medicine."); }));
        QCOMPARE(labelText(s, QStringLiteral("finalSubtitle")), QStringLiteral("Meera Iyer • With Medical Staff"));
    }

    void aCartLineKeepsTheDraft() {
        ScreenHarness h;
        // One line in the cart is enough to hold the case back; the alert then offers no way on to
        // the PUT in this test, just "Close".
        h.env.server.on("GET", kK1 + QStringLiteral("/cart"), FakeReply::json(Json::array({{{"remedy_name", "Sulphur"}}})));
        CaseDetailScreen* s = open(h, ClinicFixtures::caseById("k1"));
        buttonIn(s, "finalizeCase")->click();
        QVERIFY(answerAlert(s, QStringLiteral("Prescription still in draft"), QStringLiteral("Close")));
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("PUT", kK1), 0);
        QVERIFY(!s->showsFinalised());
    }

    // If the cart can't be read, it must not count as empty. The message joins a fixed text with
    // the server's detail, no PUT goes out, and the button is free for another try.
    void aFailedCartCheckSaysSo() {
        ScreenHarness h;
        h.env.server.on("GET", kK1 + QStringLiteral("/cart"), FakeReply::json({{"detail", "Cart unavailable"}}, 503));
        CaseDetailScreen* s = open(h, ClinicFixtures::caseById("k1"));
        buttonIn(s, "finalizeCase")->click();
        QVERIFY(waitUntil([&] {
            return h.messageText() == QStringLiteral("Could not verify the prescription cart. Case was not finalized. Cart unavailable");
        }));
        QCOMPARE(h.env.server.count("PUT", kK1), 0);
        QVERIFY(buttonIn(s, "finalizeCase")->isEnabled());
    }

    void aRefusedFinalisationStaysDraft() {
        ScreenHarness h;
        h.env.server.on("PUT", kK1, FakeReply::json({{"detail", "Locked"}}, 409));
        CaseDetailScreen* s = open(h, ClinicFixtures::caseById("k1"));
        buttonIn(s, "finalizeCase")->click();
        // Unlike the cart failure, this message is fixed: the server's "Locked" does not appear in
        // it.
        QVERIFY(waitUntil([&] { return h.messageText() == QStringLiteral("The case could not be finalized. Please try again."); }));
        QVERIFY(!s->showsFinalised());
    }

    void finalisedViewShowsPrescriptions() {
        ScreenHarness h;
        CaseDetailScreen* s = open(h, ClinicFixtures::caseById("k2"));
        QVERIFY(s->showsFinalised());
        QVERIFY(waitUntil([&] { return s->findChildren<QWidget*>(QStringLiteral("caseRxCard")).size() == 2; }));
        QCOMPARE(texts(s, "rxCode"), (QStringList{"RX-1987", "RX-2003"}));
        QCOMPARE(texts(s, "rxState"), (QStringList{"Dispensed & Billed", "With Medical Staff"}));
        // The green check marks only the billed one.
        QCOMPARE(s->findChildren<QLabel*>(QStringLiteral("rxStateCheck")).size(), 1);
        QCOMPARE(texts(s, "rxDate"), QStringList{"2026-11-02"});  // ten characters alone show no date
        QCOMPARE(texts(s, "rxLinesHeading"), (QStringList{"Medicines Prescribed (2):", "Medicines Prescribed (1):"}));
        // The names run on across both cards: by the headings above, the first two belong to
        // RX-1987 and the third to RX-2003. The dosages below follow the same order.
        QCOMPARE(texts(s, "rxLineName"), (QStringList{"Sulphur (Sulph.)", "Graphites", "Rhus Toxicodendron"}));
        QCOMPARE(texts(s, "rxLineDosage"), (QStringList{"Dosage: 4 pills thrice daily", "Dosage: As directed", "Dosage: Single dose"}));
        // One entry for two cards: a card without advice gets no label at all, not an empty one.
        // The follow-up line works the same way.
        QCOMPARE(texts(s, "rxAdvice"), QStringList{"Doctor Advice: Apply coconut oil at night."});
        QCOMPARE(texts(s, "rxFollowUp"), QStringList{"Follow-up visit: after 14 days"});
    }

    void theFinalisedViewStartsTheKeyboardAtTheTop() {
        ScreenHarness h;
        // Qt reports a focus widget only while one of the application's windows is active, so the
        // window must be active before the focus is read.
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        CaseDetailScreen* s = open(h, ClinicFixtures::caseById("k2"));
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("appBarBack"));
        // The name alone would also match a back button on another page; this ties the focus to
        // the screen just opened.
        QVERIFY(s->isAncestorOf(QApplication::focusWidget()));
        QStringList walked;
        for (int i = 0; i < 3; ++i) {
            // The key goes to whichever widget has the focus now, so each turn starts where the
            // last one ended.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(walked, (QStringList{"refreshPrescriptions", "reopenCase", "reopenCaseBanner"}));
        // The back button sits in one of the screen's faces and still closes the screen.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        // Three steps back undo the three forward: from reopenCaseBanner over reopenCase and
        // refreshPrescriptions to appBarBack.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("appBarBack"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // The screen was the one page pushed, so a depth of 0 means it has closed.
        QVERIFY(waitUntil([&] { return h.nav().depth() == 0; }));
    }

    void theDraftHasAWayBack() {
        ScreenHarness h;
        open(h, ClinicFixtures::caseById("k1"));
        QToolButton* back = nullptr;
        // The lookup is repeated on each poll and assigns back inside the condition, so the
        // pointer is set and visible once the wait succeeds.
        QVERIFY(waitUntil([&] { return (back = h.window->findChild<QToolButton*>(QStringLiteral("appBarBack"))) && back->isVisible(); }));
        back->click();
        QVERIFY(waitUntil([&] { return h.nav().depth() == 0; }));
    }

    void draftWithMedicalStaffOpensFinalised() {
        ScreenHarness h;
        Json c = ClinicFixtures::caseById("k1");
        // The same k1 opens as a draft elsewhere, so this flag alone must bring up the finalised
        // view and its prescription load.
        c["is_with_medical_staff"] = true;
        CaseDetailScreen* s = open(h, c);
        QVERIFY(s->showsFinalised());
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", kK1 + QStringLiteral("/prescriptions")) == 1; }));
    }

    void aFailedPrescriptionLoadIsNotNoMedicine() {
        ScreenHarness h;
        // Queued for one request: the first load fails, and the retry below falls through to the
        // fixture's two prescriptions.
        h.env.server.enqueue("GET", QStringLiteral("/clinics/c1/cases/k2/prescriptions"), FakeReply::json({{"detail", "Timeout"}}, 504));
        CaseDetailScreen* s = open(h, ClinicFixtures::caseById("k2"));
        QVERIFY(waitUntil([&] { return !labelText(s, QStringLiteral("prescriptionsErrorText")).isEmpty(); }));
        QCOMPARE(labelText(s, QStringLiteral("prescriptionsErrorText")), QStringLiteral("Could not load the prescriptions of this case: Timeout"));
        // A failed load says nothing about the medicine, so the card for an empty list must stay
        // away.
        QVERIFY(!s->findChild<QWidget*>(QStringLiteral("noMedicineCard")));
        buttonIn(s, "prescriptionsRetry")->click();
        QVERIFY(waitUntil([&] { return s->findChildren<QWidget*>(QStringLiteral("caseRxCard")).size() == 2; }));
    }

    // Goes through three attempts on one screen: cancelled, refused by the server, and accepted.
    // The cancelled one must send nothing, and the refused one must leave the finalised view in
    // place.
    void reopening() {
        ScreenHarness h;
        CaseDetailScreen* s = open(h, ClinicFixtures::caseById("k2"));
        const QString reopen = QStringLiteral("/clinics/c1/cases/k2/reopen");
        buttonIn(s, "reopenCase")->click();
        QVERIFY(answerAlert(s, QStringLiteral("Reopen Case?"), QStringLiteral("Cancel")));
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("PATCH", reopen), 0);

        // Refuses one request only, so the third attempt gets the fixture's normal reply.
        h.env.server.enqueue("PATCH", reopen, FakeReply::json({{"detail", "Already dispensed"}}, 409));
        // The banner's button must lead to the same question as the one in the bar.
        buttonIn(s, "reopenCaseBanner")->click();
        QVERIFY(answerAlert(s, QStringLiteral("Reopen Case?"), QStringLiteral("Reopen")));
        QVERIFY(waitUntil([&] { return h.messageText() == QStringLiteral("Error: Already dispensed"); }));
        QVERIFY(s->showsFinalised());

        buttonIn(s, "reopenCase")->click();
        QVERIFY(answerAlert(s, QStringLiteral("Reopen Case?"), QStringLiteral("Reopen")));
        QVERIFY(waitUntil([&] { return !s->showsFinalised(); }));
        // back() takes the accepted request, because the refused one comes first in the record.
        // Both carry no data beyond the path.
        QCOMPARE_JSON(h.env.server.requests("PATCH", reopen).back().json(), Json::object());
        // A flag left at true would be enough to show the case as finalised again, as
        // draftWithMedicalStaffOpensFinalised proves.
        QCOMPARE(json::isTrue(s->caseData(), "is_with_medical_staff"), false);

        // Finalising again checks the cart and sends the status again, then reloads the list.
        const int loads = h.env.server.count("GET", QStringLiteral("/clinics/c1/cases/k2/prescriptions"));
        buttonIn(s, "finalizeCase")->click();
        QVERIFY(waitUntil([&] { return s->showsFinalised(); }));
        QCOMPARE(h.env.server.count("PUT", QStringLiteral("/clinics/c1/cases/k2")), 1);
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", QStringLiteral("/clinics/c1/cases/k2/prescriptions")) == loads + 1; }));
    }

    void billingSheet() {
        ScreenHarness h;
        CaseDetailScreen* s = open(h, ClinicFixtures::caseById("k2"));
        QVERIFY(waitUntil([&] { return s->findChildren<QWidget*>(QStringLiteral("caseRxCard")).size() == 2; }));
        // Both cards are on screen by now; the request checked below goes to rx1.
        buttonIn(s, "viewBillingSheet")->click();
        RichBillingDialog* dialog = nullptr;
        QVERIFY(waitUntil([&] { return (dialog = s->findChild<RichBillingDialog*>()) && dialog->isVisible(); }));
        QVERIFY(dialog->billingSheet().has_value());
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/clinics/c1/cases/k2/prescriptions/rx1/billing")), 1);
        dialog->accept();
        // The closed dialog must be gone first, or the next findChild could return it in place of
        // the new one.
        QVERIFY(waitUntil([&] { return !s->findChild<RichBillingDialog*>(); }));

        // From here on the same path fails. The dialog still opens, with a fixed text in which the
        // server's detail "x" does not appear.
        h.env.server.on("GET", QStringLiteral("/clinics/c1/cases/k2/prescriptions/rx1/billing"), FakeReply::json({{"detail", "x"}}, 500));
        buttonIn(s, "viewBillingSheet")->click();
        QVERIFY(waitUntil([&] { return (dialog = s->findChild<RichBillingDialog*>()) && dialog->isVisible(); }));
        QCOMPARE(labelText(dialog, QStringLiteral("billingTitle")), QStringLiteral("Error"));
        QCOMPARE(labelText(dialog, QStringLiteral("billingText")), QStringLiteral("Could not load invoice details."));
        dialog->findChild<QPushButton*>(QStringLiteral("billingClose"))->click();
    }

    void clinicCasePrescribesOnItsScreen() {
        ScreenHarness h;
        CaseDetailScreen* s = open(h, ClinicFixtures::caseById("k1"));
        // Called on the panel directly, which skips choosing a remedy by hand and tests just how
        // the screen answers it.
        s->findChild<RepertorizationPanel*>()->addToPrescription({{"name", "Belladonna"}});
        QVERIFY(waitUntil([&] { return h.current<PrescriptionScreen>() != nullptr; }));
        auto* rx = h.current<PrescriptionScreen>();
        QCOMPARE(rx->caseId(), QStringLiteral("k1"));
        QCOMPARE(rx->title(), QStringLiteral("Migraine"));
        // The remedy must travel along to the new screen, or the doctor would have to pick it
        // again.
        QCOMPARE(json::str(*rx->initialRemedy(), "name"), QStringLiteral("Belladonna"));
    }

    void onlineCaseOpensTheOnlineDialog() {
        ScreenHarness h;
        Json c = ClinicFixtures::caseById("k1");
        // is_online is not set by the test: the id is enough to take the online path instead of
        // PrescriptionScreen. It goes in as the number 42 and must reach the dialog as the text
        // "42".
        c["appointment_id"] = 42;
        CaseDetailScreen* s = open(h, c);
        QCOMPARE(labelText(s, QStringLiteral("prescriptionTitle")), QStringLiteral("Online Consultation Prescription"));
        s->findChild<RepertorizationPanel*>()->addToPrescription({{"name", "Pulsatilla"}});
        HomeoPrescriptionDialog* dialog = nullptr;
        QVERIFY(waitUntil([&] { return (dialog = s->findChild<HomeoPrescriptionDialog*>()) && dialog->isVisible(); }));
        QCOMPARE(dialog->appointmentId(), std::optional<QString>(QStringLiteral("42")));
        QCOMPARE(dialog->initialRemedyName(), std::optional<QString>(QStringLiteral("Pulsatilla")));
        dialog->reject();
    }

    void onlineCaseWithoutAnAppointmentOffersNoPrescription_data() {
        QTest::addColumn<Json>("appointmentId");
        // A null value stands for "leave the key out": the test below adds appointment_id only
        // when it is not null. The empty text is really set and must be treated as no appointment
        // as well.
        QTest::newRow("none") << Json();
        QTest::newRow("an empty text") << Json("");
    }
    void onlineCaseWithoutAnAppointmentOffersNoPrescription() {
        QFETCH(Json, appointmentId);
        ScreenHarness h;
        Json c = ClinicFixtures::caseById("k1");
        c["is_online"] = true;
        if (!appointmentId.is_null()) c["appointment_id"] = appointmentId;
        CaseDetailScreen* s = open(h, c);
        QVERIFY(!s->findChild<QPushButton*>(QStringLiteral("openPrescription"))->isEnabled());
        QVERIFY(s->findChild<QLabel*>(QStringLiteral("prescriptionUnavailable")));
        // The panel is a second way into prescribing that the disabled button does not cover, so
        // it must refuse by itself, with a message and without a dialog.
        s->findChild<RepertorizationPanel*>()->addToPrescription({{"name", "Pulsatilla"}});
        QVERIFY(waitUntil([&] { return h.messageText().contains(QStringLiteral("no appointment")); }));
        QVERIFY(!s->findChild<HomeoPrescriptionDialog*>());
    }
};

QTEST_MAIN(CaseDetailScreenTest)
#include "case_detail_screen_test.moc"
