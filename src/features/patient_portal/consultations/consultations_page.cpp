/*
 * Shows the patient's consultations as two tabs of painted cards, with a banner for a ready one, a
 * details sheet and the actions behind the buttons. load() fetches the records, splits them by the
 * current time into the two card models and calls sync(), which picks the progress, failure or
 * content page. The delegate computes one layout for sizing, painting and hit testing, and mouse
 * clicks and the key menu end in the same list signals, which the page turns into coroutines.
 * Those coroutines can outlive the page, so they hold a QPointer and check it after a wait before
 * touching members.
 */
#include "features/patient_portal/consultations/consultations_page.h"

#include "features/patient_portal/delivery/consultation_prescription_sheet.h"
#include "features/patient_portal/delivery/delivery_payment_sheet.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/progress_ring.h"
#include "features/patient_portal/consultations/consultation_documents.h"
#include "features/patient_portal/consultations/patient_consultation_room_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pc = patient_consultations;
using pc::Action;
using pc::CardItem;

namespace {

// Asks the checkout's own record at the moment of the call, so no busy flag is stored in the
// models. A record without a prescription id counts as not busy. The calls to cardItems() here
// pass this value, which keeps the drawn, spoken and menu versions of a card alike.
bool medicinesBusy(const Json& appointment) {
    const QString id = json::str(appointment, "prescription_id");
    return !id.isEmpty() && MedicineCheckout::isRunning(id);
}

const QColor kTeal(0x00897B);
const QColor kError(0xC62828);
const QColor kErrorBg(0xFDECEA);
const QColor kOrange(0xEF6C00);
const QColor kOrangeBg(0xFFF3E0);
const QColor kGreen(0x2E7D32);
const QColor kGreenBg(0xE8F5E9);

// Pixels. The full kMargin lies left and right of a card but half of it above and half below, so
// two neighbouring cards are 4 + 4 = 8 apart.
constexpr int kMargin = 8;
constexpr int kPad = 14;
constexpr int kAvatar = 44;
constexpr int kItemHeight = 30;
constexpr int kItemGap = 8;

// Forces plain text because QLabel otherwise guesses the format: a doctor or clinic name holding
// markup would be rendered as rich text instead of shown as written.
QLabel* plain(const QString& text, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    return l;
}

// Works on a copy of the font and sets its size in pixels. Measuring in layout() and drawing in
// paint() must ask for the same size and weight, or wrapped text and buttons no longer fit their
// rectangles.
QFont sized(QFont f, int px, bool bold) {
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Model

QVariant ConsultationCardModel::data(const QModelIndex& index, int role) const {
    // The row is checked again because an index kept from before a reload may lie beyond the new,
    // shorter list.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Json& a = record(index.row());
    // The delegate paints from the record and not from this role, so this text serves assistive
    // tools. A record without a doctor's name starts with "Dr. Doctor, ".
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return pc::cleanDocName(json::at(a, "doctor_name")) + QStringLiteral(", ") + pc::when(a) + QStringLiteral(", ") +
               pc::statusLine(a, upcoming_);
    }
    if (role == Qt::AccessibleDescriptionRole) {
        // The painted buttons and badges, as Return or the Menu key offers them.
        QStringList items;
        // Badges and disabled buttons are listed here too, the latter marked as unavailable, while
        // the key menu leaves both out.
        for (const CardItem& item : pc::cardItems(a, upcoming_, medicinesBusy(a))) {
            items << item.text + (item.kind == CardItem::DisabledButton ? QStringLiteral(" (unavailable)") : QString());
        }
        return QStringLiteral("Actions: ") + items.join(QStringLiteral(", "));
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Delegate

ConsultationCardDelegate::ConsultationCardDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) {}

// Places the parts of one card inside rowRect, in the same coordinates as rowRect. sizeHint(),
// paint(), itemRect() and editorEvent() all go through it, so a change of geometry made here
// reaches drawing and clicking together. With an index of some other model the result has no
// items.
ConsultationCardDelegate::Layout ConsultationCardDelegate::layout(const QRect& rowRect, const QModelIndex& index) const {
    Layout l;
    const auto* model = qobject_cast<const ConsultationCardModel*>(index.model());
    if (!model) return l;
    const Json& a = model->record(index.row());
    const bool upcoming = model->isUpcomingTab();
    const QFont base = view_->font();
    const QFontMetrics small(sized(base, 12, false));
    const QFontMetrics button(sized(base, 12, true));

    // A card is at least 260 wide: a row of 400 gives 384, but a row of 200 gives 260 instead of
    // 184, and the card then runs past the edge, where the view has no horizontal scroll bar.
    const int width = qMax(260, rowRect.width() - 2 * kMargin);
    l.card = QRect(rowRect.left() + kMargin, rowRect.top() + kMargin / 2, width, 0);
    const int left = l.card.left() + kPad;
    // QRect::right() is the last pixel inside, not one past it. For a row starting at 0 and 400
    // wide the card covers 8 to 391, so the contents run from 22 to 377.
    const int right = l.card.right() - kPad;
    l.avatar = QRect(left, l.card.top() + kPad, kAvatar, kAvatar);
    const int textLeft = l.avatar.right() + 12;
    int badgeWidth = 0;
    if (pc::showsReadyBadge(a, upcoming)) {
        badgeWidth = small.horizontalAdvance(QStringLiteral("READY")) + 16;
        l.badge = QRect(right - badgeWidth, l.card.top() + kPad, badgeWidth, 20);
    }
    // Just the name gives way to the badge, with a gap of 8; the lines under it start 22 lower,
    // below the badge's 20, and use the full width. A badge 55 wide moves the name's right edge
    // from 377 to 314.
    const int textRight = right - (badgeWidth ? badgeWidth + 8 : 0);
    int y = l.card.top() + kPad;
    l.name = QRect(textLeft, y, textRight - textLeft, 20);
    y += 22;
    l.when = QRect(textLeft, y, right - textLeft, 18);
    y += 20;
    const QString status = pc::statusLine(a, upcoming);
    // The 1000 is merely room to wrap into. Width, font size and word wrap have to match the
    // drawing of the status in paint(), or a long status would be cut off or overlap the buttons.
    const int statusHeight = small.boundingRect(QRect(0, 0, right - textLeft, 1000), Qt::TextWordWrap, status).height();
    l.status = QRect(textLeft, y, right - textLeft, statusHeight);
    // The buttons start below whichever ends lower, the status or the avatar. In a row at top 0
    // the status starts at 60 and the avatar ends at 61, so the avatar decides only when the
    // status takes almost no height.
    y = qMax(y + statusHeight, l.avatar.bottom()) + 12;

    int x = left;
    for (const CardItem& item : pc::cardItems(a, upcoming, medicinesBusy(a))) {
        // The 26 is padding around the text. A text wider than the card is capped at the content
        // width and shortened when painted.
        const int w = qMin(right - left, button.horizontalAdvance(item.text) + 26);
        // The test x > left keeps the first item of a line where it is, so an item as wide as the
        // card does not leave an empty line above it. With contents from 22 to 377 and items 150
        // wide, two fit at 22 and 180; the third would end at 488 and goes back to 22, 38 lower.
        if (x > left && x + w > right) {
            x = left;
            y += kItemHeight + kItemGap;
        }
        l.items.append({item, QRect(x, y, w, kItemHeight)});
        x += w + kItemGap;
    }
    // Added once after the loop for the last line of items, since the loop adds height only on a
    // wrap. A card without items therefore still keeps the space of one line.
    y += kItemHeight + kPad;
    // y is an absolute position, so the row's top drops out of the height. With top 0, a status 15
    // high and one line of buttons: 75 + 12 + 30 + 14 = 131, the card is 131 - 4 + 1 = 128 high
    // and the row 136.
    l.card.setBottom(y);
    l.height = l.card.height() + kMargin;
    return l;
}

// Uses the viewport's width because the height depends on how the status and the buttons wrap. The
// hints go stale when the width changes, which is why the list lays itself out again in
// resizeEvent().
QSize ConsultationCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const int width = view_->viewport()->width();
    return {width, layout(QRect(0, 0, width, 0), index).height};
}

// Badges are skipped because a CardItem's action defaults to Details, so a badge could otherwise
// be taken for that button. A disabled button does have a rectangle here; an action the card lacks
// gives an empty one.
QRect ConsultationCardDelegate::itemRect(const QRect& rowRect, const QModelIndex& index, Action action) const {
    for (const Placed& p : layout(rowRect, index).items) {
        if (p.item.action == action && p.item.kind != CardItem::Badge) return p.rect;
    }
    return {};
}

void ConsultationCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const ConsultationCardModel*>(index.model());
    if (!model) return;
    const Json& a = model->record(index.row());
    const bool upcoming = model->isUpcomingTab();
    const AppColors& c = AppTheme::current().colors;
    const Layout l = layout(option.rect, index);
    // Paired with restore() at the end: the painter is shared with the view and the other rows, so
    // pen, brush, font and render hints must not leak out.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    QPainterPath card;
    // Moving the outline in by half a pixel centres a 1 pixel pen on whole pixels, so the
    // antialiased border stays sharp and inside the card.
    card.addRoundedRect(QRectF(l.card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter->fillPath(card, c.surface);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    painter->setPen(QPen(focused ? c.primary : c.outline, focused ? 2 : 1));
    painter->drawPath(card);

    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0xE0F2F1));
    painter->drawEllipse(l.avatar);
    // Taking 10 off each side of the 44 pixel circle leaves 24, the size the icon is requested in
    // (kAvatar - 20), so it is not scaled. Change both together.
    painter->drawPixmap(l.avatar.adjusted(10, 10, -10, -10), MaterialIcons::pixmap(u"videocam", kTeal, kAvatar - 20));

