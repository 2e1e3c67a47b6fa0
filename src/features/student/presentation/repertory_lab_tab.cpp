/*
 * Lets a student browse a repertory level by level, search it, collect rubrics in a weighted tray
 * and rank remedies for them. The data lives in StudentPracticeState: widgets pass user actions to
 * it, and sync() copies its present values back into the widgets. The two list models listen to
 * the state's change signal themselves, while the rest of the tab is refreshed by calling sync().
 * The lists report clicks and keys as row numbers, which the tab resolves to rubrics through the
 * model before acting on them. The author sheet at the end is a coroutine that waits for a choice
 * and then has the state reload for that author.
 */
#include "features/student/presentation/repertory_lab_tab.h"

#include "core/app/async.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/pill_badge.h"
#include "features/student/presentation/practice_style.h"
#include "features/student/presentation/prescription_dialog.h"
#include "features/student/presentation/student_practice_state.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace ps = PracticeStyle;

namespace {

// These two stand in for the header texts while no author is selected, or when the selected one
// has an empty name or title.
const QString kDefaultAuthorName = QStringLiteral("Classical Repertory Authors");
const QString kDefaultRepertoryTitle = QStringLiteral("Complete classical repertory of homoeopathy");

// A missing author and a count of zero or less both fall back to 40900, so the header and the
// Search tab do not read "0" before the authors have arrived.
QString countOf(const std::optional<RepertoryAuthor>& author) {
    const double count = author && author->rubricsCount > 0 ? author->rubricsCount : 40900;
    return RepertoryRecords::countText(count);
}

// The full text is preferred and the short name fills in when it is empty. Painting and data()
// share this, so what is drawn and what a screen reader is given agree.
QString titleOf(const RepertoryRubric& r) { return r.fullText.isEmpty() ? r.name : r.fullText; }

}  // namespace

// ---- Model ----

LabRubricModel::LabRubricModel(StudentPracticeState& state, Source source, QObject* parent)
    : QAbstractListModel(parent), state_(state), source_(source) {
    // The revisions and the row count are taken as a snapshot. From here on the model reports its
    // own rows_ and not the live size, so that the view sees the count change only inside a model
    // reset.
    rowsRevision_ = source_ == Source::Browse ? state_.browseRevision() : state_.searchRevision();
    trayRevision_ = state_.trayRevision();
    rows_ = source_ == Source::Browse ? static_cast<int>(state_.filteredIndexes().size()) : static_cast<int>(state_.searchResults().size());
    connect(&state_, &Observable::changed, this, &LabRubricModel::sync);
}

// Runs on each change signal of the state, most of which may have nothing to do with this list.
// Comparing revision numbers keeps such calls cheap and spares the view a reset, which would drop
// its current row.
void LabRubricModel::sync() {
    const quint64 rows = source_ == Source::Browse ? state_.browseRevision() : state_.searchRevision();
    if (rows != rowsRevision_) {
        // rows_ still holds the old count at this point and is replaced between the begin and end
        // calls, as Qt requires. The tray revision is taken along, since a reset makes the view
        // read the tray marks anew anyway.
        beginResetModel();
        rowsRevision_ = rows;
        trayRevision_ = state_.trayRevision();
        rows_ = source_ == Source::Browse ? static_cast<int>(state_.filteredIndexes().size()) : static_cast<int>(state_.searchResults().size());
        endResetModel();
        return;
    }
    if (trayRevision_ != state_.trayRevision()) {
        trayRevision_ = state_.trayRevision();
        // A change of the tray alters marks but not rows, so a repaint of the existing range is
        // enough and the current row survives. The test for rows avoids asking for index(-1) on an
        // empty list.
        if (rows_ > 0) Q_EMIT dataChanged(index(0), index(rows_ - 1), {InTrayRole});
    }
}

// The list is flat, so a valid parent, meaning an actual row, has no children.
int LabRubricModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

// Returns a pointer into the state's own storage, or null for a row that does not exist. Use it at
// once and do not keep it, because it becomes invalid when the state replaces that list.
const RepertoryRubric* LabRubricModel::rubricAt(int row) const {
    if (row < 0 || row >= rows_) return nullptr;
    const auto at = static_cast<size_t>(row);
    // rows_ is a snapshot and the state's list may already be shorter when the view asks, between
    // the state's update and sync(). The live size is therefore checked as well.
    if (source_ == Source::Search) return at < state_.searchResults().size() ? &state_.searchResults()[at] : nullptr;
    if (at >= state_.filteredIndexes().size()) return nullptr;
    // Browse rows go through the filter: filteredIndexes holds positions in repItems. With
    // filteredIndexes {2, 5}, row 1 leads to position 5 and so to repItems[5].
    const auto item = static_cast<size_t>(state_.filteredIndexes()[at]);
    return item < state_.repItems().size() ? &state_.repItems()[item] : nullptr;
}

bool LabRubricModel::inTray(int row) const {
    const RepertoryRubric* r = rubricAt(row);
    return r && state_.inTray(r->id);
}

// An invalid index has row -1, for which rubricAt() returns null, so the answer is an empty value.
// The tray mark is offered both as a check state and as a plain bool under InTrayRole, the role
// named in the model's change notice.
QVariant LabRubricModel::data(const QModelIndex& index, int role) const {
    const RepertoryRubric* r = rubricAt(index.row());
    if (!r) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return titleOf(*r);
    case Qt::CheckStateRole: return inTray(index.row()) ? Qt::Checked : Qt::Unchecked;
    case InTrayRole: return inTray(index.row());
    default: return {};
    }
}

// ---- Delegate ----

namespace {

// Shared by the painting and the hit areas, so changing a value moves both together.
constexpr int kPad = 12;
constexpr int kBox = 18;

}  // namespace

// Centres the box vertically at the left padding. For a row at 0,0 with a height of 50 it gives x
// 12, y (50 - 18) / 2 = 16 and 18 pixels each way. The list uses the same rectangle to decide what
// a click hit.
QRect LabRubricDelegate::checkboxRect(const QRect& row) { return QRect(row.left() + kPad, row.top() + (row.height() - kBox) / 2, kBox, kBox); }

// Place of the Add/Remove button in search rows. QRect::right() is the last pixel inside, so a row
// from 0 to 399 gives 399 - 12 - 74 = 313 as the left edge. Clicks are tested against this very
// rectangle.
QRect LabRubricDelegate::actionRect(const QRect& row) { return QRect(row.right() - kPad - 74, row.top() + (row.height() - 26) / 2, 74, 26); }

// The height depends on the source of the model and not on the row. The list relies on that,
// because it is set to uniform item sizes and measures one row for all.
QSize LabRubricDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const LabRubricModel*>(index.model());
    const bool search = model && model->source() == LabRubricModel::Source::Search;
    return {option.rect.width(), search ? kSearchRowHeight : kBrowseRowHeight};
}

