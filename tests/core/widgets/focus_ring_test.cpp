// The ring that shows which button has the keyboard focus.

#include "core/widgets/focus_ring.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

// Each case moves the focus with real key or mouse events and then asks FocusRing::shown() for the
// ring on display, which is null when there is none. That state is reached through static calls,
// so it outlives the forms of a single case. The cases wait for an active window first, because Qt
// reports a focus widget only for the active one.
class FocusRingTest : public QObject {
    Q_OBJECT

    struct Form {
        // Must stay the first member: the initializers below run in declaration order and pass its
        // address as the parent, which also makes it the owner of all three widgets.
        QWidget window;
        // The order of creation is the Tab order the cases rely on: field, main, link.
        QLineEdit* field = new QLineEdit(&window);
        QPushButton* main = new QPushButton(QStringLiteral("Continue"), &window);
        QPushButton* link = new QPushButton(QStringLiteral("Forgot Password?"), &window);
        Form() {
            auto* layout = new QVBoxLayout(&window);
            // The casts give the braced list one element type; with mixed pointer types the loop
            // would not compile.
            for (QWidget* w : {static_cast<QWidget*>(field), static_cast<QWidget*>(main), static_cast<QWidget*>(link)}) {
                layout->addWidget(w);
            }
            // Styled as the screens style them: no focus look of their own.
            main->setStyleSheet(QStringLiteral("QPushButton { background: #245DC1; color: white; border: none; }"));
            window.resize(300, 200);
            window.show();
        }
    };

private Q_SLOTS:
    // Runs once, before the first case. No case attaches a ring to a widget itself, so everything
    // they see comes from this call.
    void initTestCase() { FocusRing::install(); }

    void tabToAButtonRingsItAndLeavingItTakesTheRingAway() {
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.field->setFocus(Qt::TabFocusReason);
        // A line edit reached by Tab gets no ring, even though the reason for the focus is the
        // right one.
        QVERIFY(!FocusRing::shown());

        QTest::keyClick(form.field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.main);
        QVERIFY(FocusRing::shown());
        QCOMPARE(FocusRing::shown()->parentWidget(), form.main);
        // The ring is a child of the button, so its geometry is in the button's own coordinates
        // and must equal rect(), not the button's place in the window.
        QCOMPARE(FocusRing::shown()->geometry(), form.main->rect());
        // Drawn over the button's face: its edge is dark on the blue button.
        const QImage face = form.main->grab().toImage();
        // Samples the middle of the second pixel row, above the caption. The bare blue has a qGray
        // of (36*11 + 93*16 + 193*5) / 32 = 89, so a value below 60 can come only from the ring.
        QVERIFY(qGray(face.pixel(face.width() / 2, 1)) < 60);

        QTest::keyClick(form.main, Qt::Key_Tab);
        QCOMPARE(FocusRing::shown()->parentWidget(), form.link);
        // The focus does not move here, so the ring has to follow the resize by itself.
        form.link->resize(form.link->width() + 20, form.link->height());
        QCOMPARE(FocusRing::shown()->geometry(), form.link->rect());

        QTest::keyClick(form.link, Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(form.main, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), form.field);
        QVERIFY(!FocusRing::shown());
    }

    // Tab from a bar above a scroll area back to the first card, scrolled away under the bar:
    // the card comes back whole into view.
    void aCardReachedByTabIsScrolledWholeIntoView() {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* logout = new QPushButton(QStringLiteral("Logout"), &window);
        auto* scroll = new QScrollArea(&window);
        scroll->setWidgetResizable(true);
        // Without this the area itself could be a Tab stop between the button and the card.
        scroll->setFocusPolicy(Qt::NoFocus);
        auto* content = new QWidget();
        auto* cards = new QVBoxLayout(content);
        QList<QPushButton*> list;
        // Eight cards of at least 120 pixels need 960 or more, in a window 400 high, so the area
        // has to scroll.
        for (int i = 0; i < 8; ++i) {
            list << new QPushButton(QStringLiteral("Card %1").arg(i), content);
            list.last()->setMinimumHeight(120);
            cards->addWidget(list.last());
        }
        scroll->setWidget(content);
        column->addWidget(logout);
        column->addWidget(scroll, 1);
        // Puts Logout after the last card and the first card after Logout, so one Tab from Logout
        // lands on the card that is scrolled away.
        QWidget::setTabOrder(list.last(), logout);
        QWidget::setTabOrder(logout, list.first());
        window.resize(400, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        scroll->verticalScrollBar()->setValue(60);  // the first card half under the bar
        logout->setFocus(Qt::TabFocusReason);
        QTest::keyClick(logout, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list.first());
        // The card's rectangle in viewport coordinates; contains() fails if even one edge is cut
        // off.
        const QRect shown(list.first()->mapTo(scroll->viewport(), QPoint(0, 0)), list.first()->size());
        QVERIFY(scroll->viewport()->rect().contains(shown));
    }

    // A list reached by Tab with no current row marks its first row, so the focus can be seen.
    void aListTakingTheFocusShowsItsCurrentRow() {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* field = new QLineEdit(&window);
        auto* list = new QListWidget(&window);
        list->addItems({QStringLiteral("Asha"), QStringLiteral("Ravi")});
        column->addWidget(field);
        column->addWidget(list);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus(Qt::TabFocusReason);
        // Filling the list sets no current row, so the row found after Tab is due to the focus
        // change.
        QVERIFY(!list->currentIndex().isValid());
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
        QCOMPARE(list->currentIndex().row(), 0);
        QVERIFY(list->selectedItems().isEmpty());  // marked, not chosen
    }

    // The check comes between press and release, while the button already has the focus from the
    // mouse.
    void aButtonFocusedByTheMouseGetsNoRing() {
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.field->setFocus(Qt::TabFocusReason);
        QTest::mousePress(form.link, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), form.link);
        QVERIFY(!FocusRing::shown());
        QTest::mouseRelease(form.link, Qt::LeftButton);
    }

    // The inner block destroys a form whose button still wears the ring. The ring is that button's
    // child and dies with it, so shown() must turn null rather than keep a dangling pointer, and a
    // second form must be able to get a ring afterwards.
    void theRingGoesWithAButtonThatIsDeleted() {
        {
            Form form;
            QVERIFY(QTest::qWaitForWindowActive(&form.window));
            form.main->setFocus(Qt::TabFocusReason);
            QVERIFY(FocusRing::shown());
        }
        QVERIFY(!FocusRing::shown());
        Form again;
        QVERIFY(QTest::qWaitForWindowActive(&again.window));
        again.link->setFocus(Qt::TabFocusReason);
        QVERIFY(FocusRing::shown());
        QCOMPARE(FocusRing::shown()->parentWidget(), again.link);
    }
};

QTEST_MAIN(FocusRingTest)
#include "focus_ring_test.moc"
