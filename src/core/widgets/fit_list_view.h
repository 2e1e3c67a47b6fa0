#pragma once

#include <QListView>
#include <QPersistentModelIndex>

#include <functional>

// A list view that is as tall as its rows and leaves scrolling to the page around it, for the
// card lists inside a scrolling page. The keyboard's current row is scrolled into view in the
// page's scroll area. Return, Enter or Space on the current row emits activated.
class FitListView : public QListView {
    Q_OBJECT
public:
    explicit FitListView(QWidget* parent = nullptr);
    void setModel(QAbstractItemModel* model) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    void fit();
    // Where each card draws its one button, from the row's rectangle (for a card that acts as a
    // whole, the card itself); a mouse press and release on the same row's button emits
    // buttonClicked with the row, and the pointer is a hand over it.
    void setButtonRect(std::function<QRect(const QRect& row)> where) { buttonRect_ = std::move(where); }
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

Q_SIGNALS:
    void buttonClicked(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QModelIndex buttonAt(const QPoint& pos) const;

    std::function<QRect(const QRect& row)> buttonRect_;
    QPersistentModelIndex pressed_;
};
