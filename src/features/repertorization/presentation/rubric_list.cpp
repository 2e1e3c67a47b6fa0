/*
 * Feeds a list view with rubrics without copying them: for the browse and search sources the model
 * keeps a row count and two revision numbers, and looks each rubric up in the shared state when a
 * row is asked for. The state's changed signal leads to sync(), which compares the revisions and
 * either resets the rows or asks for a repaint. The delegate paints straight from rubricAt() and
 * turns mouse releases into signals, which the view passes on; Space and Return in the view raise
 * the same signals. Nothing here changes the tray itself: that is left to whoever listens to
 * toggleRequested.
 */
#include "features/repertorization/presentation/rubric_list.h"

#include "core/theme/app_theme.h"
#include "features/repertorization/presentation/repertorization_provider.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/pill_badge.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

// ---- Model ----

RubricListModel::RubricListModel(RepertorizationProvider& state, Source source, QObject* parent)
    : QAbstractListModel(parent), state_(&state), source_(source) {
    // Taking the revisions over now means that a first changed signal about something else does
    // not reset the list. Whatever is not Browse is treated as Search here and in sync(), so a
    // List model has to come from the other constructor.
    rowsRevision_ = source_ == Source::Browse ? state_->browseRevision() : state_->searchRevision();
    trayRevision_ = state_->trayRevision();
    rows_ = source_ == Source::Browse ? static_cast<int>(state_->filteredIndexes().size())
                                      : static_cast<int>(state_->searchResults().size());
    connect(state_, &RepertorizationProvider::changed, this, &RubricListModel::sync);
}

// state_ stays null and nothing is connected, so sync() never runs for such a model. rubricAt()
// must therefore answer for List before it touches state_.
RubricListModel::RubricListModel(QObject* parent) : QAbstractListModel(parent), source_(Source::List) {}

void RubricListModel::setRubrics(std::vector<RepertoryRubric> rubrics) {
    // Browse and Search rows mirror the shared state; a count taken from own_ would no longer
    // match them.
    if (source_ != Source::List) return;
    beginResetModel();
    own_ = std::move(rubrics);
    rows_ = static_cast<int>(own_.size());
    endResetModel();
}

// Runs on each changed signal of the state, whatever it was about, so the usual case is two
// comparisons and no work.
void RubricListModel::sync() {
    const quint64 rows = source_ == Source::Browse ? state_->browseRevision() : state_->searchRevision();
    if (rows != rowsRevision_) {
        beginResetModel();
        rowsRevision_ = rows;
        // The reset makes the view read the selection anew as well, so the tray revision is taken
        // over here. Otherwise the next signal would cause a needless second repaint.
        trayRevision_ = state_->trayRevision();
        rows_ = source_ == Source::Browse ? static_cast<int>(state_->filteredIndexes().size())
                                          : static_cast<int>(state_->searchResults().size());
        endResetModel();
        return;
    }
    if (state_->trayRevision() != trayRevision_) {
        trayRevision_ = state_->trayRevision();
        // The revision does not tell which rubrics entered or left the tray, so the whole range is
        // reported. With no rows, index(rows_ - 1) would be an invalid index.
        if (rows_ > 0) Q_EMIT dataChanged(index(0), index(rows_ - 1), {SelectedRole});
    }
}

int RubricListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

// The pointer leads into the container that holds the rubric, so use it at once and do not keep it
// across a refill. rows_ can lag behind the state until sync() has run, which is why the
// containers' own sizes are checked too: with rows_ at 500 and a filter that now leaves 20, row 30
// gives null.
const RepertoryRubric* RubricListModel::rubricAt(int row) const {
    if (row < 0 || row >= rows_) return nullptr;
    const auto at = static_cast<std::size_t>(row);
    if (source_ == Source::List) return at < own_.size() ? &own_[at] : nullptr;
    if (source_ == Source::Search) return at < state_->searchResults().size() ? &state_->searchResults()[at] : nullptr;
    if (at >= state_->filteredIndexes().size()) return nullptr;
    // The filter holds positions in currentItems(), not rubrics. With filteredIndexes() of {2, 5},
    // row 1 shows currentItems()[5].
    const auto item = static_cast<std::size_t>(state_->filteredIndexes()[at]);
    return item < state_->currentItems().size() ? &state_->currentItems()[item] : nullptr;
}

bool RubricListModel::isSelected(int row) const {
    const RepertoryRubric* rubric = rubricAt(row);
    // A rubric without an id cannot be looked up in the tray and counts as not selected; the null
    // check on state_ covers the List source.
    return state_ && rubric && rubric->hasId() && state_->isSelected(rubric->id);
}

