#pragma once

#include <functional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class QStackedWidget;

// Signals the end of one pushed page with its result.
class PageResult : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void done(const QVariant& result);
};

// The stack of full-window pages. The root page stays at the bottom; pages pushed above it are
// owned by the navigator and deleted when popped; the page beneath then gets back the focus it
// had. A caller can co_await the result of the page it pushed; after that co_await it must check
// that its own screen still exists.
class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The navigator that shows the given widget (a page or anything inside one), or nullptr.
    static Navigator* of(const QWidget* widget);

    // A closed page may still finish a request before it is deleted; what it would say then
    // belongs to a page the user no longer sees. Pages are marked when popped or replaced.
    static void markClosed(QWidget* page);
    // Whether the widget is a closed page or inside one.
    static bool isInClosedPage(const QWidget* widget);

    // Replaces the root page (the router); the navigator takes ownership.
    void setRoot(QWidget* root);
    QWidget* root() const { return root_; }

    // Shows page above the current one and completes with the value given to pop().
    QCoro::Task<QVariant> push(QWidget* page, const QString& routeName = {});
    // Closes the top page with a result; does nothing when only the root is shown.
    void pop(const QVariant& result = {});
    // Closes the given page (and everything above it) with a result.
    void popPage(QWidget* page, const QVariant& result = {});
    bool canPop() const { return !entries_.isEmpty(); }
    // Removes every pushed page so that the root shows.
    void popToRoot();

    QWidget* currentPage() const;
    // The page of this navigator that holds widget (the page itself or anything inside it,
    // however deep), or nullptr.
    QWidget* pageOf(const QWidget* widget) const;
    int depth() const { return static_cast<int>(entries_.size()); }
    QString currentRouteName() const;

    // The control of a page that goes back (the page bar's back arrow) carries this property;
    // Alt+Left, the Back key and the mouse's back button press it wherever it is shown, so they
    // go back exactly where the arrow would, and nowhere it is hidden.
    static constexpr const char* kBackControl = "velmoraBackControl";
    // A page without such a control that still has a back action of its own (a room that asks
    // before leaving, the portal going Home) gives it here, instead of its own shortcut for those
    // keys, which would make them ambiguous. The action lives as long as `page`.
    static void onBack(QWidget* page, std::function<void()> action);
    // Presses the current page's shown back control, or else runs the back action of the page (or
    // of a shown widget inside it); false when it has neither.
    bool goBack();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape that nothing inside the page took goes back, as Alt+Left does.
    void keyPressEvent(QKeyEvent* event) override;

Q_SIGNALS:
    void currentPageChanged(QWidget* page);

private:
    struct Entry {
        QPointer<QWidget> page;
        QString routeName;
        QPointer<PageResult> result;
        // Where the focus was on the page beneath; it goes back there when this page closes.
        QPointer<QWidget> focusBefore;
    };
    void finishTop(const QVariant& result);

    QStackedWidget* stack_ = nullptr;
    QPointer<QWidget> root_;
    QList<Entry> entries_;
};
