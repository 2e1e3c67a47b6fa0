/*
 * Shows the patient's store orders as painted cards and keeps them fresh by polling. A load
 * replaces the model's rows, and sync() then picks the progress, failure, empty or list view from
 * what the page remembers of its loads. The delegate reads records straight from the model, and
 * measuring and painting share one layout walk, so a change of spacing belongs there. Loading
 * starts in the constructor while the widgets are built on first show, so code that runs after a
 * load must cope with widgets that do not exist yet. Opening a card, by click or by key, pushes
 * the order's page, and its closing triggers a reload.
 */
#include "features/patient_portal/store/orders_page.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/navigation/navigator.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/card_list_setup.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/visibility.h"
#include "features/patient_portal/data/store_repository.h"
#include "features/patient_portal/store/checkout_records.h"
#include "features/patient_portal/store/order_detail_page.h"
#include "features/patient_portal/store/order_records.h"
#include "features/patient_portal/store/store_page_parts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orec = OrderRecords;

namespace {

constexpr int kSpacing = 12;   // between cards
constexpr int kPad = 18;       // inside a card
constexpr int kChipHeight = 22;
constexpr int kButtonHeight = 36;
constexpr int kButtonIcon = 18;

QFont sizedFont(const QFont& base, int pixels, int weight) {
    QFont f = base;
    f.setPixelSize(pixels);
    f.setWeight(QFont::Weight(weight));
    return f;
}

// Both layoutCard() and paint() build this set from the option's font, so text is drawn in the
// sizes it was measured in. Change a size here rather than at one of the two places, or text will
// no longer fit its rect.
struct CardFonts {
    QFont title, chip, small, names, body, total, button;
    explicit CardFonts(const QFont& base)
        : title(sizedFont(base, 16, 700)),
          chip(sizedFont(base, 11, 800)),
          small(sizedFont(base, 12, 400)),
          names(sizedFont(base, 14, 700)),
          body(sizedFont(base, 13, 400)),
          total(sizedFont(base, 20, 800)),
          button(sizedFont(base, 13, 600)) {}
};

// Measured in layoutCard(), drawn in paint() and spoken through the model's data(). Box height
// follows the wrapped text, so the wording can grow without a change to the layout.
const QString kFailedBoxText = QStringLiteral("Order payment failed. No invoice or tracking is available for this order.");
const QString kViewOrder = QStringLiteral("View order");

// An exact match, narrower than the error tone: another status holding "failed" can get a red chip
// and still show the delivery line, total and button.
bool isFailedOrder(const Json& order) { return orec::status(order) == QLatin1String("payment_failed"); }

// The three fixed colours are the same in every theme, while error and neutral follow the current
// one. Neutral leaves the switch by its break and ends at the outline colour.
QColor toneColor(orec::Tone tone) {
    const AppColors& c = AppTheme::current().colors;
    switch (tone) {
    case orec::Tone::Orange: return QColor(0xEF, 0x6C, 0x00);
    case orec::Tone::Indigo: return QColor(0x39, 0x49, 0xAB);
    case orec::Tone::Green: return QColor(0x2E, 0x7D, 0x32);
    case orec::Tone::Error: return c.error;
    case orec::Tone::Neutral: break;
    }
    return c.outline;
}

// At most two lines of `text` in `width`, the second cut with an ellipsis when more is left.
QStringList twoLines(const QFont& font, const QString& text, int width) {
    QStringList lines;
    if (text.isEmpty() || width <= 0) return lines;
    // The layout engine is needed just to learn where the first line breaks. What follows the
    // break is handed to elidedText() as one piece, so a very long list of names still takes two
    // lines at most.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return lines;
    }
    // Setting the width is what makes the engine break the line, so textStart() and textLength()
    // mean nothing useful before this call.
    first.setLineWidth(width);
    lines << text.mid(first.textStart(), first.textLength()).trimmed();
    const int rest = first.textStart() + first.textLength();
    layout.endLayout();
    if (rest < text.size()) lines << QFontMetrics(font).elidedText(text.mid(rest).trimmed(), Qt::ElideRight, width);
    return lines;
}

