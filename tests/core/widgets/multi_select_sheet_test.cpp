// The shared multi-select control: the exclusive option, unlisted restored entries, the field's
// text and the sheet's Done count, driven through the real sheet.

#include "core/widgets/bottom_sheet.h"
#include "core/widgets/multi_select_sheet.h"
#include "support/async_test.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

namespace {

// A click on the check box itself, where its indicator is.
void tick(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }

}  // namespace

// The list rules and the texts are tested on plain string lists first, without any widget. The
// last test then runs the same rules through a field, its sheet and real clicks, and checks that
// field, signal, boxes and Done button stay in step.
class MultiSelectSheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void toggled_data() {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("none");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("none clears the rest") << QStringList{"A", "B"} << "None" << true << "None" << QStringList{"None"};
        QTest::newRow("unticking none empties") << QStringList{"None"} << "None" << false << "None" << QStringList{};
        QTest::newRow("a tick removes none") << QStringList{"None"} << "A" << true << "None" << QStringList{"A"};
        // Ticking an option that is already in the list must leave one entry, not two.
        QTest::newRow("no double entry") << QStringList{"A"} << "A" << true << "None" << QStringList{"A"};
        QTest::newRow("untick") << QStringList{"A", "B"} << "A" << false << "None" << QStringList{"B"};
        // toggled is not given the list of options, so it keeps Celiac like any other entry and
        // adds the new one at the end.
        QTest::newRow("unlisted entries stay") << QStringList{"Celiac"} << "A" << true << "None" << QStringList{"Celiac", "A"};
        QTest::newRow("unlisted go with none") << QStringList{"Celiac"} << "None" << true << "None" << QStringList{"None"};
        // With no exclusive option, None joins Monday as an ordinary entry instead of replacing
        // it.
        QTest::newRow("no exclusive option") << QStringList{"Monday"} << "None" << true << "" << QStringList{"Monday", "None"};
    }
    void toggled() {
        QFETCH(QStringList, chosen);
        QFETCH(QString, option);
        QFETCH(bool, ticked);
        QFETCH(QString, none);
        // QTEST fetches the "after" column itself, which is why that column has no QFETCH above.
        QTEST(MultiSelect::toggled(chosen, option, ticked, none), "after");
    }

    void texts() {
        QCOMPARE(MultiSelect::shownText({}, "Tap to select", "None"), QStringLiteral("Tap to select"));
        QCOMPARE(MultiSelect::shownText({"None"}, "Tap to select", "None"), QStringLiteral("None"));
        QCOMPARE(MultiSelect::shownText({"A", "B"}, "Tap to select", "None"), QStringLiteral("A, B"));
        // The exclusive option alone does not count as a selection, though the list is not empty.
        QVERIFY(!MultiSelect::selectionMade({"None"}, "None"));
        QVERIFY(MultiSelect::selectionMade({"Monday"}, ""));
        QCOMPARE(MultiSelect::doneText({}, "None"), QStringLiteral("Done (0 Selected)"));
        QCOMPARE(MultiSelect::doneText({"None"}, "None"), QStringLiteral("Done (None Selected)"));
        // Celiac stands for an entry that is not among the options; it is counted all the same.
        QCOMPARE(MultiSelect::doneText({"A", "Celiac"}, "None"), QStringLiteral("Done (2 Selected)"));
    }

    void theFieldOpensTheSheetAndTakesEveryTick() {
        QWidget window;
        window.resize(900, 700);
        auto* field = new MultiSelectField("Deficiencies", "Tap to select", "medication", {"Vitamin D3", "Vitamin B12", "None"},
                                           "None", QColor(0x00, 0x69, 0x5C), &window);
        // Copper is not one of the three options, so it plays a restored entry that the sheet
        // offers no choice for.
        field->setChosen({"Copper"});
        window.show();
        QStringList seen;
        // Keeps the last list sent, to show that the signal carries the whole selection and not
        // just the option that changed.
        connect(field, &MultiSelectField::chosenChanged, this, [&](const QStringList& now) { seen = now; });
        field->click();
        MultiSelectSheet* sheet = nullptr;
        // The search is repeated inside the condition because the sheet may not exist yet, or not
        // be visible, right after the click.
        QVERIFY(waitUntil([&] { return (sheet = window.findChild<MultiSelectSheet*>()) && sheet->isVisible(); }));
        auto* done = sheet->findChild<QPushButton*>("multiSelectDone");
        QCOMPARE(done->text(), QStringLiteral("Done (1 Selected)"));
        tick(sheet->box("Vitamin D3"));
        // Done has not been pressed: the tick alone already changed the field and sent the signal.
        QCOMPARE(seen, QStringList({"Copper", "Vitamin D3"}));
        QCOMPARE(field->shownText(), QStringLiteral("Copper, Vitamin D3"));
        // Ticking None drops Copper as well as Vitamin D3, and the box of Vitamin D3 has to follow
        // the list.
        tick(sheet->box("None"));
        QCOMPARE(seen, QStringList({"None"}));
        QVERIFY(!sheet->box("Vitamin D3")->isChecked());
        QCOMPARE(done->text(), QStringLiteral("Done (None Selected)"));
        tick(sheet->box("Vitamin B12"));
        QCOMPARE(done->text(), QStringLiteral("Done (1 Selected)"));
        QVERIFY(!sheet->box("None")->isChecked());
        // Escape closes the sheet but undoes nothing, so Vitamin B12 is still chosen afterwards.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !window.findChild<MultiSelectSheet*>(); }));
        QCOMPARE(field->chosen(), QStringList({"Vitamin B12"}));
    }
};

QTEST_MAIN(MultiSelectSheetTest)
#include "multi_select_sheet_test.moc"
