// A button that is busy while its request runs gives the keyboard focus back when it is done.

#include "core/widgets/progress_button.h"

#include "support/async_test.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Window with three focusable widgets in one column. It is built afresh for each test, so focus
// left by one test can't leak into the next.
struct Form {
    QWidget window;
    ProgressButton* save = nullptr;
    QPushButton* next = nullptr;  // where Qt sends the focus of a disabled button
    QLineEdit* other = nullptr;

    Form() {
        auto* layout = new QVBoxLayout(&window);
        // Creation order sets Qt's tab chain: other, save, next. Focus leaves a disabled widget
        // along that chain, so next has to be created straight after save.
        other = new QLineEdit(&window);
        save = new ProgressButton(QStringLiteral("Save"), &window);
        next = new QPushButton(QStringLiteral("Mon"), &window);
        layout->addWidget(other);
        layout->addWidget(save);
        layout->addWidget(next);
        window.show();
        window.activateWindow();
    }
};

}  // namespace

class ProgressButtonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theFocusComesBackAfterTheRequest() {
        Form form;
        // hasFocus() is true only in the active window, so without this wait the focus checks
        // below would fail for reasons unrelated to the button.
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.save->setFocus();
        QVERIFY(waitUntil([&] { return form.save->hasFocus(); }));
        form.save->setBusy(true);
        QVERIFY(!form.save->hasFocus());
        form.save->setBusy(false);
        QVERIFY(form.save->hasFocus());
    }

    void focusMovedDuringTheRequestStaysWhereItWasPut() {
        Form form;
        QVERIFY(QTest::qWaitForWindowActive(&form.window));
        form.save->setFocus();
        QVERIFY(waitUntil([&] { return form.save->hasFocus(); }));
        form.save->setBusy(true);
        // Moves focus to a widget the busy state would not have picked by itself. That lets
        // setBusy(false) tell a deliberate move from the automatic one.
        form.other->setFocus();
        QVERIFY(waitUntil([&] { return form.other->hasFocus(); }));
        form.save->setBusy(false);
        QVERIFY(form.other->hasFocus());
    }
};

QTEST_MAIN(ProgressButtonTest)
#include "progress_button_test.moc"