    const QFont base = option.font;
    painter->setFont(sized(base, 15, true));
    painter->setPen(c.onSurface);
    const QString name = pc::cleanDocName(json::at(a, "doctor_name"));
    painter->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(painter->font()).elidedText(name, Qt::ElideRight, l.name.width()));
    painter->setFont(sized(base, 12, false));
    painter->setPen(c.onSurfaceVariant);
    painter->drawText(l.when, Qt::AlignLeft | Qt::AlignVCenter, pc::when(a));
    // Orange is for whatever is neither exactly failed nor exactly paid, so "Paid" with a capital
    // comes out orange as well.
    painter->setPen(pc::isFailedExactly(a) ? kError : pc::isPaidExactly(a) ? kTeal : kOrange);
    painter->drawText(l.status, Qt::AlignLeft | Qt::TextWordWrap, pc::statusLine(a, upcoming));

    if (!l.badge.isEmpty()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(kGreenBg);
        painter->drawRoundedRect(l.badge, 10, 10);
        painter->setPen(kGreen);
        painter->setFont(sized(base, 11, true));
        painter->drawText(l.badge, Qt::AlignCenter, QStringLiteral("READY"));
    }

    painter->setFont(sized(base, 12, true));
    for (const Placed& p : l.items) {
        // These are the colours of an ordinary button; the branches below replace them. The kind
        // is tested before the action, so a disabled medicine button turns grey and does not take
        // the orange of an active one.
        QColor fill = QColor(0xE0F2F1), text = kTeal, border = Qt::transparent;
        if (p.item.kind == CardItem::DisabledButton) {
            fill = QColor(0xECEFF1);
            text = QColor(0x90A4AE);
        } else if (p.item.kind == CardItem::Badge) {
            // A badge that carries the medicine action is the good news and gets green; other
            // badges are about payment.
            if (p.item.action == Action::OrderMedicines) {
                fill = kGreenBg;
                text = kGreen;
            } else if (p.item.text == QLatin1String("Payment failed")) {
                // Chosen by the item's text, so it must stay the same as the wording cardItems()
                // uses; a changed wording would fall through to orange.
                fill = kErrorBg;
                text = kError;
            } else {
                fill = kOrangeBg;
                text = kOrange;
            }
        } else if (p.item.action == Action::Join) {
            fill = kTeal;
            text = Qt::white;
        } else if (p.item.action == Action::Prescription) {
            fill = QColor(0x00796B);
            text = Qt::white;
        } else if (p.item.action == Action::OrderMedicines) {
            fill = kOrange;
            text = Qt::white;
        }
        painter->setPen(border == Qt::transparent ? Qt::NoPen : QPen(border));
        painter->setBrush(fill);
        painter->drawRoundedRect(p.rect, 8, 8);
        painter->setPen(text);
        // The tick is not part of the width measured in layout(). It uses the spare padding: a
        // text 100 wide has a box of 126 and may fill 118 before it is shortened, which leaves 18
        // for the tick.
        const QString label = (p.item.kind == CardItem::Badge && p.item.action == Action::OrderMedicines ? QStringLiteral("\u2713 ") : QString()) + p.item.text;
        painter->drawText(p.rect, Qt::AlignCenter, QFontMetrics(painter->font()).elidedText(label, Qt::ElideRight, p.rect.width() - 8));
    }
    painter->restore();
}

