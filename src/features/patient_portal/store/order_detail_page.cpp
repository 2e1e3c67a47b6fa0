/*
 * Shows one store order and keeps it fresh: load() fetches it, sync() picks the stack page to
 * show, and fill() rebuilds the cards whenever the order's serialised form has changed. User
 * reloads show the progress page and report errors; the timer's polls do neither and just swap in
 * new data. Section builders read order_ directly, so they run only once it is set. Slow actions
 * are coroutines that may outlive the page or the buttons that started them, so they test a
 * QPointer after each wait, and their progress lives in members that a rebuild reads back.
 */
#include "features/patient_portal/store/order_detail_page.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/layout_items.h"
#include "features/patient_portal/data/store_repository.h"
#include "features/patient_portal/store/checkout_records.h"
#include "features/patient_portal/store/order_invoice_dialog.h"
#include "features/patient_portal/store/order_records.h"
#include "features/patient_portal/store/store_page_parts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orec = OrderRecords;

namespace {

// The object name does more than identify the label: the style sheets below select boxes by name,
// and fill() finds the focused control again by it. Wrapping is on by default, so a caller that
// needs one line, such as the carrier chip, turns it off.
QLabel* textLabel(const QString& text, QWidget* parent, const QString& name, int pixelSize, int weight, const QColor& color = {}) {
    QLabel* label = PlainLabel::create(text, parent, pixelSize, weight, color);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

// Returns the frame and hands its layout back through body, which must not be null; callers add
// rows to it below the title. The title's name is derived from the card's, so "itemsCard" gets a
// label "itemsCardTitle".
QFrame* card(QWidget* parent, const QString& name, const QString& title, QVBoxLayout** body) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setProperty("card", true);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(8);
    layout->addWidget(textLabel(title, frame, name + QStringLiteral("Title"), 16, 800));
    *body = layout;
    return frame;
}

// A one-line text cut with an ellipsis where it does not fit; the whole text stays its name.
class ElidedLabel : public QLabel {
public:
    // The whole text is set first; the cut happens in resizeEvent, once the layout has given the
    // label a width. The accessible name is taken here and stays uncut, so a screen reader never
    // reads the ellipsis.
    ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
        setTextFormat(Qt::PlainText);
        setAccessibleName(text);
        setMinimumWidth(40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setText(text);
    }
    // Use this rather than text() when the value itself is needed, since text() may hold the
    // shortened form after a resize.
    QString fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Cuts from full_ and not from the current text, so a label that was narrowed regains its
        // characters when it widens again.
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    }
    // A QLabel that doesn't wrap asks for the width of its text as its minimum, which would keep
    // the row from shrinking and the text from ever being cut. A fixed 40 lets the layout go
    // narrower than the text.
    QSize minimumSizeHint() const override { return {40, QLabel::minimumSizeHint().height()}; }

private:
    QString full_;
};

// The marker of a progress step: a circle (filled with a check mark once done, light with a dot
// before) and the connector down to the next step.
class StepMarker : public QWidget {
public:
    // The connector has its own done flag because it belongs to the step after this one: the
    // current step has a check mark while the line below it is still pale.
    StepMarker(bool done, bool connector, bool connectorDone, QWidget* parent)
        : QWidget(parent), done_(done), connector_(connector), connectorDone_(connectorDone) {
        setFixedWidth(26);
        // 52 leaves room for the 26 pixel circle area and a line of about the same length; the
        // last step has no line and needs only 26. Taller rows stretch the marker, and the line
        // grows with it.
        setMinimumHeight(connector ? 52 : 26);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColors& c = AppTheme::current().colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(2, 2, 22, 22);
        // The line starts below the circle and stops 2 pixels above the bottom edge: at height 52
        // it runs from y 26 to 50. Being 2 wide from x 12, it is centred on x 13, the middle of
        // the circle.
        if (connector_) p.fillRect(QRectF(12, 26, 2, height() - 28), connectorDone_ ? c.primary : c.outlineVariant);
        if (done_) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.primary);
            p.drawEllipse(circle);
            MaterialIcons::paint(p, circle.adjusted(4, 4, -4, -4), u"check", c.onPrimary);
        } else {
            p.setPen(QPen(c.outlineVariant, 1.5));
            p.setBrush(AppTheme::withOpacity(c.outlineVariant, 0.35));
            p.drawEllipse(circle);
            p.setPen(Qt::NoPen);
            p.setBrush(c.outline);
            p.drawEllipse(circle.center(), 3, 3);
        }
    }

