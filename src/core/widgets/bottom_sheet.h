#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QVariant>

#include <optional>

// The heights a sheet may take, as fractions of the window's height: it opens at `initial` and
// the user drags its top edge (or its handle) anywhere between `minimum` and `maximum`. A range
// whose minimum equals its maximum gives a sheet of fixed height.
struct SheetHeights {
    double initial = 0.6;
    double minimum = 0.6;
    double maximum = 0.6;
};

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
    // The same for a sheet that the user may resize within heights.
    static QCoro::Task<QVariant> open(QWidget* anyWidgetInWindow, QWidget* content, SheetHeights heights,
                                      bool showDragHandle = true);
    // Closes the sheet that contains widget.
    static void close(QWidget* widgetInSheet, const QVariant& result = {});
    static BottomSheet* of(QWidget* widgetInSheet);

    QWidget* content() const { return content_; }
    // The sheet's present height as a fraction of the window's.
    double heightFraction() const { return fraction_; }
    const SheetHeights& heights() const { return heights_; }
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
    BottomSheet(QWidget* window, QWidget* content, SheetHeights heights, bool showDragHandle);
    bool gripEvent(QEvent* event);
    void place();

    QFrame* sheet_ = nullptr;
    QWidget* grip_ = nullptr;
    QPointer<QWidget> content_;
    QPointer<QWidget> focusBefore_;
    SheetHeights heights_;
    double fraction_;
    // While the grip is held: how far below the sheet's top edge it was taken.
    std::optional<int> dragOffset_;
    bool finished_ = false;
};
