// The clinic's patient list: loading, filtering as the user types, opening a patient and adding one.

#include "core/theme/app_theme.h"
#include "features/patients/presentation/add_patient_screen.h"
#include "features/patients/presentation/patient_detail_screen.h"
#include "features/patients/presentation/patient_list_model.h"
#include "features/patients/presentation/patient_search_screen.h"
#include "support/screen_harness.h"

#include <QAction>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// Reads the names through the model, so the result holds the rows left by the filter, in list
// order, whether or not they are scrolled into view.
QStringList shownNames(PatientSearchScreen* screen) {
    QStringList out;
    PatientListModel* model = screen->model();
    for (int i = 0; i < model->rowCount(); ++i) out << model->data(model->index(i, 0), PatientListModel::NameRole).toString();
    return out;
}

// Serves as the sign that loading has ended with rows: it is false while another page of the
// stack, such as the error page, is in front. The stack is found by type alone, so a second
// QStackedWidget inside the screen could make this look at the wrong one.
bool listShown(PatientSearchScreen* screen) {
    return screen->findChild<QStackedWidget*>()->currentWidget() == screen->findChild<QListView*>(QStringLiteral("patientList"));
}

}  // namespace

// A test pushes the screen into its own ScreenHarness and waits for the list before it types or
// clicks, because the screen starts its load by itself and the reply comes later. With the default
// harness, clinic c1 has eight patients. Tests that need other data pass false and register their
// replies before the push.
class PatientSearchScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsAndFocusesTheSearch() {
        ScreenHarness h;
        auto* screen = h.push(new PatientSearchScreen(h.env.services(), QStringLiteral("c1")));
        QVERIFY(waitUntil([&] { return listShown(screen); }));
        QCOMPARE(shownNames(screen).size(), 8);
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/clinics/c1/patients")), 1);
        auto* search = screen->findChild<QLineEdit*>(QStringLiteral("patientSearchField"));
        // Focus arrives through the event loop, so it is waited for rather than checked at once.
        QVERIFY(waitUntil([&] { return search->hasFocus(); }));
    }

    // Reached by Tab from the search, the list outlines its current row in the primary colour.
    void theFocusedListOutlinesItsCurrentRow() {
        ScreenHarness h;
        auto* screen = h.push(new PatientSearchScreen(h.env.services(), QStringLiteral("c1")));
        QVERIFY(waitUntil([&] { return listShown(screen); }));
        auto* search = screen->findChild<QLineEdit*>(QStringLiteral("patientSearchField"));
        auto* list = screen->findChild<QListView*>(QStringLiteral("patientList"));
        // A widget reports hasFocus() only while its window is active.
        h.window->activateWindow();
        QVERIFY(waitUntil([&] { return search->hasFocus(); }));
        const QRect row = list->visualRect(list->model()->index(0, 0));
        // Takes a fresh picture on each call and reads one pixel, 8 px in from the row's left edge
        // at half its height, where the left side of the outline runs. A change to the row's
        // margins or corner radius can move the outline away from this point.
        auto edgeColour = [&] {
            const QImage shot = list->viewport()->grab().toImage();
            return shot.pixelColor(row.left() + 8, row.center().y());
        };
        const QColor primary = AppTheme::current().colors.primary;
        // Adds up the differences of the three channels, which leaves room for blended edge
        // pixels. Differences of 20, 20 and 19 give 59 and count as near; 20, 20 and 20 give 60
        // and do not.
        auto near = [](const QColor& a, const QColor& b) {
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 60;
        };
        // Without this check before Tab, a row that is painted in the primary colour at all times
        // would pass the test.
        QVERIFY(!near(edgeColour(), primary));
        QTest::keyClick(search, Qt::Key_Tab);
        QVERIFY(waitUntil([&] { return list->hasFocus(); }));
        // Tab alone makes the first row current; no arrow key is needed.
        QCOMPARE(list->currentIndex().row(), 0);
        QVERIFY(near(edgeColour(), primary));
    }

    // The typed text goes in exactly as written, and the names are expected in list order. An
    // empty emptyText means the message is not checked.
    void filtering_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("emptyText");
        // The query is trimmed and compared without regard to case, so this finds the same row as
        // "meera".
        QTest::newRow("capitals and blanks") << "  MEERA " << QStringList{"Meera Iyer"} << "";
        // The text may stand anywhere in the name: D-esh-pande and Sur-esh both contain it.
        QTest::newRow("inside a name") << "esh" << QStringList{"Rohan Deshpande", "Suresh Babu"} << "";
        QTest::newRow("digits match phones") << "12345" << QStringList{"Arjun Reddy", "Rohan Deshpande", "Ananya Gupta"} << "";
        // The message quotes the query as it is used for matching, trimmed and in lower case, not
        // as it was typed.
        QTest::newRow("no match") << "Zed " << QStringList{} << "No match for \"zed\"";
    }
    void filtering() {
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        QFETCH(QString, emptyText);
        ScreenHarness h;
        auto* screen = h.push(new PatientSearchScreen(h.env.services(), QStringLiteral("c1")));
        QVERIFY(waitUntil([&] { return listShown(screen); }));
        auto* search = screen->findChild<QLineEdit*>(QStringLiteral("patientSearchField"));
        QTest::keyClicks(search, typed);
        // Compared straight after the last key without waiting, so the filter has to run within
        // the key press. A delayed filter would break this line.
        QCOMPARE(shownNames(screen), names);
        if (!emptyText.isEmpty()) QCOMPARE(labelText(screen, QStringLiteral("patientListEmptyText")), emptyText);
        // No request per keystroke: the list is filtered on the device.
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/clinics/c1/patients*")), 1);
    }

    void clearShowsEverythingAgain() {
        ScreenHarness h;
        auto* screen = h.push(new PatientSearchScreen(h.env.services(), QStringLiteral("c1")));
        QVERIFY(waitUntil([&] { return listShown(screen); }));
        auto* search = screen->findChild<QLineEdit*>(QStringLiteral("patientSearchField"));
        auto* clear = screen->findChild<QAction*>(QStringLiteral("patientSearchFieldClear"));
        QVERIFY(!clear->isVisible());
        QTest::keyClicks(search, "   ");
        QVERIFY(!clear->isVisible());  // blanks alone are no query
        // The field now holds three blanks followed by "arj"; the blanks are ignored and one name
        // matches.
        QTest::keyClicks(search, "arj");
        QVERIFY(clear->isVisible());
        QCOMPARE(shownNames(screen).size(), 1);
        clear->trigger();
        // Clearing empties the field itself, including the blanks that were typed first, and not
        // merely the query.
        QCOMPARE(search->text(), QString());
        QCOMPARE(shownNames(screen).size(), 8);
        QVERIFY(!clear->isVisible());
    }

    void emptyClinicAndFailedLoad() {
        {
            // The inner block ends this harness, with its window and server, before the next one
            // is made.
            ScreenHarness h("owner,doctor", false);
            h.env.server.on("GET", QStringLiteral("/clinics/c1/patients"), FakeReply::json(Json::array()));
            auto* screen = h.push(new PatientSearchScreen(h.env.services(), QStringLiteral("c1")));
            QVERIFY(waitUntil([&] { return labelText(screen, QStringLiteral("patientListEmptyText")) == QStringLiteral("No patients yet"); }));
        }
        // A failed load is not an empty register: it says why and offers a retry that loads again.
        ScreenHarness h("owner,doctor", false);
        // The queued reply is used once and goes ahead of the lasting one below, so the first load
        // fails and the retry succeeds.
        h.env.server.enqueue("GET", QStringLiteral("/clinics/c1/patients"), FakeReply::json({{"detail", "Down"}}, 500));
        // The innermost braces are the members, the next pair the patient object, and the outer
        // pair the array's elements. With one level less, the array would hold the two pairs
        // ["id","p1"] and ["full_name","Asha Rao"] instead of one object.
        h.env.server.on("GET", QStringLiteral("/clinics/c1/patients"), FakeReply::json(Json::array({{{"id", "p1"}, {"full_name", "Asha Rao"}}})));
        auto* screen = h.push(new PatientSearchScreen(h.env.services(), QStringLiteral("c1")));
        auto* stack = screen->findChild<QStackedWidget*>();
        QVERIFY(waitUntil([&] { return stack->currentWidget()->objectName() == QStringLiteral("patientListError"); }));
        QCOMPARE(labelText(screen, QStringLiteral("patientListErrorText")), QStringLiteral("Down"));
        screen->findChild<QPushButton*>(QStringLiteral("patientListErrorRetry"))->click();
        QVERIFY(waitUntil([&] { return listShown(screen); }));
        QCOMPARE(shownNames(screen), QStringList({"Asha Rao"}));
        // One request from opening the screen and one from the retry.
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/clinics/c1/patients")), 2);
    }

    void missingNameShowsQuestionMarkAndStillOpens() {
        ScreenHarness h("owner,doctor", false);
        h.env.server.on("GET", QStringLiteral("/clinics/c1/patients"), FakeReply::json(Json::array({{{"id", "p9"}, {"phone", "9000000009"}}})));
        // Answers the detail screen, which is opened for p9 at the end of the test.
        h.env.server.on("GET", QStringLiteral("/clinics/c1/patients/p9"), FakeReply::json({{"id", "p9"}}));
        auto* screen = h.push(new PatientSearchScreen(h.env.services(), QStringLiteral("c1")));
        QVERIFY(waitUntil([&] { return listShown(screen); }));
        PatientListModel* model = screen->model();
        QCOMPARE(model->data(model->index(0, 0), PatientListModel::InitialRole).toString(), QStringLiteral("?"));
        // The model leaves a missing name empty; the question mark exists only in the role for the
        // initial.
        QCOMPARE(model->data(model->index(0, 0), PatientListModel::NameRole).toString(), QString());
        // Keyboard only: Down from the search field into the list, then Return opens the row.
        auto* search = screen->findChild<QLineEdit*>(QStringLiteral("patientSearchField"));
        QVERIFY(waitUntil([&] { return search->hasFocus(); }));
        QTest::keyClick(search, Qt::Key_Down);
        auto* list = screen->findChild<QListView*>(QStringLiteral("patientList"));
        // Down moves the focus within the key press, so no wait is needed. The opening of the
        // detail screen, further down, does need one.
        QVERIFY(list->hasFocus());
        // The row the keyboard is on is shown as chosen.
        QVERIFY(list->selectionModel()->isSelected(list->currentIndex()));
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return h.current<PatientDetailScreen>() != nullptr; }));
        QCOMPARE(h.current<PatientDetailScreen>()->patientId(), QStringLiteral("p9"));
    }

    void newPatientReloadsOnlyAfterASave() {
        ScreenHarness h;
        auto* screen = h.push(new PatientSearchScreen(h.env.services(), QStringLiteral("c1")));
        QVERIFY(waitUntil([&] { return listShown(screen); }));
        screen->findChild<QPushButton*>(QStringLiteral("newPatientButton"))->click();
        QVERIFY(waitUntil([&] { return h.current<AddPatientScreen>() != nullptr; }));
        h.nav().pop();  // back without saving
        QVERIFY(waitUntil([&] { return h.nav().currentPage() == screen; }));
        // A request that must not happen cannot be waited for. The pause gives a wrongly started
        // reload time to go out, and waitForReplies() then lets it finish before the count is
        // read.
        QTest::qWait(50);
        QVERIFY(h.env.waitForReplies());
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/clinics/c1/patients")), 1);

        screen->findChild<QPushButton*>(QStringLiteral("newPatientButton"))->click();
        QVERIFY(waitUntil([&] { return h.current<AddPatientScreen>() != nullptr; }));
        // Stands in for a save: the form is never filled in, and the true handed back by the page
        // is what makes the list load again.
        h.nav().pop(true);
        QVERIFY(waitUntil([&] { return h.env.server.count("GET", QStringLiteral("/clinics/c1/patients")) == 2; }));
    }

    // Thousands of patients filter key by key on the device, with no request per key (the time a
    // key takes is measured by bench/patient_search_bench.cpp).
    void fiveThousandPatientsFilterKeyByKey() {
        ScreenHarness h("owner,doctor", false);
        h.env.server.on("GET", QStringLiteral("/clinics/c1/patients"), FakeReply::json(ClinicFixtures::manyPatients(5000)));
        auto* screen = h.push(new PatientSearchScreen(h.env.services(), QStringLiteral("c1")));
        QVERIFY(waitUntil([&] { return listShown(screen); }));
        QCOMPARE(screen->model()->rowCount(), 5000);
        auto* search = screen->findChild<QLineEdit*>(QStringLiteral("patientSearchField"));
        // Starts at 5000, the unfiltered count, so the first key is held to the rule as well.
        int previous = screen->model()->rowCount();
        for (const QChar c : QStringLiteral("meera menon 4")) {
            QTest::keyClick(search, c.toLatin1());
            // A name that contains the longer text also contains the shorter one, so rows can only
            // drop out. Equal counts are allowed because a trailing blank is trimmed: "meera "
            // finds the same rows as "meera".
            QVERIFY(screen->model()->rowCount() <= previous);  // each key narrows the list
            previous = screen->model()->rowCount();
        }
        // With no rows left the loop below would check nothing and still pass.
        QVERIFY(screen->model()->rowCount() > 0);
        for (const QString& name : shownNames(screen)) QVERIFY(name.toLower().contains(QStringLiteral("meera menon 4")));
        QCOMPARE(h.env.server.count("GET", QStringLiteral("/clinics/c1/patients")), 1);
    }
};

// Widgets, focus and grabbed pictures need a full QApplication, which this macro creates when Qt
// Widgets is in use.
QTEST_MAIN(PatientSearchScreenTest)
#include "patient_search_screen_test.moc"
