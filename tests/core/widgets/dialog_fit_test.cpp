/*
 * Checks that dialogs opened through openDialog fit the screen: placed over their window, capped
 * to the available area, made scrollable when too tall, and adjusted again when they or their
 * contents grow. Tests replace the real screen with a chosen rectangle, show a parent window, open
 * a dialog and compare its frame with that rectangle less a margin. The override is shared by the
 * whole process, so it is set before anything is shown and cleared after each test. Some
 * adjustments arrive through later events, which is why several checks retry.
 */
#include "core/widgets/dialog_fit.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/flow_layout.h"
#include "support/async_test.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A form taller than any laptop screen: forty labelled fields over a Save button.
QDialog* tallForm(QWidget* parent, QPushButton** save) {
    auto* dialog = new QDialog(parent);
    auto* column = new QVBoxLayout(dialog);
    for (int i = 0; i < 40; ++i) {
        column->addWidget(new QLabel(QStringLiteral("Field %1").arg(i), dialog));
        auto* field = new QLineEdit(dialog);
        // The names let a test find one field, such as the last one, field39, wherever fitting has
        // moved it in the widget tree.
        field->setObjectName(QStringLiteral("field%1").arg(i));
        column->addWidget(field);
    }
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    *save = new QPushButton(QStringLiteral("Save"), dialog);
    row->addWidget(*save);
    column->addLayout(row);
    return dialog;
}

// Two opposite corners are enough, because a rectangle whose corners lie inside another lies
// inside it completely. Touching the edge counts as inside.
bool inside(const QRect& outer, const QRect& inner) { return outer.contains(inner.topLeft()) && outer.contains(inner.bottomRight()); }

}  // namespace

class DialogFitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function and data row, even a failed one, so a fake
    // screen cannot leak into the next.
    void cleanup() { DialogFit::setAvailableGeometryOverride({}); }

    void screens_data() {
        QTest::addColumn<QRect>("screen");
        QTest::newRow("1440x900") << QRect(0, 0, 1440, 900);
        QTest::newRow("1280x720") << QRect(0, 0, 1280, 720);
        // The origin is not 0,0, and a panel takes 32 of 720 pixels, leaving 688. Placement that
        // forgets the offset would land on another screen.
        QTest::newRow("second screen with a panel") << QRect(1920, 32, 1280, 688);
    }

    // A form taller than the screen opens inside it, its fields scrolling above a Save button
    // that stays in view.
    void aTallDialogScrollsInsideTheScreen_data() { screens_data(); }
    void aTallDialogScrollsInsideTheScreen() {
        QFETCH(QRect, screen);
        DialogFit::setAvailableGeometryOverride(screen);
        QWidget window;
        window.setGeometry(screen.adjusted(40, 40, -40, -40));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPushButton* save = nullptr;
        // The dialog may be deleted when it closes. The QPointer then becomes null, and the final
        // delete does nothing.
        QPointer<QDialog> dialog = tallForm(&window, &save);
        openDialog(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The frame must keep this margin from all four edges.
        const QRect area = screen.adjusted(DialogFit::kMargin, DialogFit::kMargin, -DialogFit::kMargin, -DialogFit::kMargin);
        QVERIFY2(inside(area, dialog->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                       .arg(dialog->frameGeometry().x())
                                                                       .arg(dialog->frameGeometry().y())
                                                                       .arg(dialog->width())
                                                                       .arg(dialog->height())));
        QVERIFY(dialog->findChild<QScrollArea*>());
        QVERIFY(save->isVisible());
        // A widget clipped by its parent still reports itself visible, so the position of Save is
        // compared with the dialog's own rectangle.
        QVERIFY(inside(dialog->rect(), QRect(save->mapTo(dialog, QPoint(0, 0)), save->size())));
        auto* last = dialog->findChild<QLineEdit*>(QStringLiteral("field39"));
        // Visible here means present and not hidden, which is also true of a field scrolled out of
        // view.
        QVERIFY(last && last->isVisible());
        dialog->reject();
        delete dialog;
    }

    // A dialog that grows after it opened (a report filled in by its load) is moved and capped so
    // that its bottom row stays on the screen.
    void aDialogThatGrowsStaysOnTheScreen_data() { screens_data(); }
    void aDialogThatGrowsStaysOnTheScreen() {
        QFETCH(QRect, screen);
        DialogFit::setAvailableGeometryOverride(screen);
        QWidget window;
        // The window is cut to the screen: 1280x820 fits on 1440x900 but becomes 1280x720 on the
        // second row.
        window.setGeometry(QRect(screen.topLeft(), QSize(1280, 820)).intersected(screen));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<QDialog> dialog = new QDialog(&window);
        auto* column = new QVBoxLayout(dialog);
        column->addWidget(new QLabel(QStringLiteral("Loading"), dialog));
        auto* close = new QPushButton(QStringLiteral("Close"), dialog);
        column->addWidget(close);
        dialog->resize(420, 180);
        openDialog(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // No row has room for a height of 900 once the margins are taken off, so the height must
        // shrink. The width of 650 fits everywhere and must stay.
        dialog->resize(650, 900);
        const QRect area = screen.adjusted(DialogFit::kMargin, DialogFit::kMargin, -DialogFit::kMargin, -DialogFit::kMargin);
        // The correction follows the resize through later events, so this retries.
        QTRY_VERIFY(inside(area, dialog->frameGeometry()));
        QVERIFY(dialog->height() <= area.height());
        QCOMPARE(dialog->width(), 650);
        delete dialog;
    }

    // Chips that wrap onto another line grow the dialog; the fields beside them keep their height.
    void wrappingChipsGrowTheDialog() {
        DialogFit::setAvailableGeometryOverride(QRect(0, 0, 1440, 900));
        QWidget window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Declared after its parent window, so it is destroyed first and the window does not try
        // to delete a stack object.
        QDialog dialog(&window);
        auto* column = new QVBoxLayout(&dialog);
        auto* field = new QLineEdit(&dialog);
        column->addWidget(field);
        auto* chipRow = new QWidget(&dialog);
        auto* chips = new FlowLayout(chipRow, 6, 6);
        QList<QPushButton*> buttons;
        for (const char* text : {"Morning", "Afternoon", "Evening", "Night"}) {
            buttons << new QPushButton(QString::fromLatin1(text), chipRow);
            chips->addWidget(buttons.last());
        }
        column->addWidget(chipRow);
        column->addWidget(new QPushButton(QStringLiteral("Add"), &dialog));
        // The width is taken from the first chip's size hint, to suit the font in use. A height of
        // 10 is far too small, so the layout decides the real one.
        dialog.resize(buttons[0]->sizeHint().width() * 4 + 40, 10);
        openDialog(&dialog);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Longer labels such as "✓ Morning chosen" no longer fit on one line.
        for (QPushButton* b : buttons) b->setText(QStringLiteral("✓ ") + b->text() + QStringLiteral(" chosen"));
        // A last chip lower than the first proves that the row has wrapped.
        QTRY_VERIFY(buttons.last()->y() > buttons.first()->y());
        // If the dialog had not grown, the layout would have taken the space for the new line from
        // the field.
        QTRY_COMPARE(field->height(), field->sizeHint().height());
        QVERIFY(chipRow->height() >= chips->heightForWidth(chipRow->width()));
        dialog.reject();
    }

    // A form in a scroll area, wider than the size its dialog asked for, is shown whole where the
    // screen has room, and scrolls sideways only where it has none.
    void aWideScrollingFormIsShownWhole_data() {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<bool>("whole");
        QTest::newRow("1440x900") << QRect(0, 0, 1440, 900) << true;
        // Three fields of at least 300 need 900 pixels before spacing, which 800 cannot offer and
        // 1440 can.
        QTest::newRow("800x600") << QRect(0, 0, 800, 600) << false;
    }
    void aWideScrollingFormIsShownWhole() {
        QFETCH(QRect, screen);
        QFETCH(bool, whole);
        DialogFit::setAvailableGeometryOverride(screen);
        QWidget window;
        window.setGeometry(screen);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QDialog dialog(&window);
        auto* column = new QVBoxLayout(&dialog);
        auto* scroll = new QScrollArea(&dialog);
        scroll->setWidgetResizable(true);
        auto* form = new QWidget();
        auto* row = new QHBoxLayout(form);
        // Created first but added to the row last, so it is the rightmost field and the first to
        // be cut off.
        auto* right = new QLineEdit(form);
        right->setMinimumWidth(300);
        for (int i = 0; i < 2; ++i) {
            auto* field = new QLineEdit(form);
            field->setMinimumWidth(300);
            row->addWidget(field);
        }
        row->addWidget(right);
        scroll->setWidget(form);
        column->addWidget(scroll);
        column->addWidget(new QPushButton(QStringLiteral("Save"), &dialog));
        // Asks for less than the 900 the fields need, so showing them whole means widening the
        // dialog.
        dialog.resize(600, 400);
        openDialog(&dialog);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(waitForPosted());
        const QRect area = screen.adjusted(DialogFit::kMargin, DialogFit::kMargin, -DialogFit::kMargin, -DialogFit::kMargin);
        QVERIFY(inside(area, dialog.frameGeometry()));
        // In viewport coordinates, a field scrolled out to the right reaches past the viewport's
        // edge, so contains() fails for it.
        const QRect shown(right->mapTo(scroll->viewport(), QPoint(0, 0)), right->size());
        QCOMPARE(scroll->viewport()->rect().contains(shown), whole);
        dialog.reject();
    }

    // Opened a second time, a dialog is placed again over its window.
    void aDialogOpenedAgainIsCentredAgain() {
        DialogFit::setAvailableGeometryOverride(QRect(0, 0, 1440, 900));
        QWidget window;
        window.setGeometry(100, 50, 1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QDialog dialog(&window);
        (new QVBoxLayout(&dialog))->addWidget(new QPushButton(QStringLiteral("OK"), &dialog));
        dialog.resize(400, 200);
        for (int round = 0; round < 2; ++round) {
            openDialog(&dialog);
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // Centring odd and even sizes can be off by a pixel in each direction, so a total of
            // two is allowed.
            QVERIFY((dialog.frameGeometry().center() - window.frameGeometry().center()).manhattanLength() <= 2);
            dialog.reject();
            QTRY_VERIFY(!dialog.isVisible());
            // Moves the hidden dialog to the corner, so the second round passes just if opening
            // places it afresh.
            dialog.move(0, 0);
        }
    }
};

QTEST_MAIN(DialogFitTest)
#include "dialog_fit_test.moc"