// Where each part of a card lies; one walk measures, paints and hit-tests.
struct CardParts {
    // Rects that do not apply stay null: box on an ordinary order; delivery, divider, total and
    // button on a failed one; count when there is no unit text. paint() relies on this to choose
    // what to draw.
    QRect card, title, chip, placed, box, delivery, divider, total, button;
    QStringList names;
    QList<QRect> nameLines;
    QRect count;
    QString chipText, countText;
    int height = 0;
};

// Walks down the card with y as the running top edge, adding each part's height and the gap after
// it. Just the left, top and width of rowRect are read, never its height, which lets sizeHint()
// pass a rect of height 0 and get the needed height back.
CardParts layoutCard(const QRect& rowRect, const QFont& base, const Json& order, int maxWidth) {
    const CardFonts f(base);
    CardParts parts;
    // A row 900 wide gives a card of 860 with its left edge at 20, centred. A row 400 wide gives
    // 376 with the left edge at 12, the normal margin.
    const int width = std::min(rowRect.width() - 2 * kSpacing, maxWidth);
    const int left = rowRect.left() + std::max(kSpacing, (rowRect.width() - width) / 2);
    const int inner = std::max(120, width - 2 * kPad);
    const int x = left + kPad;
    int y = rowRect.top() + kSpacing / 2 + kPad;

    parts.chipText = orec::statusLabel(orec::status(order));
    // The 20 is 10 pixels of padding on each side of the chip's text. The chip is placed from the
    // right edge first, and the title gets what is left less a gap of 10, but at least 40.
    const int chipWidth = QFontMetrics(f.chip).horizontalAdvance(parts.chipText) + 20;
    const int titleHeight = QFontMetrics(f.title).height();
    parts.chip = QRect(x + inner - chipWidth, y + (titleHeight - kChipHeight) / 2, chipWidth, kChipHeight);
    parts.title = QRect(x, y, std::max(40, inner - chipWidth - 10), titleHeight);
    // The taller of the two decides the step, because the chip is centred on the title and may
    // stick out of it: a title 18 high puts the 22 high chip 2 pixels above the title's top.
    y += std::max(titleHeight, kChipHeight) + 4;

    parts.placed = QRect(x, y, inner, QFontMetrics(f.small).height());
    y += parts.placed.height();

    parts.names = twoLines(f.names, orec::namesLine(order), inner);
    if (!parts.names.isEmpty()) y += 8;
    for (int i = 0; i < parts.names.size(); ++i) {
        parts.nameLines << QRect(x, y, inner, QFontMetrics(f.names).height());
        y += QFontMetrics(f.names).height();
    }
    parts.countText = orec::countLine(order);
    if (!parts.countText.isEmpty()) {
        y += 2;
        parts.count = QRect(x, y, inner, QFontMetrics(f.small).height());
        y += parts.count.height();
    }
    y += 12;
    if (isFailedOrder(order)) {
        // The width less 24 and the 20 added to the height match the 12 and 10 pixel insets
        // paint() uses for this text. Change them together, or the wrapped text will not fit the
        // box. The height of 10000 just leaves room for wrapping.
        const int textHeight = QFontMetrics(f.body).boundingRect(QRect(0, 0, inner - 24, 10000), Qt::TextWordWrap, kFailedBoxText).height();
        parts.box = QRect(x, y, inner, textHeight + 20);
        y += parts.box.height();
    } else {
        parts.delivery = QRect(x, y, inner, QFontMetrics(f.body).height());
        y += parts.delivery.height() + 10;
        parts.divider = QRect(x, y, inner, 1);
        y += 11;
        // Text, icon, a gap of 6 and 14 pixels of padding on each side.
        const int buttonWidth = QFontMetrics(f.button).horizontalAdvance(kViewOrder) + kButtonIcon + 6 + 28;
        const int rowHeight = std::max(kButtonHeight, QFontMetrics(f.total).height());
        parts.button = QRect(x + inner - buttonWidth, y + (rowHeight - kButtonHeight) / 2, buttonWidth, kButtonHeight);
        parts.total = QRect(x, y, inner - buttonWidth - 10, rowHeight);
        y += rowHeight;
    }
    y += kPad;
    // The card starts half a spacing below the row's top and the row ends half a spacing below the
    // card, so two neighbouring cards stand 12 pixels apart.
    parts.card = QRect(left, rowRect.top() + kSpacing / 2, width, y - (rowRect.top() + kSpacing / 2));
    parts.height = y - rowRect.top() + kSpacing / 2;
    return parts;
}

}  // namespace

