/*
 * Draws the cart in two forms, a full page with an order summary and a short bottom sheet, both
 * from a PharmacyState. The views hold no cart of their own: their buttons call the state, whose
 * changed signal leads to a rebuild() that discards the line widgets and makes them again. For the
 * page the signal goes through CartTab, which marks the view dirty and rebuilds it while visible
 * or at the next show; the sheet rebuilds directly. Since the focused button is replaced too, both
 * rebuilds find it again by object name, so those names must stay unique and stable.
 */
#include "features/patient_portal/store/cart_views.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/images/remote_image_loader.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/layout_items.h"
#include "features/patient_portal/store/pharmacy_page.h"
#include "features/patient_portal/store/product_pictures.h"
#include "features/patient_portal/store/store_records.h"
#include "features/patient_portal/store/store_state.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace sr = StoreRecords;

namespace {

// Text is always shown literally, so a product name or brand that contains markup is not rendered
// as rich text.
QLabel* label(const QString& text, const TextStyle& style, QWidget* parent, const char* name = nullptr) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    AppTheme::applyTextStyle(l, style);
    if (name) l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The button shows only an icon, so the name is given both as tooltip and as accessible name. The
// caller sets the object name, which the rebuilds need to restore the focus.
QToolButton* qtyButton(const char* symbol, const QString& name, QWidget* parent) {
    const AppColors& c = AppTheme::current().colors;
    auto* b = new QToolButton(parent);
    b->setIcon(MaterialIcons::icon(QString::fromLatin1(symbol), c.primary, 16));
    b->setFixedSize(29, 29);
    b->setToolTip(name);
    b->setAccessibleName(name);
    b->setCursor(Qt::PointingHandCursor);
    // Padding and minimum sizes are set to zero here so that general button rules of the
    // application's style do not stretch the 29 pixel square.
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 8px; padding: 0px; min-width: 0px;"
                                        " min-height: 0px; }")
                         .arg(AppTheme::cssColor(c.primaryContainer)));
    return b;
}

// The filled heart stands for a product already in the wishlist. otherTip is used only for the
// outlined one, as the tooltip of the filled heart is fixed.
QToolButton* heartButton(bool filled, const QString& otherTip, QWidget* parent) {
    const AppColors& c = AppTheme::current().colors;
    auto* b = new QToolButton(parent);
    b->setIcon(MaterialIcons::icon(filled ? u"favorite" : u"favorite_border", filled ? QColor(0xd3, 0x2f, 0x2f) : c.primary, 20));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(filled ? QStringLiteral("Remove from wishlist") : otherTip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The empty note of the portal's pages: a symbol, a title and a line.
QWidget* emptyNote(const QString& title, const QString& line, QWidget* parent) {
    const AppThemeData& theme = AppTheme::current();
    auto* note = new QFrame(parent);
    note->setObjectName(QStringLiteral("cartEmpty"));
    note->setProperty("card", true);
    // Limits the note on wide pages; the callers add it with AlignHCenter, which centres it
    // instead of stretching it.
    note->setMaximumWidth(620);
    auto* layout = new QVBoxLayout(note);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(10);
    auto* icon = new QLabel(note);
    MaterialIcons::setOn(icon, u"shopping_cart", theme.colors.primary, 48);
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    QLabel* t = label(title, theme.text.titleLarge, note, "cartEmptyTitle");
    t->setAlignment(Qt::AlignCenter);
    layout->addWidget(t);
    TextStyle muted = theme.text.bodyMedium;
    muted.color = theme.colors.onSurfaceVariant;
    QLabel* l = label(line, muted, note, "cartEmptyLine");
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    layout->addWidget(l);
    return note;
}

// Calls back on a left click of the watched widget (a line's picture).
class ClickWatch : public QObject {
public:
    // The watched widget is also the parent, so the filter and its callback end with that widget
    // and nobody has to keep the pointer.
    ClickWatch(QWidget* watched, std::function<void()> onClick) : QObject(watched), onClick_(std::move(onClick)) {
        watched->installEventFilter(this);
        watched->setCursor(Qt::PointingHandCursor);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        // The click is taken at the release of the left button. All other events return false and
        // reach the widget as usual.
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            onClick_();
            return true;
        }
        return false;
    }

private:
    std::function<void()> onClick_;
};

void paintMedicationFallback(QPainter& p, const QRect& r) {
    const AppColors& c = AppTheme::current().colors;
    p.fillRect(r, AppTheme::withOpacity(c.primaryContainer, 0.35));
    // The symbol takes half of the shorter edge, so it fits whatever the shape: a picture of 112
    // by 112 gets a symbol of 56, one of 92 by 92 gets 46.
    const int side = std::min(r.width(), r.height()) / 2;
    QRect symbol(0, 0, side, side);
    symbol.moveCenter(r.center());
    MaterialIcons::paint(p, QRectF(symbol), u"medication", AppTheme::withOpacity(c.primary, 0.6));
}

// The object name goes to the value's label, not to the row, so that the figure itself can be
// looked up. A strong row differs by a heavier weight and the primary colour.
QWidget* summaryRow(const QString& name, const QString& value, bool strong, QWidget* parent, const QString& objectName) {
    const AppThemeData& theme = AppTheme::current();
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    TextStyle left = theme.text.bodyMedium;
    left.color = theme.colors.outline;
    layout->addWidget(label(name, left, row), 1);
    TextStyle right = theme.text.bodyMedium;
    right.weight = strong ? 800 : 700;
    if (strong) right.color = theme.colors.primary;
    QLabel* v = label(value, right, row);
    v->setObjectName(objectName);
    layout->addWidget(v);
    return row;
}

}  // namespace

