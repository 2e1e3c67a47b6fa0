// The appointments desk against the loopback fake server: the list by scope and filter, the card
// actions by role and status and the requests they send, a failed load and its retry, booking,
// rescheduling, the reception notices with their chime, and the report.

#include "app/velmora_app.h"
#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "core/widgets/message_bar.h"
#include "features/appointments/data/appointment_repository.h"
#include "features/appointments/presentation/appointment_list_model.h"
#include "features/appointments/presentation/appointments_screen.h"
#include "features/appointments/presentation/new_appointment_dialog.h"
#include "features/appointments/presentation/reschedule_dialog.h"
#include "features/appointments/presentation/slot_board.h"
#include "features/cases/presentation/case_detail_screen.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/message_bar_text.h"
#include "support/test_services.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

// Drives the real appointments screen in an application window and checks it from two sides: what
// its widgets show and what the fake server logged. Most tests build a TestServices, set up a Desk
// on it, act through clicks or keys, then wait for a message, a row count or a request. Replies
// given with enqueue() are used up one by one before the standing reply set with on(), so a test
// can fail one load and let the next succeed. Bodies are compared here as dumped text, which
// prints both in full on a mismatch.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

using appointments::Action;

namespace {

// The path without its query: counts and request look-ups by this key cover list requests of every
// scope and filter, while the query itself is checked through the target of a logged request.
const QString kList = QStringLiteral("/clinics/c1/appointments/list");

// A local morning, so every slot of the day still lies ahead.
QDateTime localMorning() { return QDateTime(QDate(2026, 12, 17), QTime(6, 0)).toUTC(); }

// Takes the clinic owner of the fixtures and replaces the roles wholesale, so the user holds just
// the given roles in clinic c1. Several roles go in one comma-separated string, such as
// "owner,doctor".
Json userWithRoles(const QString& roles) {
    Json user = fixtures::clinicOwner();
    user["clinic_roles"] = {{"c1", json::toStd(roles)}};
    return user;
}

// Dialogs are windows of their own, so they are looked up among the top-level widgets rather than
// below the screen. Hidden ones are skipped, so a dialog already closed but not yet deleted does
// not match. A null result means "not there yet" or "gone", which lets waitUntil() poll this for
// both.
template <typename T>
T* window(const QString& objectName) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == objectName && w->isVisible()) {
            // A window with the right name but another type does not end the search; the loop goes
            // on to the next one.
            if (auto* t = qobject_cast<T*>(w)) return t;
        }
    }
    return nullptr;
}

// Finds a button by its exact label, for alerts whose buttons are told apart here by their text
// and not by an object name. Null when no label matches.
QPushButton* buttonWithText(QWidget* parent, const QString& text) {
    for (QPushButton* b : parent->findChildren<QPushButton*>()) {
        if (b->text() == text) return b;
    }
    return nullptr;
}

// The desk of one clinic user, as the root page of an application window.
struct Desk {
    // The order matters: the clock, the replies and the signed-in user must be in place before the
    // app is made, because the screen loads its list and takes its notice cursor from the clock as
    // it opens. A test that wants the first load to fail enqueues that reply before it builds the
    // Desk; the standing reply set here then serves the later loads.
    Desk(TestServices& e, const QString& roles, const Json& rows = fixtures::clinicAppointments(QDate(2026, 12, 17))) : env(e) {
        env.clock->current = localMorning();
        env.server.on("GET", kList, FakeReply::json(rows));
        // Owners and receptionists poll for notices on a timer. An empty list keeps such a poll
        // from sounding the chime or raising an alert in the middle of a test about something
        // else.
        env.server.on("GET", QStringLiteral("/clinics/c1/appointments/reception-notices"), FakeReply::json(Json::array()));
        env.signInAs(userWithRoles(roles));
        // The app asks for its root page through this callback, and the Desk keeps a plain pointer
        // to what it made. The page goes away with the app, so screen must not be used after app
        // is reset.
        app = std::make_unique<VelmoraApp>(env.services(), [this](ServiceRegistry& r) {
            screen = new AppointmentsScreen(r, QStringLiteral("c1"));
            return screen;
        });
        app->resize(1100, 900);
        // A child widget reports isVisible() as true only while its window is shown, so the
        // visibility checks in the tests depend on this call.
        app->show();
        waitLoaded(1);
    }
    // The argument is the total of list requests in the server's log, not the number of new ones:
    // after the first load, one click on a scope is awaited with waitLoaded(2). A request is
    // counted when it reaches the server, before its reply has been handled, so the progress ring
    // must be hidden as well.
    void waitLoaded(int lists) {
        QVERIFY(waitUntil([&] { return env.server.count("GET", kList) >= lists && !ring()->isVisible(); }));
        QVERIFY(env.waitForReplies());
    }
    QWidget* ring() const { return screen->findChild<QWidget*>(QStringLiteral("appointmentsProgress")); }
    // Searches the whole tree below the screen by object name and gives null if the name or the
    // type does not fit. The type defaults to QPushButton, so a line edit, a label or a tool
    // button has to be named as the template argument.
    template <typename T = QPushButton>
    T* find(const QString& name) const {
        return screen->findChild<T*>(name);
    }
    QListView* list() const { return find<QListView>(QStringLiteral("appointmentsList")); }
    // Gives -1 for an id that is not listed, which tests also use to show that a row is absent.
    // Rows must be looked up again after a reload, since the positions may have changed.
    int rowOf(const QString& id) const {
        for (int i = 0; i < screen->model().rowCount(); ++i) {
            if (json::str(screen->model().record(i), "id") == id) return i;
        }
        return -1;
    }
    // The action buttons of a card are reached by their geometry, so the mouse event goes to the
    // list's viewport at the centre of the rectangle the screen reports.
    void click(const QString& id, Action action) {
        const int row = rowOf(id);
        QVERIFY(row >= 0);
        // Scroll first, ask for the rectangle after: scrolling moves the card in the viewport, and
        // a rectangle taken earlier would point to the wrong place.
        list()->scrollTo(screen->model().index(row));
        const QRect rect = screen->actionButtonRect(row, action);
        QVERIFY2(rect.isValid(), "the card shows no such button");
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // The target holds the path and the query as they were sent, percent signs included, so tests
    // can check the order and the encoding of the parameters. At least one list request must be in
    // the log.
    QByteArray lastListTarget() const { return env.server.requests("GET", kList).last().target; }

    // Held by reference, so the services must outlive the desk. Tests declare env before desk, and
    // C++ destroys locals in reverse order, which takes the app down while its server and clock
    // still exist.
    TestServices& env;
    std::unique_ptr<VelmoraApp> app;
    AppointmentsScreen* screen = nullptr;
};

// Serves the confirmations before an action as well as the reception alert. QVERIFY returns from
// this helper when it fails, so a missing alert or button is not dereferenced; the calling test
// goes on with the failure recorded.
void answerAlert(const QString& button) {
    QVERIFY(waitUntil([] { return window<QDialog>(QStringLiteral("alertDialog")) != nullptr; }));
    QDialog* alert = window<QDialog>(QStringLiteral("alertDialog"));
    QPushButton* b = buttonWithText(alert, button);
    QVERIFY(b);
    b->click();
}

// Picks a day in the open date picker.
void pickDate(const QDate& date) {
    QVERIFY(waitUntil([] { return window<QDialog>(QStringLiteral("datePickerDialog")) != nullptr; }));
    QDialog* picker = window<QDialog>(QStringLiteral("datePickerDialog"));
    // The date is set on the calendar directly instead of clicking a day cell, so the helper does
    // not depend on which month is on show. Nothing is taken over until OK is clicked on the next
    // line.
    picker->findChild<QCalendarWidget*>(QStringLiteral("datePickerCalendar"))->setSelectedDate(date);
    picker->findChild<QPushButton*>(QStringLiteral("datePickerOk"))->click();
}

}  // namespace