// Turns a left-button release into a signal by working out the card's layout again from the same
// rectangle paint() gets. The buttons are tested before the card because they lie inside it;
// otherwise pressing one would open the details.
bool ConsultationCardDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const Layout l = layout(option.rect, index);
    const QPoint at = mouse->position().toPoint();
    // A release in the margin between two cards belongs to neither.
    if (!l.card.contains(at)) return false;
    for (const Placed& p : l.items) {
        if (!p.rect.contains(at)) continue;
        if (p.item.kind == CardItem::Button) Q_EMIT actionTriggered(index.row(), p.item.action);
        // Returning here also for a badge or a disabled button keeps the click from falling
        // through to cardClicked.
        return true;  // a badge or a disabled button does nothing
    }
    Q_EMIT cardClicked(index.row());
    return true;
}

// ---------------------------------------------------------------------------------------------
// List

ConsultationCardList::ConsultationCardList(QWidget* parent) : QListView(parent) {
    delegate_ = new ConsultationCardDelegate(this);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    QPalette p = palette();
    // The base colour shows between the painted cards, so it is set to the page's background.
    p.setColor(QPalette::Base, AppTheme::current().colors.scaffoldBackground);
    setPalette(p);
    // Forwarded so that the page listens to one signal for an action, whether it comes from the
    // mouse or from the key menu.
    connect(delegate_, &ConsultationCardDelegate::actionTriggered, this, &ConsultationCardList::actionTriggered);
    connect(delegate_, &ConsultationCardDelegate::cardClicked, this, &ConsultationCardList::cardClicked);
}

