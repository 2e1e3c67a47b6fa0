#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QVariant>

// A sheet that slides over the lower part of the window above a dimmed scrim. Tapping the scrim
// or pressing Escape closes it without a result. The content closes it with a result through
// BottomSheet::close. While it shows, the focus starts on its first field and Tab stays inside
// it; when it closes, the focus goes back to where it was.
class BottomSheet : public QWidget {
    Q_OBJECT
public:
    // Shows content (the sheet takes ownership) at heightFraction of the window's height and
    // completes when the sheet closes.
    static QCoro::Task<QVariant> open(QWidget* anyWidgetInWindow, QWidget* content, double heightFraction = 0.6,
                                      bool showDragHandle = true);
    // Closes the sheet that contains widget.
    static void close(QWidget* widgetInSheet, const QVariant& result = {});
    static BottomSheet* of(QWidget* widgetInSheet);

    QWidget* content() const { return content_; }
    void finish(const QVariant& result);

Q_SIGNALS:
    void closed(const QVariant& result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    BottomSheet(QWidget* window, QWidget* content, double heightFraction, bool showDragHandle);
    void place();

    QFrame* sheet_ = nullptr;
    QPointer<QWidget> content_;
    QPointer<QWidget> focusBefore_;
    double heightFraction_;
    bool finished_ = false;
};
