/*
 * Keeps a dialog within its screen through an event filter that lives as the dialog's child.
 * apply() attaches one fitter and bounds the size before the first show; the Show event then fits
 * and places the dialog, and later Resize and LayoutRequest events fit it again. Each fit measures
 * the room, moves the content into a scroll area if its minimum does not fit, caps and sets the
 * size, and last corrects the position, which depends on that size.
 */
#include "core/widgets/dialog_fit.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>

namespace {

// Null means no override; available() tests for that before it asks for a screen.
QRect g_override;

// Recurses into nested layouts, so a button row added with addLayout counts like a
// QDialogButtonBox. A plain widget counts when a button sits anywhere below it, but a scroll area
// with buttons inside is treated as content.
bool holdsButton(QLayoutItem* item) {
    if (QWidget* w = item->widget()) {
        return qobject_cast<QDialogButtonBox*>(w) || qobject_cast<QAbstractButton*>(w) ||
               (!w->findChildren<QAbstractButton*>().isEmpty() && !qobject_cast<QScrollArea*>(w));
    }
    if (QLayout* l = item->layout()) {
        for (int i = 0; i < l->count(); ++i)
            if (holdsButton(l->itemAt(i))) return true;
    }
    return false;
}

class DialogFitter : public QObject {
public:
    // The maximum size is captured before the first fit changes it. Later fits bound this value
    // and not their own last result, so the dialog may grow again when the room does.
    explicit DialogFitter(QDialog* dialog) : QObject(dialog), dialog_(dialog), callerMaximum_(dialog->maximumSize()) {
        setObjectName(QStringLiteral("dialogFit"));
        dialog->installEventFilter(this);
    }

    void fit(bool place) {
        // Resizing or moving the dialog below can send events straight back into eventFilter,
        // which would call fit() again. Each return after this point has to clear the flag, or the
        // dialog is never fitted again.
        if (fitting_) return;
        fitting_ = true;
        const QRect area = DialogFit::area(dialog_->parentWidget() ? dialog_->parentWidget() : dialog_);
        // The window manager's frame is known once the dialog is up; before that the margin covers it.
        QMargins frame;
        if (dialog_->isVisible()) {
            const QRect outer = dialog_->frameGeometry();
            const QRect inner = dialog_->geometry();
            frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                             outer.bottom() - inner.bottom());
        }
        // On a 1280 by 720 screen area is 1232 by 672, and a 30 pixel title bar leaves a height of
        // 642. The lower bound of 1 by 1 keeps the limit a valid size when margins and frame use
        // up a tiny screen.
        const QSize limit = area.marginsRemoved(frame).size().expandedTo(QSize(1, 1));
        const QSize wanted = dialog_->minimumSizeHint();
        // The minimum decides, not the present size: content that can still shrink to the limit is
        // not moved into a scroll area.
        if (wanted.height() > limit.height() || wanted.width() > limit.width()) scrollContent();
        dialog_->setMaximumSize(callerMaximum_.boundedTo(limit));
        QSize size = dialog_->size();
        // A scrolling body is as wide as its content when the screen has room: scrolling sideways
        // through a form hides its right column.
        if (place && dialog_->isVisible()) size.setWidth(size.width() + missingWidth());
        // Content whose height follows its width (chips that wrap onto a second line) grows the
        // dialog instead of squeezing the fields beside it; a window's layout does not ask itself.
        if (QLayout* layout = dialog_->layout(); layout && layout->hasHeightForWidth() && dialog_->isVisible())
            size.setHeight(qMax(size.height(), layout->totalHeightForWidth(size.width())));
        size = size.boundedTo(limit);
        if (size != dialog_->size()) dialog_->resize(size);

        // Before the first show only the size is bounded. The position waits for the Show event,
        // when the frame can be measured.
        if (!place && !dialog_->isVisible()) {
            fitting_ = false;
            return;
        }
        const QSize outerSize = size.grownBy(frame);
        QPoint at = dialog_->pos();
        // placed_ starts at INT_MIN, which matches no real position. A dialog still where the last
        // fit left it is centred again after growing; one found elsewhere is only pushed back
        // inside the area.
        if (place || at == placed_) {
            // Centred over the window that opened it, as a dialog opens, unless the user moved it.
            const QWidget* owner = dialog_->parentWidget() ? dialog_->parentWidget()->window() : nullptr;
            const QPoint centre = owner ? owner->frameGeometry().center() : area.center();
            at = centre - QPoint(outerSize.width() / 2, outerSize.height() / 2);
        }
        // QRect::right() is left + width - 1, hence the + 1. With area from 24 and 1232 wide, an
        // outer width of 400 allows x up to 1256 - 400 = 856. qMax is applied last, so the left
        // and top edges win if both cannot fit.
        at.setX(qMax(area.left(), qMin(at.x(), area.right() + 1 - outerSize.width())));
        at.setY(qMax(area.top(), qMin(at.y(), area.bottom() + 1 - outerSize.height())));
        if (at != dialog_->pos()) dialog_->move(at);
        placed_ = dialog_->pos();
        fitting_ = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != dialog_) return false;
        switch (event->type()) {
        case QEvent::Show:
            // A spontaneous show comes from the window system, as when a minimised window is
            // restored, and must not centre the dialog again.
            if (!event->spontaneous()) fit(true);
            break;
        case QEvent::Resize:
        case QEvent::LayoutRequest:
            if (dialog_->isVisible()) fit(false);
            break;
        default:
            break;
        }
        return false;
    }

