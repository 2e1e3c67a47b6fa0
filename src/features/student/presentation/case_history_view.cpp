/*
 * Shows solved cases as a scrolling list of painted cards, with a spinner while the history loads
 * and a prompt to start a case when there is none. sync() pulls the history from the shared state,
 * hands it to the model when its contents changed, then picks the page. The model turns each Json
 * record into a typed row. The delegate draws a row without child widgets, using one layout
 * function both to report the card's height and to place its parts. Since text wraps, that height
 * depends on the list's width, so the list lays its items out again when the width changes.
 */
#include "features/student/presentation/case_history_view.h"

#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"
#include "features/student/presentation/practice_style.h"
#include "features/student/presentation/student_practice_state.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pr = PracticeRecords;

// Replaces all rows inside a model reset. rows_ may only change between the begin and end calls,
// because attached views drop their old indexes there and read the new row count afterwards.
void SolvedCaseModel::setRows(const std::vector<Json>& history) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(history.size());
    for (const Json& r : history) rows_.push_back(pr::readHistoryRow(r));
    endResetModel();
}

// A valid parent means a question about the children of a row; a flat list has none, so the answer
// is 0.
int SolvedCaseModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

QVariant SolvedCaseModel::data(const QModelIndex& index, int role) const {
    // An index can outlast the rows it was made for, so the row is checked against the current
    // count before rows_ is indexed.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const pr::HistoryRow& r = rows_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    // Screen readers get the same sentence as plain display, since the painted card itself exposes
    // no text to them.
    case Qt::AccessibleTextRole:
        return QStringLiteral("%1, score %2 of 100").arg(r.title).arg(r.score);
    case TitleRole: return r.title;
    case ScoreRole: return r.score;
    case DateRole: return r.date;
    case RemedyRole: return r.correctRemedy;
    case SubmissionRole: return r.submission;
    case FeedbackRole: return r.feedback;
    default: return {};
    }
}

namespace {

constexpr int kOuter = 6;    // gap around a card
constexpr int kPad = 14;     // inside a card
constexpr int kGap = 6;      // between lines
constexpr int kBoxPad = 10;  // inside the feedback box

struct CardFonts {
    QFont title, body, small, label, badge;
};

// Family and other traits come from the view's font, while sizes are fixed in pixels. Measuring
// and painting both take their fonts from here, so the wrapping agrees.
CardFonts cardFonts(const QFont& base) {
    CardFonts f{base, base, base, base, base};
    f.title.setPixelSize(15);
    f.title.setWeight(QFont::Bold);
    f.body.setPixelSize(13);
    f.small.setPixelSize(12);
    f.label.setPixelSize(12);
    f.label.setWeight(QFont::Bold);
    f.badge.setPixelSize(12);
    f.badge.setWeight(QFont::Bold);
    return f;
}

// Shared by the layout, which sizes the badge from this text, and by the painting, so the badge
// always fits what is drawn in it.
QString badgeText(int score) { return QStringLiteral("Score: %1 / 100").arg(score); }

// Where each part of a card goes for a card of the given width; the same arithmetic sizes and
// paints it.
struct CardLayout {
    QRect title, badge, date, remedy, submission, divider, label, box, feedback;
    // Full item height, including the outer gap above and below the card.
    int height = 0;
};

// Works down the card with y as the top of the next part, in coordinates relative to the item's
// own corner. With a title row of 26, date 15, remedy and submission 17 each, label 15 and
// feedback 34 pixels high, y goes 20, 52, 73, 96, 119, then 131 past the divider and 152 at the
// box; the box is 54 high and the total comes to 226.
CardLayout layoutCard(const pr::HistoryRow& r, int width, const CardFonts& f) {
    CardLayout l;
    // At width 400 this leaves 360 for content. The floor of 60 keeps the wrapping width positive
    // while the view is very narrow.
    const int inner = std::max(60, width - 2 * kOuter - 2 * kPad);
    const int left = kOuter + kPad;
    int y = kOuter + kPad;
    const QFontMetrics bm(f.badge);
    const int badgeW = bm.horizontalAdvance(badgeText(r.score)) + 20;
    const int badgeH = bm.height() + 8;
    // The badge takes its natural width first and the title wraps in the rest: with inner 360 and
    // a badge of 110, the title gets 242.
    const int titleW = std::max(20, inner - badgeW - 8);
    // The height of 10000 is only a generous bound for measuring; the wrapped text's real height
    // is read from the result.
    const QRect titleBox = QFontMetrics(f.title).boundingRect(QRect(0, 0, titleW, 10000), Qt::TextWordWrap, r.title);
    const int rowH = std::max(titleBox.height(), badgeH);
    l.title = QRect(left, y, titleW, rowH);
    l.badge = QRect(left + inner - badgeW, y, badgeW, badgeH);
    y += rowH + kGap;
    auto textRect = [&](const QFont& font, const QString& text, int w) {
        // Empty text is measured as a single space, so a card without feedback still gets a box
        // one line high.
        return QFontMetrics(font).boundingRect(QRect(0, 0, w, 10000), Qt::TextWordWrap, text.isEmpty() ? QStringLiteral(" ") : text);
    };
    // Places one full-width block at y and moves y past it, so the order of these calls is the
    // order on the card.
    auto line = [&](QRect& target, const QFont& font, const QString& text) {
        const QRect b = textRect(font, text, inner);
        target = QRect(left, y, inner, b.height());
        y += b.height() + kGap;
    };
    line(l.date, f.small, QStringLiteral("Date: ") + r.date);
    line(l.remedy, f.body, QStringLiteral("Target Simillimum: ") + r.correctRemedy);
    line(l.submission, f.body, QStringLiteral("Your Submission: ") + r.submission);
    l.divider = QRect(left, y + 2, inner, 1);
    y += 2 * kGap;
    line(l.label, f.label, QStringLiteral("Professor Clinical Feedback & Rationale:"));
    const QRect fb = textRect(f.body, r.feedback, inner - 2 * kBoxPad);
    l.box = QRect(left, y, inner, fb.height() + 2 * kBoxPad);
    l.feedback = l.box.adjusted(kBoxPad, kBoxPad, -kBoxPad, -kBoxPad);
    y += l.box.height() + kPad + kOuter;
    l.height = y;
    return l;
}

}  // namespace