// Draws from both ends towards the middle: the checkbox fixes the left edge, and the button or the
// badges push the right edge inwards. The title gets what is left between them, so it must be
// drawn after them.
void LabRubricDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const LabRubricModel*>(index.model());
    const RepertoryRubric* r = model ? model->rubricAt(index.row()) : nullptr;
    if (!r) return;
    const bool tray = model->inTray(index.row());
    const bool search = model->source() == LabRubricModel::Source::Search;
    const QRect row = option.rect;
    const QColor teal = ps::teal();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (tray) p->fillRect(row, QColor(0, 0x69, 0x5C, 20));
    // The highlight needs the keyboard focus to be in the list itself, so the current row is not
    // marked while the user is typing in the filter or search field.
    const bool focused = option.widget && option.widget->hasFocus() && (option.state & QStyle::State_HasFocus);
    if (focused) p->fillRect(row, QColor(0, 0x69, 0x5C, 38));
    else if (option.state & QStyle::State_MouseOver) p->fillRect(row, QColor(0, 0, 0, 10));
    p->setPen(QColor(0xE0, 0xE0, 0xE0));
    p->drawLine(row.bottomLeft() + QPoint(kPad, 0), row.bottomRight() - QPoint(kPad, 0));

    // The inset of one pixel keeps the 1.5 pixel outline, which spreads 0.75 to either side of its
    // path, inside the clickable rectangle.
    const QRectF box = QRectF(checkboxRect(row)).adjusted(1, 1, -1, -1);
    if (tray) {
        p->setPen(Qt::NoPen);
        p->setBrush(teal);
        p->drawRoundedRect(box, 3, 3);
        MaterialIcons::paint(*p, box.adjusted(1, 1, -1, -1), u"check", Qt::white);
    } else {
        p->setPen(QPen(QColor(0x90, 0xA4, 0xAE), 1.5));
        p->setBrush(Qt::white);
        p->drawRoundedRect(box, 3, 3);
    }

    QFont small = option.font;
    small.setPixelSize(11);
    // A cursor for the right edge of the free space. Each thing drawn from the right moves it
    // further left, with a gap in between.
    int right = row.right() - kPad;
    const int cy = search ? row.top() + 20 : row.center().y();
    if (search) {
        const QRect action = actionRect(row);
        p->setPen(QPen(tray ? QColor(0xC6, 0x28, 0x28) : teal, 1));
        p->setBrush(Qt::white);
        p->drawRoundedRect(QRectF(action).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        QFont f = small;
        f.setWeight(QFont::DemiBold);
        p->setFont(f);
        p->setPen(tray ? QColor(0xC6, 0x28, 0x28) : teal);
        p->drawText(action, Qt::AlignCenter, tray ? QStringLiteral("Remove") : QStringLiteral("+ Add"));
        right = action.left() - 8;
    } else {
        // The order from right to left is arrow, sub-rubric count, remedy count, source. The first
        // two appear just for rubrics that can be opened, and a count of zero remedies leaves no
        // gap.
        if (r->hasChildren()) {
            MaterialIcons::paint(*p, QRectF(right - 20, cy - 10, 20, 20), u"arrow_forward_ios", QColor(0x54, 0x6E, 0x7A));
            right -= 26;
            right = PillBadge::paint(p, right, cy, QStringLiteral("%1 sub").arg(r->childCount), QColor(0xE3, 0xF2, 0xFD), QColor(0x15, 0x65, 0xC0), small) - 6;
        }
        if (r->remedyCount > 0)
            right = PillBadge::paint(p, right, cy, QStringLiteral("%1 remedies").arg(r->remedyCount), QColor(0xE0, 0xF2, 0xF1), teal, small) - 6;
    }
    const QString source = r->sourceBadge();
    if (!source.isEmpty() && !search) right = PillBadge::paint(p, right, cy, source, QColor(0xFF, 0xF3, 0xE0), QColor(0xE6, 0x51, 0x00), small) - 6;

    // With the row starting at 0 the box ends at pixel 29, so the text starts at 41.
    const int left = checkboxRect(row).right() + 12;
    QFont title = option.font;
    title.setPixelSize(13);
    if (tray) title.setWeight(QFont::Bold);
    p->setFont(title);
    p->setPen(tray ? teal : QColor(0x21, 0x21, 0x21));
    // Badges can use up a narrow row, and right - left could then be zero or negative; 10 pixels
    // is the least width used. Text that does not fit is cut with an ellipsis.
    const QRect titleRect(left, search ? row.top() + 8 : row.top(), std::max(10, right - left), search ? 22 : row.height());
    p->drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(title).elidedText(titleOf(*r), Qt::ElideRight, titleRect.width()));
    if (search) {
        QString line = QStringLiteral("%1 • %2 remedies").arg(r->chapter).arg(r->remedyCount);
        p->setFont(small);
        p->setPen(QColor(0x60, 0x7D, 0x8B));
        const QRect lineRect(left, row.top() + 32, std::max(10, right - left), 18);
        p->drawText(lineRect, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(small).elidedText(line, Qt::ElideRight, lineRect.width()));
        if (!source.isEmpty()) {
            const int lineEnd = std::min(lineRect.right(), lineRect.left() + QFontMetrics(small).horizontalAdvance(line) + 8);
            const int w = QFontMetrics(small).horizontalAdvance(source) + 12;
            PillBadge::paint(p, std::min(lineEnd + w, right), lineRect.center().y(), source, QColor(0xFF, 0xF3, 0xE0), QColor(0xE6, 0x51, 0x00), small);
        }
    }
    p->restore();
}

// ---- List ----

LabRubricList::LabRubricList(LabRubricModel* model, QWidget* parent) : QListView(parent), model_(model) {
    setModel(model);
    // The view does not take ownership of a delegate, so it gets the list as its parent to be
    // freed with it.
    setItemDelegate(new LabRubricDelegate(this));
    setUniformItemSizes(true);
    // Without mouse tracking the view would get no move events while the buttons are up; the hover
    // tint in paint() depends on the row under the pointer.
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QPoint LabRubricList::checkboxCenter(int row) const { return LabRubricDelegate::checkboxRect(visualRect(model_->index(row))).center(); }

// Translates keys into the list's own signals: Space toggles, Enter opens, Backspace goes up a
// level. These keys are swallowed even with no current row, so QListView does not apply its own
// selection or activation to them; other keys keep their usual meaning.
void LabRubricList::keyPressEvent(QKeyEvent* event) {
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    switch (event->key()) {
    case Qt::Key_Space:
        if (row >= 0) Q_EMIT toggleRequested(row);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (row >= 0) Q_EMIT openRequested(row);
        return;
    case Qt::Key_Backspace:
        Q_EMIT upRequested();
        return;
    default: QListView::keyPressEvent(event);
    }
}

void LabRubricList::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    QListView::mouseReleaseEvent(event);
    if (!index.isValid() || event->button() != Qt::LeftButton) return;
    const QRect rect = visualRect(index);
    // The box is enlarged by 6 pixels on each side, so the target is 30 by 30 around the drawn 18
    // by 18.
    const bool onBox = LabRubricDelegate::checkboxRect(rect).adjusted(-6, -6, 6, 6).contains(event->position().toPoint());
    const bool onAction = model_->source() == LabRubricModel::Source::Search && LabRubricDelegate::actionRect(rect).contains(event->position().toPoint());
    // One click sends one signal, either toggle or open. What opening means is left to the tab:
    // browse may go down a level, while search toggles in both cases.
    if (onBox || onAction) Q_EMIT toggleRequested(index.row());
    else Q_EMIT openRequested(index.row());
}

// ---- The tab ----

