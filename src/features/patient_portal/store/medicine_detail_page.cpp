/*
 * Builds the product page once, then redraws it from a few held values: the product record, the
 * quantity, the wishlist flag and the chosen picture index. The constructor draws the record it
 * was given and then starts load(), which swaps in the fetched record when one arrives. fill()
 * redraws the product and ends by calling syncThumbnails() and syncPurchase(), while cart and
 * wishlist changes need just syncPurchase(). Cart and wishlist changes go through the shared
 * PharmacyState and are read back from it before they are shown. The three coroutines hold a
 * QPointer to the page, because it may be destroyed while they wait for a reply.
 */
#include "features/patient_portal/store/medicine_detail_page.h"

#include "core/api/api_errors.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/images/remote_image_loader.h"
#include "core/navigation/navigator.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/loading_pane.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/visibility.h"
#include "core/widgets/plain_label.h"
#include "features/patient_portal/store/store_records.h"
#include "features/patient_portal/store/store_state.h"
#include "features/patient_portal/store/store_page_parts.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace sr = StoreRecords;

namespace {

// Marks a product that is in the wishlist, on both the app bar heart and the wishlist button; the
// unset state uses theme colours instead.
const QColor kHeartRed(0xd3, 0x2f, 0x2f);

// Labels start empty. Those that depend on the product get their text from fill() or
// syncPurchase(), and fixed headings get theirs right after creation.
QLabel* textLabel(const TextStyle& style, QWidget* parent, const QString& name) {
    return PlainLabel::wrapped(QString(), style, parent, name);
}

// Makes the square minus and plus buttons. Colours are read from the theme at this moment and
// written into the icon and style sheet, so they stay as they were when the page was built.
QToolButton* stepButton(const char16_t* symbol, const QString& name, QWidget* parent) {
    const AppColors& c = AppTheme::current().colors;
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(MaterialIcons::icon(QString::fromUtf16(symbol), c.primary, 16));
    b->setFixedSize(29, 29);
    b->setCursor(Qt::PointingHandCursor);
    // The zero padding and minimum sizes override whatever a wider style sheet may set for tool
    // buttons, which could otherwise push the button past its 29 pixel square.
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 8px; padding: 0px; min-width: 0px;"
                                        " min-height: 0px; }")
                         .arg(AppTheme::cssColor(c.primaryContainer)));
    return b;
}

// Handed to the big picture's view as its painting function. The symbol's side is a third of the
// shorter edge, so a 600 by 330 area gets a 110 pixel symbol in the middle.
void paintLargeMedicine(QPainter& p, const QRect& r) {
    const AppColors& c = AppTheme::current().colors;
    const int side = std::min(r.width(), r.height()) / 3;
    QRect symbol(0, 0, side, side);
    symbol.moveCenter(r.center());
    MaterialIcons::paint(p, QRectF(symbol), u"medication", AppTheme::withOpacity(c.primary, 0.25));
}

// Handed to each thumbnail's view. Those views are 70 pixels square, so the inset of 20 on each
// side leaves a 30 pixel symbol.
void paintMissingPicture(QPainter& p, const QRect& r) {
    const AppColors& c = AppTheme::current().colors;
    MaterialIcons::paint(p, QRectF(r).adjusted(20, 20, -20, -20), u"broken_image", c.outline);
}

}  // namespace

// medicineId_ is the key for every later store call, and the parameter it came from has been moved
// away, so the body must use the member. The references to services and state are kept, so both
// must outlive the page.
MedicineDetailPage::MedicineDetailPage(ServiceRegistry& services, PharmacyState& state, QString medicineId, Json product,
                                       std::function<void()> openCart, QWidget* parent)
    : QWidget(parent),
      services_(services),
      state_(state),
      medicineId_(std::move(medicineId)),
      product_(std::move(product)),
      openCart_(std::move(openCart)) {
    setObjectName(QStringLiteral("medicineDetailPage"));
    // Both values are read before fill(), whose last step draws the stepper, the main button and
    // the hearts from them.
    qty_ = state_.quantity(medicineId_);
    inWishlist_ = state_.inWishlist(medicineId_);
    // build() must come first, since fill() writes into the widgets it makes. Filling before the
    // request starts means there is something to show if the request fails.
    build();
    fill();
    fireAndForget(load(true));
}