// The delegate does not draw from this text; it gives the card's content as one sentence-like
// string for display and accessibility. It follows the card's own rule, so a failed order reads
// the payment notice in place of delivery and total.
QVariant OrderCardModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    const Json& o = record(index.row());
    QStringList parts{QStringLiteral("Order ") + json::str(o, "order_number"), orec::statusLabel(orec::status(o)),
                      QStringLiteral("Placed ") + json::str(o, "created_at")};
    if (const QString names = orec::namesLine(o); !names.isEmpty()) parts << names;
    if (const QString count = orec::countLine(o); !count.isEmpty()) parts << count;
    if (isFailedOrder(o)) {
        parts << kFailedBoxText;
    } else {
        parts << QStringLiteral("Expected delivery: ") + orec::deliveryText(o)
              << CheckoutRecords::money(orec::amount(o, "total_amount"));
    }
    return parts.join(QStringLiteral(". "));
}

void OrderCardModel::setRows(std::vector<Json> rows) {
    // Compared by place as well as by id: 7, 5 followed by 7, 5 is an update in place, while 9, 7,
    // 5 or 5, 7 is a reset. A reset drops the view's current index, which load() then restores.
    bool sameOrders = rows.size() == rows_.size();
    for (std::size_t i = 0; sameOrders && i < rows.size(); ++i) sameOrders = orec::orderId(rows[i]) == orec::orderId(rows_[i]);
    if (sameOrders) {
        rows_ = std::move(rows);
        // With no rows there is no first or last index to report, so an empty list replaced by an
        // empty one emits nothing.
        if (!rows_.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
        return;
    }
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// Repeats the horizontal sums of layoutCard() but takes the height from the row, which avoids
// measuring text on a click. The two agree while the row has the height sizeHint() gave, since
// that is the card's height plus kSpacing.
QRect OrderCardDelegate::cardRect(const QRect& rowRect) const {
    const int width = std::min(rowRect.width() - 2 * kSpacing, kMaxCardWidth);
    const int left = rowRect.left() + std::max(kSpacing, (rowRect.width() - width) / 2);
    return QRect(left, rowRect.top() + kSpacing / 2, width, rowRect.height() - kSpacing);
}

QRect OrderCardDelegate::viewButtonRect(const QRect& rowRect, const QFont& font, const Json& order) const {
    return layoutCard(rowRect, font, order, kMaxCardWidth).button;
}

void OrderCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The cast needs the model itself: behind a proxy model it would yield null and nothing would
    // be painted.
    const auto* model = qobject_cast<const OrderCardModel*>(index.model());
    if (!model) return;
    const Json& order = model->record(index.row());
    const AppColors& c = AppTheme::current().colors;
    const CardFonts f(option.font);
    const CardParts parts = layoutCard(option.rect, option.font, order, kMaxCardWidth);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);

    QPainterPath card;
    // Half a pixel inwards puts a pen one pixel wide on pixel centres, which keeps the antialiased
    // border crisp.
    card.addRoundedRect(QRectF(parts.card).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p->fillPath(card, c.surface);
    // The strong border needs both states, so the current card loses it as soon as the list loses
    // keyboard focus.
    const bool focused = (option.state & QStyle::State_Selected) && (option.state & QStyle::State_HasFocus);
    const bool hovered = option.state & QStyle::State_MouseOver;
    p->setPen(QPen(focused ? c.primary : (hovered ? c.outline : c.outlineVariant), focused ? 2 : 1));
    p->drawPath(card);

    p->setPen(c.onSurface);
    p->setFont(f.title);
    p->drawText(parts.title, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(f.title).elidedText(QStringLiteral("Order ") + json::str(order, "order_number"), Qt::ElideRight,
                                                 parts.title.width()));

    const QColor tone = toneColor(orec::statusTone(orec::status(order)));
    QPainterPath chip;
    chip.addRoundedRect(QRectF(parts.chip), kChipHeight / 2.0, kChipHeight / 2.0);
    p->fillPath(chip, AppTheme::withOpacity(tone, 0.10));
    p->setPen(tone);
    p->setFont(f.chip);
    p->drawText(parts.chip, Qt::AlignCenter, parts.chipText);

    p->setPen(c.onSurfaceVariant);
    p->setFont(f.small);
    p->drawText(parts.placed, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(f.small).elidedText(QStringLiteral("Placed ") + json::str(order, "created_at"), Qt::ElideRight,
                                                 parts.placed.width()));

    p->setPen(c.onSurface);
    p->setFont(f.names);
    for (int i = 0; i < parts.names.size(); ++i) p->drawText(parts.nameLines.at(i), Qt::AlignLeft | Qt::AlignVCenter, parts.names.at(i));
    if (!parts.countText.isEmpty()) {
        p->setPen(c.onSurfaceVariant);
        p->setFont(f.small);
        p->drawText(parts.count, Qt::AlignLeft | Qt::AlignVCenter, parts.countText);
    }

    // The choice made in layoutCard() is read back from the box instead of testing the status
    // again, so drawing cannot disagree with the measured rects.
    if (!parts.box.isNull()) {
        QPainterPath box;
        box.addRoundedRect(QRectF(parts.box), 10, 10);
        p->fillPath(box, AppTheme::withOpacity(c.error, 0.08));
        p->setPen(QPen(AppTheme::withOpacity(c.error, 0.35), 1));
        p->drawPath(box);
        p->setPen(c.error);
        p->setFont(f.body);
        p->drawText(parts.box.adjusted(12, 10, -12, -10), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, kFailedBoxText);
    } else {
        p->setPen(c.onSurfaceVariant);
        p->setFont(f.body);
        p->drawText(parts.delivery, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(f.body).elidedText(QStringLiteral("Expected delivery: ") + orec::deliveryText(order), Qt::ElideRight,
                                                    parts.delivery.width()));
        p->fillRect(parts.divider, c.outlineVariant);
        p->setPen(c.onSurface);
        p->setFont(f.total);
        p->drawText(parts.total, Qt::AlignLeft | Qt::AlignVCenter, CheckoutRecords::money(orec::amount(order, "total_amount")));

        QPainterPath button;
        button.addRoundedRect(QRectF(parts.button).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p->setPen(QPen(c.primary, 1));
        p->drawPath(button);
        p->setFont(f.button);
        const int textWidth = QFontMetrics(f.button).horizontalAdvance(kViewOrder);
        // Centres icon, gap and text as one group. As the button is 52 pixels wider than its text
        // and icon and gap take 24, the group starts 14 pixels from the left edge.
        const int startX = parts.button.left() + (parts.button.width() - textWidth - kButtonIcon - 6) / 2;
        MaterialIcons::paint(*p, QRectF(startX, parts.button.center().y() - kButtonIcon / 2.0 + 1, kButtonIcon, kButtonIcon),
                             u"receipt_long", c.primary);
        p->setPen(c.primary);
        p->drawText(QRect(startX + kButtonIcon + 6, parts.button.top(), textWidth + 2, parts.button.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, kViewOrder);
    }
    p->restore();
}

QSize OrderCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const OrderCardModel*>(index.model());
    if (!model) return {};
    // The list asks before it knows the rows' rect: the card's height follows the viewport's width.
    int width = option.rect.width();
    // The parent is the list that created this delegate, so its viewport gives the real width; 700
    // is used when the parent is not a view.
    if (width <= 0) {
        const auto* view = qobject_cast<const QAbstractItemView*>(parent());
        width = view ? view->viewport()->width() : 700;
    }
    width = std::max(320, width);
    return {width, layoutCard(QRect(0, 0, width, 0), option.font, model->record(index.row()), kMaxCardWidth).height};
}

bool OrderCardDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    // The whole card is the target; "View order" opens the same page.
    if (!cardRect(option.rect).contains(mouse->position().toPoint())) return false;
    // Clicks in the gap between cards have already been turned away, since the rect tested is the
    // card and not the row.
    Q_EMIT opened(index.row());
    return true;
}

// The list is the delegate's parent for ownership and also because sizeHint() looks up the
// viewport through parent().
OrderCardList::OrderCardList(OrderCardModel* model, QWidget* parent) : QListView(parent), delegate_(new OrderCardDelegate(this)) {
    setModel(model);
    setItemDelegate(delegate_);
    CardListSetup::apply(this);
    setMouseTracking(true);
    viewport()->setCursor(Qt::PointingHandCursor);
    viewport()->setAutoFillBackground(false);
    connect(delegate_, &OrderCardDelegate::opened, this, &OrderCardList::opened);
    // A poll changes the cards in place; their heights may change with them.
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { scheduleDelayedItemsLayout(); });
}

