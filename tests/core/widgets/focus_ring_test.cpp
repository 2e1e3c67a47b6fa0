// The ring that shows which button has the keyboard focus.

#include "core/widgets/focus_ring.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

class FocusRingTest : public QObject {
    Q_OBJECT

    struct Form {
        QWidget window;
        QLineEdit* field = new QLineEdit(&window);
        QPushButton* main = new QPushButton(QStringLiteral("Continue"), &window);
        QPushButton* link = new QPushButton(QStringLiteral("Forgot Password?"), &window);
        Form() {
            auto* layout = new QVBoxLayout(&window);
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
    void initTestCase() { FocusRing::install(); }

    void tabToAButtonRingsItAndLeavingItTakesTheRingAway() {
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.field->setFocus(Qt::TabFocusReason);
        QVERIFY(!FocusRing::shown());

        QTest::keyClick(form.field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.main);
        QVERIFY(FocusRing::shown());
        QCOMPARE(FocusRing::shown()->parentWidget(), form.main);
        QCOMPARE(FocusRing::shown()->geometry(), form.main->rect());
        // Drawn over the button's face: its edge is dark on the blue button.
        const QImage face = form.main->grab().toImage();
        QVERIFY(qGray(face.pixel(face.width() / 2, 1)) < 60);

        QTest::keyClick(form.main, Qt::Key_Tab);
        QCOMPARE(FocusRing::shown()->parentWidget(), form.link);
        form.link->resize(form.link->width() + 20, form.link->height());
        QCOMPARE(FocusRing::shown()->geometry(), form.link->rect());

        QTest::keyClick(form.link, Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(form.main, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), form.field);
        QVERIFY(!FocusRing::shown());
    }

    void aButtonFocusedByTheMouseGetsNoRing() {
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.field->setFocus(Qt::TabFocusReason);
        QTest::mousePress(form.link, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), form.link);
        QVERIFY(!FocusRing::shown());
        QTest::mouseRelease(form.link, Qt::LeftButton);
    }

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
