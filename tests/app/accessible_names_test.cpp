// What a screen reader reads: every control a keyboard reaches, and every button, has a name;
// decorative icons are no buttons. Read through Qt's accessibility interfaces, as the bus would.

#include "core/widgets/accessible_names.h"
#include "features/appointments/data/appointment_repository.h"
#include "features/appointments/presentation/new_appointment_dialog.h"
#include "features/doctor_booking/presentation/doctor_detail_screen.h"
#include "features/doctor_booking/presentation/doctor_directory_page.h"
#include "features/auth/presentation/doctor_login_screen.h"
#include "features/auth/presentation/login_screen.h"
#include "features/patients/data/patient_repository.h"
#include "features/patients/presentation/patient_search_screen.h"
#include "support/fixtures.h"
#include "support/screen_harness.h"

#include <QAccessible>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace {

// These roles need a name even when the keyboard cannot reach the control, so a button that takes
// no focus is still checked.
bool isButton(QAccessible::Role role) {
    return role == QAccessible::Button || role == QAccessible::PushButton || role == QAccessible::ButtonMenu ||
           role == QAccessible::ButtonDropDown || role == QAccessible::CheckBox || role == QAccessible::RadioButton;
}

// One entry of the failure message, such as: QPushButton "save" (role 43). An interface without a
// QObject behind it gives "?" and an empty name. The first arg call fills %1 and %2 together,
// which leaves %3 for the role.
QString describe(QAccessibleInterface* iface) {
    QObject* object = iface->object();
    return QStringLiteral("%1 \"%2\" (role %3)")
        .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("?"),
             object ? object->objectName() : QString())
        .arg(int(iface->role()));
}

// The shown controls under root that a screen reader would announce without a name.
void unnamed(QAccessibleInterface* iface, QStringList& out) {
    // A null child or a widget without an interface ends the walk here, so callers need not check.
    if (!iface || !iface->isValid()) return;
    const QAccessible::State state = iface->state();
    // Leaves out the whole branch, not just this node: nothing below an invisible node is visited.
    // A screen must therefore be shown and filled before it is walked, or its controls are passed
    // over.
    if (state.invisible) return;
    const bool control = state.focusable || isButton(iface->role());
    // A name made only of blanks counts as missing.
    if (control && iface->text(QAccessible::Name).trimmed().isEmpty()) out << describe(iface);
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        // The rows of an item view are named by their own text; the view is what must be named.
        if (child && child->object() == nullptr) continue;
        // The same list is handed down, so a parent is reported before its children.
        unnamed(child, out);
    }
}

// Walks the tree from root, root included. An empty list means that no visible control lacks a
// name.
QStringList unnamedUnder(QWidget* root) {
    QStringList out;
    unnamed(QAccessible::queryAccessibleInterface(root), out);
    return out;
}

// The widget must exist: the interface is used without a null check, so a findChild that finds
// nothing crashes the test instead of failing it.
QString nameOf(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name); }

}  // namespace