const QStringList& RepertoryLabTab::quickSearches() {
    // The texts serve as labels, as search words and, in sync(), to find the chip that matches the
    // current search.
    static const QStringList chips = {"Headache", "Anxiety", "Fever", "Cough", "Stomach Pain",
                                      "Skin Itching", "Joint Stiffness", "Restlessness", "Thirstless", "Sleeplessness"};
    return chips;
}

// Builds the header, the sub-tabs, the pages and the tray strip, then fills them with one sync().
// The index 0 for browse, 1 for search and 2 for the tray is shared by the tab bar, the page stack
// and the state's labSubTab, so the order of adding must match in both widgets.
RepertoryLabTab::RepertoryLabTab(StudentPracticeState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("repertoryLabTab"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(12, 10, 12, 8);
    l->setSpacing(8);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("labHeader"));
    header->setStyleSheet(QStringLiteral("QFrame#labHeader { background: white; border: 1px solid #E0E0E0; border-radius: 12px; }"));
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(12, 8, 12, 8);
    auto* book = new QLabel(header);
    MaterialIcons::setOn(book, u"menu_book", ps::teal(), 26);
    book->setAccessibleName(QStringLiteral("Repertory"));
    hl->addWidget(book);
    auto* names = new QVBoxLayout();
    auto* nameRow = new QHBoxLayout();
    authorName_ = ps::label(QString(), header, 14, QFont::Bold);
    authorName_->setObjectName(QStringLiteral("labAuthorName"));
    authorName_->setWordWrap(false);
    nameRow->addWidget(authorName_);
    authorCount_ = ps::label(QString(), header, 11, QFont::Bold);
    authorCount_->setObjectName(QStringLiteral("labAuthorCount"));
    authorCount_->setWordWrap(false);
    authorCount_->setStyleSheet(QStringLiteral("color: #004D40; background: #E0F2F1; border-radius: 8px; padding: 1px 8px;"));
    nameRow->addWidget(authorCount_);
    nameRow->addStretch();
    names->addLayout(nameRow);
    authorTitle_ = ps::label(QString(), header, 12);
    authorTitle_->setObjectName(QStringLiteral("labAuthorTitle"));
    authorTitle_->setStyleSheet(QStringLiteral("color: #607D8B;"));
    names->addWidget(authorTitle_);
    hl->addLayout(names, 1);
    auto* change = new QPushButton(QStringLiteral("Change Author"), header);
    change->setObjectName(QStringLiteral("changeAuthor"));
    ps::outlined(change);
    connect(change, &QPushButton::clicked, this, [this] { fireAndForget(RepertoryLab::showAuthorSheet(this, state_)); });
    hl->addWidget(change);
    l->addWidget(header);

    subTabs_ = new QTabBar(this);
    subTabs_->setObjectName(QStringLiteral("labSubTabs"));
    subTabs_->setDocumentMode(true);
    subTabs_->setExpanding(true);
    subTabs_->setDrawBase(false);
    subTabs_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 6px 14px; color: #546E7A; border-bottom: 2px solid transparent; }"
                                           "QTabBar::tab:selected { color: #00695C; font-weight: 600; border-bottom: 2px solid #00695C; }"));
    subTabs_->addTab(MaterialIcons::icon(u"account_tree", ps::teal(), 16), QStringLiteral("Browse"));
    subTabs_->addTab(MaterialIcons::icon(u"search", ps::teal(), 16), QStringLiteral("Search"));
    subTabs_->addTab(MaterialIcons::icon(u"checklist", ps::teal(), 16), QStringLiteral("Totality"));
    // Connected after the tabs are added, because QTabBar selects its first tab on insertion and
    // reports that. An earlier connection would overwrite the sub-tab remembered in the state with
    // 0.
    connect(subTabs_, &QTabBar::currentChanged, this, [this](int i) { state_.setLabSubTab(i); });
    l->addWidget(subTabs_);

    pages_ = new QStackedWidget(this);
    pages_->addWidget(buildBrowse());
    pages_->addWidget(buildSearch());
    pages_->addWidget(buildTray());
    l->addWidget(pages_, 1);

    strip_ = new QFrame(this);
    strip_->setObjectName(QStringLiteral("trayStrip"));
    strip_->setStyleSheet(QStringLiteral("QFrame#trayStrip { background: #E0F2F1; border: 1px solid #80CBC4; border-radius: 10px; }"));
    auto* sl = new QHBoxLayout(strip_);
    sl->setContentsMargins(12, 6, 8, 6);
    auto* check = new QLabel(strip_);
    MaterialIcons::setOn(check, u"check_circle", ps::teal(), 18);
    check->setAccessibleName(QStringLiteral("Tray"));
    sl->addWidget(check);
    stripText_ = ps::label(QString(), strip_, 13, QFont::DemiBold);
    stripText_->setObjectName(QStringLiteral("trayStripText"));
    sl->addWidget(stripText_, 1);
    auto* view = new QPushButton(QStringLiteral("View Totality ->"), strip_);
    view->setObjectName(QStringLiteral("viewTotality"));
    ps::filled(view);
    connect(view, &QPushButton::clicked, this, [this] {
        state_.setLabSubTab(2);
        // Calculates on arrival only if there is nothing to show yet; results already present
        // stay, and the button on the tray page recalculates them.
        if (state_.repResults().empty()) fireAndForget(state_.calculateRepertorization());
    });
    sl->addWidget(view);
    l->addWidget(strip_);
    // Must stay last: it writes to the labels, pages and strip created above.
    sync();
}

