/*
 * Lets the user pick a text from a list by typing part of it, or hand back the typed text itself.
 * Each change in the search field goes to the model, which rebuilds its visible rows, and then the
 * dialog places the highlight again, because a model reset drops it. The field keeps the keyboard
 * focus while an event filter turns its navigation keys into moves of the list's current row. A
 * click or Return ends in choose(), which stores the text before accepting, and pick() reads it
 * once the dialog has closed.
 */
#include "core/widgets/searchable_selection_dialog.h"
#include "core/widgets/accessible_names.h"

#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/material_icons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kInk(0xFF0F172A);
const QColor kMuted(0xFF64748B);
const QColor kRadio(0xFF94A3B8);

QIcon searchIcon(const QColor& color, int size) {
    return MaterialIcons::icon(u"search", color, size);
}

QColor tint(const QColor& c, qreal opacity) {
    QColor out = c;
    out.setAlphaF(opacity);
    return out;
}

// Draws the rows: the write-in row with its plus badge and two lines, the marked entry with a
// filled check on a tinted background, other entries with an empty radio circle.
class SelectionRowDelegate : public QStyledItemDelegate {
public:
    explicit SelectionRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

    // The height is that of the wrapped text plus 22 for padding, plus 22 more for the second line
    // of the write-in row, with a floor of 46 or 60. An entry whose text is 17 high would come to
    // 39 and is raised to 46; three such lines give 73.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool writeIn = index.data(SelectionListModel::WriteInRole).toBool();
        const int textWidth = std::max(80, option.rect.width() - 64);
        QFont font = option.font;
        font.setPixelSize(14);
        const QFontMetrics fm(font);
        const QRect bounds = fm.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, rowText(index));
        const int height = bounds.height() + (writeIn ? 18 + 4 : 0) + 22;
        return {option.rect.width(), std::max(writeIn ? 60 : 46, height)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QColor accent = AppTheme::current().colors.primary;
        const bool writeIn = index.data(SelectionListModel::WriteInRole).toBool();
        const bool marked = index.data(SelectionListModel::MarkedRole).toBool();
        const bool current = option.state & QStyle::State_HasFocus || option.state & QStyle::State_Selected;
        const bool hovered = option.state & QStyle::State_MouseOver;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        const QRectF box = QRectF(option.rect).adjusted(4, 2, -4, -2);
        // Later lines override earlier ones, so the order ranks the states: current or hovered
        // beats marked, and marked beats the plain write-in tint. The highlight is stronger, 0.16
        // against 0.07, on rows that are tinted already, or it would hardly show there.
        QColor fill = Qt::transparent;
        if (writeIn) fill = tint(accent, 0.06);
        if (marked) fill = tint(accent, 0.10);
        if (current || hovered) fill = tint(accent, marked || writeIn ? 0.16 : 0.07);
        if (fill.alpha() > 0) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(box, 10, 10);
        }

        const qreal cx = box.left() + 22;
        const qreal cy = box.center().y();
        if (writeIn) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(accent);
            painter->drawEllipse(QPointF(cx, cy), 12, 12);
            painter->setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
            painter->drawLine(QPointF(cx - 5, cy), QPointF(cx + 5, cy));
            painter->drawLine(QPointF(cx, cy - 5), QPointF(cx, cy + 5));
        } else if (marked) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(accent);
            painter->drawEllipse(QPointF(cx, cy), 10, 10);
            painter->setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath tick;
            tick.moveTo(cx - 4.5, cy + 0.5);
            tick.lineTo(cx - 1.2, cy + 3.8);
            tick.lineTo(cx + 4.8, cy - 3);
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(tick);
        } else {
            painter->setPen(QPen(kRadio, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(QPointF(cx, cy), 9, 9);
        }

        const QRectF textBox = box.adjusted(48, 0, -10, 0);
        QFont font = option.font;
        font.setPixelSize(14);
        font.setWeight(writeIn || marked ? QFont::Bold : QFont::Normal);
        painter->setFont(font);
        painter->setPen(marked || writeIn ? accent : kInk);
        if (writeIn) {
            QFont small = option.font;
            small.setPixelSize(12);
            // The write-in text stays on one line, ending at the row's centre, and is cut with an
            // ellipsis, since the caption takes the space below. Other entries wrap over the full
            // height instead.
            const QFontMetrics fm(font);
            const QRectF main(textBox.left(), cy - fm.height() + 1, textBox.width(), fm.height());
            painter->drawText(main, Qt::AlignLeft | Qt::AlignVCenter,
                              fm.elidedText(rowText(index), Qt::ElideRight, static_cast<int>(main.width())));
            painter->setFont(small);
            painter->setPen(kMuted);
            painter->drawText(QRectF(textBox.left(), cy + 2, textBox.width(), 18), Qt::AlignLeft | Qt::AlignTop,
                              QStringLiteral("Custom write-in option"));
        } else {
            painter->drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, rowText(index));
        }
        painter->restore();
    }

