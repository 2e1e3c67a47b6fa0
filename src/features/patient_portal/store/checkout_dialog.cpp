/*
 * Takes a cart through checkout: it gathers address, voucher or coins, has the server price that
 * choice, places the order and opens the payment. The widgets are built once; after that the
 * fields hold the state and sync() carries them into the widgets. A handler changes fields, calls
 * sync() and asks for a new quote. Each quote request has a sequence number, so late replies are
 * dropped, and a key made from its body, so Pay opens only for a price that answers the present
 * choice. As replies may come after the dialog is closed or deleted, the coroutines test for both.
 */
#include "features/patient_portal/store/checkout_dialog.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/payments/payment_session.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/loading_pane.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/secure_checkout_dialog.h"
#include "core/widgets/visibility.h"
#include "core/widgets/plain_label.h"
#include "features/patient_portal/data/coin_wallet.h"
#include "features/patient_portal/store/address_editor_dialog.h"
#include "features/patient_portal/store/checkout_records.h"
#include "features/patient_portal/store/store_records.h"
#include "features/patient_portal/data/store_repository.h"
#include "features/patient_portal/store/store_state.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace cr = CheckoutRecords;

namespace {

const QColor kGreen(0x2e, 0x7d, 0x32);
const QColor kAmber(0x8d, 0x5a, 0x00);

// Labels made here wrap. Callers that need one line, such as chips, pills and amounts, turn word
// wrap off again on the label they get back.
QLabel* label(const QString& text, const TextStyle& style, QWidget* parent, const QString& name = {}) {
    return PlainLabel::wrapped(text, style, parent, name);
}

QLabel* heading(const QString& text, QWidget* parent) {
    TextStyle style = AppTheme::current().text.titleMedium;
    style.weight = 800;
    return label(text, style, parent);
}

// Empties a layout and the layouts nested in it, but leaves the layout itself in place for
// refilling. Taking an item out does not delete its widget, and a widget without a parent has no
// owner, so each is handed to deleteLater(). That also lets a widget whose signal is still being
// handled finish first.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once, so nothing finds the old parts before they are deleted.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // A nested layout is its own item: it has to be emptied before the delete below, or its
        // widgets would stay behind as children of the host.
        if (QLayout* inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

struct MethodSpec {
    const char* key;
    const char16_t* symbol;
    const char* title;
    const char* subtitle;
};

// The order matters: build() numbers the radio buttons in this order, and the number of a clicked
// one is used as an index into this table. The first entry is the one checked at the start.
const MethodSpec kMethods[] = {
    {"upi", u"account_balance_wallet", "UPI (Google Pay / PhonePe / Paytm / QR)", "Instant in-app UPI payment"},
    {"card", u"credit_card", "Credit / Debit Cards", "Visa, Mastercard, RuPay, Maestro"},
    {"netbanking", u"account_balance", "Netbanking", "All Indian banks supported"},
    {"wallet", u"account_balance_wallet", "Wallets & PayLater", "Paytm, Mobikwik, Amazon Pay & more"},
};

}  // namespace

// The products are taken from the store once, here, while their quantities are read from the
// store's cart each time a request or the summary is made. The size leaves 48 pixels of the parent
// window free: in a window 1000 wide the dialog gets min(1120, 952) = 952. Without a parent it is
// 1080 by 780.
CheckoutDialog::CheckoutDialog(ServiceRegistry& services, PharmacyState& state, QWidget* parent)
    : QDialog(parent), services_(services), state_(state),
      repository_(std::make_unique<StoreRepository>(services)), products_(state.cartProducts()) {
    setObjectName(QStringLiteral("storeCheckout"));
    setWindowTitle(QStringLiteral("Checkout & Payment"));
    setMaximumSize(1120, 840);
    const QWidget* window = parent ? parent->window() : nullptr;
    resize(window ? std::min(1120, window->width() - 48) : 1080, window ? std::min(840, window->height() - 48) : 780);
    // build() has to come first: loadInitialData() calls sync(), which uses nearly every widget
    // that build() makes.
    build();
    fireAndForget(loadInitialData());
}

CheckoutDialog::~CheckoutDialog() = default;

QCoro::Task<void> CheckoutDialog::openOver(QWidget* from, ServiceRegistry& services, PharmacyState& state) {
    QPointer<QWidget> origin(from);
    // The dialog is a child of the caller's window and dies with it, perhaps while it is still
    // open. The QPointer is then null after the wait and there is nothing left to delete.
    QPointer<CheckoutDialog> dialog = new CheckoutDialog(services, state, from ? from->window() : nullptr);
    co_await openDialog(dialog);
    if (dialog) dialog->deleteLater();
}

// Makes all the fixed widgets and connects them. The address cards, the voucher chips and the
// summary rows are only given empty hosts here; syncAddresses(), syncVoucher() and syncSummary()
// fill those. The closing sync() needs each widget to exist, so it stays last.
void CheckoutDialog::build() {
    const AppThemeData& theme = AppTheme::current();
    const AppColors& c = theme.colors;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 16, 20, 16);
    outer->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* badge = new QLabel(this);
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px; }").arg(AppTheme::cssColor(c.primaryContainer)));
    MaterialIcons::setOn(badge, u"shopping_bag", c.primary, 24);
    header->addWidget(badge);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    TextStyle titleStyle = theme.text.titleLarge;
    titleStyle.weight = 800;
    titles->addWidget(label(QStringLiteral("Checkout & Payment"), titleStyle, this));
    TextStyle muted = theme.text.bodySmall;
    muted.color = c.onSurfaceVariant;
    titles->addWidget(label(QStringLiteral("Address • Vouchers • Coins • Secure in-app payment"), muted, this));
    header->addLayout(titles, 1);
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("checkoutClose"));
    close_->setIcon(MaterialIcons::icon(u"close", c.onSurface, 22));
    close_->setToolTip(QStringLiteral("Close"));
    close_->setAccessibleName(QStringLiteral("Close"));
    header->addWidget(close_, 0, Qt::AlignTop);
    outer->addLayout(header);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    outer->addWidget(divider);

    // The order of the two pages is relied on: the loading pane is page 0 and the scroll area page
    // 1, which sync() fetches by that number.
    body_ = new QStackedWidget(this);
    progress_ = LoadingPane::create(body_, QStringLiteral("checkoutLoading"), QStringLiteral("Loading the checkout"));
    body_->addWidget(progress_);

    auto* scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget(scroll);
    blocks_ = new QBoxLayout(QBoxLayout::TopToBottom, content_);
    blocks_->setContentsMargins(0, 0, 6, 0);
    blocks_->setSpacing(20);
    scroll->setWidget(content_);
    body_->addWidget(scroll);
    outer->addWidget(body_, 1);

    // First block: address, voucher, coins.
    auto* first = new QWidget(content_);
    auto* firstLayout = new QVBoxLayout(first);
    firstLayout->setContentsMargins(0, 0, 0, 0);
    firstLayout->setSpacing(10);
    firstLayout->addWidget(heading(QStringLiteral("1. Delivery address"), first));
    auto* addressHost = new QWidget(first);
    addressList_ = new QVBoxLayout(addressHost);
    addressList_->setContentsMargins(0, 0, 0, 0);
    addressList_->setSpacing(8);
    firstLayout->addWidget(addressHost);
    addressGroup_ = new QButtonGroup(this);
    addressGroup_->setExclusive(true);
    noAddress_ = new QFrame(first);
    noAddress_->setObjectName(QStringLiteral("checkoutNoAddress"));
    noAddress_->setStyleSheet(QStringLiteral("#checkoutNoAddress { border: 1px dashed %1; border-radius: 14px; }")
                                  .arg(AppTheme::cssColor(c.outline)));
    auto* noAddressLayout = new QVBoxLayout(noAddress_);
    noAddressLayout->setContentsMargins(16, 18, 16, 18);
    auto* pin = new QLabel(noAddress_);
    MaterialIcons::setOn(pin, u"location_on", c.primary, 40);
    pin->setAlignment(Qt::AlignCenter);
    noAddressLayout->addWidget(pin);
    QLabel* none = label(QStringLiteral("No saved delivery address yet."), theme.text.bodyMedium, noAddress_);
    none->setAlignment(Qt::AlignCenter);
    noAddressLayout->addWidget(none);
    auto* addFirst = new QPushButton(MaterialIcons::icon(u"add_location_alt", Qt::white, 18), QStringLiteral("Add delivery address"), noAddress_);
    addFirst->setObjectName(QStringLiteral("checkoutAddFirstAddress"));
    addFirst->setProperty("variant", "filled");
    // Push buttons in a QDialog are auto-default unless told otherwise, and a focused one would
    // then take Return for itself. With this off here and on the other side buttons, Return goes
    // to Pay, the dialog's default button.
    addFirst->setAutoDefault(false);
    noAddressLayout->addWidget(addFirst, 0, Qt::AlignHCenter);
    firstLayout->addWidget(noAddress_);
    auto* addNew = new QPushButton(MaterialIcons::icon(u"add", c.primary, 18), QStringLiteral("Add new address"), first);
    addNew->setObjectName(QStringLiteral("checkoutAddAddress"));
    addNew->setProperty("variant", "text");
    addNew->setAutoDefault(false);
    firstLayout->addWidget(addNew, 0, Qt::AlignLeft);

    firstLayout->addWidget(heading(QStringLiteral("2. Apply voucher / coupon"), first));
    couponEntry_ = new QWidget(first);
    auto* entryRow = new QHBoxLayout(couponEntry_);
    entryRow->setContentsMargins(0, 0, 0, 0);
    couponField_ = new QLineEdit(couponEntry_);
    couponField_->setObjectName(QStringLiteral("checkoutCouponField"));
    couponField_->setPlaceholderText(QStringLiteral("Enter voucher code"));
    couponField_->setAccessibleName(QStringLiteral("Voucher code"));
    couponField_->setInputMethodHints(Qt::ImhUppercaseOnly);
    couponField_->addAction(MaterialIcons::icon(u"local_offer", c.onSurfaceVariant, 18), QLineEdit::LeadingPosition);
    apply_ = new QPushButton(QStringLiteral("Apply"), couponEntry_);
    apply_->setObjectName(QStringLiteral("checkoutApply"));
    apply_->setProperty("variant", "raised");
    apply_->setAutoDefault(false);
    entryRow->addWidget(couponField_, 1);
    entryRow->addWidget(apply_);
    firstLayout->addWidget(couponEntry_);
    couponApplied_ = new QFrame(first);
    couponApplied_->setObjectName(QStringLiteral("checkoutCouponApplied"));
    couponApplied_->setStyleSheet(QStringLiteral("#checkoutCouponApplied { background: #E8F5E9; border: 1px solid #A5D6A7; border-radius: 12px; }"));
    auto* appliedRow = new QHBoxLayout(couponApplied_);
    appliedRow->setContentsMargins(12, 8, 8, 8);
    auto* tick = new QLabel(couponApplied_);
    MaterialIcons::setOn(tick, u"check_circle", kGreen, 20);
    appliedRow->addWidget(tick);
    TextStyle greenBold = theme.text.bodyMedium;
    greenBold.weight = 700;
    greenBold.color = kGreen.darker(120);
    couponAppliedText_ = label(QString(), greenBold, couponApplied_, QStringLiteral("checkoutCouponAppliedText"));
    appliedRow->addWidget(couponAppliedText_, 1);
    auto* remove = new QPushButton(QStringLiteral("Remove"), couponApplied_);
    remove->setObjectName(QStringLiteral("checkoutRemoveCoupon"));
    remove->setProperty("variant", "text");
    remove->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(AppTheme::cssColor(c.error)));
    remove->setAutoDefault(false);
    appliedRow->addWidget(remove);
    firstLayout->addWidget(couponApplied_);
    offersCaption_ = label(QStringLiteral("Available vouchers:"), theme.text.labelLarge, first);
    firstLayout->addWidget(offersCaption_);
    offers_ = new QWidget(first);
    offers_->setObjectName(QStringLiteral("checkoutOffers"));
    new FlowLayout(offers_, 8, 8);
    firstLayout->addWidget(offers_);

    coinsBox_ = new QFrame(first);
    coinsBox_->setObjectName(QStringLiteral("checkoutCoins"));
    coinsBox_->setStyleSheet(QStringLiteral("#checkoutCoins { background: #FFF8E1; border: 1px solid #FFE082; border-radius: 12px; }"));
    auto* coinsRow = new QHBoxLayout(coinsBox_);
    coinsRow->setContentsMargins(12, 10, 12, 10);
    auto* star = new QLabel(coinsBox_);
    MaterialIcons::setOn(star, u"stars", QColor(0xff, 0xa0, 0x00), 32);
    coinsRow->addWidget(star);
    auto* coinTexts = new QVBoxLayout;
    TextStyle amberBold = theme.text.bodyLarge;
    amberBold.weight = 800;
    amberBold.color = kAmber;
    coinTexts->addWidget(label(QStringLiteral("Redeem CareCoins"), amberBold, coinsBox_));
    TextStyle amberSmall = theme.text.bodySmall;
    amberSmall.color = kAmber;
    coinsText_ = label(QString(), amberSmall, coinsBox_, QStringLiteral("checkoutCoinsText"));
    coinTexts->addWidget(coinsText_);
    coinsRow->addLayout(coinTexts, 1);
    coinsSwitch_ = new QCheckBox(coinsBox_);
    coinsSwitch_->setObjectName(QStringLiteral("checkoutCoinsSwitch"));
    coinsSwitch_->setAccessibleName(QStringLiteral("Redeem CareCoins"));
    coinsRow->addWidget(coinsSwitch_);
    firstLayout->addWidget(coinsBox_);
    firstLayout->addStretch(1);

    // Second block: payment tiles, summary, Pay.
    auto* second = new QWidget(content_);
    auto* secondLayout = new QVBoxLayout(second);
    secondLayout->setContentsMargins(0, 0, 0, 0);
    secondLayout->setSpacing(10);
    secondLayout->addWidget(heading(QStringLiteral("3. Payment method"), second));
    methods_ = new QButtonGroup(this);
    methods_->setExclusive(true);
    // Counts along kMethods, so a button's id is also the index of its entry: "upi" is 0, "card"
    // 1, "netbanking" 2 and "wallet" 3.
    int id = 0;
    for (const MethodSpec& method : kMethods) {
        // A framed row: the symbol in a round badge, the title over the subtitle, the radio mark last.
        auto* tile = new QFrame(second);
        tile->setObjectName(QStringLiteral("checkoutTile_") + QString::fromLatin1(method.key));
        tile->setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(12);
        auto* badge = new QLabel(tile);
        badge->setObjectName(QStringLiteral("checkoutTileBadge"));
        badge->setFixedSize(38, 38);
        badge->setAlignment(Qt::AlignCenter);
        // Kept on the badge so that syncMethods() can draw the symbol again in another colour when
        // the choice changes.
        badge->setProperty("symbol", QString::fromUtf16(method.symbol));
        row->addWidget(badge);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        TextStyle bold = theme.text.bodyMedium;
        bold.weight = 700;
        texts->addWidget(label(QString::fromUtf8(method.title), bold, tile));
        texts->addWidget(label(QString::fromUtf8(method.subtitle), muted, tile));
        row->addLayout(texts, 1);
        auto* radio = new QRadioButton(tile);
        radio->setObjectName(QStringLiteral("checkoutMethod_") + QString::fromLatin1(method.key));
        radio->setAccessibleName(QString::fromUtf8(method.title));
        row->addWidget(radio);
        // This property is how eventFilter() knows a frame as a clickable card and finds the radio
        // button to click. The address cards use the same property, so both kinds share one piece
        // of code.
        tile->setProperty("cardRadio", QVariant::fromValue(radio));
        tile->installEventFilter(this);
        methods_->addButton(radio, id++);
        secondLayout->addWidget(tile);
    }
    methods_->button(0)->setChecked(true);
    // Connected only after the first button is checked, so that change draws nothing; the direct
    // call of syncMethods() further down gives the tiles their first look.
    connect(methods_, &QButtonGroup::idToggled, this, [this](int, bool) { syncMethods(); });
    quotingBar_ = new QProgressBar(second);
    quotingBar_->setObjectName(QStringLiteral("checkoutQuoting"));
    // A range from 0 to 0 makes the bar a busy indicator, as the length of a request is not known.
    quotingBar_->setRange(0, 0);
    quotingBar_->setTextVisible(false);
    quotingBar_->setFixedHeight(3);
    quotingBar_->setAccessibleName(QStringLiteral("Working out the price"));
    secondLayout->addWidget(quotingBar_);
    summary_ = new QFrame(second);
    summary_->setObjectName(QStringLiteral("checkoutSummary"));
    summary_->setStyleSheet(QStringLiteral("#checkoutSummary { border: 1px solid %1; border-radius: 14px; }")
                                .arg(AppTheme::cssColor(c.outlineVariant)));
    summaryLayout_ = new QVBoxLayout(summary_);
    summaryLayout_->setContentsMargins(16, 14, 16, 14);
    summaryLayout_->setSpacing(4);
    secondLayout->addWidget(summary_);
    pay_ = new QPushButton(second);
    pay_->setObjectName(QStringLiteral("checkoutPay"));
    pay_->setProperty("variant", "filled");
    pay_->setMinimumHeight(52);
    pay_->setDefault(true);
    secondLayout->addWidget(pay_);
    syncMethods();
    QLabel* secure = label(QStringLiteral("Velmora 256-bit encrypted checkout. Instant order confirmation & coin rewards."), muted, second);
    secure->setAlignment(Qt::AlignCenter);
    secondLayout->addWidget(secure);
    secondLayout->addStretch(1);

    // The address block must be item 0 and the payment block item 1, since placeBlocks() sets
    // their stretch by index.
    blocks_->addWidget(first);
    blocks_->addWidget(second);

    connect(close_, &QToolButton::clicked, this, &CheckoutDialog::reject);
    connect(addFirst, &QPushButton::clicked, this, [this] { fireAndForget(addAddress()); });
    connect(addNew, &QPushButton::clicked, this, [this] { fireAndForget(addAddress()); });
    // buttonClicked comes from a user's click or from click(), not from setChecked(). So
    // syncAddresses() can set the radio marks without starting another quote.
    connect(addressGroup_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* button) {
        selectAddress(button->property("addressId").toString());
    });
    connect(apply_, &QPushButton::clicked, this, [this] { fireAndForget(applyCoupon()); });
    connect(remove, &QPushButton::clicked, this, &CheckoutDialog::removeCoupon);
    // clicked and not toggled, for the same reason: sync() sets this box from useCoins_, and
    // toggled would lead from there back into setUseCoins() and sync().
    connect(coinsSwitch_, &QCheckBox::clicked, this, [this](bool on) { setUseCoins(on); });
    connect(methods_, &QButtonGroup::idClicked, this, [this](int method) {
        paymentMethod_ = QString::fromLatin1(kMethods[method].key);
    });
    connect(pay_, &QPushButton::clicked, this, [this] { fireAndForget(pay()); });
    couponField_->installEventFilter(this);
    sync();
}