// Uses two stacks, one inside the other. The outer one shows a ring at index 0 until the chapters
// are there, then the page at 1. The inner one, below the chapter box, filter and breadcrumbs, has
// a ring at 0, the list at 1 and the empty notice at 2. sync() selects by these numbers.
QWidget* RepertoryLabTab::buildBrowse() {
    browseStack_ = new QStackedWidget();
    auto* progress = new QWidget(browseStack_);
    progress->setObjectName(QStringLiteral("chaptersProgress"));
    auto* pl = new QVBoxLayout(progress);
    auto* ring = new ProgressRing(32, progress);
    ring->setColor(ps::teal());
    pl->addWidget(ring, 0, Qt::AlignCenter);
    browseStack_->addWidget(progress);

    auto* page = new QWidget(browseStack_);
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    chapterLabel_ = ps::label(QString(), page, 12, QFont::DemiBold);
    l->addWidget(chapterLabel_);
    chapter_ = new QComboBox(page);
    chapter_->setObjectName(QStringLiteral("labChapter"));
    chapterLabel_->setBuddy(chapter_);
    // activated fires for a choice made by the user and not for setCurrentIndex(), so syncing the
    // box does not load a chapter again.
    connect(chapter_, &QComboBox::activated, this, [this](int i) { fireAndForget(state_.selectRepChapter(chapter_->itemText(i))); });
    l->addWidget(chapter_);
    filter_ = new QLineEdit(page);
    filter_->setObjectName(QStringLiteral("labFilter"));
    filter_->setClearButtonEnabled(true);
    filter_->setAccessibleName(QStringLiteral("Filter rubrics"));
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& t) { state_.setFilterText(t); });
    // Enter in the filter moves on to the rows. A current row is kept; without one the first row
    // is chosen, so that the arrow keys and Space work straight away.
    connect(filter_, &QLineEdit::returnPressed, this, [this] {
        browseList_->setFocus();
        if (!browseList_->currentIndex().isValid() && browseList_->model()->rowCount() > 0) browseList_->setCurrentIndex(browseList_->model()->index(0, 0));
    });
    l->addWidget(filter_);
    crumbs_ = new QScrollArea(page);
    crumbs_->setObjectName(QStringLiteral("labBreadcrumbs"));
    crumbs_->setFrameShape(QFrame::NoFrame);
    // The row of crumbs keeps its natural width and scrolls sideways instead of being squeezed
    // into the area.
    crumbs_->setWidgetResizable(false);
    crumbs_->setFocusPolicy(Qt::NoFocus);
    crumbs_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    crumbs_->setFixedHeight(34);
    l->addWidget(crumbs_);

    browseRows_ = new QStackedWidget(page);
    auto* rowsProgress = new QWidget(browseRows_);
    rowsProgress->setObjectName(QStringLiteral("browseProgress"));
    auto* rpl = new QVBoxLayout(rowsProgress);
    auto* ring2 = new ProgressRing(28, rowsProgress);
    ring2->setColor(ps::teal());
    rpl->addWidget(ring2, 0, Qt::AlignCenter);
    browseRows_->addWidget(rowsProgress);
    browseList_ = new LabRubricList(new LabRubricModel(state_, LabRubricModel::Source::Browse, this), browseRows_);
    browseList_->setObjectName(QStringLiteral("browseList"));
    browseList_->setAccessibleName(QStringLiteral("Rubrics of the level"));
    // Opening a row with sub-rubrics goes down a level, and a leaf is put in the tray or taken
    // out. A rubric with children can still be added through its checkbox or with Space, which go
    // through the toggle connection below.
    auto act = [this](int row) {
        const RepertoryRubric* r = browseList_->labModel()->rubricAt(row);
        if (!r) return;
        if (r->hasChildren()) fireAndForget(state_.drillIntoRubric(*r));
        else state_.toggleSelectRubric(*r);
    };
    connect(browseList_, &LabRubricList::openRequested, this, act);
    connect(browseList_, &LabRubricList::toggleRequested, this, [this](int row) {
        if (const RepertoryRubric* r = browseList_->labModel()->rubricAt(row)) state_.toggleSelectRubric(*r);
    });
    connect(browseList_, &LabRubricList::upRequested, this, [this] {
        const int n = static_cast<int>(state_.repBreadcrumbs().size());
        // The last crumb is the present level, so its parent is at n - 2: with three crumbs
        // Backspace goes to index 1. At the top level, with a single crumb, nothing happens.
        if (n > 1) fireAndForget(state_.navigateRepBreadcrumb(n - 2));
    });
    browseRows_->addWidget(browseList_);
    auto* empty = new QWidget(browseRows_);
    empty->setObjectName(QStringLiteral("browseEmptyPage"));
    auto* el = new QVBoxLayout(empty);
    el->addStretch();
    auto* off = new QLabel(empty);
    MaterialIcons::setOn(off, u"search_off", QColor(0xB0, 0xBE, 0xC5), 40);
    off->setAccessibleName(QStringLiteral("Nothing found"));
    el->addWidget(off, 0, Qt::AlignHCenter);
    browseEmpty_ = ps::label(QString(), empty, 13);
    browseEmpty_->setObjectName(QStringLiteral("browseEmpty"));
    browseEmpty_->setAlignment(Qt::AlignCenter);
    el->addWidget(browseEmpty_);
    clearFilter_ = new QPushButton(QStringLiteral("Clear Filter"), empty);
    clearFilter_->setObjectName(QStringLiteral("clearFilter"));
    ps::outlined(clearFilter_);
    // Clearing the field emits textChanged, which carries the empty filter to the state; no
    // separate call is needed.
    connect(clearFilter_, &QPushButton::clicked, this, [this] { filter_->clear(); });
    el->addWidget(clearFilter_, 0, Qt::AlignHCenter);
    el->addStretch();
    browseRows_->addWidget(empty);
    l->addWidget(browseRows_, 1);
    browseStack_->addWidget(page);
    return browseStack_;
}

// Builds the field, the quick chips and a stack with the ring at 0, the list at 1 and the notice
// at 2, the numbers sync() uses. Typing only records the text; a request starts with Enter, the
// button or a chip.
QWidget* RepertoryLabTab::buildSearch() {
    auto* page = new QWidget();
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    auto* row = new QHBoxLayout();
    search_ = new QLineEdit(page);
    search_->setObjectName(QStringLiteral("labSearch"));
    search_->setClearButtonEnabled(true);
    search_->setAccessibleName(QStringLiteral("Search rubrics"));
    // textEdited reports the user's typing but not setText(), so writing the state's text back
    // into the field is not taken for new input.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& t) { state_.searchTyped(t); });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
        // The field's own clear button empties the results without a request.
        if (t.isEmpty() && !state_.searchText().isEmpty()) state_.clearSearch();
    });
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        // The text is recorded first because searchRepRubrics() is called without an argument here
        // and has the state's text to go by. The button below does the same.
        state_.searchTyped(search_->text());
        fireAndForget(state_.searchRepRubrics());
    });
    row->addWidget(search_, 1);
    searchButton_ = new QToolButton(page);
    searchButton_->setObjectName(QStringLiteral("labSearchButton"));
    searchButton_->setToolTip(QStringLiteral("Search"));
    searchButton_->setAccessibleName(QStringLiteral("Search"));
    searchButton_->setFixedSize(36, 36);
    searchButton_->setStyleSheet(QStringLiteral("QToolButton { background: #00695C; border-radius: 8px; border: none; }"
                                                "QToolButton:disabled { background: #80B4AD; }"));
    connect(searchButton_, &QToolButton::clicked, this, [this] {
        state_.searchTyped(search_->text());
        fireAndForget(state_.searchRepRubrics());
    });
    row->addWidget(searchButton_);
    l->addLayout(row);
    auto* chipArea = new QScrollArea(page);
    chipArea->setFrameShape(QFrame::NoFrame);
    chipArea->setFocusPolicy(Qt::NoFocus);
    chipArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipArea->setWidgetResizable(false);
    auto* chipRow = new QWidget();
    auto* cr = new QHBoxLayout(chipRow);
    cr->setContentsMargins(0, 0, 0, 0);
    for (const QString& c : quickSearches()) {
        auto* chip = new QPushButton(c, chipRow);
        chip->setObjectName(QStringLiteral("searchChip"));
        chip->setCheckable(true);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: #ECEFF1; color: #37474F; border: 1px solid #CFD8DC; border-radius: 13px; padding: 3px 10px; }"
                                           "QPushButton:checked { background: #00695C; color: white; border-color: #00695C; }"));
        // A chip hands its word over directly, whatever the field holds; sync() then brings the
        // field and the chip marks into line with the state.
        connect(chip, &QPushButton::clicked, this, [this, c] { fireAndForget(state_.searchRepRubrics(c)); });
        // Polishing applies the style sheet now, so the padding and border are part of the size
        // hint. That hint is then fixed as the least width, which keeps the labels from being cut.
        chip->ensurePolished();
        chip->setMinimumWidth(chip->sizeHint().width());
        cr->addWidget(chip);
        chips_.append(chip);
    }
    // The scroll area is not resizing its content, so the row has to be given its size before it
    // is handed over.
    chipRow->adjustSize();
    chipArea->setWidget(chipRow);
    // A horizontal scroll bar takes its height from the area, so 14 pixels are added to the height
    // of the chips.
    chipArea->setFixedHeight(chipRow->sizeHint().height() + 14);
    l->addWidget(chipArea);

    searchRows_ = new QStackedWidget(page);
    auto* progress = new QWidget(searchRows_);
    progress->setObjectName(QStringLiteral("searchProgress"));
    auto* pl = new QVBoxLayout(progress);
    auto* ring = new ProgressRing(28, progress);
    ring->setColor(ps::teal());
    pl->addWidget(ring, 0, Qt::AlignCenter);
    searchRows_->addWidget(progress);
    searchList_ = new LabRubricList(new LabRubricModel(state_, LabRubricModel::Source::Search, this), searchRows_);
    searchList_->setObjectName(QStringLiteral("searchList"));
    searchList_->setAccessibleName(QStringLiteral("Search results"));
    // Clicking a result and ticking its box do the same thing, since results are not opened
    // further. The up signal is left unconnected here, so Backspace has no effect in this list.
    auto toggle = [this](int r) {
        if (const RepertoryRubric* rubric = searchList_->labModel()->rubricAt(r)) state_.toggleSelectRubric(*rubric);
    };
    connect(searchList_, &LabRubricList::openRequested, this, toggle);
    connect(searchList_, &LabRubricList::toggleRequested, this, toggle);
    searchRows_->addWidget(searchList_);
    auto* empty = new QWidget(searchRows_);
    auto* el = new QVBoxLayout(empty);
    el->addStretch();
    auto* icon = new QLabel(empty);
    MaterialIcons::setOn(icon, u"search", QColor(0xB0, 0xBE, 0xC5), 40);
    icon->setAccessibleName(QStringLiteral("Search"));
    el->addWidget(icon, 0, Qt::AlignHCenter);
    searchEmpty_ = ps::label(QString(), empty, 13);
    searchEmpty_->setObjectName(QStringLiteral("searchEmpty"));
    searchEmpty_->setAlignment(Qt::AlignCenter);
    el->addWidget(searchEmpty_);
    el->addStretch();
    searchRows_->addWidget(empty);
    l->addWidget(searchRows_, 1);
    return page;
}

