// The unified records: filters and their counts, search requests, errors with a retry, stale
// replies, and the case-history sheet.

#include "core/widgets/bottom_sheet.h"
#include "features/patients/presentation/case_history_model.h"
#include "features/patients/presentation/patient_case_history_sheet.h"
#include "features/patients/presentation/unified_patient_records_screen.h"
#include "features/patients/presentation/unified_records_model.h"
#include "features/patients/presentation/record_widgets.h"
#include "support/screen_harness.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// The path without its query. Routes and counts use it as it stands, and the expected targets add
// the query to it.
const QString kRecords = QStringLiteral("/clinics/c1/patients/unified-records");

// Gives the request targets in order of arrival, query included and still percent-encoded, so a
// test can check both what was sent and how often. Where a test uses open(), the first entry is
// the load made by opening the screen.
QList<QByteArray> targets(ScreenHarness& h) {
    QList<QByteArray> out;
    for (const RecordedRequest& r : h.env.server.requests("GET", kRecords)) out << r.target;
    return out;
}

// Compares the object name of the page in front. The check of current covers a stack that has no
// page yet.
bool showing(UnifiedPatientRecordsScreen* s, const char* page) {
    QWidget* current = s->findChild<QStackedWidget*>()->currentWidget();
    return current && current->objectName() == QLatin1String(page);
}

// Returns the whole caption, so a comparison covers the label and the count in brackets together.
QString chip(UnifiedPatientRecordsScreen* s, const char* name) { return s->findChild<QPushButton*>(QString::fromLatin1(name))->text(); }

// Pushes the screen and returns once loading has ended, whether with rows, with none or with an
// error. The result of the wait is not checked here, so a test that depends on one of these pages
// verifies it itself. Replies that differ from the harness's own must be registered before this
// call if they are meant for the first load.
UnifiedPatientRecordsScreen* open(ScreenHarness& h) {
    auto* s = h.push(new UnifiedPatientRecordsScreen(h.env.services(), QStringLiteral("c1")));
    waitUntil([&] { return showing(s, "recordsList") || showing(s, "recordsEmpty") || showing(s, "recordsError"); });
    return s;
}

}  // namespace