// Gives the painted buttons a keyboard route: they are not widgets and cannot take focus, so
// Return, Enter or the Menu key opens a menu of the current card's active buttons. Other keys, or
// no current card, go to the normal list handling.
void ConsultationCardList::keyPressEvent(QKeyEvent* event) {
    const QModelIndex index = currentIndex();
    const bool offer = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Menu;
    // An invalid index has a null model and the cast of null is null, so this may come before the
    // validity check.
    const auto* model = qobject_cast<const ConsultationCardModel*>(index.model());
    if (!offer || !index.isValid() || !model) {
        QListView::keyPressEvent(event);
        return;
    }
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu cannot live on the stack; it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int row = index.row();
    for (const CardItem& item : pc::cardItems(model->record(row), model->isUpcomingTab(), medicinesBusy(model->record(row)))) {
        if (item.kind != CardItem::Button) continue;
        const Action action = item.action;
        menu->addAction(item.text, this, [this, row, action] { Q_EMIT actionTriggered(row, action); });
    }
    menu->popup(viewport()->mapToGlobal(visualRect(index).topLeft() + QPoint(24, 24)));
    event->accept();
}

void ConsultationCardList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // The cards' heights follow the width (the actions wrap).
    doItemsLayout();
}

// ---------------------------------------------------------------------------------------------
// Page