// Leaves the area empty; rebuildTray() makes its content and takes the missing widget as the sign
// that a first build is due.
QWidget* RepertoryLabTab::buildTray() {
    trayArea_ = ps::verticalScroll(nullptr);
    trayArea_->setObjectName(QStringLiteral("trayArea"));
    return trayArea_;
}

// Redraws the path only when its labels have changed, as sync() may run often. The row is hidden
// for a path of one entry, where there is nothing to go back to.
void RepertoryLabTab::rebuildCrumbs() {
    QByteArray signature;
    // The separator byte keeps different paths apart: without it the labels "ab", "c" and "a",
    // "bc" would give the same signature.
    for (const auto& c : state_.repBreadcrumbs()) signature += c.label.toUtf8() + '\x1f';
    crumbs_->setVisible(state_.repBreadcrumbs().size() > 1);
    // The widget test covers the first call, where an empty path has an empty signature and would
    // otherwise look already drawn.
    if (signature == crumbSignature_ && crumbs_->widget()) return;
    crumbSignature_ = signature;
    auto* row = new QWidget();
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 4, 0, 4);
    l->setSpacing(4);
    const auto& path = state_.repBreadcrumbs();
    for (size_t i = 0; i < path.size(); ++i) {
        // The last entry is the level on display and becomes plain bold text; the ones before it
        // are links, each followed by a ">" sign.
        if (i + 1 < path.size()) {
            auto* link = new QPushButton(ps::caption(path[i].label), row);
            link->setObjectName(QStringLiteral("crumb%1").arg(i));
            link->setFlat(true);
            link->setCursor(Qt::PointingHandCursor);
            link->setStyleSheet(QStringLiteral("QPushButton { color: #00695C; text-decoration: underline; border: none; padding: 2px; background: transparent; }"));
            const int index = static_cast<int>(i);
            connect(link, &QPushButton::clicked, this, [this, index] { fireAndForget(state_.navigateRepBreadcrumb(index)); });
            l->addWidget(link);
            auto* sep = new QLabel(QStringLiteral(">"), row);
            sep->setStyleSheet(QStringLiteral("color: #90A4AE;"));
            l->addWidget(sep);
        } else {
            auto* last = ps::label(path[i].label, row, 13, QFont::Bold);
            last->setObjectName(QStringLiteral("crumbCurrent"));
            last->setWordWrap(false);
            l->addWidget(last);
        }
    }
    row->adjustSize();
    // The scroll area takes ownership of the new row and deletes the previous one, so pointers to
    // crumb widgets must not be kept between rebuilds.
    crumbs_->setWidget(row);
}