// Creates the widget tree and the connections, and must run exactly once. Nothing product-specific
// is set here apart from reading product_ inside the plus handler at click time.
void MedicineDetailPage::build() {
    const AppThemeData& theme = AppTheme::current();
    const AppColors& c = theme.colors;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new AppBar(QStringLiteral("Product details"), this);
    QToolButton* back = bar->addBackButton();
    refresh_ = StorePageParts::refreshButton(bar, QStringLiteral("medicineRefresh"), QSize(22, 22));
    bar->addAction(refresh_);
    heart_ = new QToolButton(bar);
    heart_->setObjectName(QStringLiteral("medicineHeart"));
    heart_->setIconSize(QSize(22, 22));
    heart_->setAutoRaise(true);
    bar->addAction(heart_);
    outer->addWidget(bar);

    stack_ = new QStackedWidget(this);
    // The stack holds two pages, the progress pane and the scrolling content, and load() switches
    // between them.
    progress_ = LoadingPane::create(stack_, QStringLiteral("medicineProgress"), QStringLiteral("Loading the medicine"));
    stack_->addWidget(progress_);

    // placeTop() repeats the 1220 limit and the two 20 pixel side margins when it works out the
    // free width, so a change here needs the same change there.
    ScrollColumn page = scrollColumn(stack_, 1220, QMargins(20, 18, 20, 24));
    content_ = page.scroll;
    QVBoxLayout* column = page.layout;
    column->setSpacing(14);
    stack_->addWidget(content_);
    outer->addWidget(stack_, 1);

    // Gallery.
    auto* topHost = new QWidget(page.column);
    // The direction is provisional: placeTop() flips it between stacked and side by side according
    // to the page width.
    top_ = new QBoxLayout(QBoxLayout::TopToBottom, topHost);
    top_->setContentsMargins(0, 0, 0, 0);
    top_->setSpacing(18);
    gallery_ = new QFrame(topHost);
    auto* galleryLayout = new QVBoxLayout(gallery_);
    galleryLayout->setContentsMargins(0, 0, 0, 0);
    galleryLayout->setSpacing(10);
    pictureBox_ = new QFrame(gallery_);
    pictureBox_->setObjectName(QStringLiteral("medicinePictureBox"));
    pictureBox_->setStyleSheet(QStringLiteral("#medicinePictureBox { background: white; border: 1px solid %1; border-radius: 24px; }")
                                   .arg(AppTheme::cssColor(c.outlineVariant)));
    auto* boxLayout = new QVBoxLayout(pictureBox_);
    boxLayout->setContentsMargins(16, 16, 16, 16);
    picture_ = new RemoteImageView(services_.get<RemoteImageLoader>(), &paintLargeMedicine, pictureBox_);
    picture_->setObjectName(QStringLiteral("medicinePicture"));
    picture_->setFitWhole(true);
    boxLayout->addWidget(picture_);
    galleryLayout->addWidget(pictureBox_);
    thumbnails_ = new QWidget(gallery_);
    thumbnails_->setObjectName(QStringLiteral("medicineThumbnails"));
    thumbnailRow_ = new QHBoxLayout(thumbnails_);
    thumbnailRow_->setContentsMargins(0, 0, 0, 0);
    thumbnailRow_->setSpacing(9);
    // Leaves 4 pixels more than the 76 pixel thumbnails need.
    thumbnails_->setFixedHeight(80);
    // This stretch must stay the last item of the row. syncThumbnails() inserts thumbnails in
    // front of it and treats count() - 1 as the number of thumbnails.
    thumbnailRow_->addStretch(1);
    galleryLayout->addWidget(thumbnails_);
    // Takes up the spare height when the purchase panel beside it is taller, so the picture and
    // thumbnails stay at the top.
    galleryLayout->addStretch(1);
    top_->addWidget(gallery_);

    // Purchase panel.
    auto* panel = new QFrame(topHost);
    panel->setObjectName(QStringLiteral("medicinePanel"));
    panel->setProperty("card", true);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(20, 20, 20, 20);
    panelLayout->setSpacing(10);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    category_ = textLabel(theme.text.labelLarge, panel, QStringLiteral("medicineCategory"));
    // Without wrapping the chip keeps to one line and takes the width of its text; the same goes
    // for the discount chip.
    category_->setWordWrap(false);
    category_->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; padding: 3px 10px; }")
                                 .arg(AppTheme::cssColor(c.primaryContainer)));
    discount_ = textLabel(theme.text.labelLarge, panel, QStringLiteral("medicineDiscount"));
    discount_->setWordWrap(false);
    discount_->setStyleSheet(QStringLiteral("QLabel { background: #FFE0B2; border-radius: 10px; padding: 3px 10px; }"));
    chips->addWidget(category_);
    chips->addWidget(discount_);
    chips->addStretch(1);
    panelLayout->addLayout(chips);
    TextStyle headline = theme.text.headlineSmall;
    headline.weight = 800;
    name_ = textLabel(headline, panel, QStringLiteral("medicineName"));
    panelLayout->addWidget(name_);
    TextStyle muted = theme.text.bodyMedium;
    muted.color = c.onSurfaceVariant;
    brand_ = textLabel(muted, panel, QStringLiteral("medicineBrand"));
    composition_ = textLabel(muted, panel, QStringLiteral("medicineComposition"));
    panelLayout->addWidget(brand_);
    panelLayout->addWidget(composition_);
    auto* priceRow = new QHBoxLayout;
    priceRow->setSpacing(10);
    TextStyle priceStyle = theme.text.headlineSmall;
    priceStyle.weight = 800;
    priceStyle.color = c.primary;
    price_ = textLabel(priceStyle, panel, QStringLiteral("medicinePrice"));
    price_->setWordWrap(false);
    mrp_ = textLabel(muted, panel, QStringLiteral("medicineMrp"));
    mrp_->setWordWrap(false);
    // The font is taken from the label after its text style was applied, so striking it out keeps
    // the family and size.
    QFont struck = mrp_->font();
    struck.setStrikeOut(true);
    mrp_->setFont(struck);
    priceRow->addWidget(price_);
    priceRow->addWidget(mrp_, 0, Qt::AlignBottom);
    priceRow->addStretch(1);
    panelLayout->addLayout(priceRow);
    stockBox_ = new QFrame(panel);
    stockBox_->setObjectName(QStringLiteral("medicineStockBox"));
    auto* stockLayout = new QHBoxLayout(stockBox_);
    stockLayout->setContentsMargins(12, 8, 12, 8);
    auto* verified = new QLabel(stockBox_);
    MaterialIcons::setOn(verified, u"verified", c.primary, 18);
    stockLayout->addWidget(verified);
    stock_ = textLabel(theme.text.bodyMedium, stockBox_, QStringLiteral("medicineStock"));
    stockLayout->addWidget(stock_, 1);
    panelLayout->addWidget(stockBox_);

    auto* stepper = new QHBoxLayout;
    stepper->setSpacing(12);
    minus_ = stepButton(u"remove", QStringLiteral("medicineMinus"), panel);
    minus_->setToolTip(QStringLiteral("One less"));
    qtyLabel_ = textLabel(theme.text.titleMedium, panel, QStringLiteral("medicineQty"));
    qtyLabel_->setWordWrap(false);
    // Room for short numbers, so that the plus button does not shift under the pointer when the
    // count goes from one digit to another.
    qtyLabel_->setMinimumWidth(28);
    qtyLabel_->setAlignment(Qt::AlignCenter);
    plus_ = stepButton(u"add", QStringLiteral("medicinePlus"), panel);
    plus_->setToolTip(QStringLiteral("One more"));
    stepper->addWidget(minus_);
    stepper->addWidget(qtyLabel_);
    stepper->addWidget(plus_);
    stepper->addStretch(1);
    panelLayout->addLayout(stepper);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // Text, icon and enabled state are left to syncPurchase(), because this button changes its
    // meaning with the quantity.
    main_ = new QPushButton(panel);
    main_->setObjectName(QStringLiteral("medicineMain"));
    main_->setProperty("variant", "filled");
    main_->setFixedHeight(50);
    buy_ = new QPushButton(MaterialIcons::icon(u"bolt", c.primary, 18), QStringLiteral("Buy now • Pay securely"), panel);
    buy_->setObjectName(QStringLiteral("medicineBuy"));
    buy_->setProperty("variant", "outlined");
    buy_->setFixedHeight(50);
    buttons->addWidget(main_, 1);
    buttons->addWidget(buy_, 1);
    panelLayout->addLayout(buttons);
    wishlist_ = new QPushButton(panel);
    wishlist_->setObjectName(QStringLiteral("medicineWishlist"));
    wishlist_->setProperty("variant", "outlined");
    wishlist_->setFixedHeight(48);
    panelLayout->addWidget(wishlist_);
    TextStyle heading = theme.text.titleMedium;
    heading.weight = 700;
    QLabel* pinHeading = textLabel(heading, panel, QStringLiteral("medicinePinHeading"));
    pinHeading->setText(QStringLiteral("Deliver to your pincode"));
    panelLayout->addWidget(pinHeading);
    auto* pinRow = new QHBoxLayout;
    pincode_ = new QLineEdit(panel);
    pincode_->setObjectName(QStringLiteral("medicinePincode"));
    pincode_->setPlaceholderText(QStringLiteral("6-digit pincode"));
    pincode_->setMaxLength(6);
    // The pattern accepts zero to six digits so that the field can be typed into and cleared step
    // by step. The exact length is tested in checkDelivery(). The field owns the validator.
    pincode_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), pincode_));
    pincode_->setInputMethodHints(Qt::ImhDigitsOnly);
    pincode_->setMinimumHeight(40);
    // Ties the heading to the field, so that assistive tools can announce it as the field's label.
    pinHeading->setBuddy(pincode_);
    check_ = new QPushButton(QStringLiteral("Check"), panel);
    check_->setObjectName(QStringLiteral("medicineCheck"));
    check_->setProperty("variant", "raised");
    check_->setMinimumHeight(40);
    pinRow->addWidget(pincode_, 1);
    pinRow->addWidget(check_);
    panelLayout->addLayout(pinRow);
    TextStyle estimateStyle = theme.text.bodyMedium;
    estimateStyle.weight = 700;
    estimateStyle.color = c.primary;
    estimate_ = textLabel(estimateStyle, panel, QStringLiteral("medicineEstimate"));
    // Stays hidden until checkDelivery() has a first estimate to show.
    estimate_->hide();
    panelLayout->addWidget(estimate_);
    panelLayout->addStretch(1);
    // The gallery is item 0 of this layout and the panel item 1. placeTop() sets their stretch by
    // these indexes, so the order of the two addWidget() calls matters.
    top_->addWidget(panel);
    column->addWidget(topHost);

    // Text sections: a card shows only when its text holds more than blanks.
    const QStringList titles{QStringLiteral("About this medicine"), QStringLiteral("Uses"), QStringLiteral("Directions"),
                             QStringLiteral("Warnings"), QStringLiteral("Manufacturer & pack"), QStringLiteral("Return policy")};
    // Cards are tied to their texts by position alone: index 3 is the warnings card here and the
    // warnings text in fill(). A new or moved title needs the same change in the list there.
    for (int i = 0; i < titles.size(); ++i) {
        auto* card = new QFrame(page.column);
        card->setObjectName(QStringLiteral("medicineInfo%1").arg(i));
        card->setProperty("card", true);
        auto* cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(18, 16, 18, 16);
        cardLayout->setSpacing(6);
        TextStyle cardTitle = theme.text.titleMedium;
        cardTitle.weight = 800;
        QLabel* t = textLabel(cardTitle, card, QStringLiteral("medicineInfoTitle%1").arg(i));
        t->setText(titles.at(i));
        cardLayout->addWidget(t);
        TextStyle body = theme.text.bodyMedium;
        body.color = c.onSurfaceVariant;
        body.lineHeight = 1.55;
        QLabel* text = textLabel(body, card, QStringLiteral("medicineInfoText%1").arg(i));
        // Lets the reader mark and copy the text with the mouse.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        cardLayout->addWidget(text);
        column->addWidget(card);
        infoCards_ << card;
        infoTexts_ << text;
    }
    column->addStretch(1);

    // A refresh passes false, so the content stays on screen while the request runs.
    connect(refresh_, &QToolButton::clicked, this, [this] { fireAndForget(load(false)); });
    FormKeys::reloadOn(this, [this] { fireAndForget(load(false)); });
    connect(heart_, &QToolButton::clicked, this, [this] { fireAndForget(toggleWishlist()); });
    connect(wishlist_, &QPushButton::clicked, this, [this] { fireAndForget(toggleWishlist()); });
    // The guard stops at zero before the store is asked. Stock is not looked at here, so units can
    // still be taken off a product that has run out.
    connect(minus_, &QToolButton::clicked, this, [this] {
        if (qty_ > 0) setQuantity(qty_ - 1);
    });
    // Stock is read from product_ at the time of the click, so a record that load() has replaced
    // counts at once. The upper limit is applied in setQuantity().
    connect(plus_, &QToolButton::clicked, this, [this] {
        if (sr::inStock(product_)) setQuantity(qty_ + 1);
    });
    connect(main_, &QPushButton::clicked, this, &MedicineDetailPage::mainAction);
    connect(buy_, &QPushButton::clicked, this, &MedicineDetailPage::buyNow);
    connect(check_, &QPushButton::clicked, this, [this] { fireAndForget(checkDelivery()); });
    FormKeys::returnRuns(this, check_, {pincode_});
    // The thumbnails do not exist yet; when syncThumbnails() makes them, it links them in between
    // the heart and the minus button.
    FormKeys::tabOrder({back, refresh_, heart_, minus_, plus_, main_, buy_, wishlist_, pincode_, check_});
    FormKeys::focusOnShow(this, main_);
    // Needs both items in top_, so it comes after the gallery and the panel were added. Later
    // calls come from resizeEvent().
    placeTop();
}