ConsultationsPage::ConsultationsPage(ServiceRegistry& services, QWidget* parent)
    : PortalActivePage(QStringLiteral("Consultations"), parent), services_(services), repository_(services) {
    setObjectName(QStringLiteral("consultationsPage"));
    // The card's prescription, invoice and medicine-delivery actions; a confirmed payment reloads.
    later_.openPrescription = [this](const Json& a) {
        // A confirmed payment reloads every page that shows it (MedicineCheckout::events).
        fireAndForget(ConsultationPrescriptionSheet::show(this, services_, a, {}));
    };
    later_.downloadPrescription = [this](const Json& a) { fireAndForget(openConsultationPrescriptionPdf(this, services_, a)); };
    later_.openInvoice = [this](const Json& a) { fireAndForget(ConsultationInvoiceDialog::show(this, services_, a)); };
    later_.downloadInvoice = [this](const Json& a) { fireAndForget(openConsultationInvoicePdf(this, services_, a)); };
    later_.orderMedicines = [this](const Json& a) {
        // The card draws its button disabled while the checkout runs (the checkout's own record
        // says so); it is drawn again when the run starts and when it ends.
        fireAndForget([](QPointer<ConsultationsPage> self, QCoro::Task<void> paying) -> QCoro::Task<void> {
            // The checkout is started while the arguments are evaluated, and a QCoro task runs at
            // once up to its first wait, so this repaint comes after the start. The page and the
            // task are parameters, not captures, because a coroutine keeps its parameters while
            // the temporary lambda object is gone after the call.
            if (self) self->repaintCards();
            // The outcome is not looked at, so the repaint below follows a failed payment as well
            // as a completed one and the button does not stay drawn as disabled.
            co_await attempt(std::move(paying));
            if (self) self->repaintCards();
        }(this, payConsultationMedicines(this, services_, a, {})));
    };
    // Silent, so the cards stay on screen while the new payment state is fetched.
    connect(&MedicineCheckout::events(), &MedicineCheckout::Events::paid, this, [this] { fireAndForget(load(true)); });
    const AppColors& c = AppTheme::current().colors;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);

    progress_ = new QWidget(stack_);
    auto* progressLayout = new QVBoxLayout(progress_);
    progressLayout->setAlignment(Qt::AlignCenter);
    auto* ring = new ProgressRing(40, progress_);
    ring->setObjectName(QStringLiteral("consultationsProgress"));
    progressLayout->addWidget(ring);
    stack_->addWidget(progress_);

    FailurePage failed = failurePage(stack_, QStringLiteral("consultationsFailure"),
                                     {QStringLiteral("Your consultations could not be loaded."), {}, {}, {}});
    failure_ = failed.page;
    failureText_ = failed.text;
    connect(failed.retry, &QPushButton::clicked, this, [this] { fireAndForget(load(false)); });
    stack_->addWidget(failure_);

    content_ = new QWidget(stack_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(20, 16, 20, 8);
    column->setSpacing(12);

    banner_ = new QFrame(content_);
    banner_->setObjectName(QStringLiteral("readyBanner"));
    banner_->setStyleSheet(QStringLiteral("#readyBanner { background: #E0F2F1; border: 1px solid #80CBC4; border-radius: 12px; }"));
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(14, 12, 14, 12);
    bannerRow->setSpacing(12);
    auto* bannerIcon = new QLabel(banner_);
    bannerIcon->setPixmap(MaterialIcons::pixmap(u"videocam", kTeal, 30));
    bannerRow->addWidget(bannerIcon);
    auto* bannerTexts = new QVBoxLayout;
    bannerTexts->setSpacing(2);
    QLabel* bannerTitle = plain(QStringLiteral("Your consultation is ready"), banner_);
    bannerTitle->setFont(sized(bannerTitle->font(), 15, true));
    bannerTexts->addWidget(bannerTitle);
    QLabel* bannerLine = plain(QStringLiteral("Open the consultation and wait in the secure lobby until your doctor starts."), banner_);
    bannerLine->setWordWrap(true);
    bannerTexts->addWidget(bannerLine);
    bannerRow->addLayout(bannerTexts, 1);
    bannerJoin_ = new QPushButton(QStringLiteral("Join now"), banner_);
    bannerJoin_->setObjectName(QStringLiteral("bannerJoin"));
    bannerJoin_->setProperty("filled", true);
    connect(bannerJoin_, &QPushButton::clicked, this, [this] {
        // Worked out again at the click, since a poll may have changed the rows after the banner
        // was shown. With several ready consultations the first in the list is joined; with none
        // the click does nothing.
        const std::vector<Json> ready = pc::ready(upcomingModel_->rows());
        if (!ready.empty()) fireAndForget(join(json::str(ready.front(), "id")));
    });
    bannerRow->addWidget(bannerJoin_);
    column->addWidget(banner_);

    auto* heading = new QHBoxLayout;
    QLabel* title = plain(QStringLiteral("Consultations"), content_);
    AppTheme::applyTextStyle(title, AppTheme::current().text.titleLarge);
    heading->addWidget(title, 1);
    refresh_ = new QToolButton(content_);
    refresh_->setObjectName(QStringLiteral("consultationsRefresh"));
    refresh_->setIcon(MaterialIcons::icon(u"refresh", c.primary, 20));
    refresh_->setToolTip(QStringLiteral("Refresh"));
    refresh_->setAccessibleName(QStringLiteral("Refresh"));
    refresh_->setAutoRaise(true);
    connect(refresh_, &QToolButton::clicked, this, [this] { fireAndForget(load(false)); });
    heading->addWidget(refresh_);
    column->addLayout(heading);

    upcomingModel_ = new ConsultationCardModel(true, this);
    historyModel_ = new ConsultationCardModel(false, this);
    tabs_ = new QTabWidget(content_);
    tabs_->setObjectName(QStringLiteral("consultationTabs"));
    tabs_->addTab(buildTab(true, upcomingModel_, &upcomingList_), QStringLiteral("Upcoming / Ongoing"));
    tabs_->addTab(buildTab(false, historyModel_, &historyList_), QStringLiteral("History"));
    column->addWidget(tabs_, 1);
    stack_->addWidget(content_);

    FormKeys::reloadOn(this, [this] { fireAndForget(load(false)); });

    // Showing the page again reloads with the progress indicator; the poll never shows it.
    connect(this, &PortalActivePage::activated, this, [this] { fireAndForget(load(false)); });
    poll_ = new QTimer(this);
    // The interval passes through the TimerIntervals service, which can scale it, so kPollMs is
    // not necessarily the real time between polls.
    poll_->setInterval(services_.get<TimerIntervals>().scaledMs(kPollMs));
    connect(poll_, &QTimer::timeout, this, [this] { fireAndForget(load(true)); });
    poll_->start();
    // Needs the models, both tab stacks, the banner and the failure text, so it stays after their
    // creation. The load that follows switches to the progress page before control returns to the
    // event loop.
    sync();
    fireAndForget(load(false));
}

