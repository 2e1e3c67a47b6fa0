#pragma once

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;

enum class MessageKind { normal, error };

struct MessageOptions {
    MessageKind kind = MessageKind::normal;
    std::optional<QColor> background;   // a screen's own colour, overriding the kind
    int durationMs = 4000;
    QString actionLabel;                // empty: no action
    std::function<void()> action;
};

// The transient message bar floating at the bottom of the window. One at a time per window: a new
// message replaces the one showing. A page closed by the navigator or the router shows none.
class MessageBar : public QFrame {
    Q_OBJECT
public:
    static MessageBar* show(QWidget* anyWidgetInWindow, const QString& text, MessageOptions options = {});
    static MessageBar* showError(QWidget* anyWidgetInWindow, const QString& text) {
        MessageOptions o;
        o.kind = MessageKind::error;
        return show(anyWidgetInWindow, text, std::move(o));
    }
    // The bar showing in the window of the given widget, if any (tests read it).
    static MessageBar* current(QWidget* anyWidgetInWindow);
    // Removes the bar showing in the window of the given widget, if any.
    static void dismissIn(QWidget* anyWidgetInWindow);

    QString text() const;
    MessageKind kind() const { return kind_; }
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MessageBar(QWidget* window, const QString& text, MessageOptions options);
    void place();
    // What the bar must not cover: the button that had the focus or lay under the pointer when
    // the message came (the one just pressed), in the window's coordinates.
    QRect keepClear_;

    QLabel* label_ = nullptr;
    QPushButton* action_ = nullptr;
    QTimer* timer_ = nullptr;
    MessageKind kind_ = MessageKind::normal;
};