// ---- the cart page's body ----

FullCartView::FullCartView(ServiceRegistry& services, PharmacyState& state, QWidget* parent)
    : QWidget(parent), services_(services), state_(state) {
    // Only the scrolling frame is made here. The lines and the summary come with the first
    // rebuild(), which CartTab starts.
    setObjectName(QStringLiteral("fullCartView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    ScrollColumn page = scrollColumn(this, 1220, QMargins(20, 18, 20, 24));
    scroll_ = page.scroll;
    content_ = page.column;
    column_ = page.layout;
    outer->addWidget(scroll_);
}

// Width left for the cart inside the column: at most 1220, less the 20 pixel margins on both
// sides. A view 1000 wide gives 960, one 1500 wide gives 1180. The numbers must match those passed
// to scrollColumn() in the constructor.
int FullCartView::bodyWidth() const { return std::min(width(), 1220) - 40; }

void FullCartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rebuilds only when the width crosses the limit between the stacked and the side-by-side
    // form, as making all widgets again for each step of a window drag would be costly. The empty
    // note looks the same in both forms and needs no rebuild.
    if ((bodyWidth() >= kSideBySideWidth) != sideBySide_ && !state_.cartProducts().empty()) rebuild();
}

void FullCartView::rebuild() {
    // The control that had the focus is found again by its name on the new lines.
    QWidget* focused = QApplication::focusWidget();
    // Read before the widgets are discarded, because the focus goes with them. A focus outside
    // this view leaves the name empty, so a rebuild never pulls it away from another part of the
    // window.
    const QString focusName = focused && isAncestorOf(focused) ? focused->objectName() : QString();

    LayoutItems::discardWidgets(column_);
    const AppThemeData& theme = AppTheme::current();
    const std::vector<Json> products = state_.cartProducts();
    // Stored before the return for an empty cart, so that resizeEvent() compares with the form
    // that was chosen last.
    sideBySide_ = bodyWidth() >= kSideBySideWidth;
    if (products.empty()) {
        column_->addWidget(emptyNote(QStringLiteral("Your cart is empty"),
                                     QStringLiteral("Browse Pharmacy and add medicines to get started."), content_),
                           0, Qt::AlignHCenter);
        column_->addStretch(1);
        return;
    }

    auto* body = new QWidget(content_);
    body->setObjectName(QStringLiteral("cartBody"));
    // The two layout classes are siblings, so the conditional needs one side cast to their common
    // base QBoxLayout.
    QBoxLayout* bodyLayout = sideBySide_ ? static_cast<QBoxLayout*>(new QHBoxLayout(body)) : new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(18);

    auto* lines = new QWidget(body);
    lines->setObjectName(QStringLiteral("cartLines"));
    auto* linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    linesLayout->setSpacing(12);
    TextStyle titleStyle = theme.text.headlineSmall;
    titleStyle.weight = 800;
    linesLayout->addWidget(label(QStringLiteral("Shopping cart"), titleStyle, lines));
    auto* countRow = new QHBoxLayout;
    TextStyle muted = theme.text.bodyMedium;
    muted.color = theme.colors.onSurfaceVariant;
    QLabel* countLine = label(sr::cartHeaderText(state_.count()), muted, lines, "cartCountLine");
    countLine->setWordWrap(true);
    countRow->addWidget(countLine, 1);
    if (!state_.wishlistIds().isEmpty()) {
        auto* saved = new QLabel(lines);
        saved->setObjectName(QStringLiteral("cartSavedChip"));
        // The only rich text in these views: the heart glyph needs the icon font and the words the
        // normal one. What is filled in is the font's family, the glyph and a number, so no
        // product text is read as markup.
        saved->setTextFormat(Qt::RichText);
        saved->setText(QStringLiteral("<span style='color:#d32f2f; font-family:\"%1\"'>%2</span> %3 saved")
                           .arg(MaterialIcons::font(14).family(), MaterialIcons::glyph(u"favorite"))
                           .arg(state_.wishlistIds().size()));
        // Gives screen readers the plain count in place of the span markup and the icon glyph.
        saved->setAccessibleName(QStringLiteral("%1 saved").arg(state_.wishlistIds().size()));
        saved->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px; padding: 3px 10px; }")
                                 .arg(AppTheme::cssColor(AppTheme::withOpacity(theme.colors.primaryContainer, 0.6))));
        countRow->addWidget(saved, 0, Qt::AlignTop);
    }
    linesLayout->addLayout(countRow);
    auto* strip = new QFrame(lines);
    strip->setObjectName(QStringLiteral("cartSecureStrip"));
    // The rule names the strip itself because QLabel derives from QFrame; a rule for QFrame would
    // draw the border around the labels inside as well.
    strip->setStyleSheet(QStringLiteral("#cartSecureStrip { border: 1px solid %1; border-radius: 12px; }")
                             .arg(AppTheme::cssColor(theme.colors.outlineVariant)));
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(12, 8, 12, 8);
    auto* shield = new QLabel(strip);
    MaterialIcons::setOn(shield, u"verified_user", theme.colors.primary, 20);
    stripLayout->addWidget(shield);
    QLabel* stripText = label(QStringLiteral("Secure checkout • Delivery estimate shown before payment • Easy order tracking"),
                              theme.text.bodySmall, strip);
    stripText->setWordWrap(true);
    stripLayout->addWidget(stripText, 1);
    linesLayout->addWidget(strip);
    const int side = sideBySide_ ? 112 : 92;
    // The position becomes the suffix of the control names on each card, as in cartPlus_0 and
    // cartRemove_0.
    for (std::size_t i = 0; i < products.size(); ++i) linesLayout->addWidget(lineCard(products[i], int(i), side));
    // Takes up the spare height, so that a few lines stay at the top beside a taller summary
    // instead of spreading out.
    linesLayout->addStretch(1);

    QWidget* summary = summaryCard();
    // summaryCard() makes the card under content_; moving it under the body ties its life to the
    // widget that the next rebuild discards.
    summary->setParent(body);
    if (sideBySide_) {
        // Lines and summary share the width 7 to 4. With 1180 pixels and the gap of 18 that is
        // about 739 and 423, as long as the minimum sizes allow it.
        bodyLayout->addWidget(lines, 7);
        bodyLayout->addWidget(summary, 4, Qt::AlignTop);
    } else {
        bodyLayout->addWidget(lines);
        bodyLayout->addWidget(summary);
    }
    column_->addWidget(body);
    column_->addStretch(1);

    if (!focusName.isEmpty()) {
        // The name stands for a position. After the first of two lines is removed, cartRemove_0
        // belongs to the former second line, which then gets the focus. If the last line was
        // removed there is no match and no focus is set.
        if (auto* again = content_->findChild<QWidget*>(focusName); again && again->isEnabled()) again->setFocus();
    }
}