// Worked out anew from product_ on each call, so the list follows the record after a reload.
QStringList MedicineDetailPage::pictures() const { return sr::detailPictures(product_); }

// Redraws everything that comes from product_, and can be run again at any time after build().
// Rows and chips without content are hidden instead of leaving a gap or a bare prefix such as
// "by".
void MedicineDetailPage::fill() {
    const QStringList shown = pictures();
    const QString name = json::has(product_, "name") ? json::str(product_, "name") : QStringLiteral("Medicine");
    name_->setText(name);
    const QString category = json::str(product_, "category");
    category_->setText(category);
    setShown(category_, !category.isEmpty());
    const qint64 discount = sr::discountPercent(product_);
    discount_->setText(QString::number(discount) + QStringLiteral("% OFF"));
    setShown(discount_, discount > 0);
    const QString brand = json::str(product_, "brand");
    brand_->setText(QStringLiteral("by ") + brand);
    setShown(brand_, !brand.isEmpty());
    const QString composition = json::str(product_, "composition");
    composition_->setText(composition);
    setShown(composition_, !composition.isEmpty());
    price_->setText(sr::rupees(sr::salePrice(product_)));
    mrp_->setText(QStringLiteral("MRP ") + sr::rupees(sr::mrp(product_)));
    // The struck price appears only when it is really higher. An MRP of 100 against a sale price
    // of 80 is shown, while 100 against 100 is hidden.
    setShown(mrp_, sr::mrp(product_) > sr::salePrice(product_));
    const bool available = sr::inStock(product_);
    stock_->setText(available ? QStringLiteral("In stock • Secure checkout • Trackable delivery")
                              : QStringLiteral("Currently out of stock"));
    const AppColors& c = AppTheme::current().colors;
    // The box colour repeats the stock message: a tint of the primary container when available, a
    // faint error tint when not. It is set here rather than in build() because a reload can change
    // the stock.
    stockBox_->setStyleSheet(QStringLiteral("#medicineStockBox { background: %1; border-radius: 12px; }")
                                 .arg(AppTheme::cssColor(available ? AppTheme::withOpacity(c.primaryContainer, 0.6)
                                                                   : AppTheme::withOpacity(c.error, 0.12))));
    // Must keep the order and the length of the titles in build(), since each entry is written to
    // the label and card with the same index.
    const QStringList texts{sr::aboutText(product_), json::str(product_, "uses"), json::str(product_, "directions"),
                            json::str(product_, "warnings"), sr::manufacturerAndPack(product_),
                            json::str(product_, "return_policy")};
    for (int i = 0; i < texts.size(); ++i) {
        infoTexts_[i]->setText(texts.at(i));
        // Trimming is only for the test: a text of blanks hides its card, while the label itself
        // holds the untrimmed text.
        setShown(infoCards_[i], !texts.at(i).trimmed().isEmpty());
    }
    // A reload may bring fewer pictures than before. With index 4 and three pictures left, the
    // clamp gives 2, the last one. imageIndex_ itself is not changed, and an empty list is caught
    // first because the clamp would then have an upper bound of -1.
    const QString address = shown.isEmpty() ? QString() : shown.at(std::clamp(imageIndex_, 0, int(shown.size()) - 1));
    picture_->setSource(address);
    // Comes after product_ has been drawn, but reads the picture list again itself, so it can also
    // decide whether the thumbnails need rebuilding.
    syncThumbnails();
    syncPurchase();
}