QVariant RubricListModel::data(const QModelIndex& index, int role) const {
    const RepertoryRubric* rubric = rubricAt(index.row());
    if (!rubric) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return rubric->fullText;
    case Qt::ToolTipRole:
        return rubric->path.isEmpty() ? rubric->fullText : rubric->path;
    case Qt::CheckStateRole:
    case SelectedRole:
        // Both roles carry the same fact, as a bool for SelectedRole and as a Qt::CheckState for
        // CheckStateRole.
        return role == SelectedRole ? QVariant(isSelected(index.row()))
                                    : QVariant(isSelected(index.row()) ? Qt::Checked : Qt::Unchecked);
    default:
        return {};
    }
}

// ---- Delegate ----

namespace {

constexpr int kPad = 12;
constexpr int kBox = 18;

}  // namespace

// Painting, hit testing and checkboxCenter() share this geometry, so they cannot drift apart. In a
// browse row 44 high at the origin the box starts at x 12 and y (44 - 18) / 2 = 13.
QRect RubricRowDelegate::checkboxRect(const QRect& rowRect) {
    return QRect(rowRect.left() + kPad, rowRect.top() + (rowRect.height() - kBox) / 2, kBox, kBox);
}

QSize RubricRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const RubricListModel*>(index.model());
    // List rows count as search rows and get the taller, two-line form. The height depends on the
    // source and never on the row, which the view's uniform item sizes rely on.
    const bool search = model && model->source() != RubricListModel::Source::Browse;
    return QSize(option.rect.width(), search ? kSearchRowHeight : kBrowseRowHeight);
}

void RubricRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const RubricListModel*>(index.model());
    // The cast fails if a proxy model is put in between, and then nothing is painted.
    const RepertoryRubric* rubric = model ? model->rubricAt(index.row()) : nullptr;
    if (!rubric) return;
    const AppColors& c = AppTheme::current().colors;
    const bool selected = model->isSelected(index.row());
    const bool search = model->source() != RubricListModel::Source::Browse;
    const QRect row = option.rect;

    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    // The tints are translucent and are laid over each other, so a tray rubric that is also the
    // current row shows both.
    if (selected) {
        QColor tint = c.primary;
        tint.setAlphaF(0.08);
        p->fillRect(row, tint);
    }
    // The current row is marked only while the list has the keyboard, so it never passes for a
    // rubric of the tray.
    const bool listFocused = option.widget && option.widget->hasFocus();
    if (listFocused && (option.state & (QStyle::State_HasFocus | QStyle::State_Selected))) {
        QColor focus = c.primary;
        focus.setAlphaF(0.16);
        p->fillRect(row, focus);
    } else if (option.state & QStyle::State_MouseOver) {
        p->fillRect(row, c.hoverOverlay);
    }
    p->setPen(c.outlineVariant);
    p->drawLine(row.bottomLeft() + QPoint(kPad, 0), row.bottomRight() - QPoint(kPad, 0));

    // Checkbox.
    const QRectF box = QRectF(checkboxRect(row)).adjusted(1, 1, -1, -1);
    if (selected) {
        p->setPen(Qt::NoPen);
        p->setBrush(c.primary);
        p->drawRoundedRect(box, 3, 3);
        QPen tick(c.onPrimary, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p->setPen(tick);
        p->setBrush(Qt::NoBrush);
        QPainterPath mark;
        // The tick is given in fractions of the box. For the 16 pixel inner box it starts 3.5 from
        // the left at mid-height, turns 4 above the bottom and ends 3.2 from the right.
        mark.moveTo(box.left() + box.width() * 0.22, box.center().y());
        mark.lineTo(box.left() + box.width() * 0.43, box.bottom() - box.height() * 0.25);
        mark.lineTo(box.right() - box.width() * 0.2, box.top() + box.height() * 0.28);
        p->drawPath(mark);
    } else {
        p->setPen(QPen(c.onSurfaceVariant, 1.6));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(box, 3, 3);
    }

    // Right side: chevron and child count (browse), remedy badge, source badge.
    QFont small = option.font;
    small.setPixelSize(11);
    // right is the edge still free: each piece is drawn against it and moves it left, and the text
    // gets what remains. The order of the blocks is thus their order from right to left.
    int right = row.right() - kPad;
    const int cy = row.center().y();
    if (!search && rubric->hasChildren()) {
        const QPixmap chevron = MaterialIcons::pixmap(u"chevron_right", c.onSurfaceVariant, 16, p->device()->devicePixelRatioF());
        p->drawPixmap(right - 16, cy - 8, chevron);
        right -= 18;
        p->setFont(small);
        p->setPen(c.onSurfaceVariant);
        const QString children = QString::number(rubric->childCount);
        const int w = QFontMetrics(small).horizontalAdvance(children);
        p->drawText(QRect(right - w, row.top(), w, row.height()), Qt::AlignVCenter, children);
        right -= w + 8;
    }
    const bool hasRemedies = rubric->remedyCount > 0;
    QColor badgeFill = hasRemedies ? c.primaryContainer : c.disabledContainer;
    const QString remedies = search ? QStringLiteral("%1 remedies").arg(rubric->remedyCount) : QString::number(rubric->remedyCount);
    right = PillBadge::paint(p, right, cy, remedies, badgeFill, hasRemedies ? c.onPrimaryContainer : c.onSurfaceVariant, small) - 6;
    const QString source = rubric->sourceBadge();
    if (!source.isEmpty()) {
        QColor sourceFill(0xE0, 0xF2, 0xF1);
        right = PillBadge::paint(p, right, cy, source, sourceFill, QColor(0x00, 0x69, 0x5C), small) - 6;
    }

    // Text.
    const int textLeft = checkboxRect(row).right() + 12;
    // On a very narrow row the badges can use up the width; the width is then held at 0 rather
    // than negative.
    const QRect textRect(textLeft, row.top(), std::max(0, right - textLeft - 4), row.height());
    QFont title = option.font;
    title.setPixelSize(14);
    title.setWeight(selected ? QFont::Medium : QFont::Normal);
    p->setFont(title);
    p->setPen(c.onSurface);
    const QFontMetrics tm(title);
    if (search) {
        const QRect top(textRect.left(), row.top() + 8, textRect.width(), tm.height());
        p->drawText(top, Qt::AlignLeft | Qt::AlignVCenter, tm.elidedText(rubric->fullText, Qt::ElideRight, top.width()));
        QFont sub = option.font;
        sub.setPixelSize(12);
        p->setFont(sub);
        p->setPen(c.onSurfaceVariant);
        const QFontMetrics sm(sub);
        // QRect::bottom() is the last row inside the rectangle, so adding 3 leaves a gap of two
        // pixels.
        const QRect bottom(textRect.left(), top.bottom() + 3, textRect.width(), sm.height());
        p->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter, sm.elidedText(rubric->path, Qt::ElideRight, bottom.width()));
    } else {
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, tm.elidedText(rubric->fullText, Qt::ElideRight, textRect.width()));
    }
    p->restore();
}

// Acts on the release of the left button; for other events false lets the view carry on with its
// own handling.
bool RubricRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    // The whole height of the row near the box counts, so a slightly missed click still ticks.
    const QRect box = checkboxRect(option.rect).adjusted(-kPad, -option.rect.height(), 10, option.rect.height()) & option.rect;
    if (box.contains(mouse->position().toPoint())) {
        Q_EMIT toggleRequested(index.row());
    } else {
        Q_EMIT rowClicked(index.row());
    }
    return true;
}

// ---- View ----

RubricListView::RubricListView(RubricListModel* model, QWidget* parent)
    : QListView(parent), model_(model), delegate_(new RubricRowDelegate(this)) {
    // The view takes the model over and deletes it with itself, so one model cannot serve two
    // views.
    model_->setParent(this);
    setModel(model_);
    setItemDelegate(delegate_);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(delegate_, &RubricRowDelegate::toggleRequested, this, &RubricListView::toggleRequested);
    connect(delegate_, &RubricRowDelegate::rowClicked, this, &RubricListView::rowClicked);
    // A refill (new level, filter, results) starts again at the first row.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        if (model_->rowCount() > 0) setCurrentIndex(model_->index(0));
    });
}

QPoint RubricListView::checkboxCenter(int row) const { return RubricRowDelegate::checkboxRect(visualRect(model_->index(row))).center(); }

// The two actions are taken before the base class sees the key, since it has its own use for Space
// and Return. With a modifier held the key goes to the base class.
void RubricListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    if (current.isValid() && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Space) {
            Q_EMIT toggleRequested(current.row());
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            Q_EMIT rowClicked(current.row());
            event->accept();
            return;
        }
    }
    QListView::keyPressEvent(event);
}
