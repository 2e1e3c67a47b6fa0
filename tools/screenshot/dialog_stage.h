#pragma once

#include <QColor>
#include <QDialog>
#include <QPainter>
#include <QPointer>
#include <QSize>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

// A dialog as it floats over a dimmed window: the dialog is drawn inside the page, centred, at
// most maxSize and 16 pixels clear of each edge.
class DialogStage : public QWidget {
public:
    explicit DialogStage(QSize maxSize) : maxSize_(maxSize) {}

protected:
    // Takes a dialog made with this stage as its parent.
    void place(QDialog* dialog) {
        placed_ = dialog;
        dialog->setWindowFlags(Qt::Widget);
        dialog->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(dialog, 0, Qt::AlignCenter);
    }
    void resizeEvent(QResizeEvent*) override {
        if (placed_) placed_->setFixedSize(std::min(maxSize_.width(), width() - 32), std::min(maxSize_.height(), height() - 32));
    }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 110)); }

private:
    QSize maxSize_;
    QPointer<QDialog> placed_;
};