// Builds one line from the record and the quantity at this moment. Nothing on the card is updated
// later; a change of quantity shows up because the whole view is rebuilt.
QWidget* FullCartView::lineCard(const Json& product, int index, int pictureSide) {
    const AppThemeData& theme = AppTheme::current();
    const AppColors& c = theme.colors;
    const QString id = sr::idOf(product);
    const int qty = state_.quantity(id);
    const QString n = QString::number(index);
    auto* card = new QFrame(content_);
    card->setObjectName(QStringLiteral("cartLine_") + n);
    card->setProperty("card", true);
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(14);

    auto* picture = new RemoteImageView(services_.get<RemoteImageLoader>(), &paintMedicationFallback, card);
    picture->setObjectName(QStringLiteral("cartPicture_") + n);
    picture->setFixedSize(pictureSide, pictureSide);
    picture->setCornerRadius(12);
    // The presence of the key decides, not its content: a record that has image_url never falls
    // back to image.
    const QString address = product.is_object() && product.contains("image_url") ? json::str(product, "image_url")
                                                                                 : json::str(product, "image");
    picture->setSource(address);
    // The watcher belongs to the picture. It captures the id by value, since the record passed in
    // need not outlive this call.
    new ClickWatch(picture, [this, id] { openProduct(id); });
    layout->addWidget(picture, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    // A flat button rather than a label, so that the product page can also be opened from the
    // keyboard, which the picture does not offer.
    auto* name = new QPushButton(json::str(product, "name", QStringLiteral("Medicine")), card);
    name->setObjectName(QStringLiteral("cartName_") + n);
    name->setFlat(true);
    name->setCursor(Qt::PointingHandCursor);
    name->setToolTip(QStringLiteral("Open the product page"));
    name->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 0; font-size: 17px;"
                                       " font-weight: 800; color: %1; background: transparent; }")
                            .arg(AppTheme::cssColor(c.onSurface)));
    connect(name, &QPushButton::clicked, this, [this, id] { openProduct(id); });
    texts->addWidget(name);
    const QString brand = json::str(product, "brand");
    if (!brand.isEmpty()) {
        TextStyle muted = theme.text.bodyMedium;
        muted.color = c.onSurfaceVariant;
        texts->addWidget(label(brand, muted, card));
    }
    auto* priceRow = new QHBoxLayout;
    priceRow->setSpacing(8);
    TextStyle priceStyle = theme.text.titleLarge;
    priceStyle.weight = 800;
    priceStyle.color = c.primary;
    priceRow->addWidget(label(sr::rupees(sr::salePrice(product)), priceStyle, card, nullptr));
    // The list price is struck out only when it is higher: 80 against 100 shows both, 100 against
    // 100 shows one price.
    if (sr::salePrice(product) < sr::mrp(product)) {
        QLabel* struck = label(sr::rupees(sr::mrp(product)), theme.text.bodyMedium, card);
        // Starts from the font that label() has already applied, so only the strike-out is added
        // and size and weight stay.
        QFont f = struck->font();
        f.setStrikeOut(true);
        struck->setFont(f);
        struck->setObjectName(QStringLiteral("cartMrp_") + n);
        priceRow->addWidget(struck);
    }
    // Tested apart from the struck price, so a percentage of 0 gives no badge even when the two
    // prices differ.
    if (sr::discountPercent(product) > 0) {
        QLabel* badge = label(QString::number(sr::discountPercent(product)) + QStringLiteral("% off"), theme.text.labelSmall, card);
        badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 2px 8px; }")
                                 .arg(AppTheme::cssColor(c.primaryContainer)));
        priceRow->addWidget(badge);
    }
    priceRow->addStretch(1);
    texts->addLayout(priceRow);

    auto* controlsHost = new QWidget(card);
    auto* controls = new FlowLayout(controlsHost, 8, 6);
    QToolButton* minus = qtyButton("remove", QStringLiteral("One less"), controlsHost);
    minus->setObjectName(QStringLiteral("cartMinus_") + n);
    QLabel* quantity = label(QString::number(qty), theme.text.titleMedium, controlsHost);
    quantity->setObjectName(QStringLiteral("cartQty_") + n);
    quantity->setMinimumWidth(24);
    quantity->setAlignment(Qt::AlignCenter);
    QToolButton* plus = qtyButton("add", QStringLiteral("One more"), controlsHost);
    plus->setObjectName(QStringLiteral("cartPlus_") + n);
    QToolButton* heart = heartButton(state_.inWishlist(id), QStringLiteral("Save to wishlist"), controlsHost);
    heart->setObjectName(QStringLiteral("cartHeart_") + n);
    auto* remove = new QPushButton(MaterialIcons::icon(u"delete_outline", c.error, 18), QStringLiteral("Remove"), controlsHost);
    remove->setObjectName(QStringLiteral("cartRemove_") + n);
    remove->setProperty("variant", "text");
    // Price times quantity, so three pieces at 80 make 240, while the price above stays that of a
    // single piece.
    QLabel* lineTotal = label(sr::rupees(sr::salePrice(product) * qty), theme.text.titleMedium, controlsHost);
    lineTotal->setObjectName(QStringLiteral("cartLineTotal_") + n);
    for (QWidget* w : std::initializer_list<QWidget*>{minus, quantity, plus, heart, remove, lineTotal}) controls->addWidget(w);
    texts->addWidget(controlsHost);
    layout->addLayout(texts, 1);

    PharmacyState* state = &state_;
    // The buttons change only the state and pass the product's id, not its position, which can
    // shift when another line goes. The new figures arrive through the changed signal.
    connect(minus, &QToolButton::clicked, this, [state, id] { state->remove(id); });
    connect(plus, &QToolButton::clicked, this, [state, id] { state->add(id); });
    connect(remove, &QPushButton::clicked, this, [state, id] { state->deleteLine(id); });
    connect(heart, &QToolButton::clicked, this, [this, state, id, heart] {
        // Keeps a second click from starting another toggle while the first is still running. The
        // button is not enabled again here, because the rebuild replaces it.
        heart->setEnabled(false);
        QPointer<FullCartView> self(this);
        // The lambda is a coroutine and captures nothing on purpose: captures live in the lambda
        // object, a temporary that is gone after the first wait, while parameters are kept in the
        // coroutine's own frame. The QPointer covers a view destroyed during the toggle.
        fireAndForget([](QPointer<FullCartView> self, PharmacyState* state, QString id) -> QCoro::Task<void> {
            co_await state->toggleWishlist(id);
            // The heart and the saved count show the store's state once the toggle has ended.
            if (self) self->rebuild();
        }(self, state, id));
    });
    return card;
}