// Builds the whole tray page afresh, with the selected rubrics, the calculate button and the
// ranked results. It reads from the state and holds no input of its own, so nothing is lost by
// replacing it.
void RepertoryLabTab::rebuildTray() {
    QByteArray results;
    for (const Json& r : state_.repResults()) results += json::dump(r);
    // Skips the rebuild when neither the tray revision, nor the results as text, nor the
    // calculating flag has changed. Anything further drawn on this page must be added to this
    // test, or a change to it will not show up.
    if (trayShown_ == state_.trayRevision() && results == resultsShown_ && calculatingShown_ == state_.calculating() && trayArea_->widget()) return;
    trayShown_ = state_.trayRevision();
    resultsShown_ = results;
    calculatingShown_ = state_.calculating();
    auto* page = new QWidget();
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 4, 8);
    l->setSpacing(8);
    const std::vector<Json>& tray = state_.rubricsTray();

    auto* box = new QFrame(page);
    box->setObjectName(QStringLiteral("trayBox"));
    box->setStyleSheet(QStringLiteral("QFrame#trayBox { background: white; border: 1px solid #E0E0E0; border-radius: 12px; }"));
    auto* bl = new QVBoxLayout(box);
    auto* head = new QHBoxLayout();
    auto* icon = new QLabel(box);
    MaterialIcons::setOn(icon, u"checklist", ps::teal(), 20);
    icon->setAccessibleName(QStringLiteral("Tray"));
    head->addWidget(icon);
    auto* title = ps::label(QStringLiteral("Case Rubrics Tray (%1)").arg(tray.size()), box, 14, QFont::Bold);
    title->setObjectName(QStringLiteral("trayTitle"));
    head->addWidget(title, 1);
    if (!tray.empty()) {
        auto* clear = new QPushButton(QStringLiteral("Clear All"), box);
        clear->setObjectName(QStringLiteral("clearTray"));
        clear->setFlat(true);
        clear->setStyleSheet(QStringLiteral("QPushButton { color: #C62828; font-weight: 600; border: none; background: transparent; }"));
        connect(clear, &QPushButton::clicked, this, [this] { state_.clearTray(); });
        head->addWidget(clear);
    }
    bl->addLayout(head);
    if (tray.empty()) {
        auto* hint = ps::label(QStringLiteral("No rubrics selected yet. Switch to \"Browse\" or \"Search 54k\" tabs to add symptoms to your case totality."), box, 12);
        hint->setObjectName(QStringLiteral("trayHint"));
        hint->setStyleSheet(QStringLiteral("color: #607D8B;"));
        bl->addWidget(hint);
    }
    static const QColor weightColors[] = {QColor(0x9E, 0x9E, 0x9E), QColor(0x15, 0x65, 0xC0), QColor(0x2E, 0x7D, 0x32)};
    static const char* weightLabels[] = {"1: Minor", "2: Key", "3: Strong"};
    int n = 0;
    for (const Json& rubric : tray) {
        const QString id = json::text(json::at(rubric, "id"));
        // The weight is looked up by the rubric's id and is kept apart from the rubric's own data.
        const int weight = state_.weightOf(id);
        auto* line = new QFrame(box);
        line->setObjectName(QStringLiteral("trayRow%1").arg(n++));
        auto* ll = new QHBoxLayout(line);
        ll->setContentsMargins(0, 2, 0, 2);
        auto* bar = new QFrame(line);
        bar->setFixedSize(4, 34);
        // The clamp keeps the array index valid: a weight of 0 uses the first colour and 5 the
        // third. The buttons compare without clamping, so a weight outside 1 to 3 leaves all three
        // unchecked.
        bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(weightColors[std::clamp(weight, 1, 3) - 1].name()));
        ll->addWidget(bar);
        auto* texts = new QVBoxLayout();
        // The short name comes first here and the full text steps in when the name is missing or
        // empty, the reverse of titleOf().
        auto* name = ps::label(json::has(rubric, "name") && !json::str(rubric, "name").isEmpty() ? json::str(rubric, "name") : json::str(rubric, "full_text"), line, 13, QFont::DemiBold);
        name->setObjectName(QStringLiteral("trayName"));
        texts->addWidget(name);
        auto* chapter = ps::label(json::str(rubric, "chapter"), line, 11);
        chapter->setStyleSheet(QStringLiteral("color: #78909C;"));
        texts->addWidget(chapter);
        ll->addLayout(texts, 1);
        // A button group is exclusive by default, so checking one weight unchecks the others. It
        // is made per row, which keeps the choices of different rubrics independent.
        auto* group = new QButtonGroup(line);
        for (int w = 1; w <= 3; ++w) {
            auto* b = new QPushButton(QString::fromLatin1(weightLabels[w - 1]), line);
            b->setObjectName(QStringLiteral("weight%1").arg(w));
            b->setCheckable(true);
            b->setChecked(w == weight);
            b->setAccessibleName(QStringLiteral("Weight %1 for %2").arg(QString::fromLatin1(weightLabels[w - 1]), name->text()));
            const QString c = weightColors[w - 1].name();
            // One arg() call fills all the %1 places, so border, text and checked background share
            // the colour of the weight.
            b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; color: %1; background: white; border-radius: 6px; padding: 2px 6px; font-size: 11px; }"
                                            "QPushButton:checked { background: %1; color: white; }")
                                 .arg(c));
            group->addButton(b, w);
            // The id and weight are captured by value, since the loop variables do not outlive
            // this function.
            connect(b, &QPushButton::clicked, this, [this, id, w] { state_.setRubricWeight(id, w); });
            ll->addWidget(b);
        }
        auto* remove = new QToolButton(line);
        remove->setObjectName(QStringLiteral("removeRubric"));
        remove->setIcon(MaterialIcons::icon(u"close", QColor(0xC6, 0x28, 0x28), 18));
        remove->setToolTip(QStringLiteral("Remove from tray"));
        remove->setAutoRaise(true);
        // The rubric is in the tray, so toggling takes it out. The lambda keeps its own copy and
        // does not point into the tray it changes.
        connect(remove, &QToolButton::clicked, this, [this, rubric] { state_.toggleSelectRubric(rubric); });
        ll->addWidget(remove);
        bl->addWidget(line);
    }
    l->addWidget(box);

    auto* get = new QPushButton(MaterialIcons::icon(u"science", Qt::white),
                                state_.calculating() ? QStringLiteral("Calculating Totality...")
                                                     : QStringLiteral("Get Remedies (%1 Rubrics Selected)").arg(tray.size()),
                                page);
    get->setObjectName(QStringLiteral("getRemedies"));
    // Disabled during a calculation so that a second one cannot be started from here; the changed
    // label tells why. The calculating flag is part of the rebuild test above, which is what
    // brings the button back afterwards.
    get->setEnabled(!state_.calculating());
    ps::filled(get);
    connect(get, &QPushButton::clicked, this, [this] { fireAndForget(state_.calculateRepertorization()); });
    l->addWidget(get);

    if (!state_.repResults().empty()) {
        l->addWidget(ps::label(QStringLiteral("Repertorization Results (Ranked by Totality Score):"), page, 14, QFont::Bold));
        // The rank is the position in the list. Nothing is sorted here, so the state must hold the
        // results in order, best first.
        int p = 0;
        for (const Json& result : state_.repResults()) {
            ++p;
            auto* card = new QFrame(page);
            card->setObjectName(QStringLiteral("resultCard%1").arg(p));
            card->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid #E0E0E0; border-radius: 12px; }").arg(card->objectName()));
            auto* cl = new QVBoxLayout(card);
            auto* top = new QHBoxLayout();
            auto* rank = new QLabel(QString::number(p), card);
            rank->setFixedSize(28, 28);
            rank->setAlignment(Qt::AlignCenter);
            // The first place is amber, the second and third teal, the rest grey.
            const QString rankColor = p == 1 ? QStringLiteral("#FFB300") : p <= 3 ? QStringLiteral("#00695C") : QStringLiteral("#9E9E9E");
            rank->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 14px; font-weight: 700; border: none;").arg(rankColor));
            top->addWidget(rank);
            auto* remedy = ps::label(json::str(result, "remedy"), card, 14, QFont::Bold);
            remedy->setObjectName(QStringLiteral("resultRemedy"));
            remedy->setStyleSheet(QStringLiteral("border: none;"));
            top->addWidget(remedy, 1);
            // Accepts the score under either key and shows 0 if both are absent. As the last
            // branch creates a temporary, the whole expression yields one, and binding it to the
            // const reference keeps it alive to the end of this round.
            const Json& score = json::has(result, "score") ? json::at(result, "score") : json::has(result, "total_score") ? json::at(result, "total_score") : Json(0);
            // The bar and its colour use the value clamped to 0..1, while the text shows the raw
            // one. A coverage of 0.625 fills 625 of 1000, reads 62% after truncation and is
            // orange; 1.2 fills the bar completely but reads 120%.
            const double coverage = std::clamp(json::number(result, "coverage", 0.0), 0.0, 1.0);
            const int percent = static_cast<int>(std::trunc(json::number(result, "coverage", 0.0) * 100));
            auto* scoreLabel = ps::label(QStringLiteral("Score: %1 (%2 rubrics, %3%)").arg(json::text(score)).arg(json::integer(result, "rubric_count", 0)).arg(percent), card, 12, QFont::DemiBold);
            scoreLabel->setObjectName(QStringLiteral("resultScore"));
            scoreLabel->setWordWrap(false);
            scoreLabel->setStyleSheet(QStringLiteral("color: #004D40; background: #E0F2F1; border-radius: 8px; padding: 2px 8px; border: none;"));
            top->addWidget(scoreLabel);
            cl->addLayout(top);
            auto* bar = new QProgressBar(card);
            bar->setObjectName(QStringLiteral("resultCoverage"));
            bar->setAccessibleName(QStringLiteral("Coverage"));
            bar->setRange(0, 1000);
            bar->setValue(static_cast<int>(coverage * 1000));
            bar->setTextVisible(false);
            bar->setFixedHeight(6);
            const QString tone = coverage >= 0.8 ? QStringLiteral("#2E7D32") : coverage >= 0.5 ? QStringLiteral("#EF6C00") : QStringLiteral("#C62828");
            // Keeps the chosen colour readable as a property, apart from the style sheet text.
            bar->setProperty("tone", tone);
            bar->setStyleSheet(QStringLiteral("QProgressBar { background: #ECEFF1; border: none; border-radius: 3px; } QProgressBar::chunk { background: %1; border-radius: 3px; }").arg(tone));
            cl->addWidget(bar);
            const QStringList matched = json::textList(json::at(result, "matched_rubrics"));
            if (!matched.isEmpty()) {
                auto* chips = new QHBoxLayout();
                // Five chips at most, to keep the card to one line. With seven matches the last
                // two are left out, and there is no sign for them.
                for (int i = 0; i < matched.size() && i < 5; ++i) {
                    auto* chip = ps::label(matched[i], card, 11);
                    chip->setObjectName(QStringLiteral("matchedChip"));
                    chip->setWordWrap(false);
                    chip->setMaximumWidth(220);
                    chip->setStyleSheet(QStringLiteral("background: #F5F5F5; border: 1px solid #E0E0E0; border-radius: 8px; padding: 1px 6px;"));
                    chips->addWidget(chip);
                }
                chips->addStretch();
                cl->addLayout(chips);
            }
            auto* adopt = new QPushButton(QStringLiteral("Adopt as Prescription"), card);
            adopt->setObjectName(QStringLiteral("adoptRemedy"));
            ps::outlined(adopt);
            // The lambda holds its own copy of the result, because a new calculation can replace
            // the list behind it. Remedy and rationale are written to the state first and the
            // prescription dialog is opened on that same state afterwards.
            connect(adopt, &QPushButton::clicked, this, [this, result] {
                state_.remedy = json::str(result, "remedy");
                state_.rationale = StudentPracticeState::adoptedRationale(result);
                fireAndForget(PracticePrescription::open(this, state_));
            });
            cl->addWidget(adopt, 0, Qt::AlignRight);
            l->addWidget(card);
        }
    }
    l->addStretch();
    trayArea_->setWidget(page);
}

