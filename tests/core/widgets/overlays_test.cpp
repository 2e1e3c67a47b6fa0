/*
 * Tests the message bar, the bottom sheet and the alert dialog over real windows, with real key,
 * mouse and focus events. Sheets and alerts are awaited in small coroutines that write the outcome
 * through pointers, so a test can open one, act on it and then wait for the finished flag. The
 * host structs keep those targets alive longer than the window. Tests that look at the focus first
 * wait for the window to be active, since no widget has the focus before that.
 */
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/message_bar.h"
#include "support/async_test.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {
// Runs as soon as it is called, up to the co_await, and goes on when the sheet closes, even though
// callers drop the returned task. Both pointers must therefore stay valid until then.
QCoro::Task<void> openSheet(QWidget* window, QWidget* content, QVariant* out, bool* finished) {
    *out = co_await BottomSheet::open(window, content, 0.5);
    *finished = true;
}
// The same wait for a sheet that can be resized: it passes a start height and its limits instead
// of one fraction.
QCoro::Task<void> openResizableSheet(QWidget* window, QWidget* content, SheetHeights heights, QVariant* out,
                                     bool* finished) {
    *out = co_await BottomSheet::open(window, content, heights);
    *finished = true;
}
// Holds the sheet's top strip at x and moves the pointer to each of windowYs in turn, sending the
// events to the strip as a pointer grab would while the sheet moves under it.
void dragGrip(QWidget* window, QWidget* content, int x, const QList<int>& windowYs) {
    auto* grip = BottomSheet::of(content)->findChild<QWidget*>(QStringLiteral("sheetGrip"));
    QVERIFY(grip);
    const int windowX = grip->mapTo(window, QPoint(x, 0)).x();
    // A real pointer at that spot reaches the strip, not the handle drawn in it.
    QCOMPARE(window->childAt(grip->mapTo(window, QPoint(x, grip->height() / 2))), grip);
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(x, grip->height() / 2));
    // Each point is mapped only after the previous move was handled. The strip has moved with the
    // sheet by then, so the same window position has a new local one.
    for (int y : windowYs) QTest::mouseMove(grip, grip->mapFrom(window, QPoint(windowX, y)));
    // Released where the last move ended, so the release adds no movement of its own.
    QTest::mouseRelease(grip, Qt::LeftButton, {}, grip->mapFrom(window, QPoint(windowX, windowYs.last())));
}
// The answer is the position in this list, 0 for Cancel and 1 for OK, and the tests depend on that
// order. The dialog pointer is filled in before the wait begins, so a test can use the dialog
// straight after opening it.
QCoro::Task<void> alert(QWidget* parent, bool dismissible, int* out, bool* finished, QDialog** dialog) {
    QList<AlertButton> buttons;
    buttons.append(AlertButton{QStringLiteral("Cancel"), false});
    buttons.append(AlertButton{QStringLiteral("OK"), true});
    *out = co_await showAlert(parent, QStringLiteral("Title"), QStringLiteral("<b>not bold</b>"), buttons, dismissible,
                              dialog);
    *finished = true;
}
// A shown window of 800 × 600 to open a sheet over, and what the sheet's wait gave back.
struct SheetHost {
    SheetHost() {
        // The expected sheet heights are worked out from these 600 pixels, so a change here
        // changes them too.
        window.resize(800, 600);
        window.show();
    }
    void open(QWidget* content) { openSheet(&window, content, &result, &finished); }
    void open(QWidget* content, SheetHeights heights) { openResizableSheet(&window, content, heights, &result, &finished); }
    // No close gives 7: a sheet closed without a result leaves it invalid.
    QVariant result{7};
    bool finished = false;
    // Last, so it closes an open sheet while what the wait writes to still stands.
    QWidget window;
};
// A shown window to open that alert over, and what the alert's wait gave back.
struct AlertHost {
    AlertHost() { window.show(); }
    void open(bool dismissible) { alert(&window, dismissible, &index, &finished, &dialog); }
    // Neither a button's index nor the -1 of a dismissed alert, so a value the wait never wrote
    // can be told apart.
    int index = -5;
    bool finished = false;
    QDialog* dialog = nullptr;
    // Last, so it closes an open alert while what the wait writes to still stands.
    QWidget window;
};
}  // namespace

class OverlaysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messageBarShowsPlainTextAndANewOneReplacesTheOld() {
        QWidget window;
        window.resize(800, 600);
        window.show();
        MessageBar* first = MessageBar::show(&window, QStringLiteral("first"));
        // The old bar is deleted once replaced, so it is watched through a QPointer, which turns
        // null by itself.
        QPointer<MessageBar> firstGuard(first);
        MessageBar* second = MessageBar::showError(&window, QStringLiteral("<i>server</i> text"));
        QCOMPARE(MessageBar::current(&window), second);
        QCOMPARE(second->text(), QStringLiteral("<i>server</i> text"));
        QCOMPARE(second->kind(), MessageKind::error);
        // Plain text keeps markup in a message from the server visible as characters instead of
        // letting it format the label.
        QCOMPARE(second->findChild<QLabel*>()->textFormat(), Qt::PlainText);
        QTRY_VERIFY(firstGuard.isNull());
        // Sits at the bottom of the window, inside it.
        QVERIFY(second->geometry().bottom() <= window.height());
        QVERIFY(second->geometry().top() > window.height() / 2);
    }

    // The message that answers a press leaves the pressed button in sight, wherever it stands.
    void messageBarNeverCoversThePressedButton_data() {
        // The button is 48 high in a window of 600. At 540 it takes up the bottom edge, where a
        // bar would otherwise sit, so the bar has to go elsewhere.
        QTest::addColumn<int>("buttonY");
        QTest::newRow("at the bottom") << 540;
        QTest::newRow("near the top") << 20;
        QTest::newRow("in the middle") << 300;
    }
    void messageBarNeverCoversThePressedButton() {
        QFETCH(int, buttonY);
        QWidget window;
        window.resize(800, 600);
        auto* save = new QPushButton(QStringLiteral("Save"), &window);
        save->setGeometry(200, buttonY, 400, 48);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // Nothing is clicked, and show gets only the window and a text, so the focus is what marks
        // Save as the pressed button.
        save->setFocus();
        QTRY_VERIFY(save->hasFocus());
        MessageBar* bar = MessageBar::show(&window, QStringLiteral("Saved."));
        QVERIFY(!bar->geometry().intersects(save->geometry()));
        // Moving clear of the button must not push the bar past the window's edge.
        QVERIFY(QRect(QPoint(0, 0), window.size()).contains(bar->geometry()));
        window.resize(800, 640);  // placed again on a resize, still clear of the button
        QTRY_VERIFY(!bar->geometry().intersects(save->geometry()));
    }

    void messageBarDisappearsAfterItsDurationAndRunsItsAction() {
        QWidget window;
        window.resize(600, 400);
        window.show();
        MessageOptions timed;
        timed.durationMs = 30;
        QPointer<MessageBar> bar = MessageBar::show(&window, QStringLiteral("brief"), timed);
        QTRY_VERIFY_WITH_TIMEOUT(bar.isNull(), 2000);
        // Once the bar has run out, current must give null rather than a pointer to a deleted bar.
        QVERIFY(MessageBar::current(&window) == nullptr);

        bool ran = false;
        MessageOptions withAction;
        withAction.actionLabel = QStringLiteral("Retry");
        withAction.action = [&ran] { ran = true; };
        QPointer<MessageBar> actionBar = MessageBar::show(&window, QStringLiteral("failed"), withAction);
        auto* button = actionBar->findChild<QPushButton*>();
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Retry"));
        button->click();
        // The action has run by the time click returns, while the bar itself may go a little
        // later, hence the waiting check after this one.
        QVERIFY(ran);
        QTRY_VERIFY(actionBar.isNull());
    }

    void bottomSheetReturnsTheResultItWasClosedWith() {
        SheetHost h;
        auto* content = new QLabel(QStringLiteral("pick"));
        h.open(content);
        BottomSheet* sheet = BottomSheet::of(content);
        QVERIFY(sheet);
        // The object from BottomSheet::of covers the whole window, scrim included; the visible
        // panel is the parent of the content.
        QCOMPARE(sheet->geometry(), h.window.rect());
        // Half the window's height, anchored to the bottom.
        QCOMPARE(content->parentWidget()->height(), 300);
        BottomSheet::close(content, QStringLiteral("chosen"));
        QTRY_VERIFY(h.finished);
        QCOMPARE(h.result.toString(), QStringLiteral("chosen"));
    }

    void tappingTheScrimClosesTheSheetWithoutAResult() {
        SheetHost h;
        auto* content = new QLabel(QStringLiteral("pick"));
        h.open(content);
        // The panel takes the lower 300 of 600 pixels, so a click at y = 50 lands on the scrim
        // above it.
        QTest::mouseClick(BottomSheet::of(content), Qt::LeftButton, {}, QPoint(400, 50));
        QTRY_VERIFY(h.finished);
        // The result started as 7, so an invalid value proves that the wait did write to it.
        QVERIFY(!h.result.isValid());
    }

    void escapeClosesTheSheetAndTabStaysInsideIt() {
        // Built by hand rather than with SheetHost, because this test needs a field behind the
        // sheet that Tab could wrongly reach.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* behind = new QLineEdit(&window);
        behind->setObjectName(QStringLiteral("behind"));
        layout->addWidget(behind);
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Gives the focus a place to return to; the last check expects it back here after the
        // sheet has closed.
        behind->setFocus();

        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        for (const char* name : {"search", "pick"}) {
            auto* edit = new QLineEdit(content);
            edit->setObjectName(QString::fromLatin1(name));
            col->addWidget(edit);
        }
        QVariant result(7);
        bool finished = false;
        openSheet(&window, content, &result, &finished);
        // The first field of the content already has the focus when openSheet returns, without any
        // wait.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("search"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("pick"));
        // The field beneath the scrim is never reached.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("search"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("pick"));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(finished);
        QVERIFY(!result.isValid());
        QCOMPARE(QApplication::focusWidget(), behind);
    }

    void draggingTheTopEdgeResizesTheSheetWithinItsRange_data() {
        // An x of -1 stands for the middle of the strip, where the handle is drawn; 20 takes the
        // strip near its left end.
        QTest::addColumn<int>("x");
        QTest::addColumn<QList<int>>("windowYs");
        QTest::addColumn<int>("height");
        // The window is 600 high; the sheet opens at 300 and may take 150 to 450. It is taken
        // 10 below its top edge, at 310.
        QTest::newRow("handle up") << -1 << QList<int>{250} << 360;
        // The pointer stays 10 below the edge it took hold of: at 400 the edge is at 390, which
        // leaves 600 - 390 = 210.
        QTest::newRow("edge down") << 20 << QList<int>{400} << 210;
        // At 200 the edge is at 190 and the height 410. At 0 it would be 610, which is held to
        // 450.
        QTest::newRow("past the maximum") << 20 << QList<int>{200, 0} << 450;
        QTest::newRow("past the minimum") << -1 << QList<int>{590} << 150;
        // The drag runs into both limits, 150 and then 450, yet ends at 600 - 270 = 330. What a
        // limit cut off must not add up into an offset.
        QTest::newRow("out and back") << 20 << QList<int>{590, 0, 280} << 330;
    }
    void draggingTheTopEdgeResizesTheSheetWithinItsRange() {
        QFETCH(int, x);
        QFETCH(QList<int>, windowYs);
        QFETCH(int, height);
        SheetHost h;
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        auto* content = new QWidget;
        auto* field = new QLineEdit(content);
        field->setObjectName(QStringLiteral("field"));
        (new QVBoxLayout(content))->addWidget(field);
        // Start, minimum and maximum as shares of the window's height: 300, 150 and 450 of 600.
        h.open(content, SheetHeights{0.5, 0.25, 0.75});
        QWidget* sheet = content->parentWidget();
        QCOMPARE(sheet->height(), 300);
        QCOMPARE(QApplication::focusWidget(), field);

        // The handle sits in the middle of the strip.
        dragGrip(&h.window, content, x < 0 ? sheet->width() / 2 : x, windowYs);
        QCOMPARE(sheet->height(), height);
        QCOMPARE(sheet->geometry().bottom(), h.window.height() - 1);
        QCOMPARE(BottomSheet::of(content)->heightFraction(), height / 600.0);
        // The new height holds, as a share of the window, when the window grows.
        h.window.resize(800, 1200);
        // With the window at 1200 the first row's 360 becomes 720. The check waits, as the sheet
        // may follow the resize only after further events.
        QTRY_COMPARE(sheet->height(), height * 2);
        // Neither the drag nor the resize may take the focus from the field; the Escape below is
        // sent to it.
        QCOMPARE(QApplication::focusWidget(), field);

        QTest::keyClick(field, Qt::Key_Escape);
        QTRY_VERIFY(h.finished);
        QVERIFY(!h.result.isValid());
    }

    void aSheetOfOneHeightDoesNotMoveWhenDragged() {
        SheetHost h;
        auto* content = new QLabel(QStringLiteral("fixed"));
        h.open(content);
        // A resizable sheet would follow this drag to 600 - 90 = 510. This one was opened with a
        // single fraction and has to stay at 300.
        dragGrip(&h.window, content, 20, {100});
        QCOMPARE(content->parentWidget()->height(), 300);
        BottomSheet::close(content);
        QTRY_VERIFY(h.finished);
    }

    void aSheetWithNothingToFocusStillClosesOnEscape() {
        SheetHost h;
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        auto* content = new QLabel(QStringLiteral("read only"));
        h.open(content);
        // A QLabel takes no focus by default, so opening the sheet has to put the focus somewhere
        // from which Escape still reaches it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(h.finished);
        QVERIFY(!h.result.isValid());
    }

    void theFilledAlertButtonHasTheFocusAndAnswersReturn() {
        AlertHost h;
        QVERIFY(QTest::qWaitForWindowActive(&h.window));
        h.open(false);
        // The window system may activate the dialog some time after it is shown, and the focus can
        // be read only after that.
        QTRY_COMPARE(QApplication::activeWindow(), h.dialog);
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        QVERIFY(focused);
        QCOMPARE(focused->text(), QStringLiteral("OK"));
        QTest::keyClick(focused, Qt::Key_Return);
        QTRY_VERIFY(h.finished);
        QCOMPARE(h.index, 1);
    }

    void alertReturnsTheIndexOfThePressedButton() {
        AlertHost h;
        h.open(true);
        QVERIFY(h.dialog);
        const auto labels = h.dialog->findChildren<QLabel*>();
        // Covers the title as well as the body, whose text carries bold tags that must show as
        // typed.
        for (QLabel* l : labels) QCOMPARE(l->textFormat(), Qt::PlainText);
        QPushButton* ok = nullptr;
        for (QPushButton* b : h.dialog->findChildren<QPushButton*>()) {
            if (b->text() == QLatin1String("OK")) ok = b;
        }
        QVERIFY(ok);
        ok->click();
        QTRY_VERIFY(h.finished);
        QCOMPARE(h.index, 1);
    }

    void aDialogDestroyedWhileOpenStillEndsItsWait() {
        // On the heap, so that the test can delete it in the middle of the wait; the dialog is its
        // child and goes with it.
        auto* window = new QWidget;
        window->show();
        int result = -5;
        bool finished = false;
        // The lambda captures nothing and takes pointers instead: parameters are copied into the
        // coroutine's frame, while captures would stay in the lambda object and depend on its
        // lifetime.
        auto wait = [](QDialog* dialog, int* out, bool* done) -> QCoro::Task<void> {
            *out = co_await openDialog(dialog);
            *done = true;
        };
        wait(new QDialog(window), &result, &finished);
        // The window closes under the open dialog, which never emits finished.
        delete window;
        QTRY_VERIFY(finished);
        // A destroyed dialog counts as rejected, so code that awaits it gets a normal answer
        // instead of hanging.
        QCOMPARE(result, static_cast<int>(QDialog::Rejected));
    }

    void aNonDismissibleAlertIgnoresEscape() {
        AlertHost h;
        h.open(false);
        QTest::keyClick(h.dialog, Qt::Key_Escape);
        // That nothing happens cannot be waited for, so this pause and the posted events after it
        // give a wrongly accepted Escape time to end the wait.
        QTest::qWait(20);
        QVERIFY(waitForPosted());
        QVERIFY(!h.finished);
        QVERIFY(h.dialog->isVisible());
        // Cancel was added first and is the first button found, so the answer is 0. This also
        // shows that the alert still works after the ignored key.
        h.dialog->findChildren<QPushButton*>().first()->click();
        QTRY_VERIFY(h.finished);
        QCOMPARE(h.index, 0);
    }

    void aDismissibleAlertClosedWithEscapeGivesMinusOne() {
        AlertHost h;
        h.open(true);
        QTest::keyClick(h.dialog, Qt::Key_Escape);
        QTRY_VERIFY(h.finished);
        // Dismissing gives -1, which keeps it apart from pressing Cancel, whose index is 0.
        QCOMPARE(h.index, -1);
    }
};

// Sets up the QApplication that the windows and focus checks need. The moc file is included after
// it because the test class is declared in this source and not in a header.
QTEST_MAIN(OverlaysTest)
#include "overlays_test.moc"