// Computes its figures once from the state, so it has to be made anew with each rebuild. The
// caller places it and gives it its final parent.
QWidget* FullCartView::summaryCard() {
    const AppThemeData& theme = AppTheme::current();
    auto* card = new QFrame(content_);
    card->setObjectName(QStringLiteral("cartSummary"));
    card->setProperty("card", true);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(8);
    layout->addWidget(label(QStringLiteral("Order summary"), theme.text.titleMedium, card));
    // Used for both the medicine total and the large total, which are therefore equal; the note
    // below says that delivery is added only at checkout.
    const double total = state_.total();
    const double saved = sr::savings(state_.cartProducts(), state_.cart());
    layout->addWidget(summaryRow(QStringLiteral("Items"), QString::number(state_.count()), false, card, QStringLiteral("cartItems")));
    layout->addWidget(summaryRow(QStringLiteral("Medicine total"), sr::rupees(total), false, card, QStringLiteral("cartMedicineTotal")));
    // The row is left out when nothing is saved, so a cart at full price shows no line with a
    // zero.
    if (saved > 0) layout->addWidget(summaryRow(QStringLiteral("You save"), sr::rupees(saved), true, card, QStringLiteral("cartYouSave")));
    auto* divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(theme.colors.outlineVariant)));
    layout->addWidget(divider);
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(label(QStringLiteral("Total"), theme.text.titleLarge, card), 1);
    TextStyle big = theme.text.headlineSmall;
    big.weight = 800;
    big.color = theme.colors.primary;
    totalRow->addWidget(label(sr::rupees(total), big, card, "cartTotal"));
    layout->addLayout(totalRow);
    TextStyle muted = theme.text.bodySmall;
    muted.color = theme.colors.onSurfaceVariant;
    QLabel* note = label(QStringLiteral("Delivery charge, if applicable, is calculated at checkout."), muted, card);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* proceed = new QPushButton(MaterialIcons::icon(u"lock", Qt::white, 18), QStringLiteral("Proceed to checkout"), card);
    proceed->setObjectName(QStringLiteral("cartProceed"));
    proceed->setProperty("variant", "filled");
    proceed->setMinimumHeight(50);
    layout->addWidget(proceed);
    QLabel* foot = label(QStringLiteral("Secure payments • Order tracking • Need help?"), muted, card);
    foot->setAlignment(Qt::AlignCenter);
    layout->addWidget(foot);
    PharmacyState* state = &state_;
    connect(proceed, &QPushButton::clicked, this, [this, state] { fireAndForget(state->checkout(this)); });
    return card;
}