SolvedCaseDelegate::SolvedCaseDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) {}

// Uses the viewport's width, as the item has no final rectangle yet when its size is asked for.
QSize SolvedCaseDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The row is read straight from the model, not through roles, so the view must use
    // SolvedCaseModel directly. Behind a proxy model this cast gives null and paint() draws
    // nothing.
    const auto* model = qobject_cast<const SolvedCaseModel*>(index.model());
    if (!model) return QStyledItemDelegate::sizeHint(option, index);
    const int width = view_->viewport()->width();
    return {width, layoutCard(model->row(index.row()), width, cardFonts(option.font)).height};
}

// Repeats the layout for the item's actual width and draws into its rectangles. The fonts and the
// prefixed strings must match those in layoutCard(); a longer prefix here alone could wrap onto a
// line that was never measured and be cut off.
void SolvedCaseDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const SolvedCaseModel*>(index.model());
    if (!model) return;
    const pr::HistoryRow& r = model->row(index.row());
    const CardFonts f = cardFonts(option.font);
    const CardLayout l = layoutCard(r, option.rect.width(), f);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The layout starts at 0,0, so the painter is moved to the item's corner. The save and restore
    // around the drawing keep this shift from reaching the next item.
    p->translate(option.rect.topLeft());
    // The half-pixel inset centres a one-pixel outline on whole pixels, which keeps it sharp under
    // antialiasing.
    const QRectF card = QRectF(kOuter, kOuter, option.rect.width() - 2 * kOuter, l.height - 2 * kOuter).adjusted(0.5, 0.5, -0.5, -0.5);
    // Selection is turned off for the list, so this outline is the only sign of which card the
    // keyboard is on.
    const bool current = (option.state & QStyle::State_HasFocus) && view_->hasFocus();
    p->setPen(QPen(current ? PracticeStyle::teal() : QColor(0xE0, 0xE0, 0xE0), current ? 2 : 1));
    p->setBrush(Qt::white);
    p->drawRoundedRect(card, 12, 12);

    p->setPen(QColor(0x21, 0x21, 0x21));
    p->setFont(f.title);
    p->drawText(l.title, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, r.title);

    const PracticeStyle::Band band = PracticeStyle::band(r.score);
    p->setPen(QPen(band.border, 1));
    p->setBrush(band.background);
    p->drawRoundedRect(QRectF(l.badge).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p->setPen(band.text);
    p->setFont(f.badge);
    p->drawText(l.badge, Qt::AlignCenter, badgeText(r.score));

    p->setFont(f.small);
    p->setPen(QColor(0x75, 0x75, 0x75));
    p->drawText(l.date, Qt::TextWordWrap, QStringLiteral("Date: ") + r.date);
    p->setFont(f.body);
    p->setPen(PracticeStyle::teal());
    p->drawText(l.remedy, Qt::TextWordWrap, QStringLiteral("Target Simillimum: ") + r.correctRemedy);
    p->setPen(QColor(0x42, 0x42, 0x42));
    p->drawText(l.submission, Qt::TextWordWrap, QStringLiteral("Your Submission: ") + r.submission);
    p->fillRect(l.divider, QColor(0xE0, 0xE0, 0xE0));
    p->setFont(f.label);
    p->setPen(QColor(0x37, 0x47, 0x4F));
    p->drawText(l.label, Qt::TextWordWrap, QStringLiteral("Professor Clinical Feedback & Rationale:"));
    p->setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1));
    p->setBrush(QColor(0xFA, 0xFA, 0xFA));
    p->drawRoundedRect(QRectF(l.box).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p->setFont(f.body);
    p->setPen(QColor(0x42, 0x42, 0x42));
    p->drawText(l.feedback, Qt::TextWordWrap, r.feedback);
    p->restore();
}

