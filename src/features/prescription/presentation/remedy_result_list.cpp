/*
 * Shows found remedies as two-line rows and reports which one the user picked. The model keeps two
 * separate inputs, the found rows and the set of ids in the cart, and joins them on demand, so
 * either can be replaced without touching the other. The delegate reads the texts and the cart
 * mark through the model's roles while painting. The view sends clicks and keys through one gate
 * that drops rows already in the cart and otherwise emits the row number, which holds only until
 * the next setResults.
 */
#include "features/prescription/presentation/remedy_result_list.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"

#include <QKeyEvent>
#include <QPainter>

void RemedyResultModel::setResults(std::vector<Json> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void RemedyResultModel::setCartRemedies(QSet<QString> ids) {
    cartIds_ = std::move(ids);
    // Only the marks change, so the rows are not reset and the current row survives. An empty list
    // must be skipped, as its last index would be row -1.
    if (!rows_.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1), {InCartRole});
}

// The range is tested first because remedyAt throws outside it. A remedy without an id never
// counts as in the cart.
bool RemedyResultModel::inCart(int row) const {
    if (row < 0 || row >= rowCount()) return false;
    const QString id = json::str(remedyAt(row), "id");
    return !id.isEmpty() && cartIds_.contains(id);
}

int RemedyResultModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

QVariant RemedyResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Json& row = remedyAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return json::str(row, "name");
    case AbbreviationRole: return json::str(row, "abbreviation");
    case InCartRole: return inCart(index.row());
    case Qt::AccessibleTextRole:
        return json::str(row, "name") + (inCart(index.row()) ? QStringLiteral(", in the cart") : QStringLiteral(", add to cart"));
    default: return {};
    }
}

void RemedyResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const AppColors& c = AppTheme::current().colors;
    painter->save();
    const QRect r = option.rect;
    // The selected row is tinted like the hovered one, so keyboard users see where they are.
    const bool focused = option.state.testFlag(QStyle::State_HasFocus) || option.state.testFlag(QStyle::State_Selected);
    if (focused || option.state.testFlag(QStyle::State_MouseOver)) painter->fillRect(r, c.primary.lighter(185));
    QFont nameFont = option.font;
    const QFont smallFont = AppTheme::scaledFont(option.font, 0.85);
    const int iconSize = 20;
    // Keeps the text clear of the icon: in a row 300 wide from x 0, text ends at 255 and the icon
    // starts at 267.
    const QRect text = r.adjusted(12, 4, -(iconSize + 24), -4);
    painter->setFont(nameFont);
    painter->setPen(c.onSurface);
    const QFontMetrics nameMetrics(nameFont);
    painter->drawText(QRect(text.left(), text.top(), text.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data(RemedyResultModel::NameRole).toString(), Qt::ElideRight, text.width()));
    painter->setFont(smallFont);
    painter->setPen(c.outline);
    const QFontMetrics smallMetrics(smallFont);
    painter->drawText(QRect(text.left(), text.top() + nameMetrics.height(), text.width(), smallMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      smallMetrics.elidedText(index.data(RemedyResultModel::AbbreviationRole).toString(), Qt::ElideRight, text.width()));
    const bool inCart = index.data(RemedyResultModel::InCartRole).toBool();
    const QPixmap icon = MaterialIcons::pixmap(inCart ? u"check" : u"add", c.primary, iconSize,
                                                   painter->device() ? painter->device()->devicePixelRatioF() : 2.0);
    painter->drawPixmap(QPoint(r.right() - iconSize - 12, r.center().y() - iconSize / 2), icon);
    painter->setPen(c.outlineVariant);
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
}

// Must use the same two fonts as paint, or the second line gets cut.
QSize RemedyResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const QFont small = AppTheme::scaledFont(option.font, 0.85);
    return {200, QFontMetrics(option.font).height() + QFontMetrics(small).height() + 10};
}

RemedyResultView::RemedyResultView(RemedyResultModel* model, QWidget* parent) : QListView(parent), model_(model) {
    setModel(model);
    setItemDelegate(new RemedyResultDelegate(this));
    // Valid because sizeHint ignores the index.
    setUniformItemSizes(true);
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListView::clicked, this, &RemedyResultView::choose);
}

void RemedyResultView::keyPressEvent(QKeyEvent* event) {
    // A handled key stops here; without a current row it goes on to QListView.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && currentIndex().isValid()) {
        choose(currentIndex());
        return;
    }
    QListView::keyPressEvent(event);
}

void RemedyResultView::choose(const QModelIndex& index) {
    if (!index.isValid() || model_->inCart(index.row())) return;
    Q_EMIT chosen(index.row());
}
