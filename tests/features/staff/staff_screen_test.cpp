// Staff accounts: the list, the add dialog's checks and body, the "Account Created" dialog, the
// card menu (absent on the owner's card), removal and force logout; and the repository's paths.

#include "core/widgets/progress_button.h"
#include "features/settings/admin_test_helpers.h"
#include "features/staff/data/staff_repository.h"
#include "features/staff/presentation/staff_screen.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>

namespace {

using App = AdminApp<StaffScreen>;

// The row order is fixed because the tests address accounts by row number: 0 holds the owner role,
// 1 is inactive and has a phone number, and 2 has no staff_id and a slash in its id, which
// exercises URL encoding.
Json staffList() {
    return Json::array({{{"id", "s0"}, {"staff_id", "SUN-O01"}, {"full_name", "Ananya Sharma"}, {"role", "owner,doctor"}},
                        {{"id", "s1"}, {"staff_id", "SUN-R01"}, {"full_name", "Meena Iyer"}, {"role", "receptionist"},
                         {"phone_number", "9848023456"}, {"is_active", false}},
                        {{"id", "s/2"}, {"full_name", "Kiran Das"}, {"role", "doctor,receptionist"}}});
}

// Yields null while either the dialog or the child is absent, so it can be polled before the
// dialog exists. Calls that dereference the result directly must come after such a wait has
// succeeded.
template <typename T>
T* inDialog(App& app, const char* dialogName, const char* child) {
    auto* dialog = app.window->findChild<QDialog*>(QString::fromLatin1(dialogName));
    return dialog ? dialog->findChild<T*>(QString::fromLatin1(child)) : nullptr;
}

// Clicks the add button and polls until the dialog is on screen. If the wait fails, the result is
// whatever the last poll found, null when there is no dialog, so callers verify it before use.
AddStaffDialog* openAdd(App& app) {
    app.find<QPushButton>(QStringLiteral("addStaffFab"))->click();
    AddStaffDialog* dialog = nullptr;
    waitUntil([&] {
        dialog = app.window->findChild<AddStaffDialog*>();
        return dialog && dialog->isVisible();
    });
    return dialog;
}

}  // namespace