// Builds one tab as a stack with the card list at index 0 and the empty message at index 1; sync()
// selects by these numbers, so the order of the two addWidget() calls matters. The list goes back
// through the pointer argument and the stack into the member for that tab.
QWidget* ConsultationsPage::buildTab(bool upcomingTab, ConsultationCardModel* model, ConsultationCardList** list) {
    auto* stack = new QStackedWidget(content_);
    auto* view = new ConsultationCardList(stack);
    view->setObjectName(upcomingTab ? QStringLiteral("upcomingList") : QStringLiteral("historyList"));
    view->setAccessibleName(upcomingTab ? QStringLiteral("Upcoming / Ongoing") : QStringLiteral("History"));
    view->setModel(model);
    connect(view, &ConsultationCardList::actionTriggered, this, [this, model, upcomingTab](int row, Action action) {
        // The signal carries a row number, and a reload may have shortened the model since a key
        // menu was opened, so the row is checked before the record is read.
        if (row >= 0 && row < model->rowCount()) trigger(model->record(row), upcomingTab, action);
    });
    connect(view, &ConsultationCardList::cardClicked, this, [this, model](int row) {
        if (row >= 0 && row < model->rowCount()) fireAndForget(showDetails(model->record(row)));
    });
    stack->addWidget(view);

    auto* empty = new QWidget(stack);
    empty->setObjectName(upcomingTab ? QStringLiteral("upcomingEmpty") : QStringLiteral("historyEmpty"));
    auto* e = new QVBoxLayout(empty);
    e->setAlignment(Qt::AlignCenter);
    auto* icon = new QLabel(empty);
    icon->setPixmap(MaterialIcons::pixmap(u"videocam", QColor(0xB0BEC5), 64));
    icon->setAlignment(Qt::AlignCenter);
    e->addWidget(icon);
    QLabel* title = plain(upcomingTab ? QStringLiteral("No upcoming consultations") : QStringLiteral("No consultation history"), empty);
    title->setFont(sized(title->font(), 16, true));
    title->setAlignment(Qt::AlignCenter);
    e->addWidget(title);
    QLabel* line = plain(upcomingTab ? QStringLiteral("Book an online consultation to see the appointment here.")
                                     : QStringLiteral("Completed and cancelled consultations will appear here."),
                         empty);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    e->addWidget(line);
    stack->addWidget(empty);
    (upcomingTab ? upcomingStack_ : historyStack_) = stack;
    *list = view;
    return stack;
}

void ConsultationsPage::showEvent(QShowEvent* event) {
    // The page is built whole; the placeholder's frame is not wanted.
    QWidget::showEvent(event);
}

// Brings the visible page in line with the state. A visible load wins, then the failure page as
// long as no load has ever succeeded, then the content. It has to be called after each change of
// loading_, loadedOnce_, firstError_ or the rows.
void ConsultationsPage::sync() {
    if (loading_) stack_->setCurrentWidget(progress_);
    else if (!loadedOnce_) stack_->setCurrentWidget(failure_);
    else stack_->setCurrentWidget(content_);
    failureText_->setText(firstError_);
    banner_->setVisible(!pc::ready(upcomingModel_->rows()).empty());
    upcomingStack_->setCurrentIndex(upcomingModel_->rowCount() ? 0 : 1);
    historyStack_->setCurrentIndex(historyModel_->rowCount() ? 0 : 1);
}

// Fetches the appointments and refills both tabs. Loads may overlap, for example a poll with a
// refresh, so each takes a turn number before its request. If the poll started first but answers
// after the refresh, accept() refuses its older turn and its rows are not used.
QCoro::Task<void> ConsultationsPage::load(bool silent) {
    QPointer<ConsultationsPage> self(this);
    const quint64 turn = order_.begin();
    if (!silent) {
        // A count rather than a flag, because visible loads can overlap: when the reload key is
        // pressed during the first load the count is 2, the first reply brings it to 1, and the
        // progress page stays until the second.
        ++visibleLoads_;
        loading_ = true;
        sync();
    }
    auto outcome = co_await attempt(repository_.appointments());
    // The page may have been destroyed during the wait; from here on members are used, so this
    // check has to come first.
    if (!self) co_return;
    // Done before looking at the outcome, so that a failed load is counted down too. Otherwise the
    // progress page would never go away.
    if (!silent) --visibleLoads_;
    if (outcome.ok()) {
        // A reply older than one already shown is dropped; a slow one still lands otherwise.
        if (order_.accept(turn)) {
            // Splitting against the current time means a poll can move a consultation to the
            // history when its time is over, even if the server sends the same record.
            pc::Split split = pc::split(*outcome.value, services_.get<Clock>().nowUtc());
            upcomingModel_->setRows(std::move(split.upcoming));
            historyModel_->setRows(std::move(split.history));
            loadedOnce_ = true;
        }
    } else if (!loadedOnce_) {
        // A failure keeps what is shown; only a first load without anything shown says so.
        firstError_ = errorText(outcome.error);
    }
    // Derived from the count instead of set to false, so a silent poll that ends during a visible
    // load does not take the progress page away.
    loading_ = visibleLoads_ > 0;
    sync();
}