// Brings the widgets into line with the state and can be called at any time, also when nothing has
// changed. Fields and boxes that feed back into the state are written only when they differ or
// with their signals blocked, so that a refresh does not come back as user input.
void RepertoryLabTab::sync() {
    const std::optional<RepertoryAuthor>& author = state_.selectedRepAuthor();
    const QString count = countOf(author);
    authorName_->setText(author && !author->displayName.isEmpty() ? author->displayName : kDefaultAuthorName);
    authorCount_->setText(count + QStringLiteral(" Rubrics"));
    authorTitle_->setText(author && !author->repertoryTitle.isEmpty() ? author->repertoryTitle : kDefaultRepertoryTitle);
    const size_t trayCount = state_.rubricsTray().size();
    subTabs_->setTabText(1, QStringLiteral("Search ") + count);
    subTabs_->setTabText(2, trayCount ? QStringLiteral("Tray (%1)").arg(trayCount) : QStringLiteral("Totality"));
    // The test avoids a needless currentChanged. When the index does differ, the signal passes the
    // state the value it already holds.
    if (subTabs_->currentIndex() != state_.labSubTab()) subTabs_->setCurrentIndex(state_.labSubTab());
    pages_->setCurrentIndex(state_.labSubTab());
    // The strip is a shortcut to the tray, so it disappears when the tray is empty and on the tray
    // page itself.
    strip_->setVisible(trayCount > 0 && state_.labSubTab() != 2);
    stripText_->setText(QStringLiteral("%1 rubrics in Tray").arg(trayCount));

    // Browse.
    browseStack_->setCurrentIndex(state_.chaptersLoading() ? 0 : 1);
    const QStringList& chapters = state_.repChapters();
    chapterLabel_->setText(QStringLiteral("Repertory Chapter (%1 Total)").arg(chapters.size()));
    QStringList shown;
    for (int i = 0; i < chapter_->count(); ++i) shown << chapter_->itemText(i);
    // The box is refilled only if its entries differ from the chapters; clearing it at each
    // refresh would disturb a list the user has open.
    if (shown != chapters) {
        const QSignalBlocker block(chapter_);
        chapter_->clear();
        chapter_->addItems(chapters);
    }
    {
        const QSignalBlocker block(chapter_);
        const int at = static_cast<int>(chapters.indexOf(state_.currentChapter()));
        // A chapter that is not in the list leaves the first entry showing, and an empty list
        // leaves none (-1). This changes the box alone and does not select that chapter in the
        // state.
        chapter_->setCurrentIndex(at >= 0 ? at : (chapters.isEmpty() ? -1 : 0));
    }
    const QString chapterName = state_.currentChapter();
    // The number counts the items of the level before filtering, so it stays the same while the
    // user types.
    filter_->setPlaceholderText(QStringLiteral("Filter %1 rubrics in %2...").arg(state_.repItems().size()).arg(chapterName));
    // While the user types, both texts are already equal and the field is left alone. Calling
    // setText() regardless would send the cursor to the end in the middle of an edit.
    if (filter_->text() != state_.filterText()) {
        const QSignalBlocker block(filter_);
        filter_->setText(state_.filterText());
    }
    rebuildCrumbs();
    // Loading comes first, so rows of the former level are not offered while a new one is on its
    // way.
    if (state_.browseLoading()) browseRows_->setCurrentIndex(0);
    else if (!state_.filteredIndexes().empty()) browseRows_->setCurrentIndex(1);
    else {
        browseRows_->setCurrentIndex(2);
        const bool filtered = !state_.filterText().isEmpty();
        // Both texts go into a single arg() call, which replaces the markers in one pass; a "%2"
        // typed into the filter is shown as typed. The Clear Filter button appears only if a
        // filter is the possible cause of the empty list.
        browseEmpty_->setText(filtered ? QStringLiteral("No rubrics in %1 matching \"%2\"").arg(chapterName, state_.filterText())
                                       : QStringLiteral("No rubrics found for this selection."));
        clearFilter_->setVisible(filtered);
    }

    // Search.
    const QString who = author && !author->displayName.isEmpty() ? author->displayName : QStringLiteral("library");
    search_->setPlaceholderText(QStringLiteral("Search rubrics in %1 (e.g. fever, headache)...").arg(who));
    if (search_->text() != state_.searchText()) {
        // Blocked because the field's textChanged handler may clear the search in the state, which
        // must not happen while the state is being read.
        const QSignalBlocker block(search_);
        search_->setText(state_.searchText());
        search_->setCursorPosition(static_cast<int>(search_->text().size()));
    }
    // A chip toggles itself when clicked, so its mark is set again here from the state. Case is
    // ignored: typing "fever" lights the chip "Fever", and any other text turns it off.
    for (QPushButton* c : chips_) c->setChecked(c->text().compare(state_.searchText(), Qt::CaseInsensitive) == 0);
    searchButton_->setEnabled(!state_.searching());
    // A tool button takes an icon and not a widget, so a single drawn frame of the ring stands for
    // the search in progress, rendered for the screen's pixel ratio.
    searchButton_->setIcon(state_.searching() ? QIcon(ProgressRing::frame(18, Qt::white, 0.2, devicePixelRatioF()))
                                              : MaterialIcons::icon(u"search", Qt::white, 20));
    if (state_.searching()) searchRows_->setCurrentIndex(0);
    else if (!state_.searchResults().empty()) searchRows_->setCurrentIndex(1);
    else {
        searchRows_->setCurrentIndex(2);
        // Trimmed, so that a text of nothing but spaces gets the hint on how to search and not a
        // "not found" message.
        const QString text = state_.searchText().trimmed();
        searchEmpty_->setText(text.isEmpty() ? QStringLiteral("Type symptom keywords or tap a quick chip above to search across rubrics.")
                                             : QStringLiteral("No rubrics found for \"%1\". Try another symptom keyword.").arg(text));
    }
    rebuildTray();
}