// Redraws what depends on the quantity, the wishlist flag and the stock. It is called after each
// change to qty_ or inWishlist_, and by fill() when the record changes.
void MedicineDetailPage::syncPurchase() {
    const AppColors& c = AppTheme::current().colors;
    const bool available = sr::inStock(product_);
    qtyLabel_->setText(QString::number(qty_));
    // The label shows a bare number and the step buttons show bare symbols, so these names give a
    // screen reader words to speak.
    qtyLabel_->setAccessibleName(QStringLiteral("Quantity ") + QString::number(qty_));
    minus_->setAccessibleName(QStringLiteral("One less"));
    plus_->setAccessibleName(QStringLiteral("One more"));
    // The test must match the one in mainAction(): at zero the button adds a unit, above zero it
    // leads to the cart.
    main_->setText(qty_ == 0 ? QStringLiteral("Add to cart") : QStringLiteral("Go to cart"));
    main_->setIcon(MaterialIcons::icon(qty_ == 0 ? u"add_shopping_cart" : u"shopping_cart_checkout", Qt::white, 18));
    main_->setEnabled(available);
    buy_->setEnabled(available);
    heart_->setIcon(MaterialIcons::icon(inWishlist_ ? u"favorite" : u"favorite_border", inWishlist_ ? kHeartRed : c.onSurface, 22));
    heart_->setToolTip(inWishlist_ ? QStringLiteral("Remove from wishlist") : QStringLiteral("Add to wishlist"));
    // Uses the tooltip just set, so the spoken name follows the wishlist state as well.
    heart_->setAccessibleName(heart_->toolTip());
    wishlist_->setText(inWishlist_ ? QStringLiteral("Saved to wishlist") : QStringLiteral("Add to wishlist"));
    wishlist_->setIcon(MaterialIcons::icon(inWishlist_ ? u"favorite" : u"favorite_border", inWishlist_ ? kHeartRed : c.primary, 18));
}