// Serves both the picture and the name of a line. The repository is a temporary made just to read
// the base address from which the page's link is put together.
void FullCartView::openProduct(const QString& id) {
    const QString url = sr::productPageUrl(StoreRepository(services_).baseUrl(), id);
    // The message appears only when the launcher reports failure, and stays for 4000 milliseconds.
    if (services_.get<UrlLauncher>().openWebLink(url)) return;
    MessageOptions options;
    options.durationMs = 4000;
    MessageBar::show(this, QStringLiteral("Could not open the product details page."), options);
}

// ---- the cart page ----

CartTab::CartTab(ServiceRegistry& services, PharmacyPage* pharmacy, const PortalNavigation& navigation, QWidget* parent)
    : QWidget(parent), services_(services), pharmacy_(pharmacy) {
    // Without a pharmacy page there is no state to follow: the tab then shows a fixed note, view_
    // stays unset and no signal is connected.
    setObjectName(QStringLiteral("cartTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!pharmacy) {
        auto* host = new QWidget(this);
        auto* hostLayout = new QVBoxLayout(host);
        // One part of the spare height goes above the note and two below, so it sits above the
        // middle: of 300 spare pixels, 100 are above and 200 below.
        hostLayout->addStretch(1);
        hostLayout->addWidget(emptyNote(QStringLiteral("Your cart is empty"),
                                        QStringLiteral("Open Pharmacy, add medicines, and they will appear here."), host),
                              0, Qt::AlignHCenter);
        hostLayout->addStretch(2);
        layout->addWidget(host);
        return;
    }
    view_ = new FullCartView(services, pharmacy->state(), this);
    layout->addWidget(view_);
    // Waiting for the next turn of the event loop lets the clicked button finish its signal before
    // its widget is replaced. It also merges changes: three in a row queue three refreshes, the
    // first rebuilds and clears dirty_, and the other two return. A hidden tab is only marked.
    const auto follow = [this] {
        dirty_ = true;
        if (isVisible()) QTimer::singleShot(0, this, &CartTab::refresh);
    };
    if (navigation.cartRev) connect(navigation.cartRev, &Observable::changed, this, follow);
    // Records of the cart's products arrive with the store's loads.
    connect(&pharmacy->state(), &Observable::changed, this, follow);
}

// Catches up with changes that came while the tab was hidden; without any, the widgets are kept.
void CartTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (dirty_) refresh();
}