// Each test shows a screen, waits until it has settled, and expects unnamedUnder to return
// nothing; the controls it does return are joined into the failure message. Some names are then
// compared word for word, since a name can be present and still be wrong.
class AccessibleNamesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the first test function, so every screen below is built after
    // the install.
    void initTestCase() { AccessibleNames::install(); }

    void theSignInsNameEveryControl_data() {
        QTest::addColumn<QString>("screen");
        QTest::newRow("patient sign-in") << "patient";
        QTest::newRow("clinic staff sign-in") << "doctor";
    }
    void theSignInsNameEveryControl() {
        QFETCH(QString, screen);
        TestServices env;
        env.startSignedOut();
        // The factory holds its own copy of the row's text. Any value other than "doctor" gives
        // the patient sign-in.
        VelmoraApp window(env.services(), [screen](ServiceRegistry& services) -> QWidget* {
            if (screen == QStringLiteral("doctor")) return new DoctorLoginScreen(services);
            return new LoginScreen(services);
        });
        window.resize(1280, 820);
        window.show();
        // Exposure, server replies and posted events are all waited for first, because the walk
        // skips whatever is not visible yet.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(env.waitForReplies());
        QVERIFY(waitForPosted());
        const QStringList missing = unnamedUnder(&window);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("; "))));
        // These two fields are looked up on the patient sign-in only; the staff row ends with the
        // general check.
        if (screen == QStringLiteral("patient")) {
            QCOMPARE(nameOf(window.findChild<QWidget*>(QStringLiteral("loginIdField"))), QStringLiteral("Mobile Number / Email"));
            QCOMPARE(nameOf(window.findChild<QWidget*>(QStringLiteral("loginPasswordField"))), QStringLiteral("Password"));
        }
    }

    // The list, its search and the shared Back button of the page bar.
    void thePatientListNamesEveryControl() {
        ScreenHarness h;
        auto* screen = h.push(new PatientSearchScreen(h.env.services(), QStringLiteral("c1")));
        auto* list = screen->findChild<QListView*>(QStringLiteral("patientList"));
        // The list has to be visible before the walk, or it would be skipped along with its
        // branch.
        QVERIFY(waitUntil([&] { return list->isVisible(); }));
        const QStringList missing = unnamedUnder(screen);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("; "))));
        QCOMPARE(nameOf(screen->findChild<QWidget*>(QStringLiteral("appBarBack"))), QStringLiteral("Back"));
    }

    // The directory's cards read who, what and for how much, and name the action they offer; the
    // doctor's page names every control, its booked slots as booked.
    void theDirectoryAndTheDoctorsPageNameEveryControl() {
        ScreenHarness h;
        // The replies are set before the page is pushed, so that its first request finds them. The
        // card text expected below is made from these fields: the name gains "Dr.", and the fee of
        // 500 becomes "₹500 per session".
        h.env.server.on("GET", QStringLiteral("/online/doctors"),
                        FakeReply::json(Json::array({Json{{"id", "d1"}, {"name", "Asha Menon"}, {"qualification", "BHMS"},
                                                          {"specializations", Json::array({"Dermatology", "Allergy"})},
                                                          {"consultation_fee", 500}}})));
        // Only 10:30 is marked as booked; 11:00 leaves the key out.
        h.env.server.on("GET", QStringLiteral("/online/doctors/d1/slots*"),
                        FakeReply::json(Json{{"slots", Json::array({Json{{"time", "10:30"}, {"booked", true}}, Json{{"time", "11:00"}}})}}));
        h.env.server.on("GET", QStringLiteral("/rewards/wallet"), FakeReply::json(Json::object()));
        auto* page = h.push(new DoctorDirectoryPage(h.env.services(), QString(), QStringLiteral("all"), QStringLiteral("All"), nullptr));
        QVERIFY(waitUntil([&] { return !page->isLoading() && page->cardView()->isVisible(); }));
        QStringList missing = unnamedUnder(page);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("; "))));
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(page->cardView());
        QString card, actions;
        // The walk passes over item view rows that have no QObject, so the card's texts are read
        // directly here. If no card mentions Asha, both strings stay empty and the comparisons
        // below fail.
        for (int i = 0; i < view->childCount(); ++i) {
            QAccessibleInterface* item = view->child(i);
            if (item && item->text(QAccessible::Name).contains(QStringLiteral("Asha"))) {
                card = item->text(QAccessible::Name);
                actions = item->text(QAccessible::Description);
            }
        }
        QCOMPARE(card, QStringLiteral("Dr. Asha Menon, BHMS, Dermatology, Allergy, ₹500 per session"));
        QCOMPARE(actions, QStringLiteral("Actions: View profile & slots"));

        // Opened with the record the directory loaded, not one written by hand, so the slots are
        // requested for d1.
        auto* detail = h.push(new DoctorDetailScreen(h.env.services(), page->doctors().front(), nullptr));
        QVERIFY(waitUntil([&] { return !detail->isLoadingSlots(); }));
        missing = unnamedUnder(detail);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("; "))));
        // The object name keeps the server's "10:30", while the spoken name adds AM and the booked
        // state.
        QCOMPARE(nameOf(detail->findChild<QWidget*>(QStringLiteral("slot_10:30"))), QStringLiteral("10:30 AM, booked"));
    }

    void theNewAppointmentDialogNamesEveryControl() {
        ScreenHarness h;
        // Declared before the dialog, which is given both repositories: locals are destroyed in
        // reverse order, so they outlive it.
        AppointmentRepository appointments(h.env.api());
        PatientRepository patients(h.env.api());
        // The dialog lives on the stack yet has the window as parent. It is destroyed before the
        // harness and leaves the parent's child list then, so the window does not delete it a
        // second time.
        NewAppointmentDialog dialog(appointments, patients, h.env.services().get<Clock>(), QStringLiteral("c1"),
                                    [](const QString&, bool) {}, h.window.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(h.env.waitForReplies());
        QVERIFY(waitForPosted());
        QStringList missing = unnamedUnder(&dialog);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("; "))));
        // The first walk skipped whatever this mode keeps hidden, so the dialog is walked again
        // after the switch.
        dialog.findChild<QPushButton*>(QStringLiteral("newPatientMode"))->click();
        QVERIFY(waitForPosted());
        missing = unnamedUnder(&dialog);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("; "))));
    }
};

// Creates the QApplication that widgets need and runs the test slots. The moc file is included
// below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(AccessibleNamesTest)
#include "accessible_names_test.moc"
