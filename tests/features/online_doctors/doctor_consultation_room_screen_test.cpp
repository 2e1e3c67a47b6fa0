// The doctor's consultation room: the call opened in the browser, the floating panel's clamping
// and dragging, the clinical workspace with its case start and retry, the prescription dialog and
// the leave question.

#include "features/online_doctors/doctor_consultation_room_screen.h"

#include "core/widgets/link_fallback.h"
#include "features/cases/presentation/narrative_notes_form.h"
#include "features/online_doctors/homeo_prescription_dialog.h"
#include "features/repertorization/presentation/repertorization_panel.h"
#include "support/dialog_finders.h"
#include "support/screen_harness.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include "core/widgets/progress_ring.h"

namespace {

// The path carries the id "oa-1" that appointment() gives, so a test that changes the id needs
// another pattern to match its start request.
const QString kStart = QStringLiteral("/online/appointments/oa-1/case/start");

Json appointment() { return {{"id", "oa-1"}, {"patient_name", "Meera Iyer"}, {"status", "in_progress"}}; }

// Each test builds its own Room, so replies, opened links and the clipboard are not carried from
// one test to the next. open() must come before page(), which reads through the room pointer.
struct Room : ScreenHarness {
    DoctorConsultationRoomScreen* open(Json a = appointment(), QString link = QStringLiteral("https://meet.example.org/velmora-oa-1")) {
        room = push(new DoctorConsultationRoomScreen(env.services(), QStringLiteral("c1"), std::move(a), std::move(link)));
        return room;
    }
    // Gives null when the room has no child of that name, so tests check the result first where a
    // widget may appear only later.
    QWidget* page(const char* name) const { return room->findChild<QWidget*>(QString::fromLatin1(name)); }
    DoctorConsultationRoomScreen* room = nullptr;
};

// The screen position stays where the mouse is while the panel moves under it.
void sendMouse(QWidget* w, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
    // The local point is worked out anew on each call, from where the widget is now, because the
    // panel may have moved since the last event. A move names no button of its own, as Qt does it;
    // the held ones are in buttons, which is why a release passes none there.
    QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    // Delivery is synchronous: the panel has already reacted when the next event's local point is
    // computed.
    QApplication::sendEvent(w, &e);
}

}  // namespace

class DoctorConsultationRoomScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows fix the limits: x runs from 8 to the window's width minus 258, y from 60 to its
    // height minus 235. A window of 1000 by 700 thus allows x up to 742 and y up to 465.
    void clampsThePanel_data() {
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("shown");
        // At 200 by 200 the upper limits are -58 and -35, below the lower ones. The lower limits
        // must win, so whatever position is stored, the panel lands at (8, 60).
        QTest::newRow("a small window, any position") << QPoint(500, 500) << QSize(200, 200) << QPoint(8, 60);
        QTest::newRow("a small window, the start") << QPoint(16, 80) << QSize(200, 200) << QPoint(8, 60);
        QTest::newRow("a small window, far off") << QPoint(-300, -300) << QSize(200, 200) << QPoint(8, 60);
        // The axes are clamped separately and both are out of range here: 900 falls back to 742
        // and 10 rises to 60. The last two rows break one axis each and expect the other to stay
        // as stored.
        QTest::newRow("past the right, above the top") << QPoint(900, 10) << QSize(1000, 700) << QPoint(742, 60);
        QTest::newRow("inside") << QPoint(16, 80) << QSize(1000, 700) << QPoint(16, 80);
        QTest::newRow("past the bottom") << QPoint(300, 900) << QSize(1000, 700) << QPoint(300, 465);
        QTest::newRow("past the left") << QPoint(-40, 200) << QSize(1000, 700) << QPoint(8, 200);
    }
    void clampsThePanel() {
        QFETCH(QPoint, stored);
        QFETCH(QSize, window);
        QFETCH(QPoint, shown);
        QCOMPARE(DoctorConsultationRoomScreen::clampedPanelPosition(stored, window), shown);
    }

    void opensTheCallInTheBrowserAndOffersItAgain() {
        Room r;
        // The reply is set before open() because the room starts the case by itself, even while
        // the workspace is hidden.
        r.env.server.on("POST", kStart, FakeReply::json({{"case_id", "k1"}}));
        auto* room = r.open();
        QCOMPARE(r.env.urls->opened.size(), 1);
        QCOMPARE(r.env.urls->opened.first().toString(), QStringLiteral("https://meet.example.org/velmora-oa-1"));
        auto* again = room->findChild<QPushButton*>(QStringLiteral("openCallAgain"));
        QVERIFY(again->isVisible() && again->isEnabled());
        again->click();
        QCOMPARE(r.env.urls->opened.size(), 2);
        // The call runs in the browser, so the video area must not show a progress ring as if
        // something were still loading here.
        QVERIFY(!room->findChild<QWidget*>(QStringLiteral("videoArea"))->findChild<ProgressRing*>());
    }

    void aBrowserThatDoesNotOpenLeavesTheLinkToCopy() {
        Room r;
        // The refusal has to be in place before open(), since the first attempt to open the link
        // is made as the room opens.
        r.env.urls->refusedSchemes = {QStringLiteral("https")};
        r.env.server.on("POST", kStart, FakeReply::json({{"case_id", "k1"}}));
        auto* room = r.open();
        QTRY_COMPARE(labelText(room, QStringLiteral("callText")), QString::fromLatin1(DoctorConsultationRoomScreen::kCallNotOpenedText));
        auto* fallback = room->findChild<LinkFallback*>();
        QVERIFY(fallback && fallback->isVisible());
        QCOMPARE(fallback->linkField()->text(), QStringLiteral("https://meet.example.org/velmora-oa-1"));
        fallback->copyButton()->click();
        QCOMPARE(r.env.clipboard->text(), QStringLiteral("https://meet.example.org/velmora-oa-1"));
        // With https accepted again, the same button must bring back the normal text and hide the
        // copy field. The field is read again afterwards, so it has to be hidden rather than
        // deleted during the click.
        r.env.urls->refusedSchemes.clear();
        room->findChild<QPushButton*>(QStringLiteral("openCallAgain"))->click();
        QCOMPARE(labelText(room, QStringLiteral("callText")), QString::fromLatin1(DoctorConsultationRoomScreen::kCallOpenText));
        QVERIFY(!fallback->isVisible());
    }

    void aLinkThatIsNoWebAddressOpensNothing() {
        Room r;
        r.env.server.on("POST", kStart, FakeReply::json({{"case_id", "k1"}}));
        // The scheme is neither http nor https, so the link must not be opened on entry, and the
        // disabled button keeps it from being tried by hand.
        auto* room = r.open(appointment(), QStringLiteral("javascript:alert(1)"));
        QVERIFY(r.env.urls->opened.isEmpty());
        QVERIFY(!room->findChild<QPushButton*>(QStringLiteral("openCallAgain"))->isEnabled());
    }

    void namesAPatientWithoutAName() {
        Room r;
        r.env.server.on("POST", kStart, FakeReply::json({{"case_id", "k1"}}));
        // Only the name is left out. The id stays, so the case start still matches kStart.
        auto* room = r.open(Json{{"id", "oa-1"}});
        QCOMPARE(room->findChild<QLabel*>(QStringLiteral("roomTitle"))->text(), QStringLiteral("Patient"));
        room->setWorkspaceShown(true);
        const auto labels = room->panel()->findChildren<QLabel*>();
        bool named = false;
        // The panel's label is looked for by its text, so one match among all its labels is
        // enough.
        for (QLabel* l : labels) named = named || l->text() == QStringLiteral("Patient");
        QVERIFY(named);
    }

    void theWorkspaceTogglesWithThePanel() {
        Room r;
        r.env.server.on("POST", kStart, FakeReply::json({{"case_id", "k1"}}));
        auto* room = r.open();
        auto* mode = room->findChild<QPushButton*>(QStringLiteral("modeButton"));
        auto* icon = room->findChild<QToolButton*>(QStringLiteral("modeIcon"));
        // The caption and the tooltip name what a click will do, not the present state, so both
        // change with every switch of the workspace.
        QCOMPARE(mode->text(), QStringLiteral("Start Case Taking"));
        QCOMPARE(icon->toolTip(), QStringLiteral("Minimize to Floating Overlay"));
        QVERIFY(!room->panel()->isVisible());
        mode->click();
        QVERIFY(room->isWorkspaceShown());
        QCOMPARE(mode->text(), QStringLiteral("Expand Video"));
        QCOMPARE(icon->toolTip(), QStringLiteral("Expand to Fullscreen"));
        QVERIFY(room->panel()->isVisible());
        // The panel's own button, the toolbar icon and the banner must all switch the same state
        // as the mode button; each is tried in turn.
        room->panel()->expandButton()->click();
        QVERIFY(!room->isWorkspaceShown());
        QVERIFY(!room->panel()->isVisible());
        icon->click();
        QVERIFY(room->isWorkspaceShown());
        // The banner may not exist yet, so the null check comes first and the lookup is repeated
        // on every round of the wait.
        QTRY_VERIFY(r.page("returnToCallBanner") && r.page("returnToCallBanner")->isVisible());
        static_cast<QPushButton*>(r.page("returnToCallBanner"))->click();
        QVERIFY(!room->isWorkspaceShown());
    }

    void theMicrophoneAndCameraBelongToTheBrowser() {
        Room r;
        r.env.server.on("POST", kStart, FakeReply::json({{"case_id", "k1"}}));
        auto* room = r.open();
        for (QToolButton* b : {room->panel()->microphoneButton(), room->panel()->cameraButton()}) {
            QVERIFY(!b->isEnabled());
            QCOMPARE(b->toolTip(), QStringLiteral("Controlled in the browser"));
        }
    }

    void aDragPastTheEdgeAndBackStaysAtTheEdge() {
        Room r;
        r.env.server.on("POST", kStart, FakeReply::json({{"case_id", "k1"}}));
        auto* room = r.open();
        room->setWorkspaceShown(true);
        // This is the same right limit as in the clamping table. The check below makes sure the
        // window is wide enough for the limits not to collapse, or the drags would prove nothing.
        const int maxLeft = room->width() - 258;
        QVERIFY(maxLeft > 100);
        // To the right edge, then 100 past it, then 50 back: still at the edge.
        room->dragPanel(QPoint(maxLeft - 16, 0));
        // The first drag starts from the stored x of 16, so moving by maxLeft - 16 ends exactly on
        // the limit.
        QCOMPARE(room->panel()->x(), maxLeft);
        room->dragPanel(QPoint(100, 0));
        QCOMPARE(room->panel()->x(), maxLeft);
        room->dragPanel(QPoint(-50, 0));
        QCOMPARE(room->panel()->x(), maxLeft);
        // The stored position is not clamped, only the shown one. It went to maxLeft, then maxLeft
        // + 100, then maxLeft + 50, so the panel still sits at the edge. If the clamped value were
        // stored, the step back of 50 would already have pulled the panel off it.
        QCOMPARE(room->storedPanelPosition(), QPoint(maxLeft + 50, 80));
        room->dragPanel(QPoint(-60, 0));
        // From maxLeft + 50, a step of -60 gives maxLeft - 10, which is back inside the range, so
        // the panel follows the mouse again.
        QCOMPARE(room->panel()->x(), maxLeft - 10);
    }

    void theMouseDragsThePanelByItsBar() {
        Room r;
        r.env.server.on("POST", kStart, FakeReply::json({{"case_id", "k1"}}));
        auto* room = r.open();
        room->setWorkspaceShown(true);
        QWidget* bar = room->panel()->dragBar();
        const QPoint start = room->panel()->pos();
        const QPoint at = bar->mapToGlobal(QPoint(20, 10));
        sendMouse(bar, QEvent::MouseButtonPress, at, Qt::LeftButton);
        sendMouse(bar, QEvent::MouseMove, at + QPoint(40, 30), Qt::LeftButton);
        // Both moves are measured from the press point. The panel must end at (60, 40) from its
        // start; adding up the two offsets would give (100, 70).
        sendMouse(bar, QEvent::MouseMove, at + QPoint(60, 40), Qt::LeftButton);
        sendMouse(bar, QEvent::MouseButtonRelease, at + QPoint(60, 40), Qt::NoButton);
        QCOMPARE(room->panel()->pos(), start + QPoint(60, 40));
        QCOMPARE(room->storedPanelPosition(), DoctorConsultationRoomScreen::kInitialPanelPosition + QPoint(60, 40));
    }

    void aFailedCaseStartOffersARetry() {
        Room r;
        // The replies are used in order: first a 500, then a success without a case_id, and after
        // those the standing reply with the case.
        r.env.server.enqueue("POST", kStart, FakeReply::json({{"detail", "not yet"}}, 500));
        r.env.server.enqueue("POST", kStart, FakeReply::json({{"message", "no case"}}));
        r.env.server.on("POST", kStart, FakeReply::json({{"case_id", "k1"}}));
        auto* room = r.open();
        room->setWorkspaceShown(true);
        QTRY_VERIFY(r.page("casePreparing")->isVisible());
        QVERIFY(!room->caseId());
        QVERIFY(r.messageText().isEmpty());  // no message for a failed start
        auto* retry = room->findChild<QPushButton*>(QStringLiteral("retryCaseStart"));
        retry->click();  // a reply without a case: still preparing
        QTRY_COMPARE(r.env.server.count("POST", kStart), 2);
        // The count only shows that the second request arrived. Waiting for the start to finish
        // makes sure its reply was handled before the page is checked.
        QTRY_VERIFY(!room->isStartingCase());
        QVERIFY(r.page("casePreparing")->isVisible());
        retry->click();
        QTRY_VERIFY(r.page("caseReady") && r.page("caseReady")->isVisible());
        QCOMPARE(room->caseId(), std::optional<QString>(QStringLiteral("k1")));
        auto* notes = room->findChild<NarrativeNotesForm*>();
        QVERIFY(notes);
        // The notes and the repertorization must both work on the case just started, or their
        // entries would go to different cases.
        QCOMPARE(notes->caseId(), QStringLiteral("k1"));
        auto* panel = room->findChild<RepertorizationPanel*>();
        QVERIFY(panel);
        QCOMPARE(panel->caseId(), QStringLiteral("k1"));
        // The appointment is named by the path alone, so the start request carries no body.
        QVERIFY(r.env.server.requests("POST", kStart).first().body.isEmpty());
    }

    void aRemedyFromTheRepertorizationOpensThePrescription() {
        Room r;
        r.env.server.on("POST", kStart, FakeReply::json({{"case_id", "k1"}}));
        auto* room = r.open();
        room->setWorkspaceShown(true);
        RepertorizationPanel* panel = nullptr;
        // The panel is created only once the case has started, so the lookup is part of the wait.
        // The extra parentheses mark the assignment as intended.
        QTRY_VERIFY((panel = room->findChild<RepertorizationPanel*>()));
        panel->addToPrescription({{"id", "r1"}, {"name", "Bryonia Alba"}});
        HomeoPrescriptionDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = room->findChild<HomeoPrescriptionDialog*>()) && dialog->isVisible());
        QCOMPARE(dialog->initialRemedyName(), std::optional<QString>(QStringLiteral("Bryonia Alba")));
        QCOMPARE(dialog->appointmentId(), std::optional<QString>(QStringLiteral("oa-1")));
        dialog->reject();
        // The first dialog must be gone before the next lookup, which could otherwise find it
        // again with its remedy still set.
        QTRY_VERIFY(!room->findChild<HomeoPrescriptionDialog*>());
        room->panel()->prescriptionButton()->click();
        QTRY_VERIFY((dialog = room->findChild<HomeoPrescriptionDialog*>()) && dialog->isVisible());
        // Opened from the floating panel, the prescription starts without a remedy; nothing may be
        // left over from the earlier one.
        QVERIFY(!dialog->initialRemedyName());
        dialog->reject();
    }

    void withoutAnAppointmentIdNoPrescriptionIsOffered_data() {
        QTest::addColumn<Json>("id");
        // A null value stands for a missing key: the test removes "id" from the appointment
        // instead of storing null.
        QTest::newRow("no id") << Json();
        QTest::newRow("an empty id") << Json("");
        QTest::newRow("blanks") << Json("  ");
    }
    void withoutAnAppointmentIdNoPrescriptionIsOffered() {
        QFETCH(Json, id);
        Room r;
        Json a = appointment();
        if (id.is_null()) a.erase("id");
        else a["id"] = id;
        // The wildcard is needed because the id in the path differs between rows, so kStart would
        // not match.
        r.env.server.on("POST", QStringLiteral("/online/appointments/*"), FakeReply::json({{"case_id", "k1"}}));
        auto* room = r.open(a);
        room->setWorkspaceShown(true);
        QVERIFY(!room->panel()->prescriptionButton()->isEnabled());
        QTest::mouseClick(room->panel()->prescriptionButton(), Qt::LeftButton);
        QVERIFY(!room->findChild<HomeoPrescriptionDialog*>());
    }

    void theLeaveQuestionKeepsTheCallOnReturn() {
        Room r;
        r.env.server.on("POST", kStart, FakeReply::json({{"case_id", "k1"}}));
        auto* room = r.open();
        // The workspace was not opened here, so the case id can only come from the start made on
        // opening the room.
        QTRY_VERIFY(room->caseId());
        room->findChild<QToolButton*>(QStringLiteral("endConsultation"))->click();
        QAbstractButton* leave = nullptr;
        QTRY_VERIFY((leave = dialogButton(QStringLiteral("Leave Call"))));
        auto* stay = qobject_cast<QPushButton*>(dialogButton(QStringLiteral("Stay in Call")));
        // Return presses the default button, so it has to be the one that keeps the call.
        QVERIFY(stay && stay->isDefault());
        QVERIFY(!qobject_cast<QPushButton*>(leave)->isDefault());
        // A dynamic property is read by name; if it were not set, the value would be invalid and
        // toBool() would give false.
        QVERIFY(leave->property("destructive").toBool());
        QDialog* question = openDialogNamed(QStringLiteral("alertDialog"));
        QVERIFY(question);
        // The key goes to whichever widget has the focus, so the question must be the active
        // window first, or Return could reach the room instead.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(question));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : question, Qt::Key_Return);
        QTRY_VERIFY(!openDialogNamed(QStringLiteral("alertDialog")));
        QCOMPARE(r.current<DoctorConsultationRoomScreen>(), room);
    }

    void leavingAsksFirst() {
        Room r;
        r.env.server.on("POST", kStart, FakeReply::json({{"case_id", "k1"}}));
        auto* room = r.open();
        room->setWorkspaceShown(true);
        room->dragPanel(QPoint(40, 30));
        // The start is itself a POST. Waiting for the case puts it into the count taken below, so
        // it cannot show up later as a write caused by leaving.
        QTRY_VERIFY(room->caseId());
        // Writes only: the workspace's panels may still be reading their lists in the background.
        const auto writes = [&] {
            int n = 0;
            for (const RecordedRequest& request : r.env.server.requests()) n += request.method != "GET";
            return n;
        };
        const int requests = writes();

        // "Stay in Call" changes nothing.
        room->findChild<QToolButton*>(QStringLiteral("endConsultation"))->click();
        QAbstractButton* stay = nullptr;
        QTRY_VERIFY((stay = dialogButton(QStringLiteral("Stay in Call"))));
        QVERIFY(dialogButton(QStringLiteral("Leave Call")));
        stay->click();
        QTRY_VERIFY(!dialogButton(QStringLiteral("Stay in Call")));
        QCOMPARE(r.current<DoctorConsultationRoomScreen>(), room);
        QVERIFY(room->isWorkspaceShown());
        // The start position (16, 80) plus the drag of (40, 30). Asking to leave must not reset
        // where the panel was put.
        QCOMPARE(room->storedPanelPosition(), QPoint(56, 110));
        QCOMPARE(room->caseId(), std::optional<QString>(QStringLiteral("k1")));

        // The back button asks too; "Leave Call" closes the room and sends nothing.
        QPointer<DoctorConsultationRoomScreen> guard(room);
        // The first question must be fully finished before the room is asked to leave again. The
        // guard above turns null if the room is deleted, which a plain pointer would not show.
        QTRY_VERIFY(!room->isLeaving());
        room->findChild<QToolButton*>(QStringLiteral("roomBack"))->click();
        QAbstractButton* leave = nullptr;
        QTRY_VERIFY((leave = dialogButton(QStringLiteral("Leave Call"))));
        leave->click();
        // Leaving may delete the room or merely take it off the top of the navigation; either
        // counts as closed.
        QTRY_VERIFY(!guard || r.nav().currentPage() != guard);
        QCOMPARE(writes(), requests);
    }
};

// The class with Q_OBJECT is declared in this source file, so its generated moc code has to be
// included at the end, after the class is complete.
QTEST_MAIN(DoctorConsultationRoomScreenTest)
#include "doctor_consultation_room_screen_test.moc"