// Safe to call more often than needed, since it works only when something has changed and a view
// exists. The flag is cleared first, so a change during the rebuild marks the view again.
void CartTab::refresh() {
    if (!dirty_ || !view_) return;
    dirty_ = false;
    view_->rebuild();
}

// ---- the cart sheet ----

namespace {

// Keeps one frame for its whole life, with title, total and checkout button, and replaces just the
// lines in between. It holds the state by reference, so the state must outlive the sheet.
class CartSheetContent : public QWidget {
public:
    CartSheetContent(PharmacyState& state, QWidget* parent = nullptr) : QWidget(parent), state_(state) {
        setObjectName(QStringLiteral("cartSheet"));
        const AppThemeData& theme = AppTheme::current();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 4, 20, 18);
        layout->setSpacing(10);
        layout->addWidget(label(QStringLiteral("Your cart"), theme.text.titleLarge, this));
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // The scroll area takes no focus itself, so Tab goes from one button to the next without
        // an extra stop.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        auto* host = new QWidget(scroll);
        lines_ = new QVBoxLayout(host);
        lines_->setContentsMargins(0, 0, 0, 0);
        lines_->setSpacing(8);
        scroll->setWidget(host);
        // The list alone takes the spare height and scrolls, which keeps the total and the
        // checkout button in view however long the cart is.
        layout->addWidget(scroll, 1);
        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        layout->addWidget(divider);
        auto* totalRow = new QHBoxLayout;
        totalRow->addWidget(label(QStringLiteral("Total"), theme.text.titleMedium, this), 1);
        // Starts blank; rebuild() writes the sum, also on the first run.
        total_ = label(QString(), theme.text.titleMedium, this, "cartSheetTotal");
        totalRow->addWidget(total_);
        layout->addLayout(totalRow);
        checkout_ = new QPushButton(QStringLiteral("Continue to checkout"), this);
        checkout_->setObjectName(QStringLiteral("cartSheetCheckout"));
        checkout_->setProperty("variant", "filled");
        checkout_->setMinimumHeight(46);
        layout->addWidget(checkout_);
        connect(checkout_, &QPushButton::clicked, this, [this] {
            // The checkout opens over the sheet, which stays open beneath it.
            fireAndForget(state_.checkout(this));
        });
        connect(&state_, &Observable::changed, this, &CartSheetContent::rebuild);
        // Comes last because rebuild() uses lines_, total_ and checkout_, which must all exist by
        // now.
        rebuild();
    }

