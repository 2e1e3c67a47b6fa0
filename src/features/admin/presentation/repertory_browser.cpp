/*
 * Shows two cards: a list of complaints filtered locally and a rubric search answered by the
 * repository. Each card has a stack of three pages (rows, empty text, failure with retry), and a
 * load state object decides which one is on show. A request takes a ticket from that state, raises
 * the shared progress count, awaits the reply and drops it if a newer request has begun;
 * applyFilter or showRubrics then picks the page. The complaint load starts at the end of the
 * constructor, a search when the user asks for it. The delegate at the end paints the rubric rows.
 */
#include "features/admin/presentation/repertory_browser.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/theme/app_theme.h"
#include "core/widgets/accessible_names.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "features/admin/presentation/admin_widgets.h"
#include "features/repertorization/presentation/rubric_list.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace AdminWidgets;

namespace {

// The values are page indexes, so both stacks must add their pages in this order: list, empty
// text, failure row.
enum ListPage { Rows, Empty, Failed };

// Used for the badge on a complaint and for the remedy count on a rubric.
const QColor kTeal(0x00, 0x69, 0x5C);

// The wording that differs between the two variants. The pointers refer to string literals, so a
// copy stays valid for the life of the program. The texts are read as Latin-1 and must keep to
// that character set.
struct Texts {
    const char* complaintsHeading;  // followed by " (<n>)"
    bool activeBadge;
    const char* searchHint;
    const char* emptyHint;
};

Texts textsOf(RepertoryBrowser::Variant v) {
    if (v == RepertoryBrowser::Variant::PlatformTab)
        return {"Master Complaints Catalog", true, "Search rubrics across 31 chapters...",
                "Type a search query and press Enter to explore the 54,129 rubrics of the classical repertory."};
    return {"Master Complaints", false, "Search rubrics across chapters...", "Type to search the classical repertory's rubrics."};
}

// A failure line with its Retry button, for a list whose load failed with nothing to show.
QWidget* failureRow(QWidget* parent, const QString& name, QLabel** text, QPushButton** retry) {
    auto* row = new QWidget(parent);
    auto* column = new QVBoxLayout(row);
    // The spare height is split one to two above and below the message: of 300 spare pixels, 100
    // lie above it and 200 under the button.
    column->addStretch(1);
    *text = plain(QString(), row, name + QStringLiteral("Text"));
    (*text)->setAlignment(Qt::AlignCenter);
    (*text)->setStyleSheet(QStringLiteral("QLabel { color: #C62828; }"));
    column->addWidget(*text);
    *retry = button(QStringLiteral("Retry"), "outlined", QStringLiteral("refresh"), row, name + QStringLiteral("Retry"));
    column->addWidget(*retry, 0, Qt::AlignCenter);
    column->addStretch(2);
    return row;
}

QLabel* centred(const QString& text, QWidget* parent, const QString& name) {
    QLabel* label = plain(text, parent, name);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("QLabel { color: #757575; }"));
    return label;
}

}  // namespace

// Tells whether the label contains the filter, ignoring case: "fev" finds "High Fever". An empty
// filter lets every complaint through, also one without a label, while any other filter rejects a
// null label. The filter is not trimmed, so a single space finds labels that contain a space.
bool RepertoryBrowser::complaintMatches(const Json& complaint, const QString& filter) {
    if (filter.isEmpty()) return true;
    const Json& label = json::at(complaint, "label");
    return !label.is_null() && json::text(label).toLower().contains(filter.toLower());
}