// Qt Test runs each private slot as a test and feeds a slot from the one of the same name ending
// in _data, once for each row. The class has no fields: every test makes its own services and
// server, so the tests do not depend on the order they run in.
class AppointmentsScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Narrowed to 400 pixels, the cards grow as their buttons wrap, and each still ends before
    // the next begins.
    void narrowedCardsNeverOverlap() {
        TestServices env;
        Desk desk(env, QStringLiteral("owner,doctor"));
        auto* list = desk.screen->findChild<QListView*>(QStringLiteral("appointmentsList"));
        // More than two rows are needed for the loop below to mean anything; with none or one it
        // would compare nothing and pass.
        QVERIFY(waitUntil([&] { return list->model()->rowCount() > 2; }));
        QVERIFY(waitForPosted());  // laid out wide first
        desk.app->resize(400, 900);
        // The resize reaches the list through the event loop, so wait until a card is really laid
        // out within the new width before measuring.
        QVERIFY(waitUntil([&] { return list->visualRect(list->model()->index(0, 0)).width() <= 400; }));
        QVERIFY(waitForPosted());
        // Compares each card with its successor, stopping one short of the end. QRect::bottom() is
        // the last pixel inside the rectangle: a card at 0 with height 100 has bottom 99, so a
        // next card at 100 touches it without overlapping and passes.
        for (int row = 0; row + 1 < list->model()->rowCount(); ++row) {
            const QRect card = list->visualRect(list->model()->index(row, 0));
            const QRect next = list->visualRect(list->model()->index(row + 1, 0));
            QVERIFY2(next.top() > card.bottom(), qPrintable(QStringLiteral("row %1 ends at %2, row %3 begins at %4")
                                                                .arg(row).arg(card.bottom()).arg(row + 1).arg(next.top())));
        }
    }

    // The patient switch and the fee choice are two choices: choosing in one leaves the other's
    // choice shown, and a dialog opened again shows both defaults.
    void theBookingChoicesKeepTheirOwnState() {
        TestServices env;
        Desk desk(env, QStringLiteral("receptionist"));
        // The second pass repeats the checks of the defaults after the first pass has changed both
        // choices, which shows that nothing carries over from one dialog to the next.
        for (int opening = 0; opening < 2; ++opening) {
            desk.find("newAppointmentButton")->click();
            QVERIFY(waitUntil([] { return window<NewAppointmentDialog>("newAppointmentDialog") != nullptr; }));
            // QPointer turns null when the dialog is deleted. Waiting for that at the end of the
            // pass makes sure the next window() call finds the new dialog and not the old one.
            QPointer<NewAppointmentDialog> dialog = window<NewAppointmentDialog>("newAppointmentDialog");
            auto* existing = dialog->findChild<QPushButton*>("existingPatientMode");
            auto* created = dialog->findChild<QPushButton*>("newPatientMode");
            auto* collected = dialog->findChild<QRadioButton*>("feeCollected");
            auto* after = dialog->findChild<QRadioButton*>("feeAfterConsultation");
            QVERIFY(existing->isChecked());
            QVERIFY(after->isChecked());
            // Qt makes auto-exclusive buttons under one parent switch each other off. Here a click
            // on the patient switch must uncheck its partner and leave the fee choice alone; the
            // click on the fee choice below checks the other direction.
            created->click();
            QVERIFY(created->isChecked() && !existing->isChecked());
            QVERIFY(after->isChecked());
            collected->click();
            QVERIFY(collected->isChecked() && !after->isChecked());
            QVERIFY(created->isChecked());
            dialog->reject();
            QVERIFY(waitUntil([&] { return dialog.isNull(); }));
        }
    }

    // One long walk in which each step builds on the filters set before it. The number given to
    // waitLoaded() goes up by one for each request expected, so a step added or removed in the
    // middle shifts all the numbers after it.
    void listQueriesFollowScopeAndFilters() {
        TestServices env;
        Desk desk(env, QStringLiteral("owner,doctor"));
        QCOMPARE(desk.lastListTarget(), QByteArray("/clinics/c1/appointments/list?scope=today&sort=newest"));
        // The online consultation is left out; the pill counts waiting and with-doctor rows only.
        QCOMPARE(desk.screen->model().rowCount(), 7);
        // The id is looked up too, because a count of seven alone would not tell which row was
        // left out.
        QCOMPARE(desk.rowOf("a8"), -1);
        QCOMPARE(desk.find<QLabel>("headerTitle")->text(), QString("Today's schedule"));
        QCOMPARE(desk.find<QLabel>("activePill")->text(), QString("3 active"));
        QVERIFY(!desk.find<QLineEdit>("appointmentSearch")->isVisible());

        desk.find("scope_week")->click();
        desk.waitLoaded(2);
        QCOMPARE(desk.lastListTarget(), QByteArray("/clinics/c1/appointments/list?scope=week&sort=newest"));
        // The count of active visits belongs to today's view; in the week view the pill is hidden.
        QVERIFY(!desk.find<QLabel>("activePill")->isVisible());

        desk.find("scope_history6m")->click();
        desk.waitLoaded(3);
        QCOMPARE(desk.lastListTarget(), QByteArray("/clinics/c1/appointments/list?scope=history6m&sort=newest"));
        auto* search = desk.find<QLineEdit>("appointmentSearch");
        QVERIFY(search->isVisible());
        // Blanks only: nothing is searched for.
        search->setText("   ");
        QTest::keyClick(search, Qt::Key_Return);
        desk.waitLoaded(4);
        QCOMPARE(desk.lastListTarget(), QByteArray("/clinics/c1/appointments/list?scope=history6m&sort=newest"));
        // The text is trimmed at both ends and then form-encoded: the inner blanks become "+" and
        // the ampersand becomes "%26". Sent raw, the ampersand would end the q parameter in the
        // middle of the name.
        search->setText(" Asha & Rao ");
        QTest::keyClick(search, Qt::Key_Return);
        desk.waitLoaded(5);
        QCOMPARE(desk.lastListTarget(), QByteArray("/clinics/c1/appointments/list?scope=history6m&q=Asha+%26+Rao&sort=newest"));
        desk.find("status_no_show")->click();
        desk.waitLoaded(6);
        desk.find("status_no_show")->click();  // the chosen chip again: nothing more is asked
        desk.find("sortToggle")->click();
        desk.waitLoaded(7);
        QCOMPARE(desk.lastListTarget(),
                 QByteArray("/clinics/c1/appointments/list?scope=history6m&q=Asha+%26+Rao&status=no_show&sort=oldest"));
        QCOMPARE(desk.find("sortToggle")->text(), QString("Oldest"));
        QVERIFY(!desk.find("sortToggle")->icon().isNull());

        desk.find("filterDateButton")->click();
        // A single picked day is sent as both ends of the range, so from_date and to_date carry
        // the same date.
        pickDate(QDate(2026, 12, 1));
        desk.waitLoaded(8);
        QCOMPARE(desk.lastListTarget(), QByteArray("/clinics/c1/appointments/list?scope=history6m&q=Asha+%26+Rao"
                                                   "&from_date=2026-12-01&to_date=2026-12-01&status=no_show&sort=oldest"));
        QCOMPARE(desk.find("filterDateButton")->text(), QString("2026-12-01"));

        // Other scopes send none of the filters and the newest first; they return with history.
        desk.find("scope_today")->click();
        desk.waitLoaded(9);
        QCOMPARE(desk.lastListTarget(), QByteArray("/clinics/c1/appointments/list?scope=today&sort=newest"));
        desk.find("scope_history6m")->click();
        desk.waitLoaded(10);
        QCOMPARE(desk.lastListTarget(), QByteArray("/clinics/c1/appointments/list?scope=history6m&q=Asha+%26+Rao"
                                                   "&from_date=2026-12-01&to_date=2026-12-01&status=no_show&sort=oldest"));
        // The two clear buttons each send a request of their own, hence two waits. They are looked
        // up as QAbstractButton, which fits a push button as well as a tool button. Status and
        // sort order must survive both, as the next target shows.
        desk.find<QAbstractButton>("clearDateFilter")->click();
        desk.waitLoaded(11);
        desk.find<QAbstractButton>("clearSearch")->click();
        desk.waitLoaded(12);
        QCOMPARE(desk.lastListTarget(), QByteArray("/clinics/c1/appointments/list?scope=history6m&status=no_show&sort=oldest"));
        QCOMPARE(desk.find<QLineEdit>("appointmentSearch")->text(), QString());
    }

    // Two loads overlap: the reply for the week view is held back by 300 ms, and the one for
    // tomorrow overtakes it. The late reply must not replace the newer rows when it comes in.
    void aReplyForAnEarlierScopeIsDropped() {
        TestServices env;
        Desk desk(env, QStringLiteral("owner"));
        Json slow = Json::array({{{"id", "old"}, {"status", "waiting"}}});
        FakeReply late = FakeReply::json(slow);
        late.delayMs = 300;
        env.server.enqueue("GET", kList, late);
        const int lists = env.server.count("GET", kList);
        desk.find("scope_week")->click();
        // The slow reply has to be taken by the week request before another is queued. Without
        // this wait the requests and the queued replies could pair up the wrong way round.
        QVERIFY(waitUntil([&] { return env.server.count("GET", kList) == lists + 1; }));
        env.server.enqueue("GET", kList, FakeReply::json(Json::array({{{"id", "new"}, {"status", "waiting"}}})));
        desk.find("scope_tomorrow")->click();
        QVERIFY(waitUntil([&] { return desk.rowOf("new") == 0; }));
        // Finding the new row is not enough. The held-back reply must have arrived as well before
        // the rows are checked once more, or the test would pass without ever putting it to the
        // screen.
        QVERIFY(env.waitForReplies());
        QCOMPARE(desk.screen->model().rowCount(), 1);
        QCOMPARE(desk.rowOf("new"), 0);
        QCOMPARE(desk.find<QLabel>("headerTitle")->text(), QString("Tomorrow"));
    }

    // A failed load says why in the list's place and "Try Again" asks for the same view again;
    // rows of an earlier view never pass for the failed one.
    void aFailedLoadOffersTryAgain() {
        TestServices env;
        // Queued before the desk exists, so the very first load gets this reply. The desk's own
        // standing reply waits behind it and answers the retry.
        env.server.enqueue("GET", kList, FakeReply::json({{"detail", "Database busy"}}, 503));
        Desk desk(env, QStringLiteral("owner"));
        auto* failure = desk.find<QWidget>("appointmentsFailure");
        auto* retry = desk.find("appointmentsFailureRetry");
        QVERIFY(failure->isVisible());
        QCOMPARE(desk.find<QLabel>("appointmentsFailureText")->text(), QString("Could not load appointments: Database busy"));
        QCOMPARE(retry->text(), QString("Try Again"));
        QVERIFY(!desk.find<QWidget>("appointmentsEmpty")->isVisible());
        QVERIFY(!desk.list()->isVisible());
        QVERIFY(!desk.find<QLabel>("activePill")->isVisible());
        // Focus is moved to the retry button, so the keyboard can be used at once. It may arrive
        // after the panel is shown, so it is awaited.
        QVERIFY(waitUntil([&] { return retry->hasFocus(); }));
        QTest::mouseClick(retry, Qt::LeftButton);
        desk.waitLoaded(2);
        // The log holds the first load at 0 and the retry at 1; equal targets mean the same scope
        // and the same sort order.
        QCOMPARE(env.server.requests("GET", kList).at(1).target, env.server.requests("GET", kList).at(0).target);
        QCOMPARE(desk.screen->model().rowCount(), 7);
        QVERIFY(desk.list()->isVisible());
        QVERIFY(!failure->isVisible());
        QCOMPARE(desk.find<QLabel>("activePill")->text(), QString("3 active"));
        QVERIFY(desk.find<QLabel>("activePill")->isVisible());

        // A refused connection on a filtered history view; the retry keeps the filter.
        desk.find("scope_history6m")->click();
        desk.waitLoaded(3);
        // Only a standing drop outlasts the client's own resends.
        env.server.on("GET", kList, FakeReply::drop());
        auto* search = desk.find<QLineEdit>("appointmentSearch");
        search->setText("Asha");
        QTest::keyClick(search, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return failure->isVisible(); }));
        // Just the opening words are compared, since the reason after them comes from the network
        // layer and is not fixed by this test.
        QVERIFY(desk.find<QLabel>("appointmentsFailureText")->text().startsWith("Could not load appointments: "));
        QCOMPARE(desk.screen->model().rowCount(), 0);
        // The number of requests is read from the log rather than written down, because a dropped
        // connection is sent again by the client. The retry is then awaited as one more than that.
        const int sent = env.server.count("GET", kList);
        const QByteArray failed = desk.lastListTarget();
        QCOMPARE(failed, QByteArray("/clinics/c1/appointments/list?scope=history6m&q=Asha&sort=newest"));
        // Setting a standing reply again replaces the drop, so the retry below finds a working
        // server.
        env.server.on("GET", kList, FakeReply::json(fixtures::clinicAppointments(QDate(2026, 12, 17))));
        QTest::mouseClick(retry, Qt::LeftButton);
        desk.waitLoaded(sent + 1);
        QCOMPARE(desk.lastListTarget(), failed);
        QCOMPARE(desk.screen->model().rowCount(), 7);
        QVERIFY(desk.list()->isVisible());
    }

    // The labels are listed in the order the card shows them. The rows pin down who may do what:
    // the owner gets all the actions of a waiting visit, the doctor starts, calls and finishes,
    // the receptionist handles arrival, no-show and rescheduling, and medical staff get just the
    // case and its history. The status then narrows this further.
    void actionMatrix_data() {
        QTest::addColumn<QString>("roles");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("labels");
        const QString waiting = R"({"status":"waiting"})";
        QTest::newRow("owner, waiting, history and case")
            << "owner" << R"({"status":"waiting","has_prev_cases":true,"case_id":"k1"})"
            << QStringList{"Start", "Call next", "Mark arrived", "No show", "Reschedule", "Prev case history", "Open Case", "Cancel"};
        // A record without a status gets the same actions as a waiting one, so an incomplete row
        // from the server stays usable.
        QTest::newRow("owner, no status is waiting") << "owner" << "{}"
                                                     << QStringList{"Start", "Call next", "Mark arrived", "No show", "Reschedule", "Cancel"};
        QTest::newRow("receptionist, waiting") << "receptionist" << waiting
                                               << QStringList{"Mark arrived", "No show", "Reschedule", "Cancel"};
        QTest::newRow("receptionist, arrived") << "receptionist" << R"({"status":"arrived"})"
                                               << QStringList{"No show", "Reschedule", "Cancel"};
        QTest::newRow("doctor, in progress") << "doctor" << R"({"status":"in_progress"})"
                                             << QStringList{"Resume", "No Medicine · Complete", "Cancel"};
        QTest::newRow("doctor, in progress with case") << "doctor" << R"({"status":"in_progress","case_id":"k1"})"
                                                       << QStringList{"Resume", "No Medicine · Complete", "Open Case", "Cancel"};
        QTest::newRow("doctor, arrived") << "doctor" << R"({"status":"arrived"})" << QStringList{"Start", "Call next", "Cancel"};
        // A completed visit has no Cancel any more, while the case stays within reach through
        // Reopen Case and Open Case.
        QTest::newRow("doctor, completed with case") << "doctor" << R"({"status":"completed","case_id":"k1"})"
                                                     << QStringList{"Reopen Case", "Open Case"};
        QTest::newRow("doctor, with medical staff") << "doctor" << R"({"status":"with_medical_staff"})"
                                                    << QStringList{"Reopen Case", "Cancel"};
        QTest::newRow("receptionist, completed") << "receptionist" << R"({"status":"completed"})" << QStringList{};
        QTest::newRow("doctor, no show") << "doctor" << R"({"status":"no_show"})" << QStringList{"Cancel"};
        QTest::newRow("receptionist, rescheduled") << "receptionist" << R"({"status":"rescheduled"})" << QStringList{"Cancel"};
        // Earlier cases can be announced by a count as well as by the has_prev_cases flag; a count
        // of 3 without the flag brings up the history button too.
        QTest::newRow("medical staff, counts of earlier cases") << "medical_staff" << R"({"status":"waiting","prev_case_count":3,"case_id":"k1"})"
                                                                << QStringList{"Prev case history", "Open Case"};
        QTest::newRow("medical staff, nothing") << "medical_staff" << waiting << QStringList{};
        // The record has a case_id, but the cancelled status hides Open Case. The history concerns
        // the patient rather than this visit and stays.
        QTest::newRow("cancelled never opens its case") << "owner" << R"({"status":"cancelled","case_id":"k1","has_prev_cases":true})"
                                                        << QStringList{"Prev case history"};
    }
    void actionMatrix() {
        QFETCH(QString, roles);
        QFETCH(QString, row);
        QFETCH(QStringList, labels);
        TestServices env;
        Json record = Json::parse(row.toStdString());
        // The rows in the table hold just what decides the actions; the id is added here so that
        // each becomes a full list entry.
        record["id"] = "x1";
        Desk desk(env, roles, Json::array({record}));
        QStringList shown;
        for (Action a : desk.screen->actionsOf(0)) shown << appointments::actionLabel(a);
        QCOMPARE(shown, labels);
        // The list of actions and the drawn card are two things: an action could be listed without
        // getting room on the card. Each one must therefore have a valid rectangle that a click
        // can hit.
        for (Action a : desk.screen->actionsOf(0)) QVERIFY(desk.screen->actionButtonRect(0, a).isValid());
        // Who may book is worked out from the roles of the row, so every row of the table checks
        // the booking button as well: owner and receptionist see it, doctor and medical staff do
        // not.
        const bool books = roles.contains("owner") || roles.contains("receptionist");
        QCOMPARE(desk.find("newAppointmentButton")->isVisible(), books);
    }

    void emptyStateOffersBookingOnlyToReception() {
        TestServices env;
        Desk doctor(env, QStringLiteral("doctor"), Json::array());
        QVERIFY(doctor.find<QWidget>("appointmentsEmpty")->isVisible());
        QVERIFY(!doctor.find("createAppointmentButton")->isVisible());
        QVERIFY(!doctor.find("newAppointmentButton")->isVisible());
        // The second desk gets services of its own, because the signed-in user and the standing
        // replies belong to a TestServices and would otherwise be replaced under the first desk.
        TestServices env2;
        Desk desk(env2, QStringLiteral("receptionist"), Json::array());
        QVERIFY(desk.find("createAppointmentButton")->isVisible());
    }

    // A failed reload of the view on show keeps its cards and says why in a message; a failure
    // for another view, or after a change made here, shows no card of before.
    void aFailedReloadKeepsTheRowsOfTheSameView() {
        TestServices env;
        Desk desk(env, QStringLiteral("receptionist"));
        auto* failure = desk.find<QWidget>("appointmentsFailure");
        QCOMPARE(desk.screen->model().rowCount(), 7);

        env.server.enqueue("GET", kList, FakeReply::json({{"detail", "Database busy"}}, 503));
        QTest::mouseClick(desk.find<QToolButton>("refreshButton"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return messageBarText(desk.screen) == "Could not load appointments: Database busy"; }));
        // Exactly two, the first load and the refresh: a 503 reply is not sent again by the
        // client, unlike a dropped connection.
        QCOMPARE(env.server.count("GET", kList), 2);
        QCOMPARE(desk.screen->model().rowCount(), 7);
        QVERIFY(desk.list()->isVisible());
        QVERIFY(!failure->isVisible());
        QCOMPARE(desk.find<QLabel>("activePill")->text(), QString("3 active"));

        // An unreadable reply is a failure like any other, in words.
        env.server.enqueue("GET", kList, FakeReply::raw(200, "<html>busy</html>", "text/html"));
        QTest::mouseClick(desk.find<QToolButton>("refreshButton"), Qt::LeftButton);
        QVERIFY(waitUntil([&] {
            return messageBarText(desk.screen) == "Could not load appointments: Exception: The server's reply could not be read.";
        }));
        QCOMPARE(desk.screen->model().rowCount(), 7);

        // Marked arrived, then the reload fails: the card that still said "waiting" is gone.
        env.server.on("PATCH", "/clinics/c1/appointments/a4/arrive", FakeReply::json({{"ok", true}}));
        // The change succeeds and the reload after it fails. Keeping the cards would offer "Mark
        // arrived" for a patient already marked, so here they are cleared although the view is the
        // same as before.
        env.server.enqueue("GET", kList, FakeReply::json({{"detail", "Database busy"}}, 503));
        desk.click("a4", Action::MarkArrived);
        QVERIFY(waitUntil([&] { return failure->isVisible(); }));
        QCOMPARE(desk.screen->model().rowCount(), 0);
        QCOMPARE(desk.find<QLabel>("appointmentsFailureText")->text(), QString("Could not load appointments: Database busy"));
        QTest::mouseClick(desk.find("appointmentsFailureRetry"), Qt::LeftButton);
        // Both conditions are awaited together: the model may be filled before the list takes the
        // place of the failure panel.
        QVERIFY(waitUntil([&] { return desk.screen->model().rowCount() == 7 && desk.list()->isVisible(); }));

        // Another scope fails: today's cards never pass for this week's.
        env.server.enqueue("GET", kList, FakeReply::json({{"detail", "Database busy"}}, 503));
        desk.find("scope_week")->click();
        QVERIFY(waitUntil([&] { return failure->isVisible(); }));
        QCOMPARE(desk.screen->model().rowCount(), 0);
        QVERIFY(desk.lastListTarget().contains("scope=week"));
    }

    void transitions_data() {
        QTest::addColumn<QString>("roles");
        QTest::addColumn<QString>("id");
        // The enum travels through the table as a plain int and is cast back to Action in the
        // test.
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("confirm");  // the button pressed in the confirmation; empty: none asked
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("cancel") << "owner" << "a4" << int(Action::Cancel) << "Continue" << "/clinics/c1/appointments/a4/cancel"
                                << "Appointment cancelled.";
        QTest::newRow("complete") << "doctor" << "a2" << int(Action::Complete) << "Continue"
                                  << "/clinics/c1/appointments/a2/done-no-rx" << "Visit marked completed — no medicine required.";
        QTest::newRow("arrived") << "receptionist" << "a4" << int(Action::MarkArrived) << "" << "/clinics/c1/appointments/a4/arrive"
                                 << "Patient marked arrived.";
        QTest::newRow("no show") << "receptionist" << "a3" << int(Action::NoShow) << "" << "/clinics/c1/appointments/a3/no-show"
                                 << "Patient marked no-show.";
        // The server's answer in this test carries no case_id, so Start has no case to open and
        // ends with the general message. startOpensTheCaseAndReloadsOnReturn covers the answer
        // that names a case.
        QTest::newRow("start without a case") << "doctor" << "a4" << int(Action::Start) << "Continue"
                                              << "/clinics/c1/appointments/a4/start" << "Appointment updated.";
    }
    // Runs one action from the click to the request: the confirmation if the row names a button
    // for it, then the message, the request and the reload.
    void transitions() {
        QFETCH(QString, roles);
        QFETCH(QString, id);
        QFETCH(int, action);
        QFETCH(QString, confirm);
        QFETCH(QString, path);
        QFETCH(QString, message);
        TestServices env;
        Desk desk(env, roles);
        env.server.on("PATCH", path, FakeReply::json({{"ok", true}}));
        desk.click(id, Action(action));
        if (!confirm.isEmpty()) answerAlert(confirm);
        QVERIFY(waitUntil([&] { return messageBarText(desk.screen) == message; }));
        // The "*" collects PATCH requests to any path, so the size of one also shows that no
        // second change went out to another address.
        const auto sent = env.server.requests("PATCH", "*");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(QString::fromLatin1(sent[0].target), path);
        // The action is fully named by the path; the body is an empty JSON object.
        QCOMPARE_JSON(sent[0].json(), Json::object());
        QCOMPARE(env.server.count("GET", kList), 2);  // reloaded after the change
    }

    void backAtTheConfirmationSendsNothing() {
        TestServices env;
        Desk desk(env, QStringLiteral("owner"));
        desk.click("a4", Action::Cancel);
        answerAlert("Back");
        // A request that must not happen cannot be waited for, so the test gives a wrong one 100
        // ms to show up before it counts.
        QTest::qWait(100);
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("PATCH", "*"), 0);
    }

    void aFailedActionReportsAndDoesNotReload() {
        TestServices env;
        Desk desk(env, QStringLiteral("receptionist"));
        env.server.on("PATCH", "/clinics/c1/appointments/a4/arrive", FakeReply::json({{"detail", "Already closed"}}, 409));
        desk.click("a4", Action::MarkArrived);
        QVERIFY(waitUntil([&] { return messageBarText(desk.screen) == "Could not update appointment: Already closed"; }));
        // Nothing was changed on the server, so the count stays at the one load made on opening.
        QCOMPARE(env.server.count("GET", kList), 1);
    }

    // Start is answered with a case id, which makes the screen open that case on top of the desk.
    // On the way back the list is loaded again, since the visit may have changed while the case
    // was open.
    void startOpensTheCaseAndReloadsOnReturn() {
        TestServices env;
        Desk desk(env, QStringLiteral("doctor"));
        env.server.on("PATCH", "/clinics/c1/appointments/a3/start", FakeReply::json({{"case_id", "k9"}}));
        env.server.on("GET", "/clinics/c1/cases/k9", FakeReply::json(fixtures::clinicCase("k9")));
        desk.click("a3", Action::Start);
        answerAlert("Continue");
        Navigator& nav = desk.app->navigator();
        // The desk is the root page at depth 0, so a depth of 1 means that one page lies on top of
        // it.
        QVERIFY(waitUntil([&] { return nav.depth() == 1; }));
        auto* page = qobject_cast<CaseDetailScreen*>(nav.currentPage());
        QVERIFY(page);
        QCOMPARE(page->clinicId(), QString("c1"));
        QCOMPARE(json::str(page->caseData(), "id"), QString("k9"));
        // Counted just before leaving the case page, so the one extra load below can be put down
        // to the return and not to the start action.
        const int lists = env.server.count("GET", kList);
        nav.pop();
        QVERIFY(waitUntil([&] { return env.server.count("GET", kList) == lists + 1; }));
    }

    // Medical staff may open a case though they have no other say over the visit. The page opened
    // from the card must know the patient's name and carry the is_with_medical_staff flag.
    void openCaseMarksAFinishedVisit() {
        TestServices env;
        Desk desk(env, QStringLiteral("medical_staff"));
        env.server.on("GET", "/clinics/c1/cases/case-a1", FakeReply::json(fixtures::clinicCase("case-a1")));
        desk.click("a1", Action::OpenCase);
        Navigator& nav = desk.app->navigator();
        QVERIFY(waitUntil([&] { return nav.depth() == 1; }));
        const Json data = qobject_cast<CaseDetailScreen*>(nav.currentPage())->caseData();
        QCOMPARE(json::str(data, "patient_name"), QString("Asha Rao"));
        QVERIFY(json::isTrue(data, "is_with_medical_staff"));
    }

    void previousCasesOpenInTheHistorySheet() {
        TestServices env;
        Desk desk(env, QStringLiteral("medical_staff"));
        desk.click("a1", Action::PrevHistory);
        // The sheet is looked up below the app and not among the windows, unlike the dialogs of
        // the other tests.
        QVERIFY(waitUntil([&] { return desk.app->findChild<QWidget*>("patientCaseHistorySheet") != nullptr; }));
        auto* sheet = desk.app->findChild<QWidget*>("patientCaseHistorySheet");
        QCOMPARE(sheet->findChild<QLabel*>("historyPatientName")->text(), QString("Asha Rao"));
        QCOMPARE(sheet->findChild<QLabel*>("historyUniqueId")->text(), QString("SUN-0001"));
        // The patient's id from the row goes into the path. The request may follow after the sheet
        // is on show, so it is awaited, and it must be made just once.
        QVERIFY(waitUntil([&] { return env.server.count("GET", "/clinics/c1/appointments/patients/p1/history") == 1; }));
    }

    // The buttons on a card take no focus of their own, so Return on the current card opens a menu
    // with the same actions in the same order. This is the keyboard's way to what Desk::click()
    // does with the mouse.
    void theKeyboardReachesACardsActions() {
        TestServices env;
        Desk desk(env, QStringLiteral("receptionist"));
        QListView* list = desk.list();
        list->setFocus();
        list->setCurrentIndex(desk.screen->model().index(desk.rowOf("a4")));
        QTest::keyClick(list, Qt::Key_Return);
        QMenu* menu = nullptr;
        // The menu found by the condition is kept in the variable for use after the wait, so it is
        // not searched for a second time.
        QVERIFY(waitUntil([&] { return (menu = desk.screen->findChild<QMenu*>("appointmentActionsMenu")) != nullptr; }));
        QStringList labels;
        for (QAction* a : menu->actions()) labels << a->text();
        QCOMPARE(labels, (QStringList{"Mark arrived", "No show", "Reschedule", "Cancel"}));
        env.server.on("PATCH", "/clinics/c1/appointments/a4/arrive", FakeReply::json({{"ok", true}}));
        menu->actions().first()->trigger();
        QVERIFY(waitUntil([&] { return messageBarText(desk.screen) == "Patient marked arrived."; }));
    }

    void callNextNotifiesReception() {
        TestServices env;
        Desk desk(env, QStringLiteral("doctor"));
        env.server.on("POST", "/clinics/c1/appointments/a4/request-next", FakeReply::json(Json::object()));
        // Unlike the other card actions tried here this one is a POST, and it asks for no
        // confirmation: the doctor's click goes straight out as a request to reception.
        desk.click("a4", Action::CallNext);
        QVERIFY(waitUntil([&] { return messageBarText(desk.screen) == "Reception notified to send the next patient."; }));
        QCOMPARE_JSON(env.server.requests("POST", "/clinics/c1/appointments/a4/request-next")[0].json(), Json::object());
    }

    // Follows the notice cursor through a run of polls by moving the fake clock. The cursor is the
    // moment from which the next poll asks; it moves on after a readable reply and stays after a
    // failed one. Times below are offsets from the opening: 20, 40, 60 and 61 seconds.
    void receptionNotices() {
        TestServices env;
        Desk desk(env, QStringLiteral("receptionist"));
        QTimer* timer = desk.screen->noticeTimer();
        QVERIFY(timer->isActive());
        // The 20 seconds go through the registry's TimerIntervals, so the expected value is scaled
        // the same way and does not assume the plain 20000 ms.
        QCOMPARE(timer->interval(), env.services().get<TimerIntervals>().scaledMs(20000));
        timer->stop();  // the test drives the polls itself
        const QString notices = QStringLiteral("/clinics/c1/appointments/reception-notices");
        // Drops the requests made while opening, so the look-ups below see just the polls the test
        // makes. The counts for the list start again from zero too.
        env.server.clearLog();

        // The first poll asks since the screen opened; an empty list sounds nothing.
        const QDateTime opened = localMorning();
        env.clock->current = opened.addSecs(20);
        // The poll asks with the old cursor, the opening time, and then moves it to the time of
        // the poll, 20 seconds in.
        QVERIFY(runTask(desk.screen->pollReceptionNotices()).ok());
        QCOMPARE(env.server.requests("GET", notices).last().target,
                 QByteArray("/clinics/c1/appointments/reception-notices?since=") +
                     QUrl::toPercentEncoding(appointments::cursorText(opened)));
        QCOMPARE(desk.screen->noticeCursor(), opened.addSecs(20));
        QCOMPARE(env.chime->plays, 0);

        // A failed poll keeps the cursor, so the next one asks again from the same moment.
        env.server.enqueue("GET", notices, FakeReply::json({{"detail", "down"}}, 500));
        env.clock->current = opened.addSecs(40);
        // The task ends well even though the server answered 500: a failed poll is swallowed, with
        // no error passed to the caller. The cursor stays at 20 seconds though the clock says 40.
        QVERIFY(runTask(desk.screen->pollReceptionNotices()).ok());
        QCOMPARE(desk.screen->noticeCursor(), opened.addSecs(20));
        // An object is not a list of notices: nothing sounds.
        env.server.enqueue("GET", notices, FakeReply::json({{"notices", 1}}));
        QVERIFY(runTask(desk.screen->pollReceptionNotices()).ok());
        QCOMPARE(env.chime->plays, 0);

        // A poll never starts while one runs.
        FakeReply slow = FakeReply::json(Json::array({{{"id", "n1"}}, {{"id", "n2"}}}));
        slow.delayMs = 200;
        env.server.enqueue("GET", notices, slow);
        env.server.clearLog();
        env.clock->current = opened.addSecs(60);
        // Started but not awaited, so it is still running when the second poll is asked for. The
        // reply is held back 200 ms to keep it so.
        auto first = desk.screen->pollReceptionNotices();
        env.clock->current = opened.addSecs(61);
        // The second call comes back at once without a request, which is why the count below is
        // one.
        QVERIFY(runTask(desk.screen->pollReceptionNotices()).ok());
        QVERIFY(runTask(std::move(first)).ok());
        QCOMPARE(env.server.count("GET", notices), 1);
        QCOMPARE(env.server.requests("GET", notices)[0].query.queryItemValue("since", QUrl::FullyDecoded),
                 appointments::cursorText(opened.addSecs(20)));
        // 60 and not 61: the cursor takes the time at which the poll began, not the time its reply
        // came in. A notice raised while the reply was under way is thus still covered by the next
        // poll.
        QCOMPARE(desk.screen->noticeCursor(), opened.addSecs(60));

        // Two notices: one chime and one alert, whose button reloads the list.
        QCOMPARE(env.chime->plays, 1);
        // Taken before the alert is answered, so the one further load can be put down to its
        // button.
        const int lists = env.server.count("GET", kList);
        answerAlert("OK, Sending Patient In");
        QVERIFY(waitUntil([&] { return env.server.count("GET", kList) == lists + 1; }));
    }

    // The screen sounds the chime through the registry's ChimeSound: once for a reply that holds
    // notices, however many, and never for an empty list or a failed poll.
    void aPollChimesOnceForNotices_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("plays");
        QTest::newRow("empty list") << QByteArray("[]") << 200 << 0;
        QTest::newRow("one notice") << QByteArray(R"([{"id":"n1"}])") << 200 << 1;
        QTest::newRow("three notices") << QByteArray(R"([{"id":"n1"},{"id":"n2"},{"id":"n3"}])") << 200 << 1;
        QTest::newRow("refused") << QByteArray(R"({"detail":"down"})") << 500 << 0;
        QTest::newRow("not a list") << QByteArray(R"({"notices":[{"id":"n1"}]})") << 200 << 0;
    }
    void aPollChimesOnceForNotices() {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(int, plays);
        TestServices env;
        Desk desk(env, QStringLiteral("owner"));
        // With the timer stopped, the poll made by the test is the only one, and the number of
        // chimes belongs to it alone.
        desk.screen->noticeTimer()->stop();
        env.server.on("GET", QStringLiteral("/clinics/c1/appointments/reception-notices"),
                      FakeReply::json(Json::parse(reply.toStdString()), status));
        QVERIFY(runTask(desk.screen->pollReceptionNotices()).ok());
        QCOMPARE(env.chime->plays, plays);
        // Chime and alert go together: where one sounds the alert must be there to be answered,
        // and where none does no alert may be open.
        if (plays) answerAlert("OK, Sending Patient In");
        else QVERIFY(!window<QDialog>(QStringLiteral("alertDialog")));
    }

    // The poll is called directly, past the timer, which shows that the role is checked in the
    // poll itself: it ends well and sends nothing.
    void aDoctorNeverPolls() {
        TestServices env;
        Desk desk(env, QStringLiteral("doctor"));
        QVERIFY(runTask(desk.screen->pollReceptionNotices()).ok());
        QCOMPARE(env.server.count("GET", "/clinics/c1/appointments/reception-notices"), 0);
    }

    void timerStopsWithTheScreen() {
        TestServices env;
        Desk desk(env, QStringLiteral("receptionist"));
        // QPointer turns null when the timer is destroyed. Taking down the app must take the timer
        // with it; one left running would go on polling for a screen that no longer exists.
        QPointer<QTimer> timer = desk.screen->noticeTimer();
        desk.app.reset();
        QVERIFY(!timer);
    }

    // Walks through a whole booking by a receptionist: slots of the day, patient search, the check
    // for a missing slot, the request and the reload of the list.
    void bookingForAnExistingPatient() {
        TestServices env;
        Desk desk(env, QStringLiteral("receptionist"));
        env.server.on("GET", "/clinics/c1/appointments/booked-slots",
                      FakeReply::json({{"booked_slots", Json::array({{{"time", "09:20"}}})}, {"working_hours", fixtures::clinicWorkingHours()}}));
        env.server.on("POST", "/clinics/c1/appointments/search-patient", FakeReply::json(fixtures::clinicPatients()));
        env.server.on("POST", "/clinics/c1/appointments", FakeReply::json({{"id", "a9"}}, 201));
        desk.find("newAppointmentButton")->click();
        QVERIFY(waitUntil([] { return window<NewAppointmentDialog>("newAppointmentDialog") != nullptr; }));
        auto* dialog = window<NewAppointmentDialog>("newAppointmentDialog");
        QVERIFY(waitUntil([&] { return !dialog->slots()->isLoading(); }));
        QCOMPARE(env.server.requests("GET", "/clinics/c1/appointments/booked-slots")[0].target,
                 QByteArray("/clinics/c1/appointments/booked-slots?date=2026-12-17"));
        QCOMPARE(dialog->slots()->slotTexts().size(), 21);  // 09:00–12:40 and 17:00–19:40
        // Slots lie 20 minutes apart: 09:00 to 12:40 gives 12 and 17:00 to 19:40 gives 9, together
        // 21. The booked 09:20 is counted in, since it is shown but disabled. The clock stands at
        // six in the morning, so no slot is hidden as past.
        QCOMPARE(dialog->findChild<QLabel*>("slotHeading")->text(), QString("Available Slots (21 slots · Past slots hidden)"));
        auto* booked = dialog->findChild<QPushButton*>("slot_09:20");
        QCOMPARE(booked->text(), QString("9:20 AM (Booked)"));
        QVERIFY(!booked->isEnabled());

        auto* search = dialog->findChild<QLineEdit*>("patientSearch");
        QTest::keyClicks(search, "A");
        // One letter is too short to search for. The pause gives a wrongly sent search time to
        // reach the server before the count is taken.
        QTest::qWait(50);
        QVERIFY(env.waitForReplies());
        QCOMPARE(env.server.count("POST", "/clinics/c1/appointments/search-patient"), 0);
        QTest::keyClicks(search, "s");
        auto* results = dialog->findChild<QListWidget*>("patientResults");
        QVERIFY(waitUntil([&] { return results->count() == 4; }));
        QCOMPARE(env.server.requests("POST", "/clinics/c1/appointments/search-patient")[0].target,
                 QByteArray("/clinics/c1/appointments/search-patient?q=As"));
        QCOMPARE(results->item(3)->text(), QString("Farhan Qureshi\nNo phone"));
        // Emits the list's signal directly in place of a mouse click, so the row need not be
        // scrolled into view or laid out.
        results->itemClicked(results->item(1));
        QCOMPARE(dialog->findChild<QLabel*>("selectedPatientName")->text(), QString("Vikram Patel"));
        QCOMPARE(dialog->findChild<QLabel*>("selectedPatientPhone")->text(), QString("Phone: 9000012345"));
        // Choosing a patient empties the search field, since the name and phone are now shown on
        // their own.
        QCOMPARE(search->text(), QString());

        // No slot yet.
        dialog->findChild<QPushButton*>("bookAppointment")->click();
        QVERIFY(waitUntil([&] { return messageBarText(desk.screen) == "Please select an appointment time slot."; }));
        dialog->findChild<QPushButton*>("slot_17:40")->click();
        dialog->findChild<QAbstractButton*>("feeCollected")->click();
        dialog->findChild<QPushButton*>("bookAppointment")->click();
        QVERIFY(waitUntil([&] { return messageBarText(desk.screen) == "Appointment booked successfully."; }));
        // The complaint was left blank and goes out as "General Consultation". The slot is sent in
        // 24-hour form, 17:40, whatever the button shows, and p2 is the id of the chosen search
        // result.
        QCOMPARE_JSON(env.server.requests("POST", "/clinics/c1/appointments")[0].json(),
                      Json({{"patient_id", "p2"}, {"appointment_date", "2026-12-17"}, {"appointment_time", "17:40"},
                            {"chief_complaint", "General Consultation"}, {"appointment_type", "IN_PERSON"},
                            {"fee_collection_status", "collected"}}));
        QCOMPARE(env.server.count("GET", kList), 2);
    }

    void bookingANewPatientChecksFirstAndRegistersOnceEvenAfterAnEdit() {
        TestServices env;
        Desk desk(env, QStringLiteral("owner"));
        // The server may also send the free slots themselves. The board then shows this list and
        // needs no working hours to work them out.
        env.server.on("GET", "/clinics/c1/appointments/booked-slots", FakeReply::json({{"available_slots", {"10:00", "10:30"}}}));
        env.server.on("POST", "/clinics/c1/patients", FakeReply::json({{"id", "p77"}, {"full_name", "Kiran Das"}}, 201));
        // The first booking is refused and the one after it accepted. The patient is registered by
        // then, which makes the retry the interesting part.
        env.server.enqueue("POST", "/clinics/c1/appointments", FakeReply::json({{"detail", "Slot just taken"}}, 409));
        env.server.on("POST", "/clinics/c1/appointments", FakeReply::json({{"id", "a9"}}, 201));
        desk.find("newAppointmentButton")->click();
        QVERIFY(waitUntil([] { return window<NewAppointmentDialog>("newAppointmentDialog") != nullptr; }));
        auto* dialog = window<NewAppointmentDialog>("newAppointmentDialog");
        QVERIFY(waitUntil([&] { return !dialog->slots()->isLoading(); }));
        dialog->findChild<QPushButton*>("newPatientMode")->click();
        auto* book = dialog->findChild<QPushButton*>("bookAppointment");
        auto* name = dialog->findChild<QLineEdit*>("newPatientName");
        auto* phone = dialog->findChild<QLineEdit*>("newPatientPhone");

        struct Check {
            QString name, phone, expected;
        };
        // The checks run in a fixed order, name, then phone, then slot, and each entry passes the
        // ones before it. A name of blanks counts as missing, and "987654321" has nine digits, one
        // too few.
        const QList<Check> checks = {{"  ", "9876543210", "Please enter patient full name."},
                                     {"Kiran Das", "987654321", "Please enter a valid 10-digit phone number."},
                                     {"Kiran Das", "9876543210", "Please select an appointment time slot."}};
        for (const Check& c : checks) {
            name->setText(c.name);
            phone->setText(c.phone);
            book->click();
            QVERIFY(waitUntil([&] { return messageBarText(desk.screen) == c.expected; }));
            // Each message is taken away before the next attempt, so no wait is met by a message
            // left from the round before.
            MessageBar::current(desk.screen)->dismiss();
        }
        // The patient must not be registered until all the checks pass, or a forgotten slot would
        // leave a record behind without a booking.
        QCOMPARE(env.server.count("POST", "/clinics/c1/patients"), 0);

        dialog->findChild<QPushButton*>("slot_10:30")->click();
        dialog->findChild<QLineEdit*>("chiefComplaint")->setText("  Headache ");
        book->click();
        QVERIFY(waitUntil([&] { return messageBarText(desk.screen) == "Could not create appointment: Slot just taken"; }));
        QVERIFY(dialog->isVisible());
        // Fields the user did not touch: gender goes out with its default, and an empty age is
        // sent as null rather than left out or set to zero.
        QCOMPARE_JSON(env.server.requests("POST", "/clinics/c1/patients")[0].json(),
                      Json({{"full_name", "Kiran Das"}, {"phone", "9876543210"}, {"gender", "Female"}, {"age", nullptr}}));
        // The retry books for the patient already registered, also after a detail was corrected.
        dialog->findChild<QLineEdit*>("newPatientAge")->setText("34");
        book->click();
        QVERIFY(waitUntil([&] { return messageBarText(desk.screen) == "Appointment booked successfully."; }));
        QCOMPARE(env.server.count("POST", "/clinics/c1/patients"), 1);
        const auto bookings = env.server.requests("POST", "/clinics/c1/appointments");
        QCOMPARE(bookings.size(), 2);
        // The id p77 comes from the reply to the one registration. The complaint is trimmed, and
        // the fee choice, not touched here, goes out as after_consultation.
        QCOMPARE_JSON(bookings[1].json(), Json({{"patient_id", "p77"}, {"appointment_date", "2026-12-17"}, {"appointment_time", "10:30"},
                                                {"chief_complaint", "Headache"}, {"appointment_type", "IN_PERSON"},
                                                {"fee_collection_status", "after_consultation"}}));
    }

    void aFailedSlotLoadSaysSoAndRetries_data() {
        QTest::addColumn<int>("status");  // 0: the connection drops
        QTest::addColumn<QString>("text");
        QTest::newRow("refused") << 403 << QStringLiteral("Could not load the slots: Not allowed");
        QTest::newRow("server error") << 500 << QStringLiteral("Could not load the slots: Server busy");
        QTest::newRow("network failure") << 0 << QString();
    }
    void aFailedSlotLoadSaysSoAndRetries() {
        QFETCH(int, status);
        QFETCH(QString, text);
        TestServices env;
        Desk desk(env, QStringLiteral("receptionist"));
        const QString path = QStringLiteral("/clinics/c1/appointments/booked-slots");
        // Cuts the server's detail out of the expected text, two characters past the first colon:
        // "Could not load the slots: Not allowed" gives "Not allowed". The dropped connection
        // sends no detail, so the value is not used there.
        const QString detail = text.mid(text.indexOf(QLatin1String(": ")) + 2);
        env.server.on("GET", path, status ? FakeReply::json({{"detail", json::toStd(detail)}}, status) : FakeReply::drop());
        desk.find("newAppointmentButton")->click();
        QVERIFY(waitUntil([] { return window<NewAppointmentDialog>("newAppointmentDialog") != nullptr; }));
        auto* dialog = window<NewAppointmentDialog>("newAppointmentDialog");
        QVERIFY(waitUntil([&] { return !dialog->slots()->isLoading(); }));
        // Neither the default slots, which know of no booking, nor "no slots": the reason.
        auto* failure = dialog->findChild<QWidget*>("slotError");
        QVERIFY(failure->isVisible());
        const QString shown = dialog->findChild<QLabel*>("slotErrorText")->text();
        if (status) QCOMPARE(shown, text);
        else QVERIFY(shown.startsWith(QLatin1String("Could not load the slots: ")));
        QVERIFY(!dialog->findChild<QWidget*>("slotChips")->isVisible());
        QVERIFY(!dialog->findChild<QLabel*>("slotEmpty")->isVisible());
        QCOMPARE(dialog->findChild<QLabel*>("slotHeading")->text(), QString("Available Slots (0 slots · Past slots hidden)"));

        env.server.on("GET", path, FakeReply::json({{"booked_slots", Json::array({{{"time", "09:20"}}})},
                                                    {"working_hours", fixtures::clinicWorkingHours()}}));
        // Read after the failure has settled, because a dropped connection may have been tried
        // several times. The retry must add exactly one request.
        const int before = env.server.count("GET", path);
        dialog->findChild<QPushButton*>("slotRetry")->click();
        QVERIFY(waitUntil([&] { return env.server.count("GET", path) == before + 1 && !dialog->slots()->isLoading(); }));
        QCOMPARE(env.server.requests("GET", path).back().target, QByteArray("/clinics/c1/appointments/booked-slots?date=2026-12-17"));
        QVERIFY(!failure->isVisible());
        QVERIFY(dialog->findChild<QWidget*>("slotChips")->isVisible());
        // The booking at 09:20 is known now and its button disabled, while 17:40 can be chosen:
        // the slots come from the new reply and not from a default.
        QVERIFY(!dialog->findChild<QPushButton*>("slot_09:20")->isEnabled());
        QVERIFY(dialog->findChild<QPushButton*>("slot_17:40")->isEnabled());
        QCOMPARE(dialog->findChild<QLabel*>("slotHeading")->text(), QString("Available Slots (21 slots · Past slots hidden)"));
    }

    // Tests the slot board on its own, without a desk, so the two overlapping loads can be started
    // and awaited one by one.
    void slotsOfAnEarlierDayAreDropped() {
        TestServices env;
        env.clock->current = localMorning();
        const QString path = QStringLiteral("/clinics/c1/appointments/booked-slots");
        // Replies with the requested date as the only slot, so the slot text on show tells which
        // request it came from. The earlier day is held back by 250 ms and comes in last.
        env.server.on("GET", path, [](const RecordedRequest& r) {
            FakeReply reply = FakeReply::json({{"available_slots", Json::array({json::toStd(r.query.queryItemValue("date"))})}});
            if (r.query.queryItemValue("date") == "2026-12-18") reply.delayMs = 250;
            return reply;
        });
        AppointmentRepository repo(env.api());
        SlotBoard::Look look;
        look.heading = [](int n, bool) { return QString::number(n); };
        SlotBoard board(repo, env.services().get<Clock>(), "c1", look);
        auto slow = board.load(QDate(2026, 12, 18));
        QVERIFY(runTask(board.load(QDate(2026, 12, 19))).ok());
        // The overtaken load still ends well; its reply is simply not shown. It must be awaited,
        // or the checks below would run before the late reply had a chance to do harm.
        QVERIFY(runTask(std::move(slow)).ok());
        QCOMPARE(board.slotTexts(), QStringList{"2026-12-19"});
        QCOMPARE(board.date(), QDate(2026, 12, 19));
    }

    void rescheduling() {
        TestServices env;
        Desk desk(env, QStringLiteral("receptionist"));
        env.server.on("GET", "/clinics/c1/appointments/booked-slots",
                      FakeReply::json({{"booked_slots", Json::array({{{"time", "10:20"}}})}, {"working_hours", fixtures::clinicWorkingHours()}}));
        env.server.on("PATCH", "/clinics/c1/appointments/a4/reschedule", FakeReply::json({{"ok", true}}));
        desk.click("a4", Action::Reschedule);
        QVERIFY(waitUntil([] { return window<RescheduleDialog>("rescheduleDialog") != nullptr; }));
        auto* dialog = window<RescheduleDialog>("rescheduleDialog");
        QCOMPARE(dialog->findChild<QLabel*>("currentBooking")->text(),
                 QString("Patient: Farhan Qureshi\nCurrently scheduled for: 2026-12-17 at 10:20"));
        QVERIFY(waitUntil([&] { return !dialog->slots()->isLoading(); }));
        // 10:20 is the time this very appointment holds. It comes back among the booked slots and
        // cannot be chosen again for the same day.
        QVERIFY(!dialog->findChild<QPushButton*>("slot_10:20")->isEnabled());
        dialog->findChild<QPushButton*>("slot_11:00")->click();
        // A new day drops the chosen slot.
        dialog->findChild<QPushButton*>("rescheduleDateButton")->click();
        pickDate(QDate(2026, 12, 20));
        // The second request belongs to the new day. Waiting for it and for the end of loading
        // makes sure the heading and the slot buttons below are the new ones.
        QVERIFY(waitUntil([&] { return env.server.count("GET", "/clinics/c1/appointments/booked-slots") == 2 && !dialog->slots()->isLoading(); }));
        QCOMPARE(dialog->findChild<QPushButton*>("rescheduleDateButton")->text(), QString("Select New Date: 2026-12-20"));
        QCOMPARE(dialog->findChild<QLabel*>("slotHeading")->text(), QString("Choose New Time Slot (21 available)"));
        // Confirming straight after the change of date shows that 11:00, chosen for the earlier
        // day, is no longer held: the dialog asks for a slot and sends nothing for the old choice.
        dialog->findChild<QPushButton*>("confirmReschedule")->click();
        QVERIFY(waitUntil([&] { return messageBarText(desk.screen) == "Please select a new time slot."; }));
        dialog->findChild<QPushButton*>("slot_09:00")->click();
        dialog->findChild<QPushButton*>("confirmReschedule")->click();
        QVERIFY(waitUntil([&] { return messageBarText(desk.screen) == "Appointment rescheduled successfully."; }));
        QCOMPARE_JSON(env.server.requests("PATCH", "/clinics/c1/appointments/a4/reschedule")[0].json(),
                      Json({{"appointment_date", "2026-12-20"}, {"appointment_time", "09:00"}}));
    }

    void reportWithItsTallies() {
        TestServices env;
        Desk desk(env, QStringLiteral("owner"));
        // The rows are uneven on purpose: one has a capitalised status and no fee status, one
        // lacks code and time, and one has no fee. The total of 9.7 matches neither a whole number
        // nor the three rows.
        env.server.on("GET", "/clinics/c1/appointments/report",
                      FakeReply::json({{"total", 9.7},
                                       {"from_date", "2026-12-01"},
                                       {"to_date", "2026-12-01"},
                                       {"appointments", Json::parse(R"([{"patient_code":"SUN-1","date":"2026-12-01","time":"09:00","status":"Completed","fee":250.5},
                                          {"date":"2026-12-01","status":"no_show","fee":249.6,"fee_collection_status":"collected"},
                                          {"patient_code":"SUN-3","date":"2026-12-01","time":"10:00","status":"waiting"}])")}}));
        desk.find("scope_history6m")->click();
        desk.waitLoaded(2);
        desk.find("filterDateButton")->click();
        pickDate(QDate(2026, 12, 1));
        desk.waitLoaded(3);
        desk.find("reportButton")->click();
        // The dialog appears before its data, so wait for the period label, which is there once
        // the report has loaded.
        QVERIFY(waitUntil([] {
            QDialog* d = window<QDialog>("appointmentsReportDialog");
            return d && d->findChild<QLabel*>("reportPeriod");
        }));
        QDialog* dialog = window<QDialog>("appointmentsReportDialog");
        // Each parameter is followed by an ampersand, which leaves one at the end. The dates are
        // those of the day picked in the history view.
        QCOMPARE(env.server.requests("GET", "/clinics/c1/appointments/report")[0].target,
                 QByteArray("/clinics/c1/appointments/report?from_date=2026-12-01&to_date=2026-12-01&"));
        QCOMPARE(dialog->findChild<QLabel*>("reportPeriod")->text(), QString("Period: 2026-12-01 to 2026-12-01 · Total Appointments: 9"));
        // Each figure sits in a label named after its metric with "Value" appended.
        auto value = [dialog](const char* name) { return dialog->findChild<QLabel*>(QString(name) + "Value")->text(); };
        // The server's total is shown and not the number of rows, and 9.7 is cut down to 9, not
        // rounded to 10.
        QCOMPARE(value("metricTotal"), QString("9"));
        // "Completed" with a capital is counted, so the status is compared without regard to case.
        // The waiting row falls into none of the tallies.
        QCOMPARE(value("metricCompleted"), QString("1"));
        QCOMPARE(value("metricArrived"), QString("0"));
        QCOMPARE(value("metricNoShow"), QString("1"));
        QCOMPARE(value("metricRescheduled"), QString("0"));
        // 250.5 and 249.6 add up to 500.1, shown without decimals as 500. The row without a fee
        // adds nothing.
        QCOMPARE(value("metricFees"), QString("₹500"));
        QStringList titles, details;
        for (QLabel* l : dialog->findChildren<QLabel*>("reportRowTitle")) titles << l->text();
        for (QLabel* l : dialog->findChildren<QLabel*>("reportRowDetail")) details << l->text();
        // A missing patient code is replaced by "Patient" and a missing time by a dash, so each
        // row keeps the same shape.
        QCOMPARE(titles, (QStringList{"SUN-1 · 2026-12-01 at 09:00", "Patient · 2026-12-01 at —", "SUN-3 · 2026-12-01 at 10:00"}));
        // The single rows show fees with two decimals, unlike the sum. This row names no fee
        // status and is shown as after_consultation.
        QCOMPARE(details[0], QString("Status: Completed · Fee: ₹250.50 (after_consultation)"));
        QCOMPARE(details[1], QString("Status: no_show · Fee: ₹249.60 (collected)"));
        dialog->findChild<QPushButton*>("closeReport")->click();
        QVERIFY(waitUntil([] { return window<QDialog>("appointmentsReportDialog") == nullptr; }));
    }

    void reportWithoutDateOrRowsAndItsFailure() {
        TestServices env;
        Desk desk(env, QStringLiteral("owner"));
        // The first report has a total but no list of appointments, and the second, for the
        // reopened dialog, is refused. Both are queued, so they are used up in this order.
        env.server.enqueue("GET", "/clinics/c1/appointments/report", FakeReply::json({{"total", 4}}));
        env.server.enqueue("GET", "/clinics/c1/appointments/report", FakeReply::json({{"detail", "Report service down"}}, 502));
        desk.find("scope_history6m")->click();
        desk.waitLoaded(2);
        desk.find("reportButton")->click();
        QVERIFY(waitUntil([] {
            QDialog* d = window<QDialog>("appointmentsReportDialog");
            return d && d->findChild<QLabel*>("reportEmpty");
        }));
        QDialog* dialog = window<QDialog>("appointmentsReportDialog");
        // No day was picked, so no date is sent and the question mark stands alone.
        QCOMPARE(env.server.requests("GET", "/clinics/c1/appointments/report")[0].target, QByteArray("/clinics/c1/appointments/report?"));
        // The total still comes from the reply although there is no row to show, while the fees,
        // summed from the rows, are zero.
        QCOMPARE(dialog->findChild<QLabel*>("metricTotalValue")->text(), QString("4"));
        QCOMPARE(dialog->findChild<QLabel*>("metricFeesValue")->text(), QString("₹0"));
        QCOMPARE(dialog->findChild<QLabel*>("reportEmpty")->text(), QString("No records found for this period."));
        dialog->reject();
        // The first dialog must be gone before the report is opened again, or window() could still
        // find the old one.
        QVERIFY(waitUntil([] { return window<QDialog>("appointmentsReportDialog") == nullptr; }));

        desk.find("reportButton")->click();
        QVERIFY(waitUntil([] {
            QDialog* d = window<QDialog>("appointmentsReportDialog");
            return d && d->findChild<QLabel*>("reportError");
        }));
        // The failure is told inside the dialog, with the server's detail after fixed words, and
        // the dialog can still be closed by its button.
        QCOMPARE(window<QDialog>("appointmentsReportDialog")->findChild<QLabel*>("reportError")->text(),
                 QString("Could not generate report: Report service down"));
        window<QDialog>("appointmentsReportDialog")->findChild<QPushButton*>("closeReport")->click();
    }
};

// Supplies main() with a QApplication, which the widgets need. The class is declared in this
// source file, so its moc output has to be included below for the slots to be known to Qt.
QTEST_MAIN(AppointmentsScreenTest)
#include "appointments_screen_test.moc"
