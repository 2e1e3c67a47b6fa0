/*
 * Shows one page at a time from a stack: a root, with pushed pages listed in entries_ above it.
 * push adds an entry, shows the page and suspends until that entry's PageResult fires. pop,
 * popPage and popToRoot all close pages through finishTop, which uncovers the page beneath before
 * it wakes the pusher. Back keys, Escape and the mouse's back button meet in goBack, which does
 * not pop anything itself but triggers the current page's own way back.
 */
#include "core/navigation/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroSignal>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

Navigator::Navigator(QWidget* parent) : QWidget(parent), stack_(new QStackedWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);
    QList<QKeySequence> backKeys = QKeySequence::keyBindings(QKeySequence::Back);
    // Added only when the platform does not already bind it: two shortcuts on the same keys are
    // ambiguous to Qt, and then neither sends activated.
    if (!backKeys.contains(QKeySequence(Qt::ALT | Qt::Key_Left))) backKeys << QKeySequence(Qt::ALT | Qt::Key_Left);
    for (const QKeySequence& keys : backKeys) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &Navigator::goBack);
    }
    // The mouse's back button is pressed over whatever widget lies under it.
    qApp->installEventFilter(this);
}

namespace {
// The back action of a page, kept as a child so that it goes with the page.
class BackAction : public QObject {
public:
    BackAction(QWidget* page, std::function<void()> action) : QObject(page), action_(std::move(action)) {
        // goBack finds the action by this name and casts on the strength of it, so no other object
        // inside a page may carry it.
        setObjectName(QStringLiteral("velmoraBackAction"));
    }
    void run() const { action_(); }

private:
    std::function<void()> action_;
};
}  // namespace

// A second call for the same page adds another action beside the first, and goBack runs just one
// of them.
void Navigator::onBack(QWidget* page, std::function<void()> action) { new BackAction(page, std::move(action)); }

bool Navigator::goBack() {
    QWidget* page = currentPage();
    if (!page) return false;
    for (auto* control : page->findChildren<QAbstractButton*>()) {
        if (control->property(kBackControl).toBool() && control->isVisible() && control->isEnabled()) {
            // The click may close this page, so the search ends here and the list is not touched
            // again.
            control->click();
            return true;
        }
    }
    const auto actions = page->findChildren<QObject*>(QStringLiteral("velmoraBackAction"));
    for (QObject* object : actions) {
        auto* owner = qobject_cast<QWidget*>(object->parent());
        // An action on the page itself counts at once; one on an inner widget counts only while
        // that widget is shown, so a hidden tab cannot answer.
        if (owner && (owner == page || owner->isVisible())) {
            static_cast<BackAction*>(object)->run();
            return true;
        }
    }
    return false;
}

// As a filter on the application this sees the events of all windows. The widget test skips the
// same press on its way through the native window, which would otherwise count twice, and the
// window test leaves other windows to their own handlers. While a modal dialog is open the button
// is left alone.
bool Navigator::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) && watched->isWidgetType() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::BackButton && static_cast<QWidget*>(watched)->window() == window() &&
        !QApplication::activeModalWidget()) {
        // One press goes back once: the press acts, its release is only swallowed.
        if (event->type() == QEvent::MouseButtonPress) goBack();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// goBack stands last in the condition because it acts when called. If it finds nothing to do, the
// key goes on to the base class and from there to the parent.
void Navigator::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !QApplication::activeModalWidget() &&
        goBack()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

Navigator::~Navigator() {
    // Wake every caller still waiting for a page so that its coroutine can finish.
    while (!entries_.isEmpty()) {
        // Pages are children of stack_, so the base destructor deletes them; only the waiting
        // pushers need care here, and each gets an invalid QVariant.
        Entry e = entries_.takeLast();
        if (e.result) Q_EMIT e.result->done(QVariant());
    }
}

// The nearest navigator wins when they are nested. parentWidget also crosses window borders, so a
// dialog opened with a page as its parent finds that page's navigator.
Navigator* Navigator::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* nav = qobject_cast<Navigator*>(const_cast<QWidget*>(w))) return nav;
    }
    return nullptr;
}

namespace {
const char* const kClosedProperty = "velmoraClosedPage";
}

