// One patient's page: particulars by role, family members, the case timeline, and what each
// action reloads.

#include "features/cases/presentation/add_case_screen.h"
#include "features/cases/presentation/case_detail_screen.h"
#include "features/patient_portal/add_edit_family_member_dialog.h"
#include "features/patients/presentation/case_timeline_model.h"
#include "features/patients/presentation/patient_detail_screen.h"
#include "support/screen_harness.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace {

// Lists the named pills in the order they were created, which the tests compare with the order on
// the page. Without the container the list is empty, the same as with no pills.
QStringList pillNames(PatientDetailScreen* screen) {
    QStringList out;
    QWidget* pills = screen->findChild<QWidget*>(QStringLiteral("patientPills"));
    if (!pills) return out;
    // QLabel is itself a QFrame, so a recursive search would also return the text labels inside
    // the pills; direct children are the pills alone.
    for (QFrame* f : pills->findChildren<QFrame*>(Qt::FindDirectChildrenOnly)) {
        if (!f->objectName().isEmpty()) out << f->objectName();
    }
    return out;
}

// An absent pill gives an empty string, so a comparison fails with a readable message instead of
// dereferencing null.
QString pillText(PatientDetailScreen* screen, const char* name) {
    auto* pill = screen->findChild<QFrame*>(QString::fromLatin1(name));
    return pill ? labelText(pill, QStringLiteral("pillText")) : QString();
}

// Finds the list even while it is hidden, so the tests check its visibility separately.
QListView* caseList(PatientDetailScreen* screen) { return screen->findChild<QListView*>(QStringLiteral("caseList")); }

// One role of every case row, top to bottom.
QVariantList caseColumn(PatientDetailScreen* screen, int role) {
    QVariantList out;
    // Read from the model and not from the screen, so rows scrolled out of sight are included.
    const QAbstractItemModel* model = caseList(screen)->model();
    for (int r = 0; r < model->rowCount(); ++r) out << model->index(r, 0).data(role);
    return out;
}

QPoint caseCentre(PatientDetailScreen* screen, int row) {
    QListView* list = caseList(screen);
    // visualRect() is in viewport coordinates, so mouse events using this point must go to the
    // list's viewport and not to the list.
    return list->visualRect(list->model()->index(row, 0)).center();
}

// Opens the page and returns once the family members have loaded. They are the last of three loads
// in a row, so the patient and the cases have been answered by then. It suits only tests in which
// the patient load succeeds, because the family is not requested otherwise.
PatientDetailScreen* open(ScreenHarness& h, const char* patientId) {
    auto* screen = h.push(new PatientDetailScreen(h.env.services(), QStringLiteral("c1"), QString::fromLatin1(patientId)));
    const QString family = QStringLiteral("/clinics/c1/patients/") + QString::fromLatin1(patientId) + QStringLiteral("/family-members");
    // The request is awaited before the progress widget: that widget may not exist yet right after
    // the push, and its absence would then pass for a finished load. The results of both waits are
    // dropped, so a load that hangs shows up in the caller's checks.
    waitUntil([&] { return h.env.server.count("GET", family) >= 1; });
    waitUntil([&] { return !screen->findChild<QWidget*>(QStringLiteral("familyProgress")); });
    return screen;
}

}  // namespace

class PatientDetailScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void doctorSeesTheWholePageWithoutThePhone() {
        ScreenHarness h("owner,doctor");
        PatientDetailScreen* screen = open(h, "p1");
        QCOMPARE(labelText(screen, QStringLiteral("patientName")), QStringLiteral("Meera Iyer"));
        QCOMPARE(labelText(screen, QStringLiteral("patientFacts")), QStringLiteral("Female • DOB: 1988-04-12"));
        QCOMPARE(labelText(screen, QStringLiteral("patientBloodGroup")), QStringLiteral("B+"));
        // An exact comparison, so it also proves that a doctor gets no phonePill.
        QCOMPARE(pillNames(screen), (QStringList{"heightPill", "weightPill", "bloodPressurePill", "thyroidPill", "addressPill"}));
        QCOMPARE(pillText(screen, "bloodPressurePill"), QStringLiteral("BP: Borderline"));
        QVERIFY(screen->findChild<QPushButton*>(QStringLiteral("newCaseButton"))->isVisible());