void CheckoutDialog::reject() {
    // Escape and the window's close act as the close button: not while the order is on its way.
    if (paying_) return;
    QDialog::reject();
}

// accept() and reject() both end here, so closed_ is set on either way out. It is set before the
// base call because that one emits finished(), and code waiting for the signal should already find
// the dialog closed.
void CheckoutDialog::done(int result) {
    // However the dialog goes (also closed by its owner), what is still running drops its reply.
    closed_ = true;
    QDialog::done(result);
}

void CheckoutDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeBlocks();
}

// Restyles every tile, not just the one that changed, since a new choice alters two of them: the
// old one loses its mark and the new one gains it. The style names the tile by its object name, so
// the border and background do not spread to the labels inside.
void CheckoutDialog::syncMethods() {
    const AppColors& c = AppTheme::current().colors;
    for (QAbstractButton* radio : methods_->buttons()) {
        const bool on = radio->isChecked();
        QWidget* tile = radio->parentWidget();
        tile->setStyleSheet(QStringLiteral("#%1 { border: %2px solid %3; border-radius: 12px; background: %4; }")
                                .arg(tile->objectName())
                                .arg(on ? 2 : 1)
                                .arg(AppTheme::cssColor(on ? c.primary : c.outlineVariant),
                                     on ? AppTheme::cssColor(AppTheme::withOpacity(c.primaryContainer, 0.5)) : QStringLiteral("white")));
        if (auto* badge = tile->findChild<QLabel*>(QStringLiteral("checkoutTileBadge"))) {
            // The radius of 19 is half the badge's fixed 38 pixels, which makes it a circle.
            badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 19px; }")
                                     .arg(AppTheme::cssColor(on ? c.primary : c.primaryContainer)));
            MaterialIcons::setOn(badge, badge->property("symbol").toString(), on ? Qt::white : c.primary, 20);
        }
    }
}