private:
    bool done_, connector_, connectorDone_;
};

}  // namespace

// The order of steps matters: build() creates the widgets that sync() touches, and both timers
// must exist before the first load, because a filled page reaches syncDownloadButton(), which uses
// ringTimer_ without a null check.
OrderDetailPage::OrderDetailPage(ServiceRegistry& services, QString orderId, OrderAgain onOrderAgain, QWidget* parent)
    : QWidget(parent),
      services_(services),
      orderId_(std::move(orderId)),
      onOrderAgain_(std::move(onOrderAgain)),
      repository_(std::make_unique<StoreRepository>(services)),
      sites_(AppConfig::trackingSites()) {
    setObjectName(QStringLiteral("orderDetailPage"));
    build();
    poll_ = new QTimer(this);
    poll_->setInterval(services_.get<TimerIntervals>().scaledMs(kPollMs));
    // A poll is silent: it neither hides the order behind the progress page nor reports a failure,
    // so a dropped connection doesn't raise a message at every interval.
    connect(poll_, &QTimer::timeout, this, [this] { fireAndForget(load(true)); });
    poll_->start();
    ringTimer_ = new QTimer(this);
    ringTimer_->setInterval(80);
    // Each tick moves the ring one step and redraws the button through syncDownloadButton(), which
    // also stops this timer when nothing is being downloaded.
    connect(ringTimer_, &QTimer::timeout, this, [this] {
        ++ringTurn_;
        syncDownloadButton();
    });
    fireAndForget(load(false));
}

// Defined here, where StoreRepository is a complete type, as the deleter of a unique_ptr requires.
OrderDetailPage::~OrderDetailPage() = default;

// Creates the fixed frame once: the bar and a stack of three pages, for progress, a missing order
// and the content. The content column stays empty until fill() runs, and only that column is
// rebuilt later.
void OrderDetailPage::build() {
    const AppColors& c = AppTheme::current().colors;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    bar_ = new AppBar(QStringLiteral("Order"), this);
    bar_->addBackButton();
    refresh_ = new QToolButton(bar_);
    refresh_->setObjectName(QStringLiteral("orderRefresh"));
    refresh_->setIcon(MaterialIcons::icon(u"refresh", c.onSurface, 22));
    refresh_->setIconSize(QSize(22, 22));
    refresh_->setToolTip(QStringLiteral("Refresh"));
    refresh_->setAccessibleName(QStringLiteral("Refresh"));
    refresh_->setAutoRaise(true);
    // A reload asked for by the user is not silent: the progress page replaces the content, and a
    // failure is reported. The retry button and the reload key do the same.
    connect(refresh_, &QToolButton::clicked, this, [this] { fireAndForget(load(false)); });
    bar_->addAction(refresh_);
    outer->addWidget(bar_);

    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_, 1);
    progress_ = new QWidget(stack_);
    progress_->setObjectName(QStringLiteral("orderProgress"));
    auto* progressLayout = new QVBoxLayout(progress_);
    progressLayout->setAlignment(Qt::AlignCenter);
    auto* ring = new ProgressRing(40, progress_);
    ring->setAccessibleName(QStringLiteral("Loading the order"));
    progressLayout->addWidget(ring);
    stack_->addWidget(progress_);

    notFound_ = new QWidget(stack_);
    notFound_->setObjectName(QStringLiteral("orderNotFound"));
    auto* notFoundLayout = new QVBoxLayout(notFound_);
    notFoundLayout->setAlignment(Qt::AlignCenter);
    QLabel* missing = textLabel(QStringLiteral("Order not found."), notFound_, QStringLiteral("orderNotFoundText"), 16, 600);
    missing->setAlignment(Qt::AlignCenter);
    notFoundLayout->addWidget(missing);
    auto* retry = new QPushButton(QStringLiteral("Try Again"), notFound_);
    retry->setObjectName(QStringLiteral("orderRetry"));
    retry->setProperty("variant", "text");
    connect(retry, &QPushButton::clicked, this, [this] { fireAndForget(load(false)); });
    notFoundLayout->addWidget(retry, 0, Qt::AlignHCenter);
    stack_->addWidget(notFound_);

    ScrollColumn page = scrollColumn(stack_, 900, QMargins(20, 18, 20, 28));
    scroll_ = page.scroll;
    scroll_->setObjectName(QStringLiteral("orderContent"));
    column_ = page.column;
    content_ = page.layout;
    content_->setSpacing(14);
    stack_->addWidget(scroll_);

    FormKeys::reloadOn(this, [this] { fireAndForget(load(false)); });
    FormKeys::focusOnShow(this);
    // With no order and no load counted yet, this selects the "not found" page. The constructor's
    // first load switches to the progress page before control returns to the event loop, as a
    // QCoro task runs at once up to its first suspension.
    sync();
}