void OrderCardList::keyPressEvent(QKeyEvent* event) {
    // Handled before the base class sees it, so Return does not also run the view's own handling
    // of the key. The other keys go on to QListView, which moves the current card.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        Q_EMIT opened(currentIndex().row());
        return;
    }
    QListView::keyPressEvent(event);
}

void OrderCardList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Card heights depend on the width, as names and the failed payment text wrap differently, so
    // the cached row sizes must be worked out again after a resize.
    scheduleDelayedItemsLayout();
}

OrdersPage::OrdersPage(ServiceRegistry& services, const PortalNavigation& navigation, QWidget* parent)
    : QWidget(parent),
      services_(services),
      navigation_(navigation),
      repository_(std::make_unique<StoreRepository>(services)),
      model_(new OrderCardModel(this)) {
    setObjectName(QStringLiteral("ordersPage"));
    // The counter is optional; without it the page still polls and refreshes, but has no burst
    // after an order.
    if (navigation_.ordersRev) {
        connect(navigation_.ordersRev, &Observable::changed, this, &OrdersPage::refreshAfterOrderEvent);
    }
    poll_ = new QTimer(this);
    poll_->setInterval(services_.get<TimerIntervals>().scaledMs(kPollMs));
    connect(poll_, &QTimer::timeout, this, [this] { fireAndForget(load(true)); });
    poll_->start();
    // Not silent, so the visible load is already counted when the page is first shown and build()
    // comes up with the progress ring if the reply is still out.
    fireAndForget(load(false));
}