RepertoryBrowser::RepertoryBrowser(ServiceRegistry& services, Variant variant, QWidget* parent)
    : QWidget(parent), repository_(services), variant_(variant) {
    const Texts texts = textsOf(variant);
    const AppColors& colors = AppTheme::current().colors;
    setObjectName(variant == Variant::PlatformTab ? QStringLiteral("repertoryCatalogTab") : QStringLiteral("medicalRepertoryTab"));
    scroll_ = tabScroll(this);
    content_ = new QWidget(scroll_);
    // A plain QBoxLayout, because resizeEvent switches its direction, which a QHBoxLayout is not
    // meant for.
    cards_ = new QBoxLayout(QBoxLayout::LeftToRight, content_);
    QBoxLayout* cards = cards_;
    cards->setContentsMargins(20, 20, 20, 20);
    cards->setSpacing(16);

    // Complaints.
    QVBoxLayout* left = nullptr;
    QWidget* complaintsCard = card(content_, &left, QStringLiteral("complaintsCard"));
    complaintHeading_ = heading(QString(), complaintsCard, "titleMedium");
    complaintHeading_->setObjectName(QStringLiteral("complaintsHeading"));
    left->addWidget(complaintHeading_);
    filter_ = new QLineEdit(complaintsCard);
    filter_->setObjectName(QStringLiteral("complaintFilter"));
    filter_->setPlaceholderText(QStringLiteral("Filter complaints (pediatric to adult)..."));
    filter_->setClearButtonEnabled(true);
    AccessibleNames::addDecoration(filter_, MaterialIcons::icon(u"search", colors.onSurfaceVariant));
    left->addWidget(filter_);
    complaintStack_ = new QStackedWidget(complaintsCard);
    complaintList_ = new QListView(complaintStack_);
    complaintList_->setObjectName(QStringLiteral("complaintList"));
    complaintList_->setAccessibleName(QStringLiteral("Master complaints"));
    complaintList_->setFrameShape(QFrame::NoFrame);
    complaintList_->setUniformItemSizes(true);
    complaintList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    complaintList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    complaintList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    complaintList_->setMinimumHeight(220);
    complaintList_->setItemDelegate(new CardDelegate(complaintList_));
    // Copied into a bool so that the model's callback, which outlives this constructor, does not
    // refer to the local texts.
    const bool badge = texts.activeBadge;
    complaintModel_ = new CardListModel(
        [badge](const Json& c) {
            // A complaint may lack its label or category; a null becomes an empty string, so the
            // row is still listed.
            const Json& label = json::at(c, "label");
            const Json& category = json::at(c, "category");
            return CardText{label.is_null() ? QString() : json::text(label), category.is_null() ? QString() : json::text(category), {}, {},
                            badge ? QStringLiteral("Active") : QString(), kTeal};
        },
        complaintList_);
    complaintList_->setModel(complaintModel_);
    complaintStack_->addWidget(complaintList_);
    complaintEmpty_ = centred(QString(), complaintStack_, QStringLiteral("complaintsEmpty"));
    complaintStack_->addWidget(complaintEmpty_);
    // Filled by failureRow and connected further down, once both cards exist.
    QPushButton* retryComplaints = nullptr;
    complaintStack_->addWidget(failureRow(complaintStack_, QStringLiteral("complaintsFailure"), &complaintFailure_, &retryComplaints));
    left->addWidget(complaintStack_, 1);
    cards->addWidget(complaintsCard, 1);

    // Rubrics.
    QVBoxLayout* right = nullptr;
    QWidget* rubricsCard = card(content_, &right, QStringLiteral("rubricsCard"));
    right->addWidget(heading(QStringLiteral("Classical Repertory Explorer — 54,129 rubrics"), rubricsCard, "titleMedium"));
    auto* searchRow = new QHBoxLayout();
    query_ = new QLineEdit(rubricsCard);
    query_->setObjectName(QStringLiteral("rubricQuery"));
    query_->setPlaceholderText(QString::fromLatin1(texts.searchHint));
    AccessibleNames::addDecoration(query_, MaterialIcons::icon(u"book", colors.onSurfaceVariant));
    searchRow->addWidget(query_, 1);
    go_ = new QToolButton(rubricsCard);
    go_->setObjectName(QStringLiteral("rubricSearch"));
    go_->setToolTip(QStringLiteral("Search rubrics"));
    go_->setAccessibleName(QStringLiteral("Search rubrics"));
    go_->setIcon(MaterialIcons::icon(u"arrow_forward", colors.primary, 22));
    go_->setIconSize(QSize(22, 22));
    go_->setAutoRaise(true);
    go_->setCursor(Qt::PointingHandCursor);
    searchRow->addWidget(go_);
    right->addLayout(searchRow);
    bar_ = new QProgressBar(rubricsCard);
    bar_->setObjectName(QStringLiteral("rubricProgress"));
    // An empty range makes the bar a running busy indicator, as the length of a request is not
    // known.
    bar_->setRange(0, 0);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(3);
    bar_->setVisible(false);
    right->addWidget(bar_);
    rubricStack_ = new QStackedWidget(rubricsCard);
    rubricModel_ = new RubricListModel(this);
    rubricList_ = new QListView(rubricStack_);
    rubricList_->setObjectName(QStringLiteral("rubricList"));
    rubricList_->setAccessibleName(QStringLiteral("Rubrics found"));
    rubricList_->setFrameShape(QFrame::NoFrame);
    // The view measures one row and uses that size for the rest, which keeps long results quick.
    // It holds because CatalogRubricDelegate gives each row the same height.
    rubricList_->setUniformItemSizes(true);
    rubricList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    rubricList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rubricList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rubricList_->setMinimumHeight(220);
    rubricList_->setItemDelegate(new CatalogRubricDelegate(rubricList_));
    rubricList_->setModel(rubricModel_);
    rubricStack_->addWidget(rubricList_);
    rubricHint_ = centred(QString::fromLatin1(texts.emptyHint), rubricStack_, QStringLiteral("rubricHint"));
    rubricHint_->setWordWrap(true);
    rubricStack_->addWidget(rubricHint_);
    QPushButton* retrySearch = nullptr;
    rubricStack_->addWidget(failureRow(rubricStack_, QStringLiteral("rubricFailure"), &rubricFailure_, &retrySearch));
    // Before the first search the hint is on show. The complaint stack needs no such line, since
    // applyFilter below picks its page.
    rubricStack_->setCurrentIndex(Empty);
    right->addWidget(rubricStack_, 1);
    cards->addWidget(rubricsCard, 1);
    scroll_->setWidget(content_);

    connect(filter_, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    // The search runs on Return or the arrow, never while typing.
    connect(query_, &QLineEdit::returnPressed, this, [this] { fireAndForget(search(query_->text())); });
    connect(go_, &QToolButton::clicked, this, [this] { fireAndForget(search(query_->text())); });
    connect(retryComplaints, &QPushButton::clicked, this, [this] { fireAndForget(loadComplaints()); });
    // Repeats the search that failed, not the text now in the field, which may have been edited
    // since.
    connect(retrySearch, &QPushButton::clicked, this, [this] { fireAndForget(search(lastSearch_)); });
    FormKeys::tabOrder({filter_, complaintList_, retryComplaints, query_, go_, rubricList_, retrySearch});
    setFocusProxy(filter_);
    FormKeys::focusOnShow(this, filter_);
    // Writes the heading and picks a page before any data is there. It uses the labels, model and
    // stack made above, so it must come after them.
    applyFilter();
    // Comes last because the load touches widgets of both cards: the progress bar belongs to the
    // rubric card.
    fireAndForget(loadComplaints());
}

void RepertoryBrowser::resizeEvent(QResizeEvent* event) {
    // Side by side on a wide window, one above the other on a narrow one, where the page scrolls
    // so that each list keeps a useful height.
    const bool narrow = event->size().width() < 860;
    // At 859 pixels the cards are stacked, from 860 on they stand side by side.
    cards_->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Zero lifts the minimum again when the window grows wide, so the page does not keep scrolling
    // for height it no longer needs.
    content_->setMinimumHeight(narrow ? 980 : 0);
    QWidget::resizeEvent(event);
}

// Takes +1 when a request starts and -1 when its reply is in. With a load and a search under way
// the count is 2, and the bar stays until both have ended. The count is held at zero or above.
void RepertoryBrowser::busy(int delta) {
    // The complaint load and a search share the bar; it goes once neither runs.
    running_ = std::max(0, running_ + delta);
    bar_->setVisible(running_ > 0);
}

// Loads the catalogue at the start and again on Retry. A failure either keeps the complaints
// already loaded or drops them, as the load state decides.
QCoro::Task<void> RepertoryBrowser::loadComplaints() {
    QPointer<RepertoryBrowser> self(this);
    const quint64 ticket = complaintState_.begin();
    busy(+1);
    // The state has just changed to a new load, so the page is chosen again; after Retry this can
    // take the failure row away.
    applyFilter();
    Outcome<std::vector<Json>> rows = co_await attempt(repository_.complaints());
    if (!self) co_return;
    // Given back before the ticket is checked. A reply that is about to be dropped was counted
    // too, and returning first would leave the bar running for good.
    busy(-1);
    // A newer load has begun, and its reply will set the rows and the state.
    if (!complaintState_.isLatest(ticket)) co_return;
    if (rows.ok()) {
        // From here until applyFilter the model's row numbers belong to the old list, so no await
        // may come between: numbers made for 50 complaints would reach past the end of 10.
        complaints_ = std::move(*rows.value);
        complaintState_.succeeded(ticket);
    } else if (complaintState_.failed(ticket, errorText(rows.error)) == ListLoadState::Failure::DropRows) {
        complaints_.clear();
    }
    applyFilter();
}

// Rebuilds the heading, the visible rows and the page from complaints_, the filter text and the
// load state. It must run after a change to any of them.
void RepertoryBrowser::applyFilter() {
    const Texts texts = textsOf(variant_);
    // Counts the whole catalogue, not the matches, so the number stays the same while the user
    // types.
    complaintHeading_->setText(QString::fromLatin1(texts.complaintsHeading) + QStringLiteral(" (") + QString::number(complaints_.size()) +
                               QLatin1Char(')'));
    std::vector<int> rows;
    const QString filter = filter_->text();
    // Collects positions instead of copying complaints: with Cough, Fever and Common cold, the
    // filter "co" gives the rows 0 and 2.
    for (std::size_t i = 0; i < complaints_.size(); ++i)
        if (complaintMatches(complaints_[i], filter)) rows.push_back(static_cast<int>(i));
    complaintModel_->setRows(&complaints_, std::move(rows));
    // The state is asked with the unfiltered list, so a filter that matches nothing is not
    // mistaken for a catalogue that did not load.
    switch (complaintState_.view(!complaints_.empty())) {
        case ListLoadState::View::Failure:
            complaintFailure_->setText(QStringLiteral("The complaints could not be loaded: ") + *complaintState_.error());
            complaintStack_->setCurrentIndex(Failed);
            break;
        // While loading, the list page stays up, so the text about an empty catalogue does not
        // appear before the reply.
        case ListLoadState::View::Loading: complaintStack_->setCurrentIndex(Rows); break;
        default:
            if (complaintModel_->rowCount() > 0) {
                complaintStack_->setCurrentIndex(Rows);
            } else {
                // An empty page has two causes, told apart by whether the catalogue itself holds
                // anything.
                complaintEmpty_->setText(complaints_.empty() ? QStringLiteral("No complaints in the catalogue.")
                                                             : QStringLiteral("No complaints match the filter."));
                complaintStack_->setCurrentIndex(Empty);
            }
    }
}

// Takes the text by value, so the coroutine keeps its own copy while the field changes during the
// await. A blank text does nothing and leaves the earlier result in place.
QCoro::Task<void> RepertoryBrowser::search(QString text) {
    if (text.trimmed().isEmpty()) co_return;
    QPointer<RepertoryBrowser> self(this);
    // Kept before the request starts, so the Retry button has the text if the request fails.
    lastSearch_ = text;
    // Only the latest search's reply is shown; an earlier one that ends later is dropped.
    const quint64 ticket = rubricState_.begin(text);
    // The page is left alone while the search runs; the bar is the sign of progress, and the
    // earlier rows can still be read.
    busy(+1);
    Outcome<std::vector<RepertoryRubric>> rows = co_await attempt(repository_.rubrics(text));
    if (!self) co_return;
    // As in loadComplaints, an outdated search must give its count back before it is dropped.
    busy(-1);
    if (!rubricState_.isLatest(ticket)) co_return;
    if (rows.ok()) {
        rubricModel_->setRubrics(std::move(*rows.value));
        rubricState_.succeeded(ticket);
    } else if (rubricState_.failed(ticket, errorText(rows.error)) == ListLoadState::Failure::DropRows) {
        // The rows on show answer another search: they would pass for this one's.
        rubricModel_->setRubrics({});
    } else {
        // The rows are kept in this case, so the failure is told in a passing message.
        snack(this, QStringLiteral("The search failed: ") + errorText(rows.error), true);
    }
    showRubrics();
}

// Picks the rubric page from the load state and the number of rows, so the model must be up to
// date before the call.
void RepertoryBrowser::showRubrics() {
    switch (rubricState_.view(rubricModel_->rowCount() > 0)) {
        case ListLoadState::View::Failure:
            rubricFailure_->setText(QStringLiteral("The search failed: ") + *rubricState_.error());
            rubricStack_->setCurrentIndex(Failed);
            break;
        case ListLoadState::View::Rows: rubricStack_->setCurrentIndex(Rows); break;
        case ListLoadState::View::Empty:
            // Replaces the first hint, which invited a search, since from now on an empty list is
            // an answer.
            rubricHint_->setText(QStringLiteral("No rubrics found."));
            rubricStack_->setCurrentIndex(Empty);
            break;
        // Leaves whichever page is on show.
        case ListLoadState::View::Loading: break;
    }
    // Makes the first row current when none is, so that the keyboard has a row to start from; a
    // current row that is still valid is kept.
    if (rubricModel_->rowCount() > 0 && !rubricList_->currentIndex().isValid()) rubricList_->setCurrentIndex(rubricModel_->index(0));
}

// ---- Delegate ----

QSize CatalogRubricDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The height does not depend on the text, as paint cuts long lines short instead of wrapping
    // them.
    return {option.rect.width(), kRowHeight};
}

