// The keyboard helper of every form: where the focus starts, how Tab goes, what Return runs.

#include "core/navigation/navigator.h"
#include "core/widgets/form_keys.h"
#include "support/async_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The parent must already have a layout, since it is used without a check. The object name is what
// focusedName() and findChild() later go by.
QLineEdit* field(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    parent->layout()->addWidget(edit);
    return edit;
}

// One string serves as both caption and object name; the parent needs a layout here too.
QPushButton* button(QWidget* parent, const char* name) {
    auto* b = new QPushButton(QString::fromLatin1(name), parent);
    b->setObjectName(QString::fromLatin1(name));
    parent->layout()->addWidget(b);
    return b;
}

// A plain container with its own layout, ready for field() and button(). A null parent gives a
// free-standing page, for a navigator or scroll area to take in.
QWidget* box(QWidget* parent) {
    auto* w = new QWidget(parent);
    new QVBoxLayout(w);
    if (parent && parent->layout()) parent->layout()->addWidget(w);
    return w;
}

// Returns a marker instead of an empty string when nothing has the focus, so a failed comparison
// tells that apart from a widget without a name.
QString focusedName() {
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("<none>");
}

// Tab as the user presses it: sent to whatever has the focus.
void pressTab(Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Qt reports Shift+Tab as Key_Backtab, so a modifier switches the key as well. Some widget
    // must have the focus when this is called.
    QTest::keyClick(QApplication::focusWidget(), modifiers ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
}

}  // namespace

