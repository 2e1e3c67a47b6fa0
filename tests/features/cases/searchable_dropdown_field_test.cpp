// The searchable dropdown field and its picker sheet, driven with the keyboard and the mouse.

#include "core/widgets/bottom_sheet.h"
#include "features/cases/presentation/searchable_dropdown_field.h"
#include "support/async_test.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Checks the dropdown field and its picker sheet by clicking and typing as a user would. Host
// shows a field in a window, opens the sheet by clicking the field, and finds the sheet again
// among the window's children. A choice travels from the sheet to the field, which reports it
// through valueChosen but does not store it; the owner does that with setValue. The sheet opens
// and closes through the event loop, so tests wait for it to appear, take focus or disappear
// before going on.
struct Host {
    explicit Host(QStringList options, std::optional<QString> value = std::nullopt) {
        window.resize(600, 700);
        auto* layout = new QVBoxLayout(&window);
        field = new SearchableDropdownField(QStringLiteral("Location"), u"search", std::move(options), value, &window);
        layout->addWidget(field);
        layout->addStretch(1);
        window.show();
        // Focus and mouse positions can only be relied on once the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // Returns null if no sheet turns up in time. Call it again only after sheetClosed() has
    // passed, or the lookup may find the old sheet.
    DropdownPickerSheet* open() {
        field->click();
        DropdownPickerSheet* sheet = nullptr;
        waitUntil([&] { return (sheet = window.findChild<DropdownPickerSheet*>()) != nullptr; });
        return sheet;
    }
    // Waits until the sheet is gone from the window's children; one that is merely hidden still
    // counts as open.
    bool sheetClosed() {
        return waitUntil([&] { return window.findChild<DropdownPickerSheet*>() == nullptr; });
    }
    // Reads the model's rows, so it gives the options left after filtering, in the order they are
    // listed.
    QStringList shown(DropdownPickerSheet* sheet) const {
        QStringList out;
        for (int i = 0; i < sheet->model()->rowCount(); ++i) out << sheet->model()->optionAt(i);
        return out;
    }
    // Owns the field as its parent widget, so the field goes away together with the host.
    QWidget window;
    SearchableDropdownField* field = nullptr;
};

}  // namespace

class SearchableDropdownFieldTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyValueIsUnchosen() {
        // The optional is set but holds an empty text, which must count the same as having no
        // value.
        Host host({"Knee"}, QString());
        QVERIFY(!host.field->hasChoice());
        QCOMPARE(host.field->shownText(), QStringLiteral("Tap to select"));
        host.field->setValue(QStringLiteral("Knee"));
        QCOMPARE(host.field->shownText(), QStringLiteral("Knee"));
    }

    void filtering_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{"Right knee", "Left knee", "Head", "Behind knee"};
        // The query is trimmed before matching, so blanks alone filter nothing out.
        QTest::newRow("blank") << "   " << all;
        QTest::newRow("blanks and capitals") << "  KNEE " << QStringList{"Right knee", "Left knee", "Behind knee"};
        // Matching looks anywhere in the text: "ea" sits inside "Head" and in none of the knee
        // entries.
        QTest::newRow("middle of a word") << "ea" << QStringList{"Head"};
        QTest::newRow("nothing") << "elbow" << QStringList{};
    }
    void filtering() {
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        Host host({"Right knee", "Left knee", "Head", "Behind knee"});
        DropdownPickerSheet* sheet = host.open();
        QVERIFY(sheet);
        QVERIFY(waitUntil([&] { return sheet->searchField()->hasFocus(); }));
        QTest::keyClicks(sheet->searchField(), query);
        QCOMPARE(host.shown(sheet), shown);
        // The hint is built from the field's label in lower case, here "Location".
        QCOMPARE(sheet->searchField()->placeholderText(), QStringLiteral("Search location..."));
    }

    void typingAndReturnChoosesTheFirstMatch() {
        Host host({"Head", "Right knee", "Left knee"});
        QSignalSpy chosen(host.field, &SearchableDropdownField::valueChosen);
        DropdownPickerSheet* sheet = host.open();
        QVERIFY(waitUntil([&] { return sheet->searchField()->hasFocus(); }));
        const SheetHeights heights = BottomSheet::of(sheet)->heights();
        QCOMPARE(QList<double>({heights.initial, heights.minimum, heights.maximum}), QList<double>({0.7, 0.4, 0.9}));
        QTest::keyClicks(sheet->searchField(), "knee");
        // "knee" leaves "Right knee" and "Left knee" with the first one current. Down moves to the
        // second, so Return gives "Left knee"; the arrow works although the focus is in the search
        // box.
        QTest::keyClick(sheet->searchField(), Qt::Key_Down);
        QTest::keyClick(sheet->searchField(), Qt::Key_Return);
        QVERIFY(host.sheetClosed());
        QVERIFY(waitUntil([&] { return chosen.size() == 1; }));
        QCOMPARE(chosen.front().front().toString(), QStringLiteral("Left knee"));
        // The field keeps no choice of its own.
        QVERIFY(!host.field->hasChoice());
    }

    void customValue() {
        Host host({});
        QSignalSpy chosen(host.field, &SearchableDropdownField::valueChosen);
        DropdownPickerSheet* sheet = host.open();
        QCOMPARE(sheet->model()->rowCount(), 0);  // only the custom entry
        auto* custom = sheet->findChild<QLineEdit*>(QStringLiteral("pickerCustom"));
        QTest::keyClicks(custom, "   ");
        sheet->findChild<QPushButton*>(QStringLiteral("pickerUse"))->click();
        // Leaves time for a wrongly accepted entry to close the sheet before the check below.
        QTest::qWait(50);
        QVERIFY(host.window.findChild<DropdownPickerSheet*>());  // blanks are ignored
        // setText replaces the blanks typed before. Return here acts like the Use button, and the
        // outer blanks are trimmed off the result.
        custom->setText(QStringLiteral("  Left little finger "));
        QTest::keyClick(custom, Qt::Key_Return);
        QVERIFY(host.sheetClosed());
        QVERIFY(waitUntil([&] { return chosen.size() == 1; }));
        QCOMPARE(chosen.front().front().toString(), QStringLiteral("Left little finger"));
    }

    void currentValueIsCheckedAndCanBeChosenAgain() {
        // "Knee" is listed twice on purpose: the check mark goes by text, so rows 0 and 2 both
        // carry it.
        Host host({"Knee", "Head", "Knee"}, QStringLiteral("Knee"));
        QSignalSpy chosen(host.field, &SearchableDropdownField::valueChosen);
        DropdownPickerSheet* sheet = host.open();
        const auto checked = [&](int row) {
            return sheet->model()->data(sheet->model()->index(row, 0), PickerOptionsModel::CheckedRole).toBool();
        };
        QVERIFY(checked(0));
        QVERIFY(!checked(1));
        QVERIFY(checked(2));
        QListView* list = sheet->list();
        // visualRect() is given in viewport coordinates, so the click has to go to the viewport
        // and not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(sheet->model()->index(0, 0)).center());
        QVERIFY(host.sheetClosed());
        QVERIFY(waitUntil([&] { return chosen.size() == 1; }));
        // Choosing the value that is already set is still reported.
        QCOMPARE(chosen.front().front().toString(), QStringLiteral("Knee"));
    }

    void escapeAndCloseChooseNothing() {
        Host host({"Knee"});
        QSignalSpy chosen(host.field, &SearchableDropdownField::valueChosen);
        DropdownPickerSheet* sheet = host.open();
        QVERIFY(waitUntil([&] { return sheet->searchField()->hasFocus(); }));
        QTest::keyClick(sheet->searchField(), Qt::Key_Escape);
        QVERIFY(host.sheetClosed());
        // The sheet can be opened a second time after Escape, and its close button must choose
        // nothing either.
        sheet = host.open();
        sheet->findChild<QAbstractButton*>(QStringLiteral("pickerClose"))->click();
        QVERIFY(host.sheetClosed());
        // valueChosen may follow after the sheet has closed, so a late signal gets time to show up
        // before the count.
        QTest::qWait(50);
        QCOMPARE(chosen.size(), 0);
    }
};

// Widgets and focus need the full application object, not just the core one.
QTEST_MAIN(SearchableDropdownFieldTest)
#include "searchable_dropdown_field_test.moc"
