/*
 * Tests a picker that filters a list as the user types and offers the typed text as an extra row
 * when no entry equals it. The filter rules are checked on SelectionListModel alone, without a
 * window. The remaining tests open the real dialog through Opened, which starts the pick()
 * coroutine over a host window and stores its outcome. They then send keys and clicks to the
 * search field and list, and wait for that outcome before comparing it.
 */
#include "core/widgets/searchable_selection_dialog.h"

#include "support/async_test.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QTest>
#include <QToolButton>

namespace {

// "ma" occurs in three of these, the last by way of "Manually", while "goa" matches one entry in
// full. The expected rows below depend on this wording and order.
const QStringList kEntries = {QStringLiteral("Goa"), QStringLiteral("Gujarat"), QStringLiteral("Maharashtra"),
                              QStringLiteral("Madhya Pradesh"), QStringLiteral("Other State / Region (Enter Manually)")};

// Flattens the visible rows to strings and puts "+" before a write-in row, so one list comparison
// covers the order, the text and the kind of row.
QStringList rows(const SelectionListModel& model) {
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QModelIndex i = model.index(r);
        out << (i.data(SelectionListModel::WriteInRole).toBool() ? QStringLiteral("+") : QString()) + i.data().toString();
    }
    return out;
}

// Opens the dialog over a shown window and hands it back once it is visible; the outcome lands
// in `result` when it closes.
struct Opened {
    QWidget host;
    QPointer<SearchableSelectionDialog> dialog;
    // The outer optional is empty while the dialog is open. The inner one is empty when it closed
    // without a choice, so a cancelled dialog can be told from an unfinished one.
    std::optional<std::optional<QString>> result;

    Opened(const QStringList& entries, const QString& current) {
        host.resize(800, 700);
        host.show();
        // The lambda captures nothing and takes its data as parameters, because parameters are
        // kept in the coroutine frame while captures would die with the temporary lambda at the
        // first suspension. It writes through self, so the Opened object must stay in place until
        // the dialog closes.
        fireAndForget([](Opened* self, QStringList e, QString c) -> QCoro::Task<void> {
            self->result = co_await SearchableSelectionDialog::pick(&self->host, QStringLiteral("Pick a state"), e, c);
        }(this, entries, current));
        // Looks among the children of host, so this relies on the dialog being parented to the
        // window passed to pick().
        waitUntil([this] {
            dialog = host.findChild<SearchableSelectionDialog*>();
            return dialog && dialog->isVisible();
        });
    }
    QLineEdit* search() const { return dialog->findChild<QLineEdit*>(QStringLiteral("selectionSearchField")); }
    QListView* list() const { return dialog->findChild<QListView*>(QStringLiteral("selectionList")); }
};

}  // namespace

class SearchableSelectionDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filtersAndOffersTheTypedText_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing typed: all in order") << "" << kEntries;
        // The query is trimmed before matching but keeps its case in the write-in row, hence "+MA"
        // ahead of the entries that contain "ma" in any case.
        QTest::newRow("capitals and blanks match any case")
            << "  MA  " << QStringList{"+MA", "Maharashtra", "Madhya Pradesh", "Other State / Region (Enter Manually)"};
        // "goa" equals "Goa" apart from case, so offering it again as free text would give a near
        // duplicate.
        QTest::newRow("full entry in other case: no write-in") << "goa" << QStringList{"Goa"};
        QTest::newRow("no match: only the write-in") << " Sikkim " << QStringList{"+Sikkim"};
        QTest::newRow("blanks only: all") << "   " << kEntries;
    }
    void filtersAndOffersTheTypedText() {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        SelectionListModel model(kEntries, QString());
        model.setQuery(typed);
        QCOMPARE(rows(model), expected);
    }

    void marksOnlyTheExactCurrentValue() {
        SelectionListModel exact(kEntries, QStringLiteral("Gujarat"));
        // Filtering ignores case but marking does not: "gujarat" must leave all the rows unmarked.
        SelectionListModel otherCase(kEntries, QStringLiteral("gujarat"));
        for (int r = 0; r < kEntries.size(); ++r) {
            QCOMPARE(exact.index(r).data(SelectionListModel::MarkedRole).toBool(), kEntries[r] == QStringLiteral("Gujarat"));
            QVERIFY(!otherCase.index(r).data(SelectionListModel::MarkedRole).toBool());
        }
    }

    void searchFieldHasTheFocusAndReturnTakesTheHighlightedRow() {
        Opened o(kEntries, QString());
        QVERIFY(o.dialog);
        QVERIFY(waitUntil([&] { return o.search()->hasFocus(); }));
        // The rows are now the write-in "ma", Maharashtra, Madhya Pradesh and the manual entry,
        // with the highlight on the first.
        QTest::keyClicks(o.search(), QStringLiteral("ma"));
        QTest::keyClick(o.search(), Qt::Key_Down);   // past the write-in row to the first entry
        QTest::keyClick(o.search(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return o.result.has_value(); }));
        QCOMPARE(*o.result, std::optional<QString>(QStringLiteral("Maharashtra")));
    }

    void returnAtOnceKeepsTheCurrentValue() {
        Opened o(kEntries, QStringLiteral("Madhya Pradesh"));
        // Nothing is typed or moved, so the answer depends on the highlight starting at the
        // current value. Had it started at the top, Return would give "Goa".
        QTest::keyClick(o.search(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return o.result.has_value(); }));
        QCOMPARE(*o.result, std::optional<QString>(QStringLiteral("Madhya Pradesh")));
    }

    void choosingTheWriteInReturnsTheTrimmedText() {
        Opened o(kEntries, QString());
        QTest::keyClicks(o.search(), QStringLiteral("  Sikkim "));
        QListView* list = o.list();
        // No entry contains "Sikkim", so row 0 is the write-in. visualRect() answers in viewport
        // coordinates, which is why the click goes to the viewport and not to the list itself.
        const QRect first = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
        QVERIFY(waitUntil([&] { return o.result.has_value(); }));
        QCOMPARE(*o.result, std::optional<QString>(QStringLiteral("Sikkim")));
    }

    void escapeAndCloseButtonReturnNothing() {
        {
            // Starts with a current value, so a dialog that handed it back on Escape would fail
            // the comparison with an empty optional.
            Opened o(kEntries, QStringLiteral("Goa"));
            QTest::keyClick(o.search(), Qt::Key_Escape);
            QVERIFY(waitUntil([&] { return o.result.has_value(); }));
            QCOMPARE(*o.result, std::optional<QString>());
        }
        {
            Opened o(kEntries, QStringLiteral("Goa"));
            QTest::mouseClick(o.dialog->findChild<QToolButton*>(QStringLiteral("selectionCloseButton")), Qt::LeftButton);
            QVERIFY(waitUntil([&] { return o.result.has_value(); }));
            QCOMPARE(*o.result, std::optional<QString>());
        }
    }

    void clearButtonRestoresTheListAndAnEmptyListSaysSo() {
        {
            Opened o(kEntries, QString());
            QTest::keyClicks(o.search(), QStringLiteral("zzz"));
            // No entry contains "zzz", so the one row left is the write-in.
            QCOMPARE(o.list()->model()->rowCount(), 1);
            QAction* clear = o.dialog->findChild<QAction*>(QStringLiteral("selectionClearAction"));
            QVERIFY(clear && clear->isVisible());
            // Clearing has to reset the text, the filter and the button's own visibility together.
            clear->trigger();
            QCOMPARE(o.search()->text(), QString());
            QCOMPARE(o.list()->model()->rowCount(), kEntries.size());
            QVERIFY(!clear->isVisible());
            QTest::keyClick(o.search(), Qt::Key_Escape);
        }
        {
            // With no entries and no query there are no rows at all, the case in which the message
            // shows.
            Opened o({}, QString());
            auto* empty = o.dialog->findChild<QLabel*>(QStringLiteral("selectionEmptyText"));
            QVERIFY(empty->isVisible());
            QCOMPARE(empty->text(), QStringLiteral("No matching results found."));
            // A typed "x" creates a write-in row. The list is then no longer empty, so the message
            // has to go.
            QTest::keyClicks(o.search(), QStringLiteral("x"));
            QVERIFY(!empty->isVisible());
            QTest::keyClick(o.search(), Qt::Key_Escape);
        }
    }
};

QTEST_MAIN(SearchableSelectionDialogTest)
#include "searchable_selection_dialog_test.moc"