// Rebuilds the thumbnail buttons when the list of pictures has changed, and otherwise just moves
// the selection border. A click on a thumbnail therefore does not reload the small pictures.
void MedicineDetailPage::syncThumbnails() {
    const QStringList shown = pictures();
    // A single picture needs no choice, so fewer than two give an empty list and the row is
    // hidden.
    const QStringList wanted = shown.size() >= 2 ? shown : QStringList();
    if (wanted != shownThumbnails_) {
        shownThumbnails_ = wanted;
        // Takes items from the front until the trailing stretch is left. With three thumbnails the
        // count runs 4, 3, 2, 1 and the loop ends.
        while (thumbnailRow_->count() > 1) {
            QLayoutItem* item = thumbnailRow_->takeAt(0);
            // Deleting the layout item does not delete its widget, so the button is disposed of
            // separately. deleteLater() waits for the event loop, which matters if the rebuild was
            // set off by one of these buttons.
            if (QWidget* w = item->widget()) w->deleteLater();
            delete item;
        }
        for (int i = 0; i < wanted.size(); ++i) {
            auto* thumb = new QToolButton(thumbnails_);
            thumb->setObjectName(QStringLiteral("medicineThumb%1").arg(i));
            thumb->setFixedSize(76, 76);
            thumb->setCursor(Qt::PointingHandCursor);
            thumb->setAccessibleName(QStringLiteral("Picture %1").arg(i + 1));
            auto* view = new RemoteImageView(services_.get<RemoteImageLoader>(), &paintMissingPicture, thumb);
            // The picture lies on top of the button, so it has to let the mouse through or the
            // button would never see the click.
            view->setAttribute(Qt::WA_TransparentForMouseEvents);
            // A 70 pixel picture inset by 3 in the 76 pixel button leaves the border visible on
            // all four sides.
            view->setGeometry(3, 3, 70, 70);
            view->setCornerRadius(10);
            view->setSource(wanted.at(i));
            // The index is captured by value and stays right because a changed list discards these
            // buttons and makes new ones.
            connect(thumb, &QToolButton::clicked, this, [this, i] { selectPicture(i); });
            thumbnailRow_->insertWidget(i, thumb);
        }
        // Relinks the tab chain from the heart through the new thumbnails to the minus button.
        // With no thumbnails it links the heart to the minus button directly.
        QList<QWidget*> order{heart_};
        for (int i = 0; i < thumbnailRow_->count() - 1; ++i) order << thumbnailRow_->itemAt(i)->widget();
        order << minus_;
        FormKeys::tabOrder(order);
    }
    setShown(thumbnails_, !wanted.isEmpty());
    const AppColors& c = AppTheme::current().colors;
    // Clamped like the index in fill(), so the bordered thumbnail is the one shown large. The
    // inner max keeps the upper bound at 0 when the list is empty.
    const int selected = std::clamp(imageIndex_, 0, std::max(0, int(wanted.size()) - 1));
    for (int i = 0; i < thumbnailRow_->count() - 1; ++i) {
        QWidget* thumb = thumbnailRow_->itemAt(i)->widget();
        // The selected thumbnail gets a 2 pixel border in the primary colour, the others 1 pixel
        // in the outline colour.
        thumb->setStyleSheet(QStringLiteral("QToolButton { background: white; border-radius: 12px; border: %1px solid %2;"
                                            " padding: 0px; min-width: 0px; min-height: 0px; }")
                                 .arg(i == selected ? 2 : 1)
                                 .arg(AppTheme::cssColor(i == selected ? c.primary : c.outline)));
    }
}