// Repainting the viewports is enough to show a checkout's start or end, because the delegate asks
// for the busy state each time it paints.
void ConsultationsPage::repaintCards() {
    for (ConsultationCardList* list : {upcomingList_, historyList_}) {
        if (list) list->viewport()->update();
    }
}

void ConsultationsPage::trigger(const Json& a, bool upcomingTab, Action action) {
    Q_UNUSED(upcomingTab);
    const QString id = json::str(a, "id");
    // Names each Action and has no default, so a compiler can warn when a new one is added but not
    // handled here.
    switch (action) {
    case Action::Details: fireAndForget(showDetails(a)); break;
    case Action::UploadReports: fireAndForget(uploadDocuments(id)); break;
    case Action::ViewReports: fireAndForget(viewReports(id)); break;
    case Action::Prescription:
        // The callbacks in later_ are tested before use; an unset one makes the button do nothing.
        if (later_.openPrescription) later_.openPrescription(a);
        break;
    case Action::DownloadPrescription:
        if (later_.downloadPrescription) later_.downloadPrescription(a);
        break;
    case Action::OrderMedicines:
        if (later_.orderMedicines) later_.orderMedicines(a);
        break;
    case Action::Join: fireAndForget(join(id)); break;
    }
}

// Gets the meeting link for one consultation and opens the room with it. The banner and the cards
// both come here, so joining_ stops a second request while the first is pending; disabling the
// banner's button alone would not stop a card's.
QCoro::Task<void> ConsultationsPage::join(QString appointmentId) {
    if (joining_) co_return;
    QPointer<ConsultationsPage> self(this);
    joining_ = true;
    bannerJoin_->setEnabled(false);
    struct Joined {
        QString link, doctor;
    };
    auto outcome = co_await attempt([](PortalRepository repository, QString id) -> QCoro::Task<Joined> {
        const Json reply = co_await repository.joinConsultation(id);
        const QString link = json::str(reply, "join_url");
        // A reply without a link is turned into an error, so it takes the same path as a failed
        // request and ends in the message below instead of opening a room without an address.
        if (link.isEmpty()) throw PlainError(QString::fromLatin1(pc::kNoLinkText));
        co_return Joined{link, json::str(reply, "doctor_name", QStringLiteral("Doctor"))};
    }(repository_, appointmentId));
    if (!self) co_return;
    // Reset before the outcome is examined, so joining can be tried again after a failure.
    joining_ = false;
    bannerJoin_->setEnabled(true);
    if (!outcome.ok()) {
        MessageOptions o;
        o.background = kOrange;
        MessageBar::show(this, errorText(outcome.error), std::move(o));
        co_return;
    }
    // The room gets an empty appointment record; the doctor's name comes from the join reply, or
    // is "Doctor" if the reply has none.
    co_await openPatientConsultationRoom(this, services_, Json(), outcome.value->doctor, outcome.value->link);
    if (!self) co_return;
    // Time has passed in the room, so the cards are fetched again without the progress page.
    co_await load(true);
}

// Lets the patient pick report files, sends them and then reloads silently. The steps wait one
// after another, and messages are shown only while the page is visible, since the patient may have
// moved on during a long upload.
QCoro::Task<void> ConsultationsPage::uploadDocuments(QString appointmentId) {
    QPointer<ConsultationsPage> self(this);
    QList<PickedFile> files =
        co_await services_.get<FileDialogs>().pickFiles(this, QStringLiteral("Upload reports"), pc::kReportExtensions, true);
    // No files picked ends the action without a message.
    if (!self || files.isEmpty()) co_return;
    auto outcome = co_await attempt(pc::sendReports(repository_, appointmentId, std::move(files), [self](const QString& name) {
        // Holds the guarded pointer because this is called during the upload, when the page may be
        // gone. The 10 MB in the text has to stay in step with kMaxReportBytes, 10 * 1024 * 1024 =
        // 10485760.
        if (self && self->isVisible()) MessageBar::showError(self, name + QStringLiteral(" is larger than 10 MB and was skipped."));
    }));
    if (!self) co_return;
    if (!outcome.ok()) {
        if (isVisible()) MessageBar::showError(this, QStringLiteral("Could not upload documents: ") + errorText(outcome.error));
        co_return;
    }
    const int sent = *outcome.value;
    // With nothing sent, for instance when each file was too large, there is no success message
    // and nothing to reload.
    if (sent <= 0) co_return;
    if (isVisible()) {
        MessageBar::show(this, QString::number(sent) + (sent == 1 ? QStringLiteral(" document") : QStringLiteral(" documents")) +
                                   QStringLiteral(" uploaded for your doctor."));
    }
    co_await load(true);
}