// Windows and widgets are local to each case, while FormKeys is used through static calls. Focus
// set by focusOnShow() or focusNow() arrives later through the event loop, so the cases poll for
// it with QTRY_COMPARE or waitUntil(). Key events sent by QTest are handled before the call
// returns and are checked at once.
class FormKeysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Installed once for the whole run, so every case runs with it, including those that are not
    // about Return.
    void initTestCase() { FormKeys::installButtonReturn(); }

    void aStepTakesTheFocusIntoItsFieldEachTimeItAppears() {
        QWidget window;
        new QVBoxLayout(&window);
        QPushButton* header = button(&window, "header");
        QWidget* first = box(&window);
        QLineEdit* id = field(first, "id");
        QWidget* second = box(&window);
        QLineEdit* code = field(second, "code");
        // Hidden before the window appears, so only the first step gets a show event and asks for
        // the focus.
        second->hide();
        FormKeys::focusOnShow(first, id);
        FormKeys::focusOnShow(second, code);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(focusedName(), QStringLiteral("id"));

        // The code step replaces the first one, as after a successful first request.
        first->hide();
        second->show();
        QTRY_COMPARE(focusedName(), QStringLiteral("code"));

        // Back again, from a button outside both steps.
        header->setFocus();
        // The focus is now on the header, outside both steps. Hiding the second step therefore
        // takes no focus away, and id can get it only through the show of the first step.
        second->hide();
        first->show();
        QTRY_COMPARE(focusedName(), QStringLiteral("id"));
    }

    void aPageShownAgainKeepsTheFieldTheUserLeft() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* nav = new Navigator(&window);
        layout->addWidget(nav);
        // Built without a parent because the navigator is given the page as its root.
        QWidget* root = box(nullptr);
        field(root, "id");
        QLineEdit* password = field(root, "password");
        FormKeys::focusOnShow(root, root->findChild<QLineEdit*>(QStringLiteral("id")));
        nav->setRoot(root);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(focusedName(), QStringLiteral("id"));
        // Leaves the field registered with focusOnShow(). Only then can the end of the case tell a
        // remembered focus (password) from a fresh start (id).
        password->setFocus(Qt::TabFocusReason);

        QWidget* page = box(nullptr);
        QLineEdit* email = field(page, "email");
        // The pushed page claims the focus for a field of its own, so the root page has really
        // lost it before the pop.
        FormKeys::focusOnShow(page, email);
        (void)nav->push(page);
        QTRY_COMPARE(focusedName(), QStringLiteral("email"));

        nav->pop();
        QVERIFY(waitUntil([] { return focusedName() == QStringLiteral("password"); }));
        QCOMPARE(focusedName(), QStringLiteral("password"));
    }

    void withoutAFieldTheFirstTabStopTakesTheFocus() {
        QWidget window;
        new QVBoxLayout(&window);
        QWidget* page = box(&window);
        QPushButton* disabled = button(page, "disabled");
        disabled->setEnabled(false);
        QPushButton* hidden = button(page, "hidden");
        hidden->hide();
        QPushButton* later = button(page, "later");
        QPushButton* first = button(page, "first");
        FormKeys::tabOrder({first, later});
        // Joins onto the chain above to give disabled, hidden, first, later. The two leading
        // buttons cannot take the focus, so first gets it, although later was created before it.
        FormKeys::tabOrder({disabled, hidden, first});
        FormKeys::focusOnShow(page);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(focusedName(), QStringLiteral("first"));
        QCOMPARE(FormKeys::firstTabStop(page), first);
        // An empty container has no Tab stop, and the answer is null rather than the container
        // itself.
        QCOMPARE(FormKeys::firstTabStop(box(&window)), nullptr);
    }

    void tabFollowsTheChainGivenAndSkipsWhatIsMissing() {
        QWidget window;
        new QVBoxLayout(&window);
        // Built in an order unlike the one shown, as a link on the caption row of a field is.
        QLineEdit* login = field(&window, "login");
        QPushButton* link = button(&window, "link");
        QLineEdit* password = field(&window, "password");
        QPushButton* main = button(&window, "main");
        QLineEdit* notYetBuilt = nullptr;
        // The null entry is passed over and its neighbours are joined, so password leads straight
        // to main.
        FormKeys::tabOrder({login, password, notYetBuilt, main, link});
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        login->setFocus();
        QStringList visited;
        for (int i = 0; i < 4; ++i) {
            pressTab();
            visited << focusedName();
        }
        // Starting from login, the fourth Tab wraps round to login again, which shows that the
        // chain is closed.
        QCOMPARE(visited, (QStringList{"password", "main", "link", "login"}));
        // Going backwards from the first field wraps to the last entry, link.
        pressTab(Qt::ShiftModifier);
        QCOMPARE(focusedName(), QStringLiteral("link"));
    }

    // The clicks column is the number expected for one key press; the case sends two.
    void returnRunsTheMainActionOnlyFromItsFieldsAndOnlyWhenItCanRun_data() {
        QTest::addColumn<bool>("listFields");
        QTest::addColumn<QString>("typedIn");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("clicks");
        QTest::newRow("a listed field") << true << "password" << true << true << 1;
        QTest::newRow("a field left out") << true << "login" << true << true << 0;
        QTest::newRow("every field when none is listed") << false << "login" << true << true << 1;
        QTest::newRow("the action is disabled (busy)") << true << "password" << false << true << 0;
        QTest::newRow("the action is hidden (another step)") << true << "password" << true << false << 0;
    }
    void returnRunsTheMainActionOnlyFromItsFieldsAndOnlyWhenItCanRun() {
        QFETCH(bool, listFields);
        QFETCH(QString, typedIn);
        QFETCH(bool, enabled);
        QFETCH(bool, visible);
        QFETCH(int, clicks);
        QWidget window;
        new QVBoxLayout(&window);
        field(&window, "login");
        QLineEdit* password = field(&window, "password");
        QPushButton* main = button(&window, "main");
        // An empty list means every line edit in the window, which is what the "none is listed"
        // row checks.
        FormKeys::returnRuns(&window, main, listFields ? QList<QLineEdit*>{password} : QList<QLineEdit*>{});
        main->setEnabled(enabled);
        // An explicit hide made before the window is shown survives the show, so the action is
        // still hidden when the keys arrive.
        main->setVisible(visible);
        QSignalSpy clicked(main, &QPushButton::clicked);
        window.show();
        // Return and the keypad's Enter are different keys and each must work, hence the doubled
        // count: 1 expected click gives 2, and 0 stays 0. The events go straight to the named
        // field, so the window need not be active.
        QTest::keyClick(window.findChild<QLineEdit*>(typedIn), Qt::Key_Return);
        QTest::keyClick(window.findChild<QLineEdit*>(typedIn), Qt::Key_Enter);
        QCOMPARE(clicked.count(), 2 * clicks);
    }

    // A focused link on a page used to ignore Return, which then reached the form around it.
    void returnPressesTheFocusedButtonOnceAndNothingElse_data() {
        // Each row names the widget that has the focus and what one Return does to it. The main
        // action has no column because its count must be zero in every row.
        QTest::addColumn<QString>("focused");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<int>("linkClicks");
        QTest::addColumn<int>("toolClicks");
        QTest::addColumn<bool>("checked");
        QTest::newRow("a push button") << "link" << false << 1 << 0 << false;
        QTest::newRow("a tool button") << "tool" << false << 0 << 1 << false;
        // The event carries the auto-repeat flag, so it stands for the repeats after the first
        // press, and those must not click.
        QTest::newRow("a held key presses once") << "link" << true << 0 << 0 << false;
        QTest::newRow("a check box keeps Space alone") << "check" << false << 0 << 0 << false;
    }
    void returnPressesTheFocusedButtonOnceAndNothingElse() {
        QFETCH(QString, focused);
        QFETCH(bool, autoRepeat);
        QFETCH(int, linkClicks);
        QFETCH(int, toolClicks);
        QFETCH(bool, checked);
        QWidget window;
        new QVBoxLayout(&window);
        QLineEdit* password = field(&window, "password");
        QPushButton* main = button(&window, "main");
        QPushButton* link = button(&window, "link");
        auto* tool = new QToolButton(&window);
        tool->setObjectName(QStringLiteral("tool"));
        window.layout()->addWidget(tool);
        auto* check = new QCheckBox(QStringLiteral("Remember"), &window);
        check->setObjectName(QStringLiteral("check"));
        window.layout()->addWidget(check);
        // Wires up the main action so that a Return which gets past the focused button would show
        // as a click on it.
        FormKeys::returnRuns(&window, main, {password});
        QSignalSpy mainClicks(main, &QPushButton::clicked);
        QSignalSpy linkSpy(link, &QPushButton::clicked);
        QSignalSpy toolSpy(tool, &QToolButton::clicked);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget* target = window.findChild<QWidget*>(focused);
        target->setFocus();
        // Built by hand because the auto-repeat flag has to be set. No release follows, so the
        // click must come from the press alone, and sendEvent() delivers it before the counts are
        // read.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
        QApplication::sendEvent(target, &press);
        QCOMPARE(linkSpy.count(), linkClicks);
        QCOMPARE(toolSpy.count(), toolClicks);
        QCOMPARE(check->isChecked(), checked);
        QCOMPARE(mainClicks.count(), 0);
    }

    // Qt makes a push button in a QDialog auto-default and already clicks it on Enter. The
    // installed Return handling covers the same button, so this guards against the two adding up
    // to 2 clicks.
    void aDialogsDefaultButtonIsPressedOnceByReturn() {
        QDialog dialog;
        new QVBoxLayout(&dialog);
        QPushButton* ok = button(&dialog, "ok");
        QSignalSpy clicks(ok, &QPushButton::clicked);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(clicks.count(), 1);
    }

    void focusNowWaitsForTheChangeInProgressAndSkipsAHiddenField() {
        QWidget window;
        new QVBoxLayout(&window);
        QLineEdit* login = field(&window, "login");
        QLineEdit* code = field(&window, "code");
        code->hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        login->setFocus();

        // Asked for while the field is still hidden. The request must neither act at once nor be
        // dropped, because the handler may show the field a moment later.
        FormKeys::focusNow(code);
        code->show();  // shown later in the same handler
        QCOMPARE(focusedName(), QStringLiteral("login"));
        QTRY_COMPARE(focusedName(), QStringLiteral("code"));

        login->setFocus();
        FormKeys::focusNow(code);
        // The reverse order: visible when asked, hidden by the time the request runs. Visibility
        // counts at that later moment.
        code->hide();
        // Nothing is expected to change, so there is nothing to poll for; the posted work has to
        // run before the focus is compared.
        QVERIFY(waitForPosted());
        QCOMPARE(focusedName(), QStringLiteral("login"));
    }

    void aFieldToCorrectIsScrolledIntoView() {
        QScrollArea area;
        area.setWidgetResizable(true);
        QWidget* form = box(nullptr);
        QLineEdit* name = field(form, "name");
        // The fillers share a name because no one looks them up; they only make the form far
        // taller than the 200 pixels of the area.
        for (int i = 0; i < 30; ++i) field(form, "other");
        QLineEdit* last = field(form, "last");
        area.setWidget(form);
        area.resize(300, 200);
        area.show();
        QVERIFY(QTest::qWaitForWindowActive(&area));
        QScrollBar* bar = area.verticalScrollBar();
        // With no scroll range, value and maximum would both be 0 and the comparisons below would
        // pass without any scrolling.
        QVERIFY(bar->maximum() > 0);

        FormKeys::focusNow(last);
        QTRY_COMPARE(bar->value(), bar->maximum());
        // Back to the top, so scrolling is proved in both directions: the last field needs the
        // maximum, the first one 0.
        FormKeys::focusNow(name);
        QTRY_COMPARE(bar->value(), 0);
        QCOMPARE(focusedName(), QStringLiteral("name"));
    }
};

QTEST_MAIN(FormKeysTest)
#include "form_keys_test.moc"