private:
    // Both sizeHint and paint take their text from here, so the measured text is the drawn one.
    // The quotes are for show only: valueAt() returns the typed text without them.
    static QString rowText(const QModelIndex& index) {
        if (index.data(SelectionListModel::WriteInRole).toBool()) {
            return QStringLiteral("Use \"%1\"").arg(index.data(Qt::DisplayRole).toString());
        }
        return index.data(Qt::DisplayRole).toString();
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------

SelectionListModel::SelectionListModel(QStringList entries, QString currentValue, QObject* parent)
    : QAbstractListModel(parent), entries_(std::move(entries)), current_(std::move(currentValue)) {
    // lowered_ runs parallel to entries_, index for index, so a query does not have to lower every
    // entry again. Until the first setQuery all entries are shown and there is no write-in row.
    lowered_.reserve(entries_.size());
    for (const QString& e : entries_) lowered_.append(e.toLower());
    for (int i = 0; i < entries_.size(); ++i) shown_.append(i);
}

// Rebuilds shown_ and writeIn_ together inside one model reset, so views do not see a row count
// that disagrees with the data. With the entries "Fever" and "Hay fever", typing "fev" shows both
// and offers "fev" above them; typing " FEVER " also shows both but offers nothing, as the first
// entry equals the query. The write-in text is trimmed but keeps the letter case as typed.
void SelectionListModel::setQuery(const QString& typed) {
    const QString trimmed = typed.trimmed();
    const QString query = trimmed.toLower();
    beginResetModel();
    shown_.clear();
    bool exact = false;
    for (int i = 0; i < entries_.size(); ++i) {
        if (query.isEmpty() || lowered_.at(i).contains(query)) {
            shown_.append(i);
            if (!query.isEmpty() && lowered_.at(i) == query) exact = true;
        }
    }
    writeIn_ = (!trimmed.isEmpty() && !exact) ? trimmed : QString();
    endResetModel();
}

int SelectionListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(shown_.size()) + (hasWriteInRow() ? 1 : 0);
}

// Maps a visible row back to its text. With a write-in row, row 0 is the typed text and row 3 is
// the third shown entry, shown_ index 2; without one, row 3 is index 3. A row outside the range
// gives an empty string.
QString SelectionListModel::valueAt(int row) const {
    if (hasWriteInRow()) {
        if (row == 0) return writeIn_;
        --row;
    }
    if (row < 0 || row >= shown_.size()) return {};
    return entries_.at(shown_.at(row));
}

QVariant SelectionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const bool writeIn = hasWriteInRow() && index.row() == 0;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return valueAt(index.row());
    case WriteInRole:
        return writeIn;
    case MarkedRole:
        // Case matters: a value typed in other letters is not the entry.
        return !writeIn && valueAt(index.row()) == current_;
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------------------------