// Defined here because the header only forward-declares StoreRepository, and unique_ptr needs the
// complete type to delete it.
OrdersPage::~OrdersPage() = default;

void OrdersPage::showEvent(QShowEvent* event) {
    // Only the selected page is ever seen; the loads run from the start either way.
    if (!built_) build();
    QWidget::showEvent(event);
}

void OrdersPage::build() {
    // Set before the widgets exist, as the sync() at the end of this method returns at once while
    // it is false.
    built_ = true;
    const AppThemeData& theme = AppTheme::current();
    const AppColors& c = theme.colors;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 8, 0, 0);
    outer->setSpacing(0);

    header_ = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(20, 4, 20, 0);
    headerRow->addStretch(1);
    refresh_ = StorePageParts::refreshButton(header_, QStringLiteral("ordersRefresh"), QSize(22, 22));
    connect(refresh_, &QToolButton::clicked, this, [this] { fireAndForget(load(false)); });
    headerRow->addWidget(refresh_);
    outer->addWidget(header_);

    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_, 1);

    progress_ = new QWidget(stack_);
    progress_->setObjectName(QStringLiteral("ordersProgress"));
    auto* progressLayout = new QVBoxLayout(progress_);
    progressLayout->setAlignment(Qt::AlignCenter);
    auto* ring = new ProgressRing(40, progress_);
    ring->setAccessibleName(QStringLiteral("Loading your orders"));
    progressLayout->addWidget(ring);
    stack_->addWidget(progress_);

    FailurePageOptions options;
    options.heading = QStringLiteral("Your orders could not be loaded.");
    FailurePage failure = failurePage(stack_, QStringLiteral("ordersFailure"), options);
    failure_ = failure.page;
    failureText_ = failure.text;
    // A visible load, so the failure page gives way to the progress ring until the reply comes.
    connect(failure.retry, &QPushButton::clicked, this, [this] { fireAndForget(load(false)); });
    stack_->addWidget(failure_);

    empty_ = new QWidget(stack_);
    empty_->setObjectName(QStringLiteral("ordersEmpty"));
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->setContentsMargins(24, 0, 24, 24);
    emptyLayout->addSpacing(160);
    auto* box = new QLabel(empty_);
    MaterialIcons::setOn(box, u"inventory_2", c.outline, 56);
    box->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(box);
    auto* emptyTitle = new QLabel(QStringLiteral("No medicine orders yet"), empty_);
    emptyTitle->setObjectName(QStringLiteral("ordersEmptyTitle"));
    emptyTitle->setAlignment(Qt::AlignCenter);
    TextStyle titleStyle = theme.text.titleLarge;
    titleStyle.weight = 700;
    AppTheme::applyTextStyle(emptyTitle, titleStyle);
    emptyLayout->addWidget(emptyTitle);
    auto* emptyLine = new QLabel(QStringLiteral("Your Velmora pharmacy orders will appear here."), empty_);
    emptyLine->setAlignment(Qt::AlignCenter);
    emptyLine->setWordWrap(true);
    TextStyle lineStyle = theme.text.bodyMedium;
    lineStyle.color = c.onSurfaceVariant;
    AppTheme::applyTextStyle(emptyLine, lineStyle);
    emptyLayout->addWidget(emptyLine);
    emptyLayout->addStretch(1);
    stack_->addWidget(empty_);

    list_ = new OrderCardList(model_, stack_);
    list_->setObjectName(QStringLiteral("ordersList"));
    list_->setAccessibleName(QStringLiteral("Orders"));
    connect(list_, &OrderCardList::opened, this, [this](int row) {
        // The row is checked because record() throws when it is out of range. The id is taken now,
        // so later row changes cannot switch the order being opened.
        if (row >= 0 && row < model_->rowCount()) fireAndForget(showDetail(orec::orderId(model_->record(row))));
    });
    stack_->addWidget(list_);

    FormKeys::reloadOn(this, [this] { fireAndForget(load(false)); });
    FormKeys::focusOnShow(this, list_);
    // Catches up with loads that finished before there were widgets: their sync() calls did
    // nothing, but their rows, error and counters are kept.
    sync();
}