// The dialog gets a callback for a silent reload; it checks the page itself because the dialog may
// call it after the page has gone.
QCoro::Task<void> ConsultationsPage::viewReports(QString appointmentId) {
    QPointer<ConsultationsPage> self(this);
    co_await showPatientDocsDialog(services_, appointmentId, this, [self] {
        if (self) fireAndForget(self->load(true));
    });
}

// Takes the record by value: polls can replace the model's rows while the sheet is open, and the
// record is needed again after it closes for the invoice.
QCoro::Task<void> ConsultationsPage::showDetails(Json a) {
    QPointer<ConsultationsPage> self(this);
    const pc::Details d = pc::details(a);
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("consultationDetails"));
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(24, 8, 24, 16);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(14);
    head->addWidget(MaterialIcons::label(u"medical_services", kTeal, 44, sheet), 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel* name = plain(d.doctor, sheet);
    name->setObjectName(QStringLiteral("detailsDoctor"));
    name->setFont(sized(name->font(), 17, true));
    names->addWidget(name);
    QLabel* degrees = plain(d.degrees, sheet);
    degrees->setObjectName(QStringLiteral("detailsDegrees"));
    names->addWidget(degrees);
    QLabel* speciality = plain(d.specialityLine, sheet);
    speciality->setObjectName(QStringLiteral("detailsSpeciality"));
    speciality->setStyleSheet(QStringLiteral("color: #607D8B;"));
    names->addWidget(speciality);
    head->addLayout(names, 1);
    column->addLayout(head);

    // Adds one line of icon, bold label and wrapping value. It captures by reference, which holds
    // because it is called only here, before the coroutine first waits. The object names let the
    // values be found from outside.
    auto row = [&](QStringView icon, const QString& label, const QString& value, const char* objectName) {
        auto* r = new QHBoxLayout;
        r->setSpacing(8);
        r->addWidget(MaterialIcons::label(icon, kTeal, 18, sheet), 0, Qt::AlignTop);
        QLabel* l = plain(label + QStringLiteral(": "), sheet);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        r->addWidget(l, 0, Qt::AlignTop);
        QLabel* v = plain(value, sheet);
        v->setObjectName(QString::fromLatin1(objectName));
        v->setWordWrap(true);
        v->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        r->addWidget(v, 1, Qt::AlignTop);
        column->addLayout(r);
    };
    row(u"location_city", QStringLiteral("Clinic"), d.clinic, "detailsClinic");
    row(u"calendar_today", QStringLiteral("Schedule"), d.schedule, "detailsSchedule");
    row(u"verified", QStringLiteral("Fee"), d.fee, "detailsFee");
    row(u"check_circle", QStringLiteral("Payment"), d.payment, "detailsPayment");
    row(u"shield", QStringLiteral("Privacy Protected"), QStringLiteral("Personal contact details hidden per medical privacy laws"),
        "detailsPrivacy");

    auto* buttons = new QHBoxLayout;
    auto* view = new QPushButton(QStringLiteral("View Invoice"), sheet);
    view->setObjectName(QStringLiteral("detailsViewInvoice"));
    view->setProperty("filled", true);
    auto* download = new QPushButton(QStringLiteral("Download Invoice"), sheet);
    download->setObjectName(QStringLiteral("detailsDownloadInvoice"));
    buttons->addWidget(view);
    buttons->addWidget(download);
    column->addLayout(buttons);
    // The buttons only close the sheet with a word as its result; the invoice is opened after the
    // wait, when the page is known to exist, and not on top of the sheet.
    connect(view, &QPushButton::clicked, sheet, [sheet] { BottomSheet::close(sheet, QStringLiteral("view")); });
    connect(download, &QPushButton::clicked, sheet, [sheet] { BottomSheet::close(sheet, QStringLiteral("download")); });

    const QVariant result = co_await BottomSheet::open(this, sheet, 0.55);
    if (!self) co_return;
    // A result that is neither word, such as an empty one, leads to no action.
    if (result.toString() == QLatin1String("view") && later_.openInvoice) later_.openInvoice(a);
    if (result.toString() == QLatin1String("download") && later_.downloadInvoice) later_.downloadInvoice(a);
}