void Navigator::markClosed(QWidget* page) {
    if (page) page->setProperty(kClosedProperty, true);
}

// The mark sits on the page alone, so a widget learns of it by walking up through its parents.
bool Navigator::isInClosedPage(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(kClosedProperty).toBool()) return true;
    }
    return false;
}

// The old root is deleted later, not at once, because the call may come from its own code. Pushed
// pages stay on top of the new root, and currentPageChanged is sent even when the visible page is
// still the same.
void Navigator::setRoot(QWidget* root) {
    if (root_ == root) return;
    if (root_) {
        stack_->removeWidget(root_);
        markClosed(root_);
        root_->deleteLater();
    }
    root_ = root;
    if (root) {
        stack_->insertWidget(0, root);
        if (entries_.isEmpty()) stack_->setCurrentWidget(root);
    }
    Q_EMIT currentPageChanged(currentPage());
}

// A QCoro task starts running when called, so the page is on screen before push returns, whether
// or not the caller awaits it.
QCoro::Task<QVariant> Navigator::push(QWidget* page, const QString& routeName) {
    // The pusher hears the result through a queued connection, so the sender belongs to the
    // pusher and lives until the pusher has heard it: deleted earlier (with the navigator, or by
    // a deferred delete run ahead of the queued call) it would leave the pusher suspended for ever.
    const std::unique_ptr<PageResult> owned = std::make_unique<PageResult>();
    QPointer<PageResult> result = owned.get();
    // The focus is noted before the page is shown, since the lines below move it.
    entries_.append(Entry{page, routeName, result, window()->focusWidget()});
    stack_->addWidget(page);
    stack_->setCurrentWidget(page);
    page->setFocus();
    Q_EMIT currentPageChanged(page);
    const QVariant value = co_await qCoro(result.data(), &PageResult::done);
    co_return value;
}

// Needs at least one entry. The entry leaves the list first, so currentPage already means the page
// beneath. If the page was deleted elsewhere its pointer is null, and the pusher is still woken.
void Navigator::finishTop(const QVariant& result) {
    Entry e = entries_.takeLast();
    if (e.page) {
        stack_->removeWidget(e.page);
        markClosed(e.page);
        e.page->hide();
        // pop is often called from a button on this very page, so the page must survive until
        // control is back in the event loop.
        e.page->deleteLater();
    }
    QWidget* now = currentPage();
    if (now) stack_->setCurrentWidget(now);
    QWidget* back = e.focusBefore;
    // The remembered widget may since have been hidden, disabled or left on a root that was
    // replaced; focus is then left where it is.
    if (back && now && now->isAncestorOf(back) && back->isVisible() && back->isEnabled()) {
        back->setFocus(Qt::OtherFocusReason);
    }
    Q_EMIT currentPageChanged(now);
    // Sent last, so that whoever waits finds the stack settled.
    if (e.result) Q_EMIT e.result->done(result);
}

void Navigator::pop(const QVariant& result) {
    if (!entries_.isEmpty()) finishTop(result);
}

// With A, B and C pushed, popPage(A, 7) closes C and B with an empty result and then A with 7. The
// root and pages not on the stack have no entry, so nothing happens for them.
void Navigator::popPage(QWidget* page, const QVariant& result) {
    for (qsizetype i = entries_.size() - 1; i >= 0; --i) {
        if (entries_[i].page == page) {
            while (entries_.size() > i + 1) finishTop(QVariant());
            finishTop(result);
            return;
        }
    }
}

void Navigator::popToRoot() {
    while (!entries_.isEmpty()) finishTop(QVariant());
}

QWidget* Navigator::currentPage() const {
    if (!entries_.isEmpty()) return entries_.last().page;
    return root_;
}

// A page is a direct child of stack_. A closed page stays one until its deferred delete runs, so
// isInClosedPage is the test for that.
QWidget* Navigator::pageOf(const QWidget* widget) const {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->parentWidget() == stack_) return const_cast<QWidget*>(w);
    }
    return nullptr;
}

QString Navigator::currentRouteName() const {
    return entries_.isEmpty() ? QStringLiteral("/") : entries_.last().routeName;
}