// Goes through fill() so that the big picture and the border change together from the same index.
void MedicineDetailPage::selectPicture(int index) {
    imageIndex_ = index;
    fill();
}

void MedicineDetailPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeTop();
}

// The free width is the page, capped at 1220, less the 40 pixels of side margins. A page 940 wide
// gives 900 and goes side by side; 939 gives 899 and stacks. Side by side, the gallery and the
// panel share the width 6 to 5, and the picture box is taller.
void MedicineDetailPage::placeTop() {
    const int available = std::min(width(), 1220) - 40;
    sideBySide_ = available >= kSideBySideWidth;
    top_->setDirection(sideBySide_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    top_->setStretch(0, sideBySide_ ? 6 : 0);
    top_->setStretch(1, sideBySide_ ? 5 : 0);
    pictureBox_->setFixedHeight(sideBySide_ ? 440 : 330);
}

// Fetches the record again and redraws. It is started without waiting by the constructor and the
// refresh controls, so nothing relies on its having ended.
QCoro::Task<void> MedicineDetailPage::load(bool opening) {
    // Made before the wait and tested right after it: once the page is gone, no member may be
    // touched.
    QPointer<MedicineDetailPage> self(this);
    if (opening) {
        loading_ = true;
        stack_->setCurrentWidget(progress_);
    }
    Outcome<Json> reply = co_await attempt(state_.repository().medicine(medicineId_));
    if (!self) co_return;
    // A failed or odd reply leaves the record the store page gave.
    if (reply.ok() && reply.value->is_object()) {
        product_ = *reply.value;
        fill();
    }
    // Reached after success and failure alike, so a failed first request still replaces the
    // progress pane with the content drawn from the record already held.
    loading_ = false;
    stack_->setCurrentWidget(content_);
}

// Bounds the wish, passes it to the store and redraws. With a cap of 5, a wish for 6 is sent as 5
// and a wish for -1 as 0. The cap must not be negative, because std::clamp needs its upper bound
// to be no less than the lower one.
void MedicineDetailPage::setQuantity(int wanted) {
    const int cap = sr::detailCap(product_);
    const int bounded = std::clamp(wanted, 0, cap);
    state_.setQuantity(medicineId_, bounded);
    // The store decides: a unit it refused (its stock figure may differ) is not shown as taken.
    qty_ = state_.quantity(medicineId_);
    syncPurchase();
}

// With nothing in the cart it adds one unit and stays on the page; if the store took it, the next
// press leads to the cart.
void MedicineDetailPage::mainAction() {
    if (qty_ == 0) {
        setQuantity(1);
        return;
    }
    // pop() may destroy this page, and openCart_ with it. The local copy lives on the stack, so
    // the call below works without touching any member.
    std::function<void()> openCart = openCart_;
    if (Navigator* navigator = Navigator::of(this)) navigator->pop();
    if (openCart) openCart();
}

void MedicineDetailPage::buyNow() {
    // Puts a unit in the cart before checkout starts; a quantity already chosen is left as it is.
    if (qty_ == 0) setQuantity(1);
    fireAndForget(state_.checkout(this));
}

// Two buttons lead here, so both are disabled and the flag turns away a second call while the
// first one waits. Without it, two quick presses could undo each other.
QCoro::Task<void> MedicineDetailPage::toggleWishlist() {
    if (toggling_) co_return;
    QPointer<MedicineDetailPage> self(this);
    toggling_ = true;
    heart_->setEnabled(false);
    wishlist_->setEnabled(false);
    co_await state_.toggleWishlist(medicineId_);
    // The flag and the buttons belong to the page, so they can be reset only if it still exists.
    if (!self) co_return;
    toggling_ = false;
    heart_->setEnabled(true);
    wishlist_->setEnabled(true);
    // What the store holds, whether the change went through or not.
    inWishlist_ = state_.inWishlist(medicineId_);
    syncPurchase();
}

// Checks the pincode on the page first, then asks for an estimate. Invalid input ends with a
// message and the focus back in the field, and no request is sent.
QCoro::Task<void> MedicineDetailPage::checkDelivery() {
    QPointer<MedicineDetailPage> self(this);
    const QString pincode = pincode_->text().trimmed();
    // The field's validator also accepts shorter input, so the full length is tested here: 5600 is
    // turned away, 560001 goes through. Being static, the pattern is built once.
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    if (!sixDigits.match(pincode).hasMatch()) {
        MessageBar::show(this, QStringLiteral("Enter a valid 6-digit pincode."));
        FormKeys::focusNow(pincode_);
        co_return;
    }
    // Numbers each request so that a late answer can be told from the current one. If request 1 is
    // still open when request 2 starts, estimateSeq_ is 2, and an estimate that arrives for 1 is
    // not written over the newer one.
    const quint64 seq = ++estimateSeq_;
    FormKeys::setActionEnabled(check_, false);
    Outcome<Json> reply = co_await attempt(state_.repository().deliveryEstimate(medicineId_, pincode));
    if (!self) co_return;
    // An older reply leaves the button alone, because the newer request is still running and will
    // enable it.
    if (seq == estimateSeq_) FormKeys::setActionEnabled(check_, true);
    // Must come before reply.value is read below, which is done only when there was no error.
    if (reply.error) {
        MessageBar::showError(this, QStringLiteral("Could not check delivery: ") + errorText(reply.error));
        co_return;
    }
    if (seq != estimateSeq_) co_return;
    estimate_->setText(QStringLiteral("Estimated delivery: ") + json::str(*reply.value, "estimated_delivery_label"));
    estimate_->show();
}
