/*
 * Lets the user filter a built-in name table and pick one entry, or hand over the typed text as a
 * custom name when nothing matches. applyFilter asks RemedyNames for the matching table positions,
 * gives them to RemedyMatchModel and shows either the list or the no-match page. The filter field
 * keeps the keyboard focus, and eventFilter turns its arrow, page and Return keys into moves and
 * picks in the list. Clicks, Return and the custom button end in choose, which stores the name and
 * accepts the dialog.
 */
#include "features/online_doctors/presentation/remedy_picker_dialog.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "features/online_doctors/data/remedy_names.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Each entry: a round badge with the name's first character and the name.
class RemedyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The fixed 44 is what allows setUniformItemSizes, and eventFilter divides by the same number
    // to get its page step; change them together.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), 44};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const AppColors& c = AppTheme::current().colors;
        // The painter is shared with the view's other rows, so font, pen and brush go back at the
        // end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        if (option.state & QStyle::State_Selected) p->fillRect(r, AppTheme::withOpacity(c.primary, 0.12));
        else if (option.state & QStyle::State_MouseOver) p->fillRect(r, c.hoverOverlay);
        const QString name = index.data(Qt::DisplayRole).toString();
        // Centred in the row: for one of 44 pixels starting at 0 the centre is 21, so the badge
        // runs from 7 to 34.
        const QRect badge(r.left() + 12, r.center().y() - 14, 28, 28);
        p->setPen(Qt::NoPen);
        p->setBrush(c.primaryContainer);
        p->drawEllipse(badge);
        QFont bold = option.font;
        bold.setBold(true);
        p->setFont(bold);
        p->setPen(c.onPrimaryContainer);
        p->drawText(badge, Qt::AlignCenter, name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper());
        p->setFont(option.font);
        p->setPen(c.onSurface);
        // 52 is the badge's left gap of 12, its 28 and another 12; the divider below starts at the
        // same x.
        const QRect text = r.adjusted(52, 0, -12, 0);
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, option.fontMetrics.elidedText(name, Qt::ElideRight, text.width()));
        p->setPen(c.outlineVariant);
        p->drawLine(r.left() + 52, r.bottom(), r.right(), r.bottom());
        p->restore();
    }
};

}  // namespace

// A flat list: a valid parent is one of its rows, and rows have no children.
int RemedyMatchModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(matches_.size()); }

QVariant RemedyMatchModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= matches_.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return nameAt(index.row());
    return {};
}

// Takes positions in the remedy table, not names. The reset drops the view's current row, so
// applyFilter has to set it again.
void RemedyMatchModel::setMatches(QList<int> matches) {
    beginResetModel();
    matches_ = std::move(matches);
    endResetModel();
}

QString RemedyMatchModel::nameAt(int row) const {
    // An out-of-range row gives an empty string instead of an invalid access into matches_.
    if (row < 0 || row >= matches_.size()) return {};
    return RemedyNames::all().value(matches_.at(row));
}