// ---- The author sheet ----

namespace RepertoryLab {

// Shows the authors in a bottom sheet and waits for it to close. Dismissing the sheet changes
// nothing; a choice makes the state select that author and reload, even if it is the one already
// selected.
QCoro::Task<void> showAuthorSheet(QWidget* context, StudentPracticeState& state) {
    // The state comes in as a reference, which cannot tell whether its object still exists. This
    // pointer can, and it is asked after the wait.
    QPointer<StudentPracticeState> alive(&state);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("authorSheet"));
    auto* l = new QVBoxLayout(content);
    l->setContentsMargins(16, 4, 16, 12);
    auto* head = new QHBoxLayout();
    auto* book = new QLabel(content);
    MaterialIcons::setOn(book, u"menu_book", ps::teal(), 26);
    book->setAccessibleName(QStringLiteral("Repertory"));
    head->addWidget(book, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    titles->addWidget(ps::label(QStringLiteral("Select Classical Author / Repertory"), content, 17, QFont::Bold));
    auto* sub = ps::label(QStringLiteral("Choose which master repertory to browse & search"), content, 12);
    sub->setStyleSheet(QStringLiteral("color: #607D8B;"));
    titles->addWidget(sub);
    head->addLayout(titles, 1);
    l->addLayout(head);
    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    l->addWidget(divider);
    auto* area = new QScrollArea(content);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    auto* list = new QWidget();
    auto* ll = new QVBoxLayout(list);
    ll->setContentsMargins(0, 0, 4, 0);
    ll->setSpacing(10);
    // The answer lives outside the sheet: the click handlers and this coroutine share it, so it
    // can still be read after the sheet's widgets are gone. It stays empty if the sheet is
    // dismissed.
    auto chosen = std::make_shared<std::optional<RepertoryAuthor>>();
    // The list is built once, at opening. With no authors loaded yet the sheet shows a ring, and
    // authors arriving later appear at the next opening.
    if (state.repAuthors().empty()) {
        auto* ring = new ProgressRing(32, list);
        ring->setColor(ps::teal());
        ll->addWidget(ring, 0, Qt::AlignCenter);
    }
    int n = 0;
    QWidget* firstCard = nullptr;
    for (const RepertoryAuthor& a : state.repAuthors()) {
        const bool current = state.selectedRepAuthor() && state.selectedRepAuthor()->id == a.id;
        auto* card = new QPushButton(list);
        card->setObjectName(QStringLiteral("authorCard%1").arg(n++));
        card->setProperty("current", current);
        card->setAccessibleName(a.shownName());
        card->setCursor(Qt::PointingHandCursor);
        card->setStyleSheet(current ? QStringLiteral("QPushButton { background: #E0F2F1; border: 2px solid #00695C; border-radius: 12px; text-align: left; }")
                                    : QStringLiteral("QPushButton { background: white; border: 1px solid #E0E0E0; border-radius: 12px; text-align: left; }"));
        auto* cl = new QHBoxLayout(card);
        cl->setContentsMargins(12, 10, 12, 10);
        auto* radio = new QRadioButton(card);
        radio->setChecked(current);
        // Keeps the keyboard to one stop per author, the card, as the radio would choose the same
        // thing.
        radio->setFocusPolicy(Qt::NoFocus);
        radio->setAccessibleName(a.shownName());
        cl->addWidget(radio, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        auto* nameRow = new QHBoxLayout();
        auto* name = ps::label(a.shownName(), card, 14, QFont::Bold);
        name->setObjectName(QStringLiteral("authorName"));
        name->setWordWrap(false);
        // The labels lie on top of the card and would catch clicks; being transparent to the
        // mouse, they let them through to the button. The other labels in the card are set the
        // same way.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (current) name->setStyleSheet(QStringLiteral("color: #00695C; border: none;"));
        nameRow->addWidget(name);
        auto* count = ps::label(RepertoryRecords::rubricsBadge(a.rubricsCount), card, 11, QFont::Bold);
        count->setObjectName(QStringLiteral("authorCount"));
        count->setWordWrap(false);
        count->setAttribute(Qt::WA_TransparentForMouseEvents);
        count->setStyleSheet(current ? QStringLiteral("color: white; background: #00695C; border-radius: 8px; padding: 1px 8px;")
                                     : QStringLiteral("color: #004D40; background: #E0F2F1; border-radius: 8px; padding: 1px 8px;"));
        nameRow->addWidget(count);
        nameRow->addStretch();
        texts->addLayout(nameRow);
        for (const QString& t : {a.repertoryTitle, a.description}) {
            if (t.isEmpty()) continue;
            auto* line = ps::label(t, card, 12);
            line->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->setStyleSheet(QStringLiteral("color: #546E7A; border: none;"));
            texts->addWidget(line);
        }
        cl->addLayout(texts, 1);
        // A push button derives its size hint from its own text and icon, not from a layout placed
        // inside it. Without this minimum the card could be too low for its lines.
        card->setMinimumHeight(cl->sizeHint().height());
        // Stores the answer before closing, since closing is what lets the waiting coroutine go
        // on. The author is captured by value and so does not depend on the state's list staying
        // as it is.
        auto pick = [content, chosen, a] {
            *chosen = a;
            BottomSheet::close(content);
        };
        QObject::connect(card, &QPushButton::clicked, content, pick);
        // The radio handles its own clicks and they do not reach the card below, so it needs the
        // same connection.
        QObject::connect(radio, &QRadioButton::clicked, content, pick);
        ll->addWidget(card);
        // The first card is taken as a start and the current author's card replaces it, so the
        // focus begins on the present choice, or at the top if none is marked.
        if (!firstCard || current) firstCard = card;
    }
    ll->addStretch();
    area->setWidget(list);
    l->addWidget(area, 1);
    if (firstCard) content->setFocusProxy(firstCard);
    co_await BottomSheet::open(context, content, SheetHeights{0.7, 0.5, 0.85});
    // The order matters: alive is tested before state is touched, because after the wait the
    // reference may point to a destroyed object. A state that has been closed is left alone too.
    if (!chosen->has_value() || !alive || state.isClosed()) co_return;
    // The first star reaches the shared optional, the second the author in it; the test above has
    // made sure there is one. The coroutine's own share keeps the author in existence until the
    // reload has finished.
    co_await state.selectAuthorAndReload(**chosen);
}

}  // namespace RepertoryLab