    // Runs at each change of the state, also for changes made elsewhere. As on the cart page, the
    // focused control's name is noted before the old lines are discarded.
    void rebuild() {
        QWidget* focused = QApplication::focusWidget();
        const QString focusName = focused && isAncestorOf(focused) ? focused->objectName() : QString();
        LayoutItems::discardWidgets(lines_);
        const AppThemeData& theme = AppTheme::current();
        const std::vector<Json> products = state_.cartProducts();
        QWidget* host = lines_->parentWidget();
        for (std::size_t i = 0; i < products.size(); ++i) {
            // The reference is good only within this call, as the list is a local copy. The button
            // handlers below therefore capture the id.
            const Json& product = products[i];
            const QString id = sr::idOf(product);
            const QString n = QString::number(i);
            auto* row = new QWidget(host);
            row->setObjectName(QStringLiteral("cartSheetLine_") + n);
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 4, 0, 4);
            rowLayout->setSpacing(10);
            auto* circle = new QLabel(row);
            circle->setFixedSize(40, 40);
            circle->setAlignment(Qt::AlignCenter);
            circle->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 20px; }")
                                      .arg(AppTheme::cssColor(theme.colors.primaryContainer)));
            MaterialIcons::setOn(circle, u"medication", theme.colors.primary, 22);
            rowLayout->addWidget(circle);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            TextStyle bold = theme.text.bodyLarge;
            bold.weight = 700;
            texts->addWidget(label(json::str(product, "name"), bold, row));
            TextStyle muted = theme.text.bodyMedium;
            muted.color = theme.colors.onSurfaceVariant;
            QLabel* detail = label(sr::rupees(sr::salePrice(product)) + QStringLiteral("  •  Qty ") +
                                       QString::number(state_.quantity(id)),
                                   muted, row);
            detail->setObjectName(QStringLiteral("cartSheetDetail_") + n);
            texts->addWidget(detail);
            rowLayout->addLayout(texts, 1);
            QToolButton* minus = qtyButton("remove", QStringLiteral("One less"), row);
            minus->setObjectName(QStringLiteral("cartSheetMinus_") + n);
            QToolButton* plus = qtyButton("add", QStringLiteral("One more"), row);
            plus->setObjectName(QStringLiteral("cartSheetPlus_") + n);
            rowLayout->addWidget(minus);
            rowLayout->addWidget(plus);
            PharmacyState* state = &state_;
            connect(minus, &QToolButton::clicked, this, [state, id] { state->remove(id); });
            connect(plus, &QToolButton::clicked, this, [state, id] { state->add(id); });
            lines_->addWidget(row);
        }
        lines_->addStretch(1);
        // The total's label stays across rebuilds, unlike the lines, so its text has to be set
        // each time.
        total_->setText(sr::rupees(state_.total()));
        // If the control is gone, the checkout button takes the focus so that keyboard use goes on
        // inside the sheet. With three lines and the focus on cartSheetMinus_2, removing that line
        // leaves names up to _1 and triggers this. Without a focus in the sheet nothing is moved.
        if (!focusName.isEmpty()) {
            if (auto* again = findChild<QWidget*>(focusName)) again->setFocus();
            else checkout_->setFocus();
        }
    }

private:
    PharmacyState& state_;
    QVBoxLayout* lines_ = nullptr;
    QLabel* total_ = nullptr;
    QPushButton* checkout_ = nullptr;
};

}  // namespace

// An empty cart opens nothing and completes at once. Otherwise the coroutine ends when the awaited
// sheet call does.
QCoro::Task<void> showCartSheet(QWidget* from, PharmacyState& state, ProductPictures&) {
    if (state.cart().isEmpty()) co_return;
    auto* content = new CartSheetContent(state);
    // The opening height grows by 0.07 for each product from a base of 0.32: one gives 0.39, three
    // give 0.53, and eight would give 0.88 but are held at 0.85. The result thus stays between the
    // 0.3 and 0.9 passed with it.
    const double initial = std::min(0.85, 0.32 + 0.07 * double(state.cartProducts().size()));
    co_await BottomSheet::open(from, content, SheetHeights{initial, 0.3, 0.9});
}