// Two kinds of test stand side by side. rowRules and weights call static functions on parsed JSON
// and need no window. The others drive the screen or the sheet in a ScreenHarness and compare
// three things: the page in front, the model's rows and the requests the server recorded.
class UnifiedPatientRecordsScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowRules() {
        const Json textTrue = Json::parse(R"({"is_online_patient":"true","phone":"98"})");
        // Only a JSON boolean counts as online. The text "true" does not, so the row is treated as
        // offline and its phone is shown below.
        QVERIFY(!UnifiedRecordsModel::isOnline(textTrue));
        QCOMPARE(UnifiedRecordsModel::detailsLine(textTrue), QStringLiteral("Gender: —   Phone: 98"));
        // The row carries a phone number, but for an online patient the line puts a fixed text in
        // its place.
        QCOMPARE(UnifiedRecordsModel::detailsLine(Json::parse(R"({"is_online_patient":true,"phone":"98","gender":"Male"})")),
                 QStringLiteral("Gender: Male   Mobile Protected"));
        QCOMPARE(UnifiedRecordsModel::caseCountText(Json::parse(R"({"case_count":1})")), QStringLiteral("1 Case History Record"));
        // A missing count reads as 0. Only exactly 1 takes the singular.
        QCOMPARE(UnifiedRecordsModel::caseCountText(Json::object()), QStringLiteral("0 Case History Records"));
        // A count sent as 2.0 is written as 2, without the decimal part.
        QCOMPARE(UnifiedRecordsModel::caseCountText(Json::parse(R"({"case_count":2.0})")), QStringLiteral("2 Case History Records"));
    }

    void filtersCountTheHeldRows() {
        ScreenHarness h;
        auto* s = open(h);
        QVERIFY(showing(s, "recordsList"));
        QCOMPARE(chip(s, "chipAll"), QStringLiteral("All (4)"));
        QCOMPARE(chip(s, "chipOffline"), QStringLiteral("Offline In-Clinic (2)"));
        QCOMPARE(chip(s, "chipOnline"), QStringLiteral("Online Video (2)"));
        s->findChild<QPushButton*>(QStringLiteral("chipOffline"))->click();
        // The counts are taken from the rows now held, not from the whole clinic. The offline
        // reply brings two rows, so "All" falls from 4 to 2 and "Online Video" to 0. Waiting for
        // this caption also means that the reply has been applied.
        QVERIFY(waitUntil([&] { return chip(s, "chipAll") == QStringLiteral("All (2)"); }));
        QCOMPARE(chip(s, "chipOffline"), QStringLiteral("Offline In-Clinic (2)"));
        QCOMPARE(chip(s, "chipOnline"), QStringLiteral("Online Video (0)"));
        QVERIFY(s->findChild<QPushButton*>(QStringLiteral("chipOffline"))->isChecked());
        // Pressing the selected chip again sends nothing.
        s->findChild<QPushButton*>(QStringLiteral("chipOffline"))->click();
        s->findChild<QPushButton*>(QStringLiteral("chipOnline"))->click();
        // Three requests are the opening load, offline and online. A request from the repeated
        // press would have come before the online one and would break the comparison of the list
        // below.
        QVERIFY(waitUntil([&] { return targets(h).size() == 3; }));
        QCOMPARE(targets(h), (QList<QByteArray>{kRecords.toUtf8() + "?patient_type=all", kRecords.toUtf8() + "?patient_type=offline",
                                                kRecords.toUtf8() + "?patient_type=online"}));
    }

    void searching() {
        ScreenHarness h;
        auto* s = open(h);
        auto* search = s->findChild<QLineEdit*>(QStringLiteral("recordsSearch"));
        QVERIFY(waitUntil([&] { return search->hasFocus(); }));
        QTest::keyClicks(search, " meera iyer");
        // Gives a request wrongly sent by typing time to reach the server before the count is
        // read.
        QTest::qWait(30);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(targets(h).size(), 1);  // typing alone sends nothing
        QTest::keyClick(search, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return targets(h).size() == 2; }));
        QCOMPARE(targets(h).back(), kRecords.toUtf8() + "?patient_type=all&q=%20meera%20iyer");  // as typed
        // The server's reply to this search holds a single row, so the row count shows that it has
        // replaced the first four.
        QVERIFY(waitUntil([&] { return s->model()->rowCount() == 1; }));
        // A chip fetches with the trimmed text.
        s->findChild<QPushButton*>(QStringLiteral("chipOffline"))->click();
        QVERIFY(waitUntil([&] { return targets(h).size() == 3; }));
        QCOMPARE(targets(h).back(), kRecords.toUtf8() + "?patient_type=offline&q=meera%20iyer");
        s->findChild<QAction*>(QStringLiteral("recordsSearchClear"))->trigger();
        // Clearing sends a request of its own. The chosen chip stays in force, and the q parameter
        // is left out altogether rather than sent empty.
        QVERIFY(waitUntil([&] { return targets(h).size() == 4; }));
        QCOMPARE(targets(h).back(), kRecords.toUtf8() + "?patient_type=offline");
        QCOMPARE(search->text(), QString());
    }

    void nothingFound() {
        ScreenHarness h;
        // Set before open(), so that it already answers the first load in place of the harness's
        // four rows.
        h.env.server.on("GET", kRecords, FakeReply::json(Json::array()));
        auto* s = open(h);
        QVERIFY(showing(s, "recordsEmpty"));
        QCOMPARE(labelText(s, QStringLiteral("recordsEmptyText")), QStringLiteral("No matching patients found"));
    }

    void failureShowsTheErrorAndRetryKeepsTheFilter() {
        ScreenHarness h;
        auto* s = open(h);
        // Queued after open(), so it meets the chip's request and not the first load. It is used
        // once, which leaves the usual reply for the retry.
        h.env.server.enqueue("GET", kRecords, FakeReply::json({{"detail", "Access denied"}}, 403));
        s->findChild<QPushButton*>(QStringLiteral("chipOnline"))->click();
        QVERIFY(waitUntil([&] { return showing(s, "recordsError"); }));
        // The text is the screen's own wording followed by the detail from the server's reply.
        QCOMPARE(labelText(s, QStringLiteral("recordsErrorText")), QStringLiteral("Could not load patient records: Access denied"));
        QCOMPARE(s->model()->rowCount(), 4);  // the previous rows stay
        s->findChild<QPushButton*>(QStringLiteral("recordsErrorRetry"))->click();
        QVERIFY(waitUntil([&] { return showing(s, "recordsList"); }));
        // The retry repeats the request that failed, with the online filter, and does not go back
        // to "all".
        QCOMPARE(targets(h).back(), kRecords.toUtf8() + "?patient_type=online");
        QCOMPARE(s->model()->rowCount(), 2);
    }

    void aReplyOfTheWrongShapeEndsTheLoading() {
        ScreenHarness h;
        // The status is a success and the JSON is valid, but the rows are wrapped in an object
        // where a list is expected. The screen has to treat this as an error, since otherwise it
        // would stay on its loading page.
        h.env.server.on("GET", kRecords, FakeReply::json({{"rows", Json::array()}}));
        auto* s = open(h);
        QVERIFY(showing(s, "recordsError"));
    }

    void aLateReplyOfAnEarlierFilterIsDropped() {
        ScreenHarness h;
        auto* s = open(h);
        // The slow reply holds the full set of four records. If it were applied after the online
        // one, the row count would be 4 and not 2.
        FakeReply slow = FakeReply::json(ClinicFixtures::unifiedRecords());
        slow.delayMs = 300;
        h.env.server.enqueue("GET", kRecords, slow);
        s->findChild<QPushButton*>(QStringLiteral("chipOffline"))->click();  // slow, answered last
        // Pressed without waiting for the first chip's reply, so both requests are open at the
        // same time.
        s->findChild<QPushButton*>(QStringLiteral("chipOnline"))->click();
        QVERIFY(waitUntil([&] { return targets(h).size() == 3; }));
        // Without this wait the checks could run before the slow reply had arrived and would prove
        // nothing about it.
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(s->model()->rowCount(), 2);
        QCOMPARE(chip(s, "chipOnline"), QStringLiteral("Online Video (2)"));
        QCOMPARE(chip(s, "chipOffline"), QStringLiteral("Offline In-Clinic (0)"));
    }

    void historySheet() {
        ScreenHarness h;
        auto* s = open(h);
        auto* records = s->findChild<QListView*>(QStringLiteral("recordsList"));
        records->setFocus();
        // Return opens the current row, so row 0, Meera Iyer with id p1, is made current first.
        records->setCurrentIndex(s->model()->index(0, 0));
        QTest::keyClick(records, Qt::Key_Return);
        PatientCaseHistorySheet* sheet = nullptr;
        // The sheet is looked up again on each turn of the wait, because it does not exist at
        // first. Two entries mean that the history has arrived as well, so the labels and rows
        // below can be read without further waiting.
        QVERIFY(waitUntil([&] { return (sheet = h.window->findChild<PatientCaseHistorySheet*>()) && sheet->entries().size() == 2; }));
        // Opens tall and may be dragged between half and nearly all of the window.
        const SheetHeights heights = BottomSheet::of(sheet)->heights();
        QCOMPARE(QList<double>({heights.initial, heights.minimum, heights.maximum}), QList<double>({0.85, 0.5, 0.95}));
        QCOMPARE(labelText(sheet, QStringLiteral("historyPatientName")), QStringLiteral("Meera Iyer"));
        QCOMPARE(labelText(sheet, QStringLiteral("historyUniqueId")), QStringLiteral("VL-OFF-1001"));
        QCOMPARE(labelText(sheet, QStringLiteral("historyKind")), QStringLiteral("In-Person Clinic Case Taking & Narrative Notes"));
        // The id of the chosen row has to appear in the path, and opening the sheet loads the
        // history just once.
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/clinics/c1/appointments/patients/p1/history")), 1);
        // The cases are rows of the list's model, in the server's order; the first starts open.
        auto* list = sheet->findChild<QListView*>(QStringLiteral("historyList"));
        // The positions of rows and the keyboard focus used further down need a list that is on
        // screen.
        QVERIFY(waitUntil([&] { return list->isVisible(); }));
        QCOMPARE(list->model()->rowCount(), 2);
        const QModelIndex first = list->model()->index(0, 0);
        const QModelIndex second = list->model()->index(1, 0);
        QCOMPARE(first.data().toString(), QStringLiteral("Migraine"));
        QCOMPARE(first.data(CaseHistoryModel::SubtitleRole).toString(), QStringLiteral("2026-12-10 10:42 · Status: DRAFT"));
        QVERIFY(first.data(CaseHistoryModel::ExpandedRole).toBool());
        QVERIFY(!second.data(CaseHistoryModel::ExpandedRole).toBool());
        // Each text is the rubric's label with the word for its weight in brackets, the same words
        // that the weights test checks one by one.
        QCOMPARE(first.data(CaseHistoryModel::RubricsRole).toStringList(),
                 (QStringList{"Head, pain, right side (Keynote)", "Head, pain, sun, from exposure to (Important)",
                              "Stomach, nausea, headache, during (Minor)"}));
        QCOMPARE(first.data(CaseHistoryModel::SlipCodesRole).toStringList(), QStringList{"Slip Code: RX-2041"});
        QCOMPARE(first.data(CaseHistoryModel::MedicinesRole).toStringList(),
                 QStringList{"• Natrum Muriaticum 200C | 4 pills twice daily (Before food)"});
        // The second case: notes of blanks only, no rubrics, no prescriptions.
        QCOMPARE(second.data().toString(), QStringLiteral("Eczema on hands"));
        QCOMPARE(second.data(CaseHistoryModel::SubtitleRole).toString(), QStringLiteral("2026-11-02 18:05 · Status: FINAL"));
        // Notes made of blanks count as missing: the chief complaint stays, and a fixed sentence
        // takes the place of the notes.
        QCOMPARE(second.data(CaseHistoryModel::NotesRole).toString(),
                 QStringLiteral("Chief complaint: Eczema on hands\nNo additional narrative notes recorded."));
        QCOMPARE(second.data(CaseHistoryModel::RubricsRole).toStringList(), QStringList());
        QCOMPARE(second.data(CaseHistoryModel::SlipCodesRole).toStringList(), QStringList());

        // The focus starts on the sheet; Tab goes by the close button to the list, on the first
        // case. The arrows move between cards; Return, Enter and Space open or close the current one.
        QCOMPARE(QApplication::focusWidget(), sheet);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("historyClose"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
        // The list makes its first case current when the focus arrives, so Return works without an
        // arrow key before it.
        QCOMPARE(list->currentIndex(), first);
        QTest::keyClick(list, Qt::Key_Return);
        // The first case started open, so this first Return closes it.
        QVERIFY(!first.data(CaseHistoryModel::ExpandedRole).toBool());
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex(), second);
        // Measured while the card is closed. It is the base for both later checks, that the card
        // grows and that it returns to the same height.
        const int closedHeight = list->visualRect(second).height();
        // Qt reports the Enter key of the number pad as Key_Enter, apart from the main Key_Return,
        // so the list has to handle both.
        QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(second.data(CaseHistoryModel::ExpandedRole).toBool());
        // The opened card grows to show its details.
        QVERIFY(waitUntil([&] { return list->visualRect(second).height() > closedHeight + 100; }));
        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(!second.data(CaseHistoryModel::ExpandedRole).toBool());
        // The state changes with the key, but the new row height may follow later through the
        // event loop, so it is waited for.
        QVERIFY(waitUntil([&] { return list->visualRect(second).height() == closedHeight; }));
        QVERIFY(!first.data(CaseHistoryModel::ExpandedRole).toBool());
        // A click on a card's header opens it; a click in the details of an open card leaves it open.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CaseHistoryDelegate::headerRect(list->visualRect(first), 0).center());
        QVERIFY(first.data(CaseHistoryModel::ExpandedRole).toBool());
        QCOMPARE(list->currentIndex(), first);
        QVERIFY(waitUntil([&] { return list->visualRect(first).height() > closedHeight + 100; }));
        // Read only after the card has grown; a rectangle taken earlier would still describe the
        // closed card.
        const QRect firstRect = list->visualRect(first);
        // The point lies 40 px above the bottom edge. The open card is more than 100 px taller
        // than a closed one, so this falls in the details, well below the header.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(firstRect.center().x(), firstRect.bottom() - 40));
        QVERIFY(first.data(CaseHistoryModel::ExpandedRole).toBool());
        QVERIFY(!second.data(CaseHistoryModel::ExpandedRole).toBool());
        // The list has the focus, so Escape must get through from there to the sheet.
        QTest::keyClick(list, Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !h.window->findChild<PatientCaseHistorySheet*>(); }));
    }

    // However long the history, the sheet holds the same widgets: the cases are painted rows.
    void aLongHistoryIsPaintedRows() {
        ScreenHarness h;
        // The task is not waited for, because the test has to work with the sheet while it is
        // open.
        fireAndForget(PatientCaseHistorySheet::show(h.window.get(), h.env.services(), "c1", "p2", "Arjun Reddy", "VL-OFF-1002", false));
        PatientCaseHistorySheet* sheet = nullptr;
        QVERIFY(waitUntil([&] { return (sheet = h.window->findChild<PatientCaseHistorySheet*>()) &&
                                       sheet->findChild<QStackedWidget*>()->currentWidget()->objectName() == QStringLiteral("historyEmpty"); }));
        // Counted on a sheet without cases, as the measure for the long history below.
        const qsizetype widgetsOfAnEmptyHistory = sheet->findChildren<QWidget*>().size();
        QTest::keyClick(sheet, Qt::Key_Escape);
        // The first sheet has to be gone before the next is shown; otherwise findChild could
        // return the old one.
        QVERIFY(waitUntil([&] { return !h.window->findChild<PatientCaseHistorySheet*>(); }));

        Json history = Json::array();
        for (int i = 0; i < 200; ++i) {
            // The number in the complaint matches the row, so a title shows which case a row
            // holds. A single rubric gives each card some details to paint.
            history.push_back({{"created_at", "2026-01-01"}, {"chief_complaint", "Complaint " + std::to_string(i)}, {"status", "final"},
                               {"rubrics", Json::array({{{"label", "Mind, anxiety"}, {"weight", 3}}})}});
        }
        h.env.server.on("GET", QStringLiteral("/clinics/c1/appointments/patients/p1/history"), FakeReply::json({{"history", history}}));
        fireAndForget(PatientCaseHistorySheet::show(h.window.get(), h.env.services(), "c1", "p1", "Meera Iyer", "VL-OFF-1001", false));
        QVERIFY(waitUntil([&] { return (sheet = h.window->findChild<PatientCaseHistorySheet*>()) && sheet->entries().size() == 200; }));
        auto* list = sheet->findChild<QListView*>(QStringLiteral("historyList"));
        QVERIFY(waitUntil([&] { return list->isVisible(); }));
        QCOMPARE(list->model()->rowCount(), 200);
        // Equal counts mean that no widget is made per case. With even one for each card there
        // would be 200 more than on the empty sheet.
        QCOMPARE(sheet->findChildren<QWidget*>().size(), widgetsOfAnEmptyHistory);
        // From the end, one card up: Return opens that case and it is in view.
        list->setFocus();
        // End goes to the last row, 199, and Up from there to 198.
        QTest::keyClick(list, Qt::Key_End);
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
        const QModelIndex chosen = list->model()->index(198, 0);
        QCOMPARE(list->currentIndex(), chosen);
        QCOMPARE(chosen.data().toString(), QStringLiteral("Complaint 198"));
        QList<int> open;
        for (int row = 0; row < 200; ++row) {
            if (list->model()->index(row, 0).data(CaseHistoryModel::ExpandedRole).toBool()) open << row;
        }
        // Row 0 is open from the start and Return added row 198. Opening a card leaves the others
        // as they are, and no other row may have opened.
        QCOMPARE(open, (QList<int>{0, 198}));
        // Opening the card changes its height and may shift the rows, so the view is given time to
        // settle.
        QVERIFY(waitUntil([&] { return list->viewport()->rect().intersects(list->visualRect(chosen)); }));
    }

    void historySheetStates() {
        ScreenHarness h;
        fireAndForget(PatientCaseHistorySheet::show(h.window.get(), h.env.services(), "c1", "p2", "Arjun Reddy", "VL-OFF-1002", false));
        PatientCaseHistorySheet* sheet = nullptr;
        QVERIFY(waitUntil([&] { return (sheet = h.window->findChild<PatientCaseHistorySheet*>()) &&
                                       sheet->findChild<QStackedWidget*>()->currentWidget()->objectName() == QStringLiteral("historyEmpty"); }));
        // Closes the sheet with its button; the other tests do it with Escape. The wait below
        // makes sure that the next sheet found is the new one.
        sheet->findChild<QAbstractButton*>(QStringLiteral("historyClose"))->click();
        QVERIFY(waitUntil([&] { return !h.window->findChild<PatientCaseHistorySheet*>(); }));

        // Has to be in place before the sheet is shown, because showing it starts the load.
        h.env.server.on("GET", QStringLiteral("/clinics/c1/appointments/patients/op1/history"), FakeReply::json({{"detail", "Not your patient"}}, 403));
        // The last argument marks the patient as online, which selects the teleconsultation
        // heading checked below.
        fireAndForget(PatientCaseHistorySheet::show(h.window.get(), h.env.services(), "c1", "op1", "Nikhil", "VL-ON-2044", true));
        QVERIFY(waitUntil([&] { return labelText(h.window.get(), QStringLiteral("historyErrorText")) ==
                                       QStringLiteral("Could not load clinical history: Not your patient"); }));
        QCOMPARE(labelText(h.window.get(), QStringLiteral("historyKind")),
                 QStringLiteral("Online Teleconsultation Case History (Strict Doctor Isolation)"));
        // A failed load is not the end: "Try Again" asks once more and shows what arrives.
        auto* retry = h.window->findChild<QAbstractButton*>(QStringLiteral("historyErrorRetry"));
        QVERIFY(retry);
        // The focus moves to the retry button by itself, so a keyboard user can press Space at
        // once.
        QVERIFY(waitUntil([&] { return retry->hasFocus(); }));
        // Replaces the 403 reply before the key press, so the second request gets an empty history
        // and a successful status.
        h.env.server.on("GET", QStringLiteral("/clinics/c1/appointments/patients/op1/history"), FakeReply::json({{"history", Json::array()}}));
        QTest::keyClick(retry, Qt::Key_Space);
        // The pointer still refers to the sheet closed earlier, so it must be fetched again before
        // use.
        sheet = h.window->findChild<PatientCaseHistorySheet*>();
        QVERIFY(waitUntil([&] { return sheet->findChild<QStackedWidget*>()->currentWidget()->objectName() == QStringLiteral("historyEmpty"); }));
        // The failed load and the retry, with no further attempts in between.
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/clinics/c1/appointments/patients/op1/history")), 2);
    }

    void weights_data() {
        // The weight is held as JSON text, so that null and a fraction can stand in the same
        // column as whole numbers.
        QTest::addColumn<QByteArray>("weight");
        QTest::addColumn<QString>("label");
        QTest::newRow("1") << QByteArray("1") << "Minor";
        QTest::newRow("2") << QByteArray("2") << "Important";
        QTest::newRow("3") << QByteArray("3") << "Keynote";
        // The fraction is cut off, not rounded: 3.7 becomes 3. Rounded to 4 it would fall outside
        // the known weights and read "Important", as 5 does.
        QTest::newRow("3.7 cut") << QByteArray("3.7") << "Keynote";
        // Null stands for a rubric without a weight and gets the middle label, not the lowest.
        QTest::newRow("missing") << QByteArray("null") << "Important";
        // A number outside 1 to 3 is not moved to the nearest end, which would give "Keynote"; it
        // falls back to "Important" like a missing one.
        QTest::newRow("5") << QByteArray("5") << "Important";
    }
    void weights() {
        QFETCH(QByteArray, weight);
        QFETCH(QString, label);
        // The label is worked out from the JSON value alone, so no sheet or window has to exist.
        QCOMPARE(PatientCaseHistorySheet::weightLook(Json::parse(weight.toStdString())).label, label);
    }
};

QTEST_MAIN(UnifiedPatientRecordsScreenTest)
#include "unified_patient_records_screen_test.moc"