namespace {

// Lays its cards out again when its width changes: their heights follow it.
class SolvedCaseListView : public QListView {
public:
    using QListView::QListView;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QListView::resizeEvent(event);
        // A change of height alone leaves the wrapping as it was. The delayed layout lets several
        // quick resizes end in a single pass.
        if (event->size().width() != event->oldSize().width()) scheduleDelayedItemsLayout();
    }
};

}  // namespace

SolvedCaseHistoryView::SolvedCaseHistoryView(StudentPracticeState& state, QWidget* parent) : QWidget(parent), state_(state) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_);

    progress_ = new QWidget(stack_);
    progress_->setObjectName(QStringLiteral("historyProgress"));
    auto* pl = new QVBoxLayout(progress_);
    auto* ring = new ProgressRing(36, progress_);
    ring->setColor(PracticeStyle::teal());
    pl->addWidget(ring, 0, Qt::AlignCenter);
    stack_->addWidget(progress_);

    empty_ = new QWidget(stack_);
    empty_->setObjectName(QStringLiteral("historyEmpty"));
    auto* el = new QVBoxLayout(empty_);
    el->setContentsMargins(24, 24, 24, 24);
    el->addStretch();
    auto* icon = new QLabel(empty_);
    MaterialIcons::setOn(icon, u"history", QColor(0xB0, 0xBE, 0xC5), 56);
    icon->setAccessibleName(QStringLiteral("History"));
    el->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = PracticeStyle::label(QStringLiteral("No Cases Solved Yet"), empty_, 17, QFont::Bold);
    title->setObjectName(QStringLiteral("historyEmptyTitle"));
    title->setAlignment(Qt::AlignCenter);
    el->addWidget(title);
    auto* text = PracticeStyle::label(QStringLiteral("Solve your daily AI patient case in the \"AI Patient Chat\" tab to build your clinical history."),
                                      empty_, 13);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: #616161;"));
    el->addWidget(text);
    auto* start = new QPushButton(MaterialIcons::icon(u"play_arrow", Qt::white), QStringLiteral("Start Daily Case"), empty_);
    start->setObjectName(QStringLiteral("startDailyCase"));
    PracticeStyle::filled(start);
    connect(start, &QPushButton::clicked, this, &SolvedCaseHistoryView::startDailyCase);
    el->addWidget(start, 0, Qt::AlignHCenter);
    el->addStretch();
    stack_->addWidget(empty_);

    list_ = new SolvedCaseListView(stack_);
    list_->setObjectName(QStringLiteral("historyList"));
    list_->setAccessibleName(QStringLiteral("Solved cases"));
    // setModel() and setItemDelegate() take no ownership, so the list is made the parent of both
    // and deletes them with itself.
    model_ = new SolvedCaseModel(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new SolvedCaseDelegate(list_));
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An always visible bar keeps the viewport's width the same whether or not the cards overflow,
    // so showing it cannot rewrap them.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    stack_->addWidget(list_);
    // Comes last because it needs the model and all three pages.
    sync();
}

// Safe to call repeatedly: the rows are compared by their dumped Json, and an unchanged history
// skips the model reset, which would lose the current card.
void SolvedCaseHistoryView::sync() {
    QByteArray signature;
    for (const Json& r : state_.history()) signature += json::dump(r) + '\n';
    if (signature != shownSignature_ || model_->rowCount() != static_cast<int>(state_.history().size())) {
        shownSignature_ = signature;
        model_->setRows(state_.history());
    }
    // Loading wins over the other pages, even when earlier rows are present.
    if (state_.historyLoading()) stack_->setCurrentWidget(progress_);
    else if (state_.history().empty()) stack_->setCurrentWidget(empty_);
    else stack_->setCurrentWidget(list_);
}