// The 46 taken off are the dialog's left and right margins (20 + 20) and the 6 on the right of the
// scrolled content. A dialog 1080 wide leaves 1034. Side by side, the spacing of 20 goes off that,
// and the remaining 1014 is shared 6 to 5, about 553 and 461, as far as the minimum sizes allow.
// Stacked, the stretch is 0 and each block keeps its natural height.
void CheckoutDialog::placeBlocks() {
    // The dialog's own width: the scroll area's viewport follows it only after the layout runs.
    sideBySide_ = width() - 46 >= kSideBySideWidth;
    blocks_->setDirection(sideBySide_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    blocks_->setStretch(0, sideBySide_ ? 6 : 0);
    blocks_->setStretch(1, sideBySide_ ? 5 : 0);
}

// Watches the voucher field, the payment tiles and the address cards. Returning true ends the
// event here; whatever is not handled goes on to the base class.
bool CheckoutDialog::eventFilter(QObject* watched, QEvent* event) {
    // Return in the voucher field applies the code typed there; with the field empty it pays, as
    // Return does anywhere in the dialog while Pay is enabled.
    if (watched == couponField_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !couponField_->text().trimmed().isEmpty()) {
            // The key is swallowed even while Apply is disabled. So a Return pressed with a code
            // in the field does not travel on to the default button and pay without that code.
            if (apply_->isEnabled()) fireAndForget(applyCoupon());
            return true;
        }
    }
    // A click anywhere on an address card chooses it, as its radio mark does.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // A watched object without the property, such as the voucher field, gives a null pointer
        // and its click passes through. click() is used rather than setChecked() because it emits
        // the clicked signals that the handlers in build() listen to.
        if (auto* radio = watched->property("cardRadio").value<QRadioButton*>()) {
            radio->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- state ----

QString CheckoutDialog::keyOf(const Json& body) const { return QString::fromUtf8(json::dump(body)); }

// Describes the choice as it stands now. Comparing it with quoteKey_ tells whether the held quote
// still answers that choice: another address, voucher, coin setting or cart quantity gives another
// text. Without an address the key is empty.
QString CheckoutDialog::currentKey() const { return addressId_ ? keyOf(requestBody()) : QString(); }

// Used for the quote and for the order alike, so what is ordered is what was priced. Coins go in
// all or nothing: with a balance of 120 the body asks for 120 when the switch is on and for 0 when
// it is off.
Json CheckoutDialog::requestBody() const {
    return cr::quoteBody(cr::quoteItems(products_, state_.cart()), addressId_.value_or(QString()), couponCode_,
                         useCoins_ ? coins_ : 0);
}

// Starts a request that overtakes all earlier ones. If quoteSeq_ is 4, this request gets 5; should
// another begin before its reply, the counter goes to 6 and the reply to 5 is ignored. The sync()
// shows the busy bar and disables Pay and Apply meanwhile.
CheckoutDialog::QuoteRequest CheckoutDialog::beginQuote(const Json& body) {
    quoting_ = true;
    sync();
    return QuoteRequest{++quoteSeq_, keyOf(body)};
}

bool CheckoutDialog::isCurrent(const QuoteRequest& request) const { return !closed_ && request.seq == quoteSeq_; }

// A request that has been overtaken must not clear quoting_, because the newer one is still
// running and will clear it itself.
void CheckoutDialog::endQuote(const QuoteRequest& request) {
    if (!isCurrent(request)) return;
    quoting_ = false;
    sync();
}

// Loads addresses, wallet and vouchers one after the other, then asks for the first price. It runs
// again after an address was added. A failed address or wallet request stops nothing: the old
// values stay and the next step goes on. self is tested after every wait because the dialog may
// have been deleted in the meantime.
QCoro::Task<void> CheckoutDialog::loadInitialData() {
    QPointer<CheckoutDialog> self(this);
    loading_ = true;
    sync();
    Outcome<std::vector<Json>> addresses = co_await attempt(repository_->addresses());
    if (!self) co_return;
    if (addresses.ok()) {
        addresses_ = std::move(*addresses.value);
        if (!addresses_.empty()) addressId_ = cr::initialAddressId(addresses_);
    }
    Outcome<Json> wallet = co_await attempt(repository_->wallet());
    if (!self) co_return;
    if (wallet.ok() && wallet.value->is_object()) {
        if (const std::optional<qint64> balance = CoinWallet::balance(*wallet.value)) coins_ = *balance;
    }
    Outcome<Json> vouchers = co_await attempt(repository_->vouchers());
    if (!self) co_return;
    // An error brings the built-in vouchers, and so does a list with an entry that is not an
    // object, for example one object followed by a number. An empty list passes the test and is
    // taken as it is, so no offers are shown. A reply that is not a list leaves vouchers_ as it
    // was.
    if (vouchers.error) {
        vouchers_ = cr::builtInVouchers();
    } else if (vouchers.value->is_array()) {
        bool allMaps = true;
        for (const Json& entry : *vouchers.value) allMaps = allMaps && entry.is_object();
        vouchers_ = allMaps ? *vouchers.value : cr::builtInVouchers();
    }
    // A closed dialog can live on until its deferred deletion, so self alone does not tell that
    // the work is still wanted.
    if (closed_) co_return;
    loading_ = false;
    sync();
    // The keyboard starts on the chosen address: the arrows choose another, Return pays.
    QWidget* focused = QApplication::focusWidget();
    // The focus is moved only when it is nowhere, on the close button or outside the dialog, so
    // that someone already working in a field is not interrupted. This has to follow sync(), which
    // makes the address radios and checks the chosen one.
    if (!focused || focused == close_ || !isAncestorOf(focused)) {
        if (QAbstractButton* chosen = addressGroup_->checkedButton()) {
            chosen->setFocus();
        } else if (auto* add = findChild<QPushButton*>(QStringLiteral("checkoutAddFirstAddress"))) {
            add->setFocus();
        }
    }
    co_await refreshQuote();
}

// Asks the server to price the present choice. The body is fixed before the wait, and a reply is
// used only if no newer request has begun and the dialog is still open. Without an address nothing
// is sent and the quote is dropped, which hides the summary and disables Pay.
QCoro::Task<void> CheckoutDialog::refreshQuote() {
    QPointer<CheckoutDialog> self(this);
    if (!addressId_) {
        ++quoteSeq_;   // a reply still on its way answers another question
        quote_.reset();
        quoting_ = false;
        sync();
        co_return;
    }
    const Json body = requestBody();
    const QuoteRequest request = beginQuote(body);
    Outcome<Json> reply = co_await attempt(repository_->quote(body));
    if (!self || !isCurrent(request)) co_return;
    if (reply.ok()) {
        quote_ = *reply.value;
        // The key belongs to the body that was sent, not to the fields as they are now. If the
        // cart changed during the wait, the two differ and sync() keeps Pay disabled.
        quoteKey_ = request.key;
    } else {
        quote_.reset();
        MessageBar::showError(this, QStringLiteral("Could not calculate checkout: ") + errorText(reply.error));
    }
    endQuote(request);
}

// An address without an id arrives as an empty text and leaves nothing chosen. The sync() before
// the request marks the new card at once; the old quote's key no longer fits a different address,
// so Pay closes right away.
void CheckoutDialog::selectAddress(const QString& id) {
    addressId_ = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    sync();
    fireAndForget(refreshQuote());
}

// Tries the code of a clicked offer or, without one, the code in the field; an empty code does
// nothing. Coins and vouchers exclude each other, so the coins are switched off first. The body is
// put together here and not by requestBody(), because couponCode_ must not hold the new code until
// the server has taken it.
QCoro::Task<void> CheckoutDialog::applyCoupon(std::optional<QString> given) {
    QPointer<CheckoutDialog> self(this);
    const QString code = cr::normalisedCode(given.value_or(couponField_->text()));
    if (code.isEmpty()) co_return;
    if (useCoins_) {
        useCoins_ = false;
        sync();
    }
    if (!addressId_) {
        MessageBar::show(this, QStringLiteral("Select a delivery address first."));
        co_return;
    }
    const Json body = cr::quoteBody(cr::quoteItems(products_, state_.cart()), *addressId_, code, 0);
    const QuoteRequest request = beginQuote(body);
    Outcome<Json> reply = co_await attempt(repository_->quote(body));
    if (!self || !isCurrent(request)) co_return;
    if (reply.ok()) {
        // The code in the reply decides, not the one that was sent. If it is empty, no voucher is
        // held, the field is emptied and the reply still serves as the quote. couponCode_ has to
        // be set before currentKey() is called below, as the key is built from it.
        const QString echoed = json::text(json::at(*reply.value, "coupon_code"));
        couponCode_ = echoed.isEmpty() ? std::nullopt : std::optional<QString>(echoed);
        couponField_->setText(echoed);
        quote_ = *reply.value;
        // The quote answers the voucher the server applied, which is now the one held.
        quoteKey_ = currentKey();
        endQuote(request);
        if (couponCode_) {
            MessageBar::show(this, QStringLiteral("Voucher ") + *couponCode_ + QStringLiteral(" applied successfully!"));
        } else {
            MessageBar::show(this, QStringLiteral("This voucher could not be applied."));
        }
        co_return;
    }
    // The field keeps its text here, so a mistyped code can be corrected rather than typed again.
    couponCode_.reset();
    MessageBar::showError(this, errorText(reply.error));
    endQuote(request);
    // The quote on show may still hold a coin discount the order would no longer get.
    co_await refreshQuote();
}

void CheckoutDialog::removeCoupon() {
    couponCode_.reset();
    couponField_->clear();
    sync();
    fireAndForget(refreshQuote());
}

// The counterpart of applyCoupon(): switching coins on drops the held voucher, so a request does
// not carry both. A voucher reply still on its way cannot bring the voucher back either, since
// refreshQuote() raises the sequence number and that reply is then ignored.
void CheckoutDialog::setUseCoins(bool on) {
    useCoins_ = on;
    if (on && couponCode_) {
        couponCode_.reset();
        couponField_->clear();
        MessageBar::show(this, QStringLiteral("CareCoins applied. Voucher removed (cannot be combined)."));
    }
    sync();
    fireAndForget(refreshQuote());
}

// After a save everything is loaded again rather than the new address being added to the list. The
// chosen address is then picked afresh from the new list, so an earlier choice may change.
QCoro::Task<void> CheckoutDialog::addAddress() {
    QPointer<CheckoutDialog> self(this);
    const bool saved = co_await AddressEditorDialog::edit(this, services_);
    if (!self || closed_ || !saved) co_return;
    co_await loadInitialData();
}

// Places the order, then opens the payment for the session the server returns. There are three
// ends: an error is shown and the dialog can be used again, a successful payment closes it, and an
// unsuccessful one keeps it open with a new quote.
QCoro::Task<void> CheckoutDialog::pay() {
    QPointer<CheckoutDialog> self(this);
    if (paying_) co_return;
    if (!addressId_) {
        MessageBar::show(this, QStringLiteral("Select a delivery address or add a new one."));
        co_return;
    }
    // Pay was enabled by the last sync(), but the cart may have changed since then. In that case
    // the price is asked for again, and the order goes on only if the new quote answers the choice
    // as it is now.
    if (!quote_ || quoteKey_ != currentKey()) {
        co_await refreshQuote();
        if (!self || !quote_ || quoteKey_ != currentKey()) co_return;
    }
    // From here until it is cleared, a second pay() returns at once, reject() does nothing, and
    // Pay and the close button are disabled. Every path that leaves the dialog open has to clear
    // it, or the dialog could not be closed by the user.
    paying_ = true;
    sync();
    const Json body = requestBody();
    // Noted before the order is sent, so that orderPlaced() gets the products that were in this
    // order even if the cart changes during the payment.
    QStringList orderedIds;
    for (const Json& item : json::at(body, "items")) orderedIds << json::text(json::at(item, "medicine_id"));
    std::exception_ptr failure;
    std::optional<PaymentOutcome> outcome;
    try {
        const Json reply = co_await repository_->placeOrder(body);
        if (!self || closed_) co_return;
        const Json& session = json::at(reply, "payment_session");
        // Thrown inside the try so that a reply without a session takes the same path as a failed
        // request and ends in the same message.
        if (!session.is_object()) throw PlainError(QStringLiteral("Secure in-app payment session was not returned by the server."));
        const PaymentSession parsed = PaymentSession::fromMap(session, repository_->baseUrl());
        outcome = co_await showInAppRazorpayCheckout(this, services_, QStringLiteral("Back to cart"), parsed);
    } catch (...) {
        // Only stored here. The error may arrive when the dialog is already gone, so it is shown
        // after the test for that below, which covers the failed and the normal path together.
        failure = std::current_exception();
    }
    if (!self || closed_) co_return;
    if (failure) {
        MessageBar::showError(this, QStringLiteral("Checkout could not be prepared: ") + errorText(failure));
        paying_ = false;
        sync();
        co_return;
    }
    if (outcome && outcome->success) {
        state_.orderPlaced(orderedIds);
        // This dialog is about to close, so the message goes to its parent. The parent is read
        // before accept(), while the dialog is certain to be there.
        QWidget* over = parentWidget();
        paying_ = false;
        accept();
        if (over) MessageBar::show(over, QStringLiteral("🎉 Payment successful! Your order is placed and CareCoins rewarded."));
        co_return;
    }
    // The payment did not succeed, so the order is priced again. paying_ stays set during that
    // request, which keeps Pay and the close button disabled until the new quote is in or has
    // failed.
    sync();
    co_await refreshQuote();
    if (!self || closed_) co_return;
    paying_ = false;
    sync();
}

// ---- drawing ----

void CheckoutDialog::sync() {
    // Brings all widgets in line with the fields. It sends no request and may be called at any
    // time after build(); the parts that are costly to draw compare a signature or a copy and do
    // nothing when their data is the same.
    body_->setCurrentWidget(loading_ ? progress_ : body_->widget(1));
    close_->setEnabled(!paying_);
    syncAddresses();
    syncVoucher();
    setShown(coinsBox_, coins_ > 0);
    // Both places marked %1 get the same number, as one coin is shown as one rupee: a balance of
    // 120 reads "You have 120 Coins available (Save ₹120)".
    coinsText_->setText(QStringLiteral("You have %1 Coins available (Save ₹%1)").arg(coins_));
    coinsSwitch_->setChecked(useCoins_);
    setShown(quotingBar_, quoting_);
    syncSummary();
    if (paying_) {
        pay_->setIcon(QIcon());
        pay_->setText(QStringLiteral("Opening secure checkout…"));
    } else {
        pay_->setIcon(MaterialIcons::icon(u"lock", Qt::white, 18));
        pay_->setText(cr::payLabel(quote_));
    }
    // Having a quote is not enough; it must be for the choice now on screen. After a switch from
    // one address to another the old quote is still held, but its key differs, so Pay stays
    // disabled until the new reply.
    const bool current = quote_ && quoteKey_ == currentKey();
    pay_->setEnabled(!paying_ && !quoting_ && current);
}

void CheckoutDialog::syncAddresses() {
    const AppThemeData& theme = AppTheme::current();
    const AppColors& c = theme.colors;
    // The cards are made again only when the list changed; a new choice restyles them in place.
    QString signature;
    for (const Json& a : addresses_) signature += QString::fromUtf8(json::dump(a));
    if (property("addressSignature").toString() != signature || addressGroup_->buttons().size() != int(addresses_.size())) {
        setProperty("addressSignature", signature);
        // In this dialog only the address radios carry this property, so it tells whether the
        // focus sits in the list that is about to go. It has to be read before clearLayout() hides
        // those radios, as hiding takes the focus away.
        QWidget* focused = QApplication::focusWidget();
        const bool hadFocus = focused && focused->property("addressId").isValid();
        // The old radios are deleted later, not now. Left in the group, they would still be listed
        // by buttons() and share their ids with the new ones, which start at 0 again.
        for (QAbstractButton* b : addressGroup_->buttons()) addressGroup_->removeButton(b);
        clearLayout(addressList_);
        QWidget* host = addressList_->parentWidget();
        for (std::size_t i = 0; i < addresses_.size(); ++i) {
            const Json& address = addresses_[i];
            const QString id = json::has(address, "id") ? json::text(json::at(address, "id")) : QString();
            auto* card = new QFrame(host);
            card->setObjectName(QStringLiteral("checkoutAddress_%1").arg(i));
            card->setCursor(Qt::PointingHandCursor);
            auto* row = new QHBoxLayout(card);
            row->setContentsMargins(12, 10, 12, 10);
            row->setSpacing(10);
            auto* radio = new QRadioButton(card);
            radio->setObjectName(QStringLiteral("checkoutAddressRadio_%1").arg(i));
            radio->setProperty("addressId", id);
            const QString labelText = json::has(address, "label") ? json::text(json::at(address, "label")) : QStringLiteral("Address");
            radio->setAccessibleName(labelText + QStringLiteral(", ") + cr::addressSummary(address));
            addressGroup_->addButton(radio, int(i));
            row->addWidget(radio, 0, Qt::AlignTop);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto* first = new QHBoxLayout;
            first->setSpacing(6);
            auto* symbol = new QLabel(card);
            MaterialIcons::setOn(symbol, cr::addressSymbol(labelText), c.primary, 18);
            first->addWidget(symbol);
            TextStyle bold = theme.text.bodyLarge;
            bold.weight = 700;
            first->addWidget(label(labelText, bold, card));
            if (json::isTrue(address, "is_default")) {
                QLabel* chip = label(QStringLiteral("Default"), theme.text.labelSmall, card);
                chip->setWordWrap(false);
                chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 1px 8px; }")
                                        .arg(AppTheme::cssColor(c.primaryContainer)));
                first->addWidget(chip);
            }
            first->addStretch(1);
            texts->addLayout(first);
            TextStyle muted = theme.text.bodySmall;
            muted.color = c.onSurfaceVariant;
            texts->addWidget(label(cr::addressSummary(address), muted, card, QStringLiteral("checkoutAddressText_%1").arg(i)));
            row->addLayout(texts, 1);
            card->setProperty("cardRadio", QVariant::fromValue(radio));
            card->installEventFilter(this);
            addressList_->addWidget(card);
        }
        if (hadFocus && addressGroup_->button(0)) addressGroup_->button(0)->setFocus();
    }
    for (QAbstractButton* radio : addressGroup_->buttons()) {
        // addressId_ decides, not the radio's own state. A click on a card without an id checks
        // its radio, but addressId_ is then empty, so this loop unchecks it again and no card
        // looks chosen.
        const bool selected = addressId_ && radio->property("addressId").toString() == *addressId_;
        if (radio->isChecked() != selected) {
            // An exclusive group keeps one checked: let go of it to show none chosen.
            addressGroup_->setExclusive(false);
            radio->setChecked(selected);
            addressGroup_->setExclusive(true);
        }
        QWidget* card = radio->parentWidget();
        card->setStyleSheet(QStringLiteral("#%1 { border: %2px solid %3; border-radius: 14px; background: %4; }")
                                .arg(card->objectName())
                                .arg(selected ? 2 : 1)
                                .arg(AppTheme::cssColor(selected ? c.primary : c.outlineVariant),
                                     selected ? AppTheme::cssColor(AppTheme::withOpacity(c.primaryContainer, 0.5)) : QStringLiteral("white")));
    }
    setShown(noAddress_, addresses_.empty());
}