OrdersPage::View OrdersPage::view() const {
    // The order of these tests matters. Cards win over a running load, so a refresh never hides
    // them. With no cards, a visible load shows the ring, which is why a retry replaces the
    // failure page. Before any success, the stored error decides between failure and progress;
    // after one, no rows means there are no orders.
    if (!model_->rows().empty()) return View::List;
    if (visibleLoads_ > 0) return View::Progress;
    if (!loadedOnce_) return firstError_.isEmpty() ? View::Progress : View::Failure;
    return View::Empty;
}

void OrdersPage::sync() {
    if (!built_) return;
    const View shown = view();
    failureText_->setText(firstError_);
    // The refresh button is hidden with the header during progress, and on failure, where the page
    // has its own retry button.
    setShown(header_, shown == View::List || shown == View::Empty);
    switch (shown) {
    case View::Progress: stack_->setCurrentWidget(progress_); break;
    case View::Failure: stack_->setCurrentWidget(failure_); break;
    case View::Empty: stack_->setCurrentWidget(empty_); break;
    case View::List:
        stack_->setCurrentWidget(list_);
        // Gives Return a card to open as soon as the list appears. An index that is already valid
        // is left alone, so a poll does not move the patient's place.
        if (!list_->currentIndex().isValid() && model_->rowCount() > 0) list_->setCurrentIndex(model_->index(0));
        break;
    }
}