private:
    // How much wider the dialog's own scroll areas would need to be to show their content whole.
    int missingWidth() const {
        // Takes the largest shortfall among the direct child scroll areas, including the one
        // scrollContent() makes. Content needing 500 plus a 14 pixel scroll bar in a 450 pixel
        // viewport is short by 64. The bar is counted even while hidden, so its later appearance
        // does not cover content.
        int missing = 0;
        for (auto* area : dialog_->findChildren<QScrollArea*>(Qt::FindDirectChildrenOnly)) {
            QWidget* content = area->widget();
            if (!content || !area->widgetResizable() || area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) continue;
            int needed = content->minimumSizeHint().width();
            if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) needed += area->verticalScrollBar()->sizeHint().width();
            missing = qMax(missing, needed - area->viewport()->width());
        }
        return qMax(0, missing);
    }

    // Moves everything of the dialog's column but its last row of buttons into a scroll area.
    void scrollContent() {
        if (scrolled_) return;
        auto* column = qobject_cast<QBoxLayout*>(dialog_->layout());
        if (!column || column->count() == 0) return;
        // Set only once a box layout with items is found, so a dialog whose layout comes later is
        // tried again at the next fit.
        scrolled_ = true;
        const int kept = holdsButton(column->itemAt(column->count() - 1)) ? 1 : 0;
        auto* scroll = new QScrollArea(dialog_);
        scroll->setObjectName(QStringLiteral("dialogFitScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setFocusPolicy(Qt::NoFocus);
        auto* body = new QWidget();
        body->setObjectName(QStringLiteral("dialogFitBody"));
        auto* inner = new QBoxLayout(column->direction(), body);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(column->spacing());
        while (column->count() > kept) {
            // The stretch belongs to the position in the layout, so it is read before takeAt()
            // removes the item. Taking from the front keeps the order.
            const int stretch = column->stretch(0);
            QLayoutItem* item = column->takeAt(0);
            if (QWidget* w = item->widget()) {
                const Qt::Alignment alignment = item->alignment();
                // takeAt() hands over ownership. The wrapper of a widget is deleted because
                // addWidget() makes a new one, whereas a nested layout or a spacer is itself the
                // item and moves on whole.
                delete item;
                inner->addWidget(w, stretch, alignment);
            } else if (QLayout* l = item->layout()) {
                inner->addLayout(l, stretch);
            } else {
                inner->addItem(item);
                inner->setStretch(inner->count() - 1, stretch);
            }
        }
        scroll->setWidget(body);
        scroll->viewport()->setAutoFillBackground(false);
        // Has to follow setWidget(), which turns autoFillBackground on for the widget it is given.
        body->setAutoFillBackground(false);
        column->insertWidget(0, scroll, 1);
        // A child created after its parent is on screen stays hidden until it is shown.
        if (dialog_->isVisible()) scroll->show();
    }

    QDialog* dialog_;
    QSize callerMaximum_;
    QPoint placed_{INT_MIN, INT_MIN};
    bool fitting_ = false;
    bool scrolled_ = false;
};

}  // namespace

namespace DialogFit {

QRect available(const QWidget* widget) {
    if (!g_override.isNull()) return g_override;
    QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 720);
}

QRect area(const QWidget* widget) { return available(widget).adjusted(kMargin, kMargin, -kMargin, -kMargin); }

void apply(QDialog* dialog) {
    // The fitter is a direct child with this object name, so finding it makes a second call do
    // nothing.
    if (!dialog || dialog->findChild<QObject*>(QStringLiteral("dialogFit"), Qt::FindDirectChildrenOnly)) return;
    // Polishing first applies style sheet fonts and padding, so the size hints measured by fit()
    // include them.
    dialog->ensurePolished();
    (new DialogFitter(dialog))->fit(false);
}

// Only stores the rectangle: dialogs already open take it into account at their next fit.
void setAvailableGeometryOverride(const QRect& rect) { g_override = rect; }

}  // namespace DialogFit