        // The loads run in order: the patient, the cases, then the family.
        QStringList order;
        for (const RecordedRequest& r : h.env.server.requests()) {
            if (r.path.startsWith(QStringLiteral("/clinics/c1/patients/p1"))) order << r.path;
        }
        // Exactly three paths, so nothing is loaded twice while the page opens.
        QCOMPARE(order, (QStringList{"/clinics/c1/patients/p1", "/clinics/c1/patients/p1/cases", "/clinics/c1/patients/p1/family-members"}));

        QCOMPARE(labelText(screen, QStringLiteral("familyCount")), QStringLiteral("3"));
        QStringList lines;
        for (QLabel* l : screen->findChildren<QLabel*>(QStringLiteral("familyMemberLine"))) lines << l->text();
        // The third line shows what happens without details: the age becomes "--" and the line
        // keeps its last bullet with nothing after it.
        QCOMPARE(lines, (QStringList{"Husband • 38 yrs • Male", "Daughter • 9 yrs • Female", "Family • -- yrs • "}));
        // One member of the three has a blood group label; the others get no label at all, not an
        // empty one.
        QCOMPARE(screen->findChildren<QLabel*>(QStringLiteral("familyMemberBlood")).size(), 1);

        QVERIFY(caseList(screen)->isVisible());
        QVERIFY(!screen->findChild<QLabel*>(QStringLiteral("noCasesText"))->isVisible());
        QCOMPARE(caseColumn(screen, Qt::DisplayRole), (QVariantList{"Migraine", "Eczema on hands"}));
        QCOMPARE(caseColumn(screen, CaseTimelineModel::SubtitleRole),
                 (QVariantList{"2 symptom(s) • Status: DRAFT", "1 symptom(s) • Status: FINAL"}));
        // The final case wears the tick, the draft the note being written.
        QCOMPARE(caseColumn(screen, CaseTimelineModel::FinalRole), (QVariantList{false, true}));
    }

    void receptionistSeesThePhoneButNoNewCase() {
        ScreenHarness h("receptionist");
        PatientDetailScreen* screen = open(h, "p3");
        // A record of a name, a phone and an address: the header holds the name alone.
        QCOMPARE(pillNames(screen), (QStringList{"phonePill", "addressPill"}));
        QCOMPARE(pillText(screen, "phonePill"), QStringLiteral("9988776655"));
        // The facts label is not created when there is nothing to put in it, while the new case
        // button exists and is hidden. That is why one check is for null and the other for
        // visibility.
        QVERIFY(!screen->findChild<QLabel*>(QStringLiteral("patientFacts")));
        QVERIFY(!screen->findChild<QPushButton*>(QStringLiteral("newCaseButton"))->isVisible());
        QCOMPARE(labelText(screen, QStringLiteral("noCasesText")), QStringLiteral("No cases yet for this patient."));
        QVERIFY(screen->findChild<QLabel*>(QStringLiteral("noCasesText"))->isVisible());
        QVERIFY(!caseList(screen)->isVisible());
        QCOMPARE(caseList(screen)->model()->rowCount(), 0);
        QVERIFY(screen->findChild<QWidget*>(QStringLiteral("familyEmpty")));
        QCOMPARE(labelText(screen, QStringLiteral("familyCount")), QStringLiteral("0"));
    }

    // The two conditions read "No" differently. In the first row it removes the diabetes pill but
    // keeps the one for blood pressure; for pressure the value that hides the pill is "Normal", as
    // the second row shows.
    void conditionPills_data() {
        QTest::addColumn<QString>("diabetes");
        QTest::addColumn<QString>("pressure");
        QTest::addColumn<QStringList>("pills");
        QTest::newRow("No hides diabetes, not pressure") << "No" << "No" << QStringList{"bloodPressurePill"};
        QTest::newRow("Normal hides pressure") << "Yes" << "Normal" << QStringList{"diabetesPill"};
    }
    void conditionPills() {
        QFETCH(QString, diabetes);
        QFETCH(QString, pressure);
        QFETCH(QStringList, pills);
        ScreenHarness h("owner,doctor");
        // The record has no phone, height, weight, thyroid or address, so the pills that appear
        // can come only from the two conditions under test.
        h.env.server.on("GET", QStringLiteral("/clinics/c1/patients/p7"),
                        FakeReply::json({{"id", "p7"}, {"full_name", "Ananya"}, {"diabetes", json::toStd(diabetes)},
                                         {"blood_pressure", json::toStd(pressure)}}));
        PatientDetailScreen* screen = open(h, "p7");
        QCOMPARE(pillNames(screen), pills);
    }

    // The wording of the user's role outweighs the clinic role: "Visiting Doctor" hides the phone
    // in c1 although the user is a receptionist there. In c2 the user has no clinic role and the
    // phone stays hidden too. showsPhone() needs only the signed-in user and a clinic id, so no
    // screen is opened.
    void aUserWhoseRoleNamesADoctorDoesNotSeeThePhone() {
        TestServices env;
        env.signInAs({{"id", "u9"}, {"system_role", "clinic_user"}, {"role", "Visiting Doctor"}, {"clinic_roles", {{"c1", "receptionist"}}}});
        QVERIFY(!PatientDetailScreen::showsPhone(env.auth(), QStringLiteral("c1")));
        QVERIFY(PatientDetailScreen::showsPhone(env.auth(), QStringLiteral("c2")) == false);
    }

    void failedPatientLoadOffersARetry() {
        ScreenHarness h("owner,doctor");
        // A queued reply answers one request; the retry below then gets the regular record for p1.
        h.env.server.enqueue("GET", QStringLiteral("/clinics/c1/patients/p1"), FakeReply::json({{"detail", "Server busy"}}, 503));
        // open() is not used here, since it would wait for a family request that a failed patient
        // load never sends.
        auto* screen = h.push(new PatientDetailScreen(h.env.services(), QStringLiteral("c1"), QStringLiteral("p1")));
        QVERIFY(waitUntil([&] { return labelText(screen, QStringLiteral("patientDetailErrorText")) == QStringLiteral("Could not load the patient: Server busy"); }));
        // Neither the cases nor the family may be requested before the patient has arrived.
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/clinics/c1/patients/p1/*")), 0);
        screen->findChild<QPushButton*>(QStringLiteral("patientDetailErrorRetry"))->click();
        QVERIFY(waitUntil([&] { return labelText(screen, QStringLiteral("patientName")) == QStringLiteral("Meera Iyer"); }));
    }

    void failedCaseLoadSaysSoAndRetries_data() {
        QTest::addColumn<int>("status");  // 0: the connection drops
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << 403 << QStringLiteral("Not a member of this clinic");
        QTest::newRow("server error") << 500 << QStringLiteral("Database unavailable");
        // The text stays empty because the wording for a dropped connection is not fixed here; the
        // test asks only that some text is shown.
        QTest::newRow("network failure") << 0 << QString();
    }
    void failedCaseLoadSaysSoAndRetries() {
        QFETCH(int, status);
        QFETCH(QString, text);
        // Status 0 drops the connection; otherwise the server answers with the row's text as
        // "detail", which the page must show word for word.
        const FakeReply failure = status ? FakeReply::json({{"detail", json::toStd(text)}}, status) : FakeReply::drop();
        ScreenHarness h("owner,doctor");
        const QString path = QStringLiteral("/clinics/c1/patients/p1/cases");
        h.env.server.on("GET", path, failure);
        // open() still works when the cases fail, because the family is loaded regardless of how
        // the case request ended.
        PatientDetailScreen* screen = open(h, "p1");
        auto* failureBox = screen->findChild<QWidget*>(QStringLiteral("caseListError"));
        QVERIFY(waitUntil([&] { return failureBox->isVisible(); }));
        const QString shown = labelText(screen, QStringLiteral("caseListErrorText"));
        if (status) QCOMPARE(shown, text);
        else QVERIFY(!shown.isEmpty());
        // Never the empty state: the patient may well have cases.
        QVERIFY(!screen->findChild<QLabel*>(QStringLiteral("noCasesText"))->isVisible());
        QVERIFY(!caseList(screen)->isVisible());
        // The family loads all the same.
        QCOMPARE(labelText(screen, QStringLiteral("familyCount")), QStringLiteral("3"));

        // Replaces the failing reply from here on, so the retry gets a list with a single case.
        h.env.server.on("GET", path, FakeReply::json({{{"id", "k1"}, {"chief_complaint", "Migraine"}, {"status", "draft"}}}));
        const int before = h.env.server.count("GET", path);
        screen->findChild<QPushButton*>(QStringLiteral("caseListErrorRetry"))->click();
        QVERIFY(waitUntil([&] { return caseList(screen)->isVisible(); }));
        QCOMPARE(h.env.server.count("GET", path), before + 1);
        QCOMPARE(caseColumn(screen, Qt::DisplayRole), QVariantList{"Migraine"});
        QVERIFY(!failureBox->isVisible());
        QVERIFY(!screen->findChild<QLabel*>(QStringLiteral("noCasesText"))->isVisible());
        // Only the cases were asked again.
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/clinics/c1/patients/p1")), 1);
    }

    // Goes through the dialog twice: closing it without saving must request nothing, while saving
    // must send one POST and then load the family again, leaving the patient alone.
    void addingAMemberReloadsOnlyTheFamily() {
        ScreenHarness h("owner,doctor");
        PatientDetailScreen* screen = open(h, "p1");
        const int patientLoads = h.env.server.count("GET", QStringLiteral("/clinics/c1/patients/p1"));
        screen->findChild<QPushButton*>(QStringLiteral("addFamilyMember"))->click();
        AddEditFamilyMemberDialog* dialog = nullptr;
        QVERIFY(waitUntil([&] { return (dialog = screen->findChild<AddEditFamilyMemberDialog*>()) && dialog->isVisible(); }));
        dialog->reject();
        // A reload set off by mistake needs time to arrive before the count is taken; the one
        // request counted is from opening the page.
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/clinics/c1/patients/p1/family-members")), 1);

        screen->findChild<QPushButton*>(QStringLiteral("addFamilyMember"))->click();
        // The visibility check matters the second time: the rejected dialog may still be waiting
        // for deletion, and findChild() could return it instead of the new one.
        QVERIFY(waitUntil([&] { return (dialog = screen->findChild<AddEditFamilyMemberDialog*>()) && dialog->isVisible(); }));
        // The name is the one field filled in, and that is enough for the save to go through.
        dialog->findChild<QLineEdit*>(QStringLiteral("familyName"))->setText(QStringLiteral("Ravi Iyer"));
        dialog->findChild<QPushButton*>(QStringLiteral("familySave"))->click();
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", QStringLiteral("/clinics/c1/patients/p1/family-members")) == 2; }));
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/clinics/c1/patients/p1")), patientLoads);
        QCOMPARE(h.env.server.count("POST", QStringLiteral("/clinics/c1/patients/p1/family-members")), 1);
    }

    // Coming back behaves differently by page: leaving the new case form without saving reloads
    // nothing, while leaving a case page reloads the patient and the cases.
    void newCaseAndCaseCardsReloadThePage() {
        ScreenHarness h("owner,doctor");
        PatientDetailScreen* screen = open(h, "p1");
        screen->findChild<QPushButton*>(QStringLiteral("newCaseButton"))->click();
        QVERIFY(waitUntil([&] { return h.current<AddCaseScreen>() != nullptr; }));
        h.nav().pop();  // back: nothing reloads
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/clinics/c1/patients/p1")), 1);

        // A press on one card let go over another is no click.
        QWidget* viewport = caseList(screen)->viewport();
        // The press lands on row 0 and the release on row 1, so both fall on a card, but not on
        // the same one; neither case may open.
        QTest::mousePress(viewport, Qt::LeftButton, {}, caseCentre(screen, 0));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, caseCentre(screen, 1));
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.current<PatientDetailScreen>(), screen);

        QTest::mouseClick(viewport, Qt::LeftButton, {}, caseCentre(screen, 1));
        QVERIFY(waitUntil([&] { return h.current<CaseDetailScreen>() != nullptr; }));
        // Row 1 is the second case, k2. The whole record is compared, so the detail page must
        // receive every field and not just the id.
        QCOMPARE_JSON(h.current<CaseDetailScreen>()->caseData(), ClinicFixtures::caseById(QStringLiteral("k2")));
        h.nav().pop();
        // The cases are requested after the patient, so once their second request is seen the
        // patient's second one has been counted as well.
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", QStringLiteral("/clinics/c1/patients/p1/cases")) == 2; }));
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/clinics/c1/patients/p1")), 2);
    }

    void theKeyboardStartsOnTheFirstButtonAndWalksDownThePage_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    // Reaches a case by keyboard alone, then returns to it. Focus starts on addFamilyMember, Tab
    // leads to newCaseButton and then to the list, Down moves from row 0 to row 1, and the key
    // under test opens k2.
    void theKeyboardStartsOnTheFirstButtonAndWalksDownThePage() {
        QFETCH(int, key);
        ScreenHarness h("owner,doctor");
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // checks below need an active window first.
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        PatientDetailScreen* screen = open(h, "p1");
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("addFamilyMember"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("newCaseButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The whole list is a single Tab stop, with its first row current on arrival; the arrow
        // keys move between the cases.
        QCOMPARE(QApplication::focusWidget(), caseList(screen));
        QCOMPARE(caseList(screen)->currentIndex().row(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QVERIFY(waitUntil([&] { return h.current<CaseDetailScreen>() != nullptr; }));
        QCOMPARE(json::str(h.current<CaseDetailScreen>()->caseData(), "id"), QStringLiteral("k2"));

        // Back on the page, the reload leaves the keyboard on the case it opened.
        h.nav().pop();
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", QStringLiteral("/clinics/c1/patients/p1/cases")) == 2; }));
        QTRY_COMPARE(QApplication::focusWidget(), caseList(screen));
        // The progress has to be gone before the current row is read, since the old rows could
        // still be in place until the reload ends.
        QTRY_VERIFY(!screen->findChild<QWidget*>(QStringLiteral("caseListProgress"))->isVisible());
        // Compared by case id and not by row number, because the reload replaces the rows and a
        // case may move.
        QCOMPARE(caseList(screen)->currentIndex().data(CaseTimelineModel::CaseIdRole).toString(), QStringLiteral("k2"));
    }

    void manyCasesArePaintedRowsInAListAsTallAsThePage() {
        ScreenHarness h("owner,doctor");
        PatientDetailScreen* screen = open(h, "p1");
        // The widget count with two cases is the baseline. Building a widget for each card would
        // push the count well past it once 300 cases are loaded.
        const qsizetype widgets = screen->findChildren<QWidget*>().size();

        Json many = Json::array();
        for (int i = 0; i < 300; ++i) {
            many.push_back({{"id", "m" + std::to_string(i)}, {"chief_complaint", "Case " + std::to_string(i)}, {"status", "draft"}});
        }
        h.env.server.on("GET", QStringLiteral("/clinics/c1/patients/p1/cases"), FakeReply::json(many));
        // The new reply is registered before the refresh, so the click fetches the 300 cases into
        // the page that is already open.
        screen->findChild<QToolButton*>(QStringLiteral("refreshPatient"))->click();
        QListView* list = caseList(screen);
        QVERIFY(waitUntil([&] { return list->model()->rowCount() == 300; }));
        // Reloaded with 300 cases, the page holds the same widgets as with two.
        QTRY_COMPARE(screen->findChildren<QWidget*>().size(), widgets);
        QCOMPARE(caseColumn(screen, Qt::DisplayRole).value(299).toString(), QStringLiteral("Case 299"));

        // The list is as tall as its cards and the page scrolls; the keyboard's card is scrolled into sight.
        QTRY_COMPARE(list->height(), 300 * CaseTimelineDelegate::kCardHeight + 299 * CaseTimelineDelegate::kGap);
        QScrollArea* scroll = nullptr;
        // Climbs from the list's parent to the nearest QScrollArea, which is the one that scrolls
        // the page. The list is a scroll area of another kind and shows all its rows, so it has
        // nothing to scroll.
        for (QWidget* up = list->parentWidget(); up && !scroll; up = up->parentWidget()) scroll = qobject_cast<QScrollArea*>(up);
        QVERIFY(scroll);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(list->currentIndex().row(), 299);
        const QRect last = list->visualRect(list->currentIndex());
        // The card's position is in the list's viewport; mapping it to the page's viewport tells
        // whether the user can see it. mapTo() requires its target to be an ancestor, which the
        // search above ensures. The card is fully in sight when its top is at least 0 and its
        // bottom is within the viewport's height.
        const QPoint top = list->viewport()->mapTo(scroll->viewport(), last.topLeft());
        QVERIFY2(top.y() >= 0 && top.y() + last.height() <= scroll->viewport()->height(),
                 qPrintable(QStringLiteral("last card at %1 in a viewport of %2").arg(top.y()).arg(scroll->viewport()->height())));
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return h.current<CaseDetailScreen>() != nullptr; }));
        // Row 299 must open m299, so a painted row far down the page still leads to its own case.
        QCOMPARE(json::str(h.current<CaseDetailScreen>()->caseData(), "id"), QStringLiteral("m299"));
    }
};

QTEST_MAIN(PatientDetailScreenTest)
#include "patient_detail_screen_test.moc"
