// The wheel over a combo box or spin box in a scrolling form scrolls the form unless the field
// has the focus.

#include "core/widgets/wheel_guard.h"

#include "support/async_test.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// One notch of the wheel down over the middle of widget, delivered as the window system would.
void wheelDown(QWidget* widget) {
    const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
    // Wheel angles are in eighths of a degree: 120 is one 15-degree notch, and the minus sign
    // turns it towards the user.
    QWheelEvent event(local, widget->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Delivery is synchronous, so the effect can be checked as soon as this returns.
    QApplication::sendEvent(widget, &event);
}

struct Form {
    QScrollArea area;
    QComboBox* combo = nullptr;
    QSpinBox* spin = nullptr;
    QLineEdit* name = nullptr;  // where the focus is

    Form() {
        // Created without a parent; setWidget() below hands it over to the scroll area.
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        name = new QLineEdit(page);
        layout->addWidget(name);
        combo = new QComboBox(page);
        combo->addItems({"Select", "Hindi", "Kannada", "Tamil"});
        spin = new QSpinBox(page);
        // Away from both ends of the default range, so a step either way would show.
        spin->setValue(5);
        layout->addWidget(combo);
        layout->addWidget(spin);
        // Makes the page far taller than the 300-pixel area; with nothing to scroll, the scroll
        // bar would stay at 0.
        layout->addSpacing(2000);
        area.setWidget(page);
        area.resize(300, 300);
        area.show();
    }
};

}  // namespace

class WheelGuardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the tests, so both work with the guard in place.
    void initTestCase() { WheelGuard::install(); }

    void theWheelOverAnUnfocusedFieldScrollsTheForm() {
        Form form;
        form.area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form.area));
        // Puts the focus elsewhere on purpose, so that neither the combo box nor the spin box has
        // it.
        form.name->setFocus();
        QVERIFY(waitUntil([&] { return form.name->hasFocus(); }));
        wheelDown(form.combo);
        QCOMPARE(form.combo->currentIndex(), 0);
        // The wheel must not give the field the focus either, or the next notch would change its
        // value.
        QVERIFY(!form.combo->hasFocus());
        const int afterCombo = form.area.verticalScrollBar()->value();
        QVERIFY(afterCombo > 0);
        wheelDown(form.spin);
        QCOMPARE(form.spin->value(), 5);
        // Compared with the position after the first notch, to show that the spin box let the
        // wheel through by itself.
        QVERIFY(form.area.verticalScrollBar()->value() > afterCombo);
    }

    void aFocusedFieldStillTakesTheWheel() {
        Form form;
        form.area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form.area));
        form.combo->setFocus();
        QVERIFY(waitUntil([&] { return form.combo->hasFocus(); }));
        wheelDown(form.combo);
        // One notch moves from the first entry to the second, while the form stays at the top.
        QCOMPARE(form.combo->currentIndex(), 1);
        QCOMPARE(form.area.verticalScrollBar()->value(), 0);
    }
};

QTEST_MAIN(WheelGuardTest)
#include "wheel_guard_test.moc"