// Shows either the entry row with the offers or the row of the applied voucher, depending on
// whether couponCode_ is set. The chips are made again only when the list differs from the one
// last drawn.
void CheckoutDialog::syncVoucher() {
    setShown(couponEntry_, !couponCode_);
    setShown(couponApplied_, couponCode_.has_value());
    couponAppliedText_->setText(QStringLiteral("Voucher ") + couponCode_.value_or(QString()) + QStringLiteral(" applied"));
    apply_->setEnabled(!quoting_);
    const bool showOffers = !couponCode_ && !vouchers_.empty();
    setShown(offersCaption_, showOffers);
    setShown(offers_, showOffers);
    if (shownOffers_ == vouchers_) return;
    shownOffers_ = vouchers_;
    clearLayout(offers_->layout());
    const AppColors& c = AppTheme::current().colors;
    int i = 0;
    for (const Json& offer : vouchers_) {
        const QString code = json::text(json::at(offer, "code"));
        const QString description = json::text(json::at(offer, "description"));
        auto* chip = new QPushButton(offers_);
        chip->setObjectName(QStringLiteral("checkoutOffer_%1").arg(i++));
        chip->setProperty("variant", "chip");
        chip->setAutoDefault(false);
        chip->setIcon(MaterialIcons::icon(u"add_circle_outline", c.primary, 16));
        chip->setLayoutDirection(Qt::RightToLeft);
        // A button takes a single & as the mark of a shortcut key and does not draw it. Doubled,
        // "A & B" becomes "A && B" and appears as "A & B". The accessible name is not read that
        // way and keeps the plain text.
        chip->setText(QString(code + QStringLiteral(" • ") + description).replace(QLatin1Char('&'), QStringLiteral("&&")));
        chip->setAccessibleName(code + QStringLiteral(" • ") + description);
        offers_->layout()->addWidget(chip);
        // The code is captured by value because the loop's variable is gone by the time the chip
        // is clicked.
        connect(chip, &QPushButton::clicked, this, [this, code] { fireAndForget(applyCoupon(code)); });
    }
}