RemedyPickerDialog::RemedyPickerDialog(const QString& initialQuery, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("remedyPickerDialog"));
    setWindowTitle(QStringLiteral("Select Homeopathic Remedy"));
    setModal(true);
    const AppColors& c = AppTheme::current().colors;
    const QRect room = parent && parent->window() ? parent->window()->geometry() : QRect(0, 0, 1280, 720);
    // Capped by the parent window less 32: a window of 500 by 600 gives 468 by 568, while the 1280
    // by 720 fallback gives the full 520 by 620.
    resize(std::min(520, room.width() - 32), std::min(620, room.height() - 32));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    header->addWidget(MaterialIcons::label(u"healing", c.primary, 28, this));
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Select Homeopathic Remedy"), this);
    title->setProperty("textStyle", QStringLiteral("titleMedium"));
    titles->addWidget(title);
    auto* size = new QLabel(RemedyNames::countText() + QStringLiteral(" clinical remedies available"), this);
    size->setObjectName(QStringLiteral("remedyPickerCount"));
    size->setProperty("textStyle", QStringLiteral("bodySmall"));
    size->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(c.onSurfaceVariant)));
    titles->addWidget(size);
    header->addLayout(titles, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("remedyPickerClose"));
    close->setIcon(MaterialIcons::icon(u"close", c.onSurfaceVariant, 20));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);

    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("remedyFilter"));
    filter_->setPlaceholderText(QStringLiteral("Type to search %1 remedies (e.g., Arnica, Bryonia)...").arg(RemedyNames::roundedCountText()));
    filter_->setAccessibleName(QStringLiteral("Search remedies"));
    filter_->addAction(MaterialIcons::icon(u"search", c.onSurfaceVariant, 18), QLineEdit::LeadingPosition);
    clear_ = filter_->addAction(MaterialIcons::icon(u"close", c.onSurfaceVariant, 18), QLineEdit::TrailingPosition);
    clear_->setObjectName(QStringLiteral("remedyFilterClear"));
    clear_->setToolTip(QStringLiteral("Clear"));
    connect(clear_, &QAction::triggered, this, [this] {
        // Emptying the field already refilters through textChanged. Focus goes back to the field
        // because the list's keys are handled there.
        filter_->clear();
        applyFilter(QString());
        filter_->setFocus();
    });
    filter_->installEventFilter(this);
    layout->addWidget(filter_);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("remedyPickerStatus"));
    status_->setProperty("textStyle", QStringLiteral("labelMedium"));
    status_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(c.onSurfaceVariant)));
    layout->addWidget(status_);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(c.outlineVariant)));
    layout->addWidget(divider);

    body_ = new QStackedWidget(this);
    model_ = new RemedyMatchModel(this);
    list_ = new QListView(body_);
    list_->setObjectName(QStringLiteral("remedyPickerList"));
    list_->setAccessibleName(QStringLiteral("Remedies"));
    list_->setModel(model_);
    list_->setItemDelegate(new RemedyDelegate(list_));
    list_->setUniformItemSizes(true);
    list_->setMouseTracking(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setFocusPolicy(Qt::NoFocus);  // the filter keeps the focus; its arrow keys move here
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { choose(model_->nameAt(index.row())); });
    body_->addWidget(list_);

    auto* empty = new QWidget(body_);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(MaterialIcons::label(u"search_off", c.outline, 48, empty), 0, Qt::AlignHCenter);
    noMatch_ = new QLabel(empty);
    noMatch_->setObjectName(QStringLiteral("remedyPickerNoMatch"));
    noMatch_->setTextFormat(Qt::PlainText);
    noMatch_->setWordWrap(true);
    noMatch_->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(noMatch_);
    custom_ = new QPushButton(QStringLiteral("Use custom name"), empty);
    custom_->setObjectName(QStringLiteral("remedyPickerCustom"));
    custom_->setProperty("variant", QStringLiteral("outlined"));
    connect(custom_, &QPushButton::clicked, this, [this] {
        // Whitespace alone is no name, so the button then leaves the dialog open.
        const QString name = filter_->text().trimmed();
        if (!name.isEmpty()) choose(name);
    });
    emptyLayout->addWidget(custom_, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(2);
    body_->addWidget(empty);
    layout->addWidget(body_, 1);

    connect(filter_, &QLineEdit::textChanged, this, &RemedyPickerDialog::applyFilter);
    filter_->setText(initialQuery);
    // setText emits textChanged only when the text changes, so with an empty initial query the
    // list would stay unfilled without this call.
    applyFilter(initialQuery);
    filter_->setFocus();
}

QString RemedyPickerDialog::statusText() const { return status_->text(); }

void RemedyPickerDialog::applyFilter(const QString& text) {
    model_->setMatches(RemedyNames::matching(text));
    const int n = model_->rowCount();
    status_->setText(n == 0 ? QStringLiteral("No matching remedies found") : QStringLiteral("Showing %1 remedies").arg(n));
    clear_->setVisible(!filter_->text().isEmpty());
    if (n > 0) {
        // The first match becomes current so that Return picks it without any arrow key. Page 0 is
        // the list and page 1 the no-match page, in the order the constructor added them.
        list_->setCurrentIndex(model_->index(0));
        list_->scrollToTop();
        body_->setCurrentIndex(0);
    } else {
        noMatch_->setText(QStringLiteral("No remedies match \"%1\"").arg(text.trimmed()));
        body_->setCurrentIndex(1);
    }
}

void RemedyPickerDialog::choose(const QString& name) {
    // Stored before accept, which ends the dialog, so chosenName is ready for the caller.
    // Rejecting leaves it empty.
    chosen_ = name;
    accept();
}

// Sees the filter field's key presses before the field does. Returning true swallows the key; what
// is passed on reaches the field as ordinary typing.
bool RemedyPickerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == filter_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int rows = model_->rowCount();
        const int current = list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
        // Full rows that fit the viewport: 400 pixels give 9. At least 1, so a very low list still
        // moves.
        const int page = std::max(1, list_->viewport()->height() / 44);
        // Left at -2 by keys that move nothing in the list, which then reach the field.
        int next = -2;
        switch (key->key()) {
        case Qt::Key_Down: next = current + 1; break;
        case Qt::Key_Up: next = current - 1; break;
        case Qt::Key_PageDown: next = current + page; break;
        case Qt::Key_PageUp: next = current - page; break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Picks the current match or, when the no-match page is showing, presses its button.
            // The key is swallowed in either case and so cannot trigger a dialog button.
            if (rows > 0 && current >= 0) choose(model_->nameAt(current));
            else if (custom_->isVisible()) custom_->click();
            return true;
        default: break;
        }
        if (next != -2) {
            if (rows > 0) {
                // Stops at both ends: with 5 rows, row 4 current and a page of 9, 13 becomes 4.
                const QModelIndex index = model_->index(std::clamp(next, 0, rows - 1));
                list_->setCurrentIndex(index);
                list_->scrollTo(index);
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