// Worked out afresh on each call, so it follows a courier change brought by a poll. An empty
// result hides the tracking buttons and makes openTracking() do nothing.
QString OrderDetailPage::trackingAddress() const { return order_ ? orec::trackingAddress(*order_, sites_) : QString(); }

// The single place that chooses the visible page, called after any change to order_ or
// visibleLoads_. A running visible load wins over everything, then a missing order, then the
// content.
void OrderDetailPage::sync() {
    bar_->setTitle(order_ ? QStringLiteral("Order ") + json::str(*order_, "order_number") : QStringLiteral("Order"));
    if (visibleLoads_ > 0) {
        stack_->setCurrentWidget(progress_);
    } else if (!order_) {
        stack_->setCurrentWidget(notFound_);
    } else {
        const QByteArray now = json::dump(*order_);
        // Most polls bring back the same order. Comparing the serialised form skips the rebuild
        // then, so widgets, focus and scrolling stay untouched. shownOrder_ must change only
        // together with a fill(), or the page would keep showing old data.
        if (now != shownOrder_) {
            shownOrder_ = now;
            fill();
        }
        stack_->setCurrentWidget(scroll_);
    }
}

// Needs order_ to be set; sync() checks that before calling. Everything in the column is discarded
// and built again, so anything that must survive a redraw has to be a member of the page, as
// downloading_ and orderingAgain_ are.
void OrderDetailPage::fill() {
    // A poll that changed the order draws it again where the patient was: the same scroll
    // position and the same control focused.
    const int scrolled = scroll_->verticalScrollBar()->value();
    QWidget* focused = QApplication::focusWidget();
    // The focused widget is about to be discarded, so its object name is kept instead of a
    // pointer. Focus outside the column, in the app bar for instance, gives an empty name and is
    // left where it is.
    const QString focusName = focused && column_->isAncestorOf(focused) ? focused->objectName() : QString();
    LayoutItems::discardWidgets(content_);
    // Both buttons went with the old column. Unpaid orders get no new download button, so without
    // this reset syncDownloadButton() would go on using the discarded one.
    download_ = nullptr;
    orderNow_ = nullptr;
    const Json& o = *order_;
    const AppColors& c = AppTheme::current().colors;
    const bool paid = orec::isPaid(o);

    content_->addWidget(statusSection(column_));
    content_->addWidget(trackingCard(column_));
    content_->addWidget(itemsCard(column_));
    content_->addWidget(addressCard(column_));

    if (paid) {
        auto* invoiceRow = new QWidget(column_);
        auto* row = new QHBoxLayout(invoiceRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        auto* view = new QPushButton(MaterialIcons::icon(u"receipt_long", c.onPrimary, 18), QStringLiteral("View invoice"), invoiceRow);
        view->setObjectName(QStringLiteral("viewInvoice"));
        view->setProperty("variant", "filled");
        connect(view, &QPushButton::clicked, this, [this] { fireAndForget(showInvoicePreview()); });
        row->addWidget(view, 1);
        download_ = new QPushButton(invoiceRow);
        download_->setObjectName(QStringLiteral("downloadInvoice"));
        download_->setProperty("variant", "outlined");
        connect(download_, &QPushButton::clicked, this, [this] { fireAndForget(downloadBill()); });
        row->addWidget(download_, 1);
        content_->addWidget(invoiceRow);
        // The button was made without text or icon; this call supplies them. If a download is
        // still running when a poll redraws the page, the new button goes straight to
        // "Preparing…".
        syncDownloadButton();
    } else {
        content_->addWidget(textLabel(QStringLiteral("Payment failed — invoice generation and tracking are unavailable."), column_,
                                      QStringLiteral("invoiceUnavailable"), 13, 600, c.error));
    }

    orderNow_ = new QPushButton(MaterialIcons::icon(u"shopping_bag", c.onPrimary, 18), QStringLiteral("Order now"), column_);
    orderNow_->setObjectName(QStringLiteral("orderNow"));
    orderNow_->setProperty("variant", "filled");
    // A redraw in the middle of orderAgain() must not re-enable the button, hence the flag next to
    // the check for items.
    orderNow_->setEnabled(!orec::items(o).empty() && !orderingAgain_);
    connect(orderNow_, &QPushButton::clicked, this, [this] { fireAndForget(orderAgain()); });
    content_->addWidget(orderNow_);
    content_->addStretch(1);

    // The new widgets are laid out on the next turn; the scroll position waits for that.
    QPointer<QScrollArea> scroll(scroll_);
    QTimer::singleShot(0, this, [scroll, scrolled] {
        if (scroll) scroll->verticalScrollBar()->setValue(scrolled);
    });
    if (!focusName.isEmpty()) {
        // The control may not exist after the change, for example when the tracking number has
        // gone, or may be disabled; focus is then not restored.
        if (auto* again = column_->findChild<QWidget*>(focusName); again && again->isEnabled()) FormKeys::focusNow(again);
    }
}

// Builds one of two boxes: a failure notice for an unpaid order, or the status with its delivery
// estimate and, if a carrier or tracking number is known, the courier box.
QWidget* OrderDetailPage::statusSection(QWidget* parent) {
    const Json& o = *order_;
    const AppColors& c = AppTheme::current().colors;
    auto* box = new QFrame(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(6);
    if (!orec::isPaid(o)) {
        box->setObjectName(QStringLiteral("paymentFailedBox"));
        // The "#name" selector limits the border and background to this frame; a bare declaration
        // would be inherited by the labels inside it and draw a border around each.
        box->setStyleSheet(QStringLiteral("#paymentFailedBox { background: %1; border: 1px solid %2; border-radius: 14px; margin: 4px; }")
                               .arg(AppTheme::cssColor(AppTheme::withOpacity(c.error, 0.08)),
                                    AppTheme::cssColor(AppTheme::withOpacity(c.error, 0.35))));
        layout->addWidget(textLabel(QStringLiteral("Order payment failed"), box, QStringLiteral("paymentFailedTitle"), 20, 800, c.error));
        layout->addWidget(textLabel(QStringLiteral("This order was not placed. No invoice or tracking information is available."), box,
                                    QStringLiteral("paymentFailedText"), 14, 400));
        return box;
    }
    box->setObjectName(QStringLiteral("statusBox"));
    box->setStyleSheet(QStringLiteral("#statusBox { background: %1; border: 1px solid %2; border-radius: 14px; margin: 4px; }")
                           .arg(AppTheme::cssColor(AppTheme::withOpacity(c.primaryContainer, 0.55)),
                                AppTheme::cssColor(c.outlineVariant)));
    layout->addWidget(textLabel(orec::statusHeading(orec::status(o)), box, QStringLiteral("statusHeading"), 20, 800));
    layout->addWidget(textLabel(QStringLiteral("Estimated delivery: ") + orec::deliveryText(o), box, QStringLiteral("estimatedDelivery"),
                                14, 400, c.onSurfaceVariant));
    const QString carrier = orec::carrier(o);
    const QString number = orec::trackingNumber(o);
    const QString address = trackingAddress();
    // Either value alone is enough for the courier box. With only a carrier, the number label is
    // empty and the copy button is left out; with only a number, the chip reads "Courier".
    if (carrier.isEmpty() && number.isEmpty()) return box;

    auto* courier = new QFrame(box);
    courier->setObjectName(QStringLiteral("courierBox"));
    courier->setStyleSheet(QStringLiteral("#courierBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                               .arg(AppTheme::cssColor(c.surface), AppTheme::cssColor(c.outlineVariant)));
    auto* courierLayout = new QVBoxLayout(courier);
    courierLayout->setContentsMargins(12, 10, 12, 10);
    courierLayout->setSpacing(8);
    auto* first = new QHBoxLayout;
    first->setSpacing(10);
    QLabel* chip = textLabel(carrier.isEmpty() ? QStringLiteral("Courier") : carrier, courier, QStringLiteral("carrierChip"), 12, 700);
    chip->setWordWrap(false);
    // The fixed policy keeps the chip at the size of its text, so the number beside it takes the
    // remaining width and is the part that gets cut when space is short.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; padding: 3px 10px; }")
                            .arg(AppTheme::cssColor(c.primaryContainer)));
    first->addWidget(chip, 0, Qt::AlignVCenter);
    auto* numberLabel = new ElidedLabel(number, courier);
    numberLabel->setObjectName(QStringLiteral("trackingNumber"));
    TextStyle numberStyle = AppTheme::current().text.bodyMedium;
    numberStyle.weight = 700;
    AppTheme::applyTextStyle(numberLabel, numberStyle);
    first->addWidget(numberLabel, 1);
    if (!number.isEmpty()) {
        auto* copy = new QToolButton(courier);
        copy->setObjectName(QStringLiteral("copyTrackingId"));
        copy->setIcon(MaterialIcons::icon(u"content_copy", c.primary, 18));
        copy->setToolTip(QStringLiteral("Copy Tracking ID"));
        copy->setAccessibleName(QStringLiteral("Copy Tracking ID"));
        copy->setAutoRaise(true);
        connect(copy, &QToolButton::clicked, this, &OrderDetailPage::copyTrackingId);
        first->addWidget(copy);
    }
    courierLayout->addLayout(first);
    if (!address.isEmpty()) {
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(10);
        auto* track = new QPushButton(QStringLiteral("Track on ") + (carrier.isEmpty() ? QStringLiteral("Courier") : carrier) +
                                          QStringLiteral(" Website"),
                                      courier);
        track->setObjectName(QStringLiteral("trackWebsite"));
        track->setProperty("variant", "outlined");
        connect(track, &QPushButton::clicked, this, &OrderDetailPage::openTracking);
        buttons->addWidget(track);
        auto* share = new QPushButton(QStringLiteral("Share on WhatsApp"), courier);
        share->setObjectName(QStringLiteral("shareWhatsApp"));
        share->setProperty("variant", "outlined");
        connect(share, &QPushButton::clicked, this, &OrderDetailPage::shareOnWhatsApp);
        buttons->addWidget(share);
        buttons->addStretch(1);
        courierLayout->addLayout(buttons);
    }
    layout->addSpacing(4);
    layout->addWidget(courier);
    return box;
}

// Takes the same paid or unpaid decision as statusSection(), so the two cards agree. For a paid
// order it draws one row per entry of kTrackSteps.
QWidget* OrderDetailPage::trackingCard(QWidget* parent) {
    const Json& o = *order_;
    const AppColors& c = AppTheme::current().colors;
    QVBoxLayout* body = nullptr;
    if (!orec::isPaid(o)) {
        QFrame* frame = card(parent, QStringLiteral("trackingCard"), QStringLiteral("Tracking unavailable"), &body);
        body->addWidget(textLabel(QStringLiteral("Tracking is available after successful payment."), frame,
                                  QStringLiteral("trackingUnavailable"), 14, 400, c.onSurfaceVariant));
        return frame;
    }
    QFrame* frame = card(parent, QStringLiteral("trackingCard"), QStringLiteral("Order tracking"), &body);
    // Rows must touch, or the connector lines would show wide gaps; the space between steps comes
    // from the bottom margin of the texts instead.
    body->setSpacing(0);
    body->addSpacing(8);
    // p counts the steps reached, so it is one more than the index of the current step. With p =
    // 2, steps 0 and 1 are done, step 1 is current, and only the line from 0 to 1 is coloured.
    // With p = 0 no step is done or current.
    const int p = orec::progress(orec::status(o));
    const QString updated = json::str(o, "status_updated_at");
    const QString address = trackingAddress();
    for (int i = 0; i < int(orec::kTrackSteps.size()); ++i) {
        const orec::TrackStep& step = orec::kTrackSteps.at(std::size_t(i));
        const bool current = p == i + 1;
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        // The literal 3 here and in the margin below is the index of the step that ends the line.
        // It doesn't follow kTrackSteps, so change them together.
        row->addWidget(new StepMarker(i < p, i < 3, i < p - 1, frame));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->setContentsMargins(0, 2, 0, i < 3 ? 14 : 0);
        QLabel* label = textLabel(QString::fromUtf8(step.label), frame, QStringLiteral("trackStep_%1").arg(i), 14, current ? 800 : 500);
        label->setProperty("done", i < p);
        label->setProperty("current", current);
        texts->addWidget(label);
        if (current && !updated.isEmpty()) {
            texts->addWidget(textLabel(updated, frame, QStringLiteral("statusUpdatedAt"), 12, 400, c.onSurfaceVariant));
        }
        // The link hangs on the "shipped" row whatever the progress is; it depends only on there
        // being a tracking address.
        if (QLatin1String(step.status) == QLatin1String("shipped") && !address.isEmpty()) {
            const QString carrier = orec::carrier(o);
            auto* link = new QPushButton(MaterialIcons::icon(u"open_in_new", c.primary, 16),
                                         QStringLiteral("Track on ") + (carrier.isEmpty() ? QStringLiteral("Courier") : carrier) +
                                             QStringLiteral(" (") + orec::trackingNumber(o) + QStringLiteral(")"),
                                         frame);
            link->setObjectName(QStringLiteral("trackLink"));
            link->setProperty("variant", "text");
            link->setCursor(Qt::PointingHandCursor);
            QFont underlined = link->font();
            underlined.setUnderline(true);
            link->setFont(underlined);
            connect(link, &QPushButton::clicked, this, &OrderDetailPage::openTracking);
            texts->addWidget(link, 0, Qt::AlignLeft);
        }
        texts->addStretch(1);
        row->addLayout(texts, 1);
        body->addLayout(row);
    }
    return frame;
}

QWidget* OrderDetailPage::itemsCard(QWidget* parent) {
    const Json& o = *order_;
    QVBoxLayout* body = nullptr;
    QFrame* frame = card(parent, QStringLiteral("itemsCard"), QStringLiteral("Items"), &body);
    OrderWidgets::addBill(body, o, frame, true, QStringLiteral("Total"), 18)->setObjectName(QStringLiteral("orderTotal"));
    return frame;
}

QWidget* OrderDetailPage::addressCard(QWidget* parent) {
    QVBoxLayout* body = nullptr;
    QFrame* frame = card(parent, QStringLiteral("addressCard"), QStringLiteral("Delivery address"), &body);
    body->addWidget(textLabel(json::str(*order_, "shipping_address"), frame, QStringLiteral("shippingAddress"), 14, 400));
    return frame;
}

// Brings the button and the ring timer in line with downloading_. It is called when a download
// starts and ends, on each tick, and after fill() has made a new button.
void OrderDetailPage::syncDownloadButton() {
    if (!download_) {
        // A redraw can remove the button while the ring is turning; the next tick comes here and
        // stops the timer.
        ringTimer_->stop();
        return;
    }
    const AppColors& c = AppTheme::current().colors;
    if (downloading_) {
        download_->setText(QStringLiteral("Preparing…"));
        // The fraction wraps every 12 ticks: turn 15 gives 3 / 12 = 0.25. At 80 ms a tick, one
        // round takes 960 ms.
        download_->setIcon(QIcon(ProgressRing::frame(18, c.primary, (ringTurn_ % 12) / 12.0, devicePixelRatioF())));
        if (!ringTimer_->isActive()) ringTimer_->start();
    } else {
        ringTimer_->stop();
        download_->setText(QStringLiteral("Download invoice"));
        download_->setIcon(MaterialIcons::icon(u"download", c.primary, 18));
    }
}

// The turn number is taken before the request goes out, so that replies arriving out of order can
// be told apart. A failed load leaves order_ as it was, so an order already shown comes back after
// a failed refresh.
QCoro::Task<void> OrderDetailPage::load(bool silent) {
    QPointer<OrderDetailPage> self(this);
    const quint64 turn = loads_.begin();
    if (!silent) {
        // A count and not a flag, because visible loads can overlap: with two running, the first
        // to finish brings it from 2 to 1 and the progress page stays until the second is done.
        ++visibleLoads_;
        sync();
    }
    Outcome<Json> reply = co_await attempt(repository_->order(orderId_));
    // The page may have been closed during the wait. This test must come before any member is
    // touched, including the counter on the next line.
    if (!self) co_return;
    if (!silent) --visibleLoads_;
    if (reply.ok()) {
        // A poll's reply older than one already shown would put back an earlier status.
        if (loads_.accept(turn)) order_ = std::move(*reply.value);
    } else if (!silent && !loads_.superseded(turn)) {
        MessageBar::showError(this, errorText(reply.error));
    }
    sync();
}

// Does nothing without an order, items or a callback, or while an earlier request is still
// running, so a double click doesn't order twice.
QCoro::Task<void> OrderDetailPage::orderAgain() {
    if (!order_ || orderingAgain_ || !onOrderAgain_) co_return;
    // A copy of its own, since a poll may replace order_ while the callback is still working.
    std::vector<Json> items = orec::items(*order_);
    if (items.empty()) co_return;
    QPointer<OrderDetailPage> self(this);
    orderingAgain_ = true;
    if (orderNow_) FormKeys::setActionEnabled(orderNow_, false);
    co_await attempt(onOrderAgain_(std::move(items)));
    if (!self) co_return;
    orderingAgain_ = false;
    // orderNow_ is read again after the wait because fill() may have put a new button in its
    // place, and the items are checked against the order held now.
    if (orderNow_) FormKeys::setActionEnabled(orderNow_, order_ && !orec::items(*order_).empty());
    MessageOptions options;
    options.durationMs = 4000;
    MessageBar::show(this, QStringLiteral("Items from this order were added to your cart."), options);
}

// The dialog only reports that a download was asked for; the page does the saving, so the button
// in the page shows the progress too.
QCoro::Task<void> OrderDetailPage::showInvoicePreview() {
    if (!order_ || !orec::isPaid(*order_)) co_return;
    QPointer<OrderDetailPage> self(this);
    QPointer<OrderInvoiceDialog> dialog = new OrderInvoiceDialog(*order_, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const int result = co_await openDialog(dialog);
    // The dialog's parent is the window and not this page, so its result can arrive after the page
    // has gone.
    if (!self || result != OrderInvoiceDialog::kDownloadRequested) co_return;
    co_await downloadBill();
}

// The flag admits one download at a time, whether it was asked for from the page or from the
// preview; a second request returns silently.
QCoro::Task<void> OrderDetailPage::downloadBill() {
    if (downloading_) co_return;
    QPointer<OrderDetailPage> self(this);
    downloading_ = true;
    syncDownloadButton();
    Outcome<bool> saved =
        co_await attempt(repository_->saveBill(this, services_, orderId_, orec::billFileName(order_, orderId_)));
    if (!self) co_return;
    downloading_ = false;
    syncDownloadButton();
    // There are three outcomes: an error is shown, true is confirmed, and false without an error
    // passes without a message. The error test comes first because the value is read only when
    // there is none.
    if (saved.error) {
        MessageBar::showError(this, QStringLiteral("Could not download bill: ") + errorText(saved.error));
    } else if (*saved.value) {
        MessageOptions options;
        options.durationMs = 4000;
        MessageBar::show(this, QStringLiteral("Invoice downloaded."), options);
    }
}

void OrderDetailPage::openTracking() {
    const QString address = trackingAddress();
    // Only a web address opens; anything else the server sent opens nothing.
    if (!address.isEmpty()) services_.get<UrlLauncher>().openWebLink(address);
}

void OrderDetailPage::shareOnWhatsApp() {
    if (!order_) return;
    const QUrl link = orec::whatsAppShareLink(orec::whatsAppMessage(*order_, sites_), AppConfig::whatsAppShareUrl());
    // The fully encoded form keeps spaces, line breaks and other special characters of the message
    // escaped; the default form of toString() would decode some of them.
    services_.get<UrlLauncher>().openWebLink(link.toString(QUrl::FullyEncoded));
}

void OrderDetailPage::copyTrackingId() {
    if (!order_) return;
    // Reads the number from the order and not from the label, whose text may be cut with an
    // ellipsis.
    services_.get<Clipboard>().setText(orec::trackingNumber(*order_));
    MessageOptions options;
    options.durationMs = 2000;
    MessageBar::show(this, QStringLiteral("Tracking ID copied to clipboard!"), options);
}