// Draws the summary from the held quote, but only when the quote or the voucher differs from the
// last drawing. Without a quote the signature is empty: the card is hidden, and its rows are
// cleared once rather than at every sync().
void CheckoutDialog::syncSummary() {
    setShown(summary_, quote_.has_value());
    const QString signature = quote_ ? QString::fromUtf8(json::dump(*quote_)) + couponCode_.value_or(QString()) : QString();
    if (property("summarySignature").toString() == signature) return;
    setProperty("summarySignature", signature);
    clearLayout(summaryLayout_);
    if (!quote_) return;
    const AppThemeData& theme = AppTheme::current();
    const AppColors& c = theme.colors;
    const Json& q = *quote_;
    const qint64 earn = cr::earnedCoins(cr::amount(q, "subtotal_amount"));
    auto* headingRow = new QHBoxLayout;
    TextStyle big = theme.text.titleLarge;
    big.weight = 900;
    headingRow->addWidget(label(QStringLiteral("Order summary"), big, summary_), 1);
    if (earn > 0) {
        auto* pillFrame = new QFrame(summary_);
        pillFrame->setObjectName(QStringLiteral("checkoutEarnPillFrame"));
        // The rule names the frame because QLabel is itself a QFrame: a bare QFrame rule would
        // give the labels inside the same background and corners.
        pillFrame->setStyleSheet(QStringLiteral("QFrame#checkoutEarnPillFrame { background: #FB8C00; border-radius: 10px; }"));
        auto* pillRow = new QHBoxLayout(pillFrame);
        pillRow->setContentsMargins(8, 2, 8, 2);
        pillRow->setSpacing(3);
        pillRow->addWidget(MaterialIcons::label(u"star", Qt::white, 14, pillFrame));
        QLabel* pill = label(QStringLiteral("+%1 Coins").arg(earn), theme.text.labelSmall, pillFrame, QStringLiteral("checkoutEarnPill"));
        pill->setWordWrap(false);
        pill->setStyleSheet(QStringLiteral("QLabel { color: white; }"));
        pillRow->addWidget(pill);
        headingRow->addWidget(pillFrame, 0, Qt::AlignVCenter);
    }
    summaryLayout_->addLayout(headingRow);
    // Draws one amount of the quote. A green or amber tint colours caption and amount alike; a
    // bold row without a tint gets the primary colour on the amount alone. In bold rows the amount
    // is also 2 pixels larger than its caption.
    const auto amountRow = [&](const cr::SummaryRow& row, const QString& name) {
        auto* line = new QHBoxLayout;
        TextStyle left = row.bold ? theme.text.titleMedium : theme.text.bodyMedium;
        left.weight = row.bold ? 800 : 500;
        TextStyle right = left;
        if (row.bold) right.pixelSize += 2;
        const QColor tint = row.tint == cr::SummaryRow::Tint::Green ? kGreen : row.tint == cr::SummaryRow::Tint::Amber ? kAmber : QColor();
        if (tint.isValid()) {
            left.color = tint;
            right.color = tint;
        } else if (row.bold) {
            right.color = c.primary;
        }
        QLabel* caption = label(row.label, left, summary_);
        line->addWidget(caption, 1);
        QLabel* value = label(cr::money(row.amount, row.negative), right, summary_, name);
        value->setWordWrap(false);
        // The summary card's frame is styled, so the colours go in as style too.
        if (tint.isValid()) caption->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(tint)));
        if (right.color.isValid()) value->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(right.color)));
        line->addWidget(value);
        summaryLayout_->addLayout(line);
    };
    const StoreRecords::Cart& cart = state_.cart();
    int lineIndex = 0;
    for (const Json& product : products_) {
        const int qty = cart.quantity(StoreRecords::idOf(product));
        // Products no longer in the cart are left out, and lineIndex counts only the lines drawn.
        // With quantities 2, 0 and 1 the first product is checkoutLine_0 and the third
        // checkoutLine_1.
        if (qty < 1) continue;
        auto* line = new QHBoxLayout;
        QLabel* name = label(json::str(product, "name", QStringLiteral("Medicine")) + QStringLiteral(" × ") + QString::number(qty),
                             theme.text.bodySmall, summary_);
        // Limits a long name to two lines: with a line spacing of 16 pixels the label is at most
        // 34 high.
        name->setMaximumHeight(QFontMetrics(name->font()).lineSpacing() * 2 + 2);
        line->addWidget(name, 1);
        // The line amounts are worked out here from the sale price, for example 45 × 3 = 135,
        // whereas the rows under the divider come from the server's quote.
        QLabel* value = label(cr::money(StoreRecords::salePrice(product) * qty), theme.text.bodySmall, summary_,
                              QStringLiteral("checkoutLine_%1").arg(lineIndex++));
        value->setWordWrap(false);
        line->addWidget(value);
        summaryLayout_->addLayout(line);
    }
    auto* divider = new QFrame(summary_);
    divider->setFrameShape(QFrame::HLine);
    summaryLayout_->addWidget(divider);
    const std::vector<cr::SummaryRow> rows = cr::summaryRows(q, couponCode_);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A bold row gets a divider above it, which sets it apart from the amounts before it.
        if (rows[i].bold) {
            auto* lastDivider = new QFrame(summary_);
            lastDivider->setFrameShape(QFrame::HLine);
            summaryLayout_->addWidget(lastDivider);
        }
        amountRow(rows[i], QStringLiteral("checkoutRow_") + rows[i].label);
    }
    if (earn > 0) {
        TextStyle note = theme.text.bodySmall;
        note.weight = 700;
        note.color = kAmber;
        auto* noteFrame = new QFrame(summary_);
        noteFrame->setObjectName(QStringLiteral("checkoutEarnNoteFrame"));
        noteFrame->setStyleSheet(QStringLiteral("QFrame#checkoutEarnNoteFrame { background: #FFF8E1; border: 1px solid #FFE082; border-radius: 10px; }"));
        auto* noteRow = new QHBoxLayout(noteFrame);
        noteRow->setContentsMargins(8, 8, 8, 8);
        noteRow->setSpacing(6);
        noteRow->addWidget(MaterialIcons::label(u"star", kAmber, 18, noteFrame), 0, Qt::AlignTop);
        QLabel* earnNote = label(QStringLiteral("🎉 You will earn 10% (%1 CareCoins) on this order (₹299+ purchase)!").arg(earn), note,
                                 noteFrame, QStringLiteral("checkoutEarnNote"));
        noteRow->addWidget(earnNote, 1);
        summaryLayout_->addWidget(noteFrame);
    }
    auto* eta = new QFrame(summary_);
    eta->setStyleSheet(QStringLiteral("QFrame { background: %1; border-radius: 10px; }")
                           .arg(AppTheme::cssColor(AppTheme::withOpacity(c.primaryContainer, 0.5))));
    auto* etaRow = new QHBoxLayout(eta);
    etaRow->setContentsMargins(10, 8, 10, 8);
    auto* truck = new QLabel(eta);
    MaterialIcons::setOn(truck, u"local_shipping", c.primary, 20);
    etaRow->addWidget(truck);
    TextStyle bold = theme.text.bodyMedium;
    bold.weight = 700;
    etaRow->addWidget(label(QStringLiteral("Expected delivery by ") + cr::etaLabel(quote_), bold, eta, QStringLiteral("checkoutEta")), 1);
    // Like the other parts, this frame sits in summaryLayout_, which is where clearLayout() finds
    // it at the next redraw. A widget given only summary_ as its parent would stay behind under
    // the new rows.
    summaryLayout_->addWidget(eta);
}