SearchableSelectionDialog::SearchableSelectionDialog(QWidget* parent, const QString& title, const QStringList& entries,
                                                     const QString& currentValue)
    : QDialog(parent) {
    setObjectName(QStringLiteral("searchableSelectionDialog"));
    setWindowTitle(title);
    setModal(true);
    const QColor accent = AppTheme::current().colors.primary;
    // In the focused state the border grows from 1 to 2 while the padding falls from 10 to 9, so
    // the text does not shift. The accent colour fills the single %1 in the sheet.
    setStyleSheet(QStringLiteral("QDialog#searchableSelectionDialog { background: #FFFFFF; }"
                                 "QLineEdit#selectionSearchField { background: #F8FAFC; color: #0F172A; border: 1px solid #CBD5E1;"
                                 " border-radius: 12px; padding: 10px 10px; font-size: 15px; }"
                                 "QLineEdit#selectionSearchField:focus { background: #FFFFFF; border: 2px solid %1; padding: 9px 9px; }"
                                 "QListView#selectionList { background: transparent; border: none; outline: none; }"
                                 "QToolButton#selectionCloseButton { border: none; border-radius: 16px; background: transparent; }"
                                 "QToolButton#selectionCloseButton:hover { background: #F1F5F9; }")
                      .arg(accent.name()));
    // At most 540 wide and 600 high, smaller on a small window.
    const QSize room = parent && parent->window() ? parent->window()->size() - QSize(32, 48) : QSize(540, 600);
    resize(std::clamp(room.width(), 300, 540), std::clamp(room.height(), 320, 600));
    setMaximumSize(540, 600);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 16, 16);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(searchIcon(accent, 22).pixmap(22, 22));
    header->addWidget(icon);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("selectionTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    titleLabel->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700; color: #0F172A;"));
    header->addWidget(titleLabel, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("selectionCloseButton"));
    close->setIcon(MaterialIcons::icon(u"close", kMuted, 18));
    close->setIconSize(QSize(18, 18));
    close->setFixedSize(32, 32);
    close->setToolTip(QStringLiteral("Close"));
    close->setFocusPolicy(Qt::TabFocus);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("selectionSearchField"));
    search_->setPlaceholderText(QStringLiteral("Type to search..."));
    AccessibleNames::addDecoration(search_, searchIcon(kMuted, 18));
    QAction* clear = search_->addAction(MaterialIcons::icon(u"close", kMuted, 16), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("selectionClearAction"));
    clear->setToolTip(QStringLiteral("Clear"));
    clear->setVisible(false);
    connect(clear, &QAction::triggered, search_, &QLineEdit::clear);
    connect(search_, &QLineEdit::textChanged, clear, [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
    // The filter sees key presses before the line edit does, which is how the arrow keys can move
    // the list although the list itself refuses the focus.
    search_->installEventFilter(this);
    layout->addWidget(search_);

    model_ = new SelectionListModel(entries, currentValue, this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("selectionList"));
    list_->setModel(model_);
    list_->setItemDelegate(new SelectionRowDelegate(list_));
    list_->setUniformItemSizes(false);
    list_->setWordWrap(true);
    list_->setMouseTracking(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(list_, 1);

    empty_ = new QLabel(QStringLiteral("No matching results found."), this);
    empty_->setObjectName(QStringLiteral("selectionEmptyText"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 14px;"));
    layout->addWidget(empty_, 1);

    connect(search_, &QLineEdit::textChanged, this, &SearchableSelectionDialog::onSearchChanged);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { choose(index.row()); });
    // Setting up the field emits no textChanged, so the first pass is made by hand to place the
    // highlight and to choose between the list and the empty text.
    onSearchChanged(QString());
    search_->setFocus(Qt::OtherFocusReason);
}

void SearchableSelectionDialog::onSearchChanged(const QString& text) {
    model_->setQuery(text);
    // Typed text that matches no entry still produces the write-in row, so the list has no rows
    // only when the caller passed no entries and nothing but blanks has been typed.
    const bool none = model_->rowCount() == 0 && text.trimmed().isEmpty();
    list_->setVisible(!none);
    empty_->setVisible(none);
    // Before anything is typed the highlight rests on the current value, else on the first row.
    int start = 0;
    // The blank-text test sits in the loop condition: once something is typed the loop does not
    // run and the highlight goes to row 0, which is the write-in row if there is one.
    for (int r = 0; text.trimmed().isEmpty() && r < model_->rowCount(); ++r) {
        if (model_->index(r).data(SelectionListModel::MarkedRole).toBool()) {
            start = r;
            break;
        }
    }
    list_->scrollToTop();
    if (model_->rowCount() > 0) {
        list_->setCurrentIndex(model_->index(start));
        if (start > 0) list_->scrollTo(model_->index(start), QAbstractItemView::PositionAtCenter);
    }
}

void SearchableSelectionDialog::choose(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    // The text is stored before accept(), because pick() reads chosen() after the dialog has
    // closed, and typing could have changed the rows by then.
    chosen_ = model_->valueAt(row);
    accept();
}

// Returning true keeps a key from the line edit and from the dialog. Return is swallowed even
// without a current row, so it cannot trigger a button; keys not handled here, Escape among them,
// pass on as usual.
bool SearchableSelectionDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int rows = model_->rowCount();
        const int row = list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp: {
            if (rows == 0) return true;
            const int step = (key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp) ? 8 : 1;
            const int dir = (key->key() == Qt::Key_Down || key->key() == Qt::Key_PageDown) ? 1 : -1;
            // The move stops at both ends instead of wrapping. With 6 rows, Page Down from row 3
            // aims at 11 and lands on 5; without a current row, Down goes from -1 to 0.
            const int next = std::clamp(row + dir * step, 0, rows - 1);
            list_->setCurrentIndex(model_->index(next));
            list_->scrollTo(model_->index(next));
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (row >= 0) choose(row);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QCoro::Task<std::optional<QString>> SearchableSelectionDialog::pick(QWidget* parent, QString title, QStringList entries,
                                                                   QString currentValue) {
    // The dialog can be destroyed together with its parent while this coroutine waits, so the
    // guarded pointer is tested again after the await. The texts are taken by value for the same
    // reason: they live in the coroutine frame and do not depend on the caller's variables. A
    // closed dialog gives no value, which differs from an accepted empty text.
    QPointer<SearchableSelectionDialog> dialog = new SearchableSelectionDialog(parent, title, entries, currentValue);
    const int result = co_await openDialog(dialog);
    std::optional<QString> out;
    if (dialog) {
        if (result == QDialog::Accepted) out = dialog->chosen();
        dialog->deleteLater();
    }
    co_return out;
}