// Paints a row from the right to the left: the badge takes the width it needs, and the title and
// chapter share what remains. It works with a RubricListModel alone; for another model, or a row
// without a rubric, it returns before save(), so save and restore stay paired.
void CatalogRubricDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const RubricListModel*>(index.model());
    const RepertoryRubric* rubric = model ? model->rubricAt(index.row()) : nullptr;
    if (!rubric) return;
    const AppThemeData& theme = AppTheme::current();
    const AppColors& c = theme.colors;
    const QRect row = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The highlight needs the list to have the focus; a row that is selected while the focus is
    // elsewhere looks like the others.
    const bool focused = option.widget && option.widget->hasFocus() && (option.state & (QStyle::State_HasFocus | QStyle::State_Selected));
    if (focused) p->fillRect(row, AppTheme::withOpacity(c.primary, 0.12));
    else if (option.state & QStyle::State_MouseOver) p->fillRect(row, c.hoverOverlay);
    p->setPen(c.outlineVariant);
    p->drawLine(row.bottomLeft() + QPoint(12, 0), row.bottomRight() - QPoint(12, 0));

    QFont small = option.font;
    small.setPixelSize(11);
    small.setWeight(QFont::DemiBold);
    const QString badge = QString::number(rubric->remedyCount) + QStringLiteral(" remedies");
    const QFontMetrics bm(small);
    // The text width plus 7 pixels of padding on each side: a text of 60 gives a badge of 74.
    const int bw = bm.horizontalAdvance(badge) + 14;
    const int bh = bm.height() + 6;
    // Right-aligned with a margin of 12. In a row 400 wide that starts at 0, right() is 399, so a
    // badge of 74 begins at 399 - 12 - 74 = 313.
    const QRect badgeRect(row.right() - 12 - bw, row.center().y() - bh / 2, bw, bh);
    QPainterPath pill;
    // A radius of half the height rounds the ends into half circles.
    pill.addRoundedRect(badgeRect, bh / 2.0, bh / 2.0);
    p->fillPath(pill, AppTheme::withOpacity(kTeal, 0.12));
    p->setPen(kTeal);
    p->setFont(small);
    p->drawText(badgeRect, Qt::AlignCenter, badge);

    const int textLeft = row.left() + 12;
    // Ends 10 pixels before the badge: with the badge at 313 and the text at 12, 291 pixels are
    // left. A very narrow row would give a negative width, hence the floor of zero.
    const int textWidth = std::max(0, badgeRect.left() - 10 - textLeft);
    QFont title = option.font;
    title.setPixelSize(14);
    title.setWeight(QFont::DemiBold);
    const QFontMetrics tm(title);
    p->setFont(title);
    p->setPen(c.onSurface);
    const QRect top(textLeft, row.top() + 9, textWidth, tm.height());
    // Cut with the metrics of the font it is drawn in; other metrics would end the text too early
    // or let it run on.
    p->drawText(top, Qt::AlignLeft | Qt::AlignVCenter, tm.elidedText(rubric->fullText, Qt::ElideRight, textWidth));
    QFont sub = option.font;
    sub.setPixelSize(12);
    const QFontMetrics sm(sub);
    p->setFont(sub);
    p->setPen(c.onSurfaceVariant);
    // bottom() is the last pixel line of the title: a title from 9 with height 17 ends at 25, so
    // the chapter starts at 29.
    const QRect bottom(textLeft, top.bottom() + 4, textWidth, sm.height());
    p->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter, sm.elidedText(QStringLiteral("Chapter: ") + rubric->chapter, Qt::ElideRight, textWidth));
    // Gives the painter back as it came, since the view uses the same one for the next rows.
    p->restore();
}