// Qt Test runs each private slot as a test and pairs a slot with its table through the _data
// suffix. Tests that need a server or a window build their own, so no slot depends on another's
// state or order.
class StaffScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row but "six blanks" breaks a single rule and keeps the other fields valid, so the
    // expected message can come from that rule alone. The column names must match the QFETCH names
    // in checks().
    void checks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("message");
        const QStringList doctor{"doctor"};
        QTest::newRow("no role") << "Kiran" << "k@x.in" << "secret" << QStringList() << "Select at least one role.";
        // Three blanks count as no name: the length of the raw text is not enough.
        QTest::newRow("blank name") << "   " << "k@x.in" << "secret" << doctor << "Name required, password min 6 chars.";
        // Five characters is the longest password still refused; the next row has six and passes.
        QTest::newRow("five characters") << "Kiran" << "k@x.in" << "12345" << doctor << "Name required, password min 6 chars.";
        // The password is measured untrimmed, so six blanks satisfy the minimum. An empty message
        // means the input is accepted.
        QTest::newRow("six blanks") << "Kiran" << "k@x.in" << "      " << doctor << "";
        QTest::newRow("no e-mail") << "Kiran" << "  " << "secret" << doctor << "Valid email required (for password reset).";
        // Everything but the at sign is present, so a test for non-blank text alone would let this
        // through.
        QTest::newRow("no at sign") << "Kiran" << "kiran.x.in" << "secret" << doctor << "Valid email required (for password reset).";
    }
    void checks() {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QStringList, roles);
        QFETCH(QString, message);
        // The second field is left empty in every row, so the accepted row also shows that it is
        // not required.
        QCOMPARE(AddStaffDialog::check({name, QString(), email, password, roles}), message);
    }

    void listsAccountsAndOffersTheMenuExceptOnTheOwnersCard() {
        TestServices env;
        App app(env, [&] { env.server.on("GET", QStringLiteral("/clinics/c1/staff"), FakeReply::json(staffList())); });
        auto* list = app.find<QAbstractItemView>(QStringLiteral("staffList"));
        QVERIFY(waitUntil([&] { return list->isVisible() && list->model()->rowCount() == 3; }));
        QVERIFY(!app.find<QWidget>(QStringLiteral("noStaff"))->isVisible());
        // A null menu is how the screen reports that a card offers no actions.
        QVERIFY(!app.screen->openMenu(0));  // "owner,doctor": the owner's own account
        // The menu mark of a card opens its menu under the mouse.
        const QRect second = list->visualRect(list->model()->index(1, 0));
        // The click goes to the viewport because visualRect uses viewport coordinates. It lands 30
        // pixels inside the card's right edge at mid-height, so moving the menu mark means
        // changing this offset.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(second.right() - 30, second.center().y()));
        QVERIFY(waitUntil([&] { return app.screen->findChild<QMenu*>(QStringLiteral("staffMenu")) != nullptr; }));
        app.screen->findChild<QMenu*>(QStringLiteral("staffMenu"))->close();
        // Row 2 also has the doctor role but not owner, so the missing menu on row 0 is tied to
        // the owner role and not to doctor.
        QMenu* menu = app.screen->openMenu(2);
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Force logout from device"));

        // The route is written with a plain slash, while the request on the wire carries it
        // encoded; the raw target is compared separately below.
        env.server.on("POST", QStringLiteral("/clinics/c1/staff/s/2/force-logout"), FakeReply::json({{"ok", true}}));
        menu->actions().at(0)->trigger();
        QVERIFY(app.waitForMessage(QStringLiteral("Staff account logged out from the other device.")));
        const auto posts = env.server.requests("POST", QStringLiteral("/clinics/c1/staff/*"));
        QCOMPARE(posts.size(), 1);
        // The slash in the id "s/2" must travel as %2F; left as it is, it would split the id into
        // two path segments.
        QCOMPARE(posts.first().target, QByteArray("/clinics/c1/staff/s%2F2/force-logout"));
        // The request has no parameters, yet it sends an empty JSON object and not an empty body.
        QCOMPARE(posts.first().body, QByteArray("{}"));

        // A deactivated account still has its menu; a refused logout names the reason.
        env.server.on("POST", QStringLiteral("/clinics/c1/staff/s1/force-logout"), FakeReply::json({{"detail", "Not signed in"}}, 409));
        app.screen->openMenu(1)->actions().at(0)->trigger();
        QVERIFY(app.waitForMessage(QStringLiteral("Could not force logout: Not signed in")));
        // Neither the successful nor the refused logout reloads the list: the only GET is the one
        // made when the screen opened.
        QCOMPARE(env.server.count("GET", QStringLiteral("/clinics/c1/staff")), 1);
    }

    // A list that fails to load says why and offers "Try Again"; it never passes for a clinic
    // without staff.
    void failedLoadsOfferARetry_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");
        // Status 200 does not make a load successful. An object is refused even though it holds an
        // empty array, and the message is the client's own.
        QTest::newRow("not a list") << 200 << QByteArray(R"({"staff": []})") << "Exception: The server's reply could not be read.";
        // The server's detail text is shown unchanged, without the "Exception: " prefix of the row
        // above.
        QTest::newRow("refused") << 403 << QByteArray(R"({"detail": "Owners only"})") << "Owners only";
    }
    void failedLoadsOfferARetry() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        TestServices env;
        App app(env, [&] { env.server.on("GET", QStringLiteral("/clinics/c1/staff"), FakeReply::raw(status, body)); });
        auto* text = app.find<QLabel>(QStringLiteral("staffFailureText"));
        QVERIFY(waitUntil([&] { return text->isVisible(); }));
        QCOMPARE(text->text(), reason);
        QVERIFY(!app.find<QWidget>(QStringLiteral("noStaff"))->isVisible());
        auto* retry = app.find<QPushButton>(QStringLiteral("staffFailureRetry"));
        // The button takes the focus after a failure, so the keyboard alone can retry; the key
        // press below relies on it.
        QVERIFY(waitUntil([&] { return retry->hasFocus(); }));
        // The good reply must be in place before the key press, or the retry would meet the same
        // failure again.
        env.server.on("GET", QStringLiteral("/clinics/c1/staff"), FakeReply::json(staffList()));
        QTest::keyClick(retry, Qt::Key_Space);
        auto* list = app.find<QAbstractItemView>(QStringLiteral("staffList"));
        QVERIFY(waitUntil([&] { return list->isVisible() && list->model()->rowCount() == 3; }));
        // One failed load plus one retry: the screen does not repeat the request by itself.
        QCOMPARE(env.server.count("GET", QStringLiteral("/clinics/c1/staff")), 2);
    }

    void removalAsksFirstThenReloads() {
        TestServices env;
        App app(env, [&] {
            env.server.on("GET", QStringLiteral("/clinics/c1/staff"), FakeReply::json(staffList()));
            env.server.on("DELETE", QStringLiteral("/clinics/c1/staff/s1"), FakeReply::empty());
        });
        auto* list = app.find<QAbstractItemView>(QStringLiteral("staffList"));
        QVERIFY(waitUntil([&] { return list->model()->rowCount() == 3; }));

        // Action 1 is the removal; action 0 is the forced logout.
        app.screen->openMenu(1)->actions().at(1)->trigger();
        QDialog* alert = nullptr;
        // The assignment inside the condition keeps the dialog found by the last poll for the
        // lines after the wait.
        QVERIFY(waitUntil([&] { return (alert = app.window->findChild<QDialog*>(QStringLiteral("alertDialog"))) && alert->isVisible(); }));
        QCOMPARE(alert->findChild<QLabel*>(QStringLiteral("dialogText"))->text(), QStringLiteral("Remove Meena Iyer from this clinic?"));
        alert->reject();
        // A DELETE sent by mistake needs time to leave before it can be counted; checking at once
        // could pass too early.
        QTest::qWait(50);
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("DELETE", QStringLiteral("/clinics/c1/staff/s1")), 0);

        // The empty list is set before confirming, so the "no staff" state proves a reload:
        // dropping just the removed row locally would leave two of the three accounts.
        env.server.on("GET", QStringLiteral("/clinics/c1/staff"), FakeReply::json(Json::array()));
        app.screen->openMenu(1)->actions().at(1)->trigger();
        QVERIFY(waitUntil([&] {
            auto* b = inDialog<QPushButton>(app, "alertDialog", "confirmRemove");
            return b && b->isVisible();
        }));
        inDialog<QPushButton>(app, "alertDialog", "confirmRemove")->click();
        QVERIFY(waitUntil([&] { return app.find<QWidget>(QStringLiteral("noStaff"))->isVisible(); }));
        QCOMPARE(env.server.count("DELETE", QStringLiteral("/clinics/c1/staff/s1")), 1);
        QVERIFY(app.find<QPushButton>(QStringLiteral("addFirstStaff"))->isVisible());
    }

    // A refusal below the fold of a short dialog scrolls into view, with the focus on the field
    // to correct.
    void aRefusalIsScrolledIntoViewWithItsField() {
        TestServices env;
        App app(env, [&] { env.server.on("GET", QStringLiteral("/clinics/c1/staff"), FakeReply::json(Json::array())); });
        QVERIFY(waitUntil([&] { return app.find<QWidget>(QStringLiteral("noStaff"))->isVisible(); }));
        AddStaffDialog* dialog = openAdd(app);
        QVERIFY(dialog);
        // The small height forces the form to scroll, which puts the error outside the visible
        // part unless the dialog brings it into view.
        dialog->resize(460, 360);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("staffName"));
        auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("staffPassword"));
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == name; }));
        QTest::keyClicks(name, QStringLiteral("Kiran Das"));
        dialog->findChild<QLineEdit*>(QStringLiteral("staffEmail"))->setText(QStringLiteral("kiran@sunrise.in"));
        // One character short, with a valid name and e-mail, so the password is the only field to
        // correct.
        password->setText(QStringLiteral("12345"));
        // Starting from the name field makes the later move to the password attributable to the
        // refusal.
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Return);
        auto* error = dialog->findChild<QLabel*>(QStringLiteral("staffError"));
        QVERIFY(waitUntil([&] { return error->isVisible(); }));
        QCOMPARE(error->text(), QStringLiteral("Name required, password min 6 chars."));
        // The message covers both name and password; the focus is what tells the user which of
        // them failed.
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == password; }));
        // Climbs from the label to the scroll area's content widget, then its viewport, then the
        // area itself. Another container around the label would break this chain, and the cast
        // would then give null.
        auto* area = qobject_cast<QScrollArea*>(error->parentWidget()->parentWidget()->parentWidget());
        QVERIFY(area);
        // The label's rectangle is converted to viewport coordinates, where scrolling is already
        // accounted for, so it must lie wholly inside the viewport's own rectangle.
        const QRect shown(error->mapTo(area->viewport(), QPoint(0, 0)), error->size());
        QVERIFY2(area->viewport()->rect().contains(shown), qPrintable(QStringLiteral("%1..%2 of %3")
                                                                          .arg(shown.top())
                                                                          .arg(shown.bottom())
                                                                          .arg(area->viewport()->height())));
        // The local check stops the submission before any request is made.
        QCOMPARE(env.server.count("POST", QStringLiteral("/clinics/c1/staff")), 0);
        dialog->reject();
    }

    void creatingAnAccount() {
        TestServices env;
        App app(env, [&] { env.server.on("GET", QStringLiteral("/clinics/c1/staff"), FakeReply::json(Json::array())); });
        QVERIFY(waitUntil([&] { return app.find<QWidget>(QStringLiteral("noStaff"))->isVisible(); }));
        AddStaffDialog* dialog = openAdd(app);
        QVERIFY(dialog);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("staffName"));
        auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("staffPassword"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QVERIFY(waitUntil([&] { return QApplication::focusWidget() == name; }));
        // The blanks around the name and e-mail are there to be trimmed from the request; those in
        // the password must survive.
        QTest::keyClicks(name, QStringLiteral(" Kiran Das "));
        dialog->findChild<QLineEdit*>(QStringLiteral("staffPhone"))->setText(QStringLiteral("98480"));
        dialog->findChild<QLineEdit*>(QStringLiteral("staffEmail"))->setText(QStringLiteral(" kiran@sunrise.in "));
        password->setText(QStringLiteral(" pass 1 "));
        // Doctor off, receptionist on, doctor on again: that order is sent.
        dialog->findChild<QCheckBox*>(QStringLiteral("role_doctor"))->click();
        dialog->findChild<QCheckBox*>(QStringLiteral("role_receptionist"))->click();
        dialog->findChild<QCheckBox*>(QStringLiteral("role_doctor"))->click();

        // This refusal answers the first attempt only; the standing route set further down answers
        // the second.
        env.server.enqueue("POST", QStringLiteral("/clinics/c1/staff"), FakeReply::json({{"detail", "E-mail already in use"}}, 400));
        QTest::keyClick(password, Qt::Key_Return);
        auto* error = dialog->findChild<QLabel*>(QStringLiteral("staffError"));
        QVERIFY(waitUntil([&] { return error->isVisible() && error->text() == QLatin1String("E-mail already in use"); }));
        // A refusal leaves the form as typed. Trimming applies to the values sent, not to the text
        // in the fields.
        QCOMPARE(name->text(), QStringLiteral(" Kiran Das "));

        env.server.on("POST", QStringLiteral("/clinics/c1/staff"), FakeReply::json({{"staff_id", "SUN-D07"}}));
        // The reloaded list holds the new account, so the single row expected at the end can only
        // come from a fetch made after creation.
        env.server.on("GET", QStringLiteral("/clinics/c1/staff"),
                      FakeReply::json(Json::array({{{"id", "s9"}, {"staff_id", "SUN-D07"}, {"full_name", "Kiran Das"}, {"role", "doctor"}}})));
        // The first attempt was submitted with Return and this one with the button, so both ways
        // are exercised.
        dialog->findChild<ProgressButton*>(QStringLiteral("createAccount"))->click();
        QVERIFY(waitUntil([&] {
            auto* id = inDialog<QLabel>(app, "accountCreatedDialog", "createdStaffId");
            return id && id->isVisible();
        }));
        QCOMPARE(inDialog<QLabel>(app, "accountCreatedDialog", "createdStaffId")->text(), QStringLiteral("SUN-D07"));
        // The text uses the first word of the trimmed name: " Kiran Das " gives "Kiran".
        QCOMPARE(inDialog<QLabel>(app, "accountCreatedDialog", "createdText")->text(), QStringLiteral("Kiran has been added successfully."));
        const auto posts = env.server.requests("POST", QStringLiteral("/clinics/c1/staff"));
        QCOMPARE(posts.size(), 2);
        // Roles go out in the order they were ticked. Doctor starts ticked, so the three clicks
        // give an empty list, then receptionist, then receptionist and doctor; a fixed order would
        // fail the comparison.
        QCOMPARE_JSON(posts.last().json(), Json({{"full_name", "Kiran Das"}, {"phone_number", "98480"}, {"email", "kiran@sunrise.in"},
                                                 {"password", " pass 1 "}, {"roles", {"receptionist", "doctor"}}}));
        inDialog<QPushButton>(app, "accountCreatedDialog", "gotIt")->click();
        auto* list = app.find<QAbstractItemView>(QStringLiteral("staffList"));
        QVERIFY(waitUntil([&] { return list->isVisible() && list->model()->rowCount() == 1; }));
    }

    void aCancelledDialogClearsThePasswordAndAReplyWithoutIdShowsADash() {
        TestServices env;
        App app(env, [&] {
            env.server.on("GET", QStringLiteral("/clinics/c1/staff"), FakeReply::json(Json::array()));
            // The creation succeeds but the reply carries no staff_id, which leads to the dash
            // checked below.
            env.server.on("POST", QStringLiteral("/clinics/c1/staff"), FakeReply::json(Json::object()));
        });
        AddStaffDialog* dialog = openAdd(app);
        QVERIFY(dialog);
        auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("staffPassword"));
        password->setText(QStringLiteral("secret1"));
        dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        // This has to follow the click directly: the dialog is destroyed soon afterwards, and the
        // pointer to its field is then no longer valid.
        QCOMPARE(password->text(), QString());
        // Waiting until the first dialog is gone ensures that openAdd cannot find it again in
        // place of the new one.
        QVERIFY(waitUntil([&] { return !app.window->findChild<AddStaffDialog*>(); }));

        dialog = openAdd(app);
        QVERIFY(dialog);
        // Doctor is ticked in a fresh dialog, which is why this form passes the role check without
        // a click.
        QVERIFY(dialog->findChild<QCheckBox*>(QStringLiteral("role_doctor"))->isChecked());
        dialog->findChild<QLineEdit*>(QStringLiteral("staffName"))->setText(QStringLiteral("Ravi"));
        dialog->findChild<QLineEdit*>(QStringLiteral("staffEmail"))->setText(QStringLiteral("ravi@x.in"));
        dialog->findChild<QLineEdit*>(QStringLiteral("staffPassword"))->setText(QStringLiteral("secret1"));
        dialog->findChild<ProgressButton*>(QStringLiteral("createAccount"))->click();
        QVERIFY(waitUntil([&] {
            auto* id = inDialog<QLabel>(app, "accountCreatedDialog", "createdStaffId");
            return id && id->isVisible();
        }));
        QCOMPARE(inDialog<QLabel>(app, "accountCreatedDialog", "createdStaffId")->text(), QStringLiteral("—"));
        // An empty phone field is left out of the body entirely, not sent as an empty string.
        QVERIFY(!env.server.requests("POST", QStringLiteral("/clinics/c1/staff")).first().json().contains("phone_number"));
    }

    void prescriptionCodeLookupIsOneEncodedSegment() {
        TestServices env;
        env.signInAs(fixtures::clinicOwner());
        env.server.on("GET", QStringLiteral("/clinics/c1/prescriptions/dispensary/*"), FakeReply::json({{"code", "RX/1"}}));
        StaffRepository repository(env.api());
        // The code holds both a slash and a blank, which must become %2F and %20 so that the
        // server receives one path segment: "RX/1 A" is sent as "RX%2F1%20A".
        const auto result = runTask(repository.lookupPrescriptionCode(QStringLiteral("c1"), QStringLiteral("RX/1 A")));
        QVERIFY(result.ok());
        QCOMPARE(env.server.requests().last().target, QByteArray("/clinics/c1/prescriptions/dispensary/RX%2F1%20A"));
        // The repository itself rejects a staff reply that is not an array, even when the object
        // wraps one, so callers get a failure and not an empty list.
        env.server.on("GET", QStringLiteral("/clinics/c1/staff"), FakeReply::json({{"rows", Json::array()}}));
        QVERIFY(!runTask(repository.listStaff(QStringLiteral("c1"))).ok());
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(StaffScreenTest)
#include "staff_screen_test.moc"