QCoro::Task<void> OrdersPage::load(bool silent) {
    QPointer<OrdersPage> self(this);
    // Taken before the request goes out, so loads are ranked by when they started and not by when
    // their replies arrive.
    const quint64 turn = order_.begin();
    if (!silent) {
        // A counter and not a flag, because visible loads can overlap: with two running, the first
        // to finish must not end the progress state.
        ++visibleLoads_;
        sync();
    }
    Outcome<std::vector<Json>> reply = co_await attempt(repository_->orders());
    // The page may have been destroyed during the wait, so no member may be touched before this
    // test. The count is then lowered for success and failure alike, or the ring would stay.
    if (!self) co_return;
    if (!silent) --visibleLoads_;
    if (reply.ok()) {
        // A reply older than one already shown is dropped; a slow one still lands otherwise.
        if (order_.accept(turn)) {
            // Read before setRows(), since a reset clears the current index and the old row number
            // may afterwards belong to another order.
            const QString current = list_ && list_->currentIndex().isValid() ? orec::orderId(model_->record(list_->currentIndex().row())) : QString();
            model_->setRows(std::move(*reply.value));
            loadedOnce_ = true;
            firstError_.clear();
            // Finds the same order again by its id: if 5 was current in 7, 5 and the new rows are
            // 9, 7, 5, the current row moves from 1 to 2. When the order is gone, sync() selects
            // the first card.
            if (list_ && !current.isEmpty()) {
                for (int row = 0; row < model_->rowCount(); ++row) {
                    if (orec::orderId(model_->record(row)) == current) list_->setCurrentIndex(model_->index(row));
                }
            }
        }
    } else if (!order_.superseded(turn)) {
        const QString reason = errorText(reply.error);
        // Silent loads store their error here too, so a failing poll can update the failure page,
        // and a later poll that succeeds clears it and shows the cards without a retry.
        if (!loadedOnce_) {
            // Nothing was ever shown: the page says why, with a retry.
            firstError_ = reason;
        } else if (!silent && isVisible()) {
            // The cards stay; a refresh the patient asked for says that it failed.
            MessageBar::showError(this, QStringLiteral("Could not load orders: ") + reason);
        }
    }
    sync();
}

void OrdersPage::refreshAfterOrderEvent() {
    // The pauses count from the end of the previous load. With unscaled timers and loads of 200
    // ms, the three loads start about 350, 1450 and 3650 ms after the event.
    QTimer::singleShot(services_.get<TimerIntervals>().scaledMs(orec::kBurstPauseMs), this, [this] { burstStep(0); });
}

void OrdersPage::burstStep(std::size_t step) {
    // Timers with this page as context: a page that is gone runs no further step.
    const auto run = [this, step] {
        // The coroutine takes its values as parameters and captures nothing: parameters are copied
        // into its frame, whereas captures would live in a lambda object that is gone once the
        // call returns. The chain goes on after a failed load too, because load() handles the
        // failure itself.
        fireAndForget([](QPointer<OrdersPage> self, std::size_t at) -> QCoro::Task<void> {
            co_await self->load(true);
            if (self && at + 1 < orec::kBurstWaitsMs.size()) self->burstStep(at + 1);
        }(this, step));
    };
    const int wait = orec::kBurstWaitsMs.at(step);
    // A wait of 0 starts the load directly, without another turn of the event loop.
    if (wait == 0) {
        run();
    } else {
        QTimer::singleShot(services_.get<TimerIntervals>().scaledMs(wait), this, run);
    }
}

// The id is taken by value because the coroutine still needs it in its own frame after the caller
// has returned. An empty id or a page outside a navigator opens nothing and reloads nothing.
QCoro::Task<void> OrdersPage::showDetail(QString orderId) {
    QPointer<OrdersPage> self(this);
    Navigator* navigator = Navigator::of(this);
    if (orderId.isEmpty() || !navigator) co_return;
    co_await navigator->push(new OrderDetailPage(services_, orderId, navigation_.orderAgain), QStringLiteral("store-order"));
    if (!self) co_return;
    // The order may have changed while its page was open. The load is a visible one, so a failure
    // is reported, but the cards stay on screen meanwhile.
    co_await load(false);
}
