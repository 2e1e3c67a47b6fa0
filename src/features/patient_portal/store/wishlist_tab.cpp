/*
 * Shows the patient's saved medicines as a page that switches between progress, grid, empty and
 * failure views. load() fetches the list into items_, and sync() carries items_ and the load state
 * to the widgets, so a change to either must be followed by sync(). Widgets are built on the first
 * show, while loading starts in the constructor, so sync() does nothing until they exist. Removing
 * a medicine goes to the server and comes back through a reload, and adding one goes through the
 * pharmacy page's state so that the cart's limits hold.
 */
#include "features/patient_portal/store/wishlist_tab.h"

#include "core/api/api_errors.h"
#include "core/images/remote_image_loader.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/loading_pane.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/list_pages.h"
#include "features/patient_portal/store/medicine_grid.h"
#include "features/patient_portal/store/pharmacy_page.h"
#include "features/patient_portal/store/product_pictures.h"
#include "features/patient_portal/store/store_records.h"
#include "features/patient_portal/store/store_state.h"
#include "features/patient_portal/store/store_page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace sr = StoreRecords;

// The list reloads when the wishlist counter changes and when the page becomes active, besides
// this first load. The counter may be null, in which case remove() reloads by itself.
WishlistTab::WishlistTab(ServiceRegistry& services, PharmacyPage* pharmacy, const PortalNavigation& navigation, QWidget* parent)
    : PortalActivePage(QStringLiteral("Wishlist"), parent), services_(services), pharmacy_(pharmacy), navigation_(navigation) {
    setObjectName(QStringLiteral("wishlistTab"));
    if (navigation.wishlistRev) {
        connect(navigation.wishlistRev, &Observable::changed, this, [this] { fireAndForget(load()); });
    }
    connect(this, &PortalActivePage::activated, this, [this] { fireAndForget(load()); });
    fireAndForget(load());
}

// The widgets must exist before the base class handles the show event. built_ keeps later shows
// from building a second set.
void WishlistTab::showEvent(QShowEvent* event) {
    // The page is built whole; the placeholder's frame is not wanted.
    if (!built_) build();
    QWidget::showEvent(event);
}

void WishlistTab::build() {
    // Set before the widgets are made, because the sync() that ends this method returns early
    // while it is false.
    built_ = true;
    const AppThemeData& theme = AppTheme::current();
    const AppColors& c = theme.colors;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);

    progress_ = LoadingPane::create(stack_, QStringLiteral("wishlistProgress"), QStringLiteral("Loading the wishlist"));
    stack_->addWidget(progress_);

    ScrollColumn page = scrollColumn(stack_, 1220, QMargins(20, 18, 20, 24));
    content_ = page.scroll;
    content_->setObjectName(QStringLiteral("wishlistContent"));
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(StorePageParts::pageTitle(QStringLiteral("Wishlist"), page.column), 1);
    refresh_ = StorePageParts::refreshButton(page.column, QStringLiteral("wishlistRefresh"), QSize(22, 22));
    titleRow->addWidget(refresh_);
    page.layout->addLayout(titleRow);
    countLine_ = new QLabel(page.column);
    countLine_->setObjectName(QStringLiteral("wishlistCount"));
    TextStyle muted = theme.text.bodyMedium;
    muted.color = c.onSurfaceVariant;
    AppTheme::applyTextStyle(countLine_, muted);
    page.layout->addWidget(countLine_);
    page.layout->addSpacing(6);
    // With a pharmacy page the grid shares its pictures; without one the tab makes its own set,
    // passing itself as the parent.
    ProductPictures& pictures = pharmacy_ ? pharmacy_->pictures() : *new ProductPictures(services_.get<RemoteImageLoader>(), this);
    grid_ = new MedicineGridView(CardKind::Wishlist, pictures, page.column);
    grid_->setObjectName(QStringLiteral("wishlistGrid"));
    grid_->setAccessibleName(QStringLiteral("Saved medicines"));
    model_ = new MedicineGridModel(nullptr, nullptr, grid_);
    grid_->setModel(model_);
    connect(grid_, &MedicineGridView::cardAction, this, &WishlistTab::onCard);
    page.layout->addWidget(grid_);
    page.layout->addStretch(1);
    stack_->addWidget(content_);

    empty_ = new QWidget(stack_);
    empty_->setObjectName(QStringLiteral("wishlistEmpty"));
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->setContentsMargins(20, 150, 20, 20);
    emptyLayout->setSpacing(10);
    auto* heart = new QLabel(empty_);
    MaterialIcons::setOn(heart, u"favorite_border", c.primary, 64);
    heart->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(heart);
    auto* emptyTitle = new QLabel(QStringLiteral("Your Wishlist is empty"), empty_);
    emptyTitle->setObjectName(QStringLiteral("wishlistEmptyTitle"));
    AppTheme::applyTextStyle(emptyTitle, theme.text.titleLarge);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyTitle);
    auto* emptyLine = new QLabel(QStringLiteral("Save medicines you like and they will appear here."), empty_);
    AppTheme::applyTextStyle(emptyLine, muted);
    emptyLine->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyLine);
    emptyLayout->addStretch(1);
    stack_->addWidget(empty_);

    FailurePageOptions options;
    options.heading = QStringLiteral("Unable to load Wishlist");
    FailurePage failure = failurePage(stack_, QStringLiteral("wishlistFailure"), options);
    failure_ = failure.page;
    failureText_ = failure.text;
    connect(failure.retry, &QPushButton::clicked, this, [this] { fireAndForget(load()); });
    stack_->addWidget(failure_);

    connect(refresh_, &QToolButton::clicked, this, [this] { fireAndForget(load()); });
    FormKeys::reloadOn(this, [this] { fireAndForget(load()); });
    FormKeys::tabOrder({refresh_, grid_});
    FormKeys::focusOnShow(this, grid_);
    // The constructor's load may have finished before the first show, when its sync() had no
    // widgets to fill. This call brings the page up to whatever state that load has reached.
    sync();
}

// Safe to call at any stage of loading, as it derives everything from items_ and list_. One item
// reads "1 saved medicine", while 0 and 2 take the plural.
void WishlistTab::sync() {
    if (!built_) return;
    const int count = int(items_.size());
    countLine_->setText(QString::number(count) + QStringLiteral(" saved ") +
                        (count == 1 ? QStringLiteral("medicine") : QStringLiteral("medicines")));
    // The model is handed the address of items_, not a list of its own, so it is set again here
    // after each change to the rows.
    model_->setProducts(&items_);
    ListPages{progress_, content_, empty_, failure_, failureText_}.show(stack_, list_.view(!items_.empty()), list_.error());
}

// Several triggers can overlap, so each load takes a ticket and only the latest may change items_.
// The first sync() shows the loading state before the request goes out.
QCoro::Task<void> WishlistTab::load() {
    QPointer<WishlistTab> self(this);
    const quint64 ticket = list_.begin();
    sync();
    // The temporary repository lives until the whole co_await expression ends, so it outlasts the
    // request.
    Outcome<Json> reply = co_await attempt(StoreRepository(services_).wishlist());
    if (!self || !list_.isLatest(ticket)) co_return;
    if (reply.ok()) {
        items_ = json::listOfMapsAt(*reply.value, "items");
        // A reply without saved medicines is still a success; the empty rows then lead sync() to
        // pass false for having rows.
        list_.succeeded(ticket);
    } else if (list_.failed(ticket, errorText(reply.error)) == ListLoadState::Failure::DropRows) {
        items_.clear();
    }
    sync();
}

// The card is not taken out of items_ here. It goes when the reload brings the list without it, so
// a failed request leaves the grid as it was and shows the error.
QCoro::Task<void> WishlistTab::remove(QString id) {
    QPointer<WishlistTab> self(this);
    Outcome<std::monostate> sent = co_await attempt(StoreRepository(services_).removeFromWishlist(id));
    if (!self) co_return;
    if (sent.error) {
        MessageBar::showError(this, errorText(sent.error));
        co_return;
    }
    // The counter's listeners reload: this page, and the store's hearts through its own load.
    if (pharmacy_) fireAndForget(pharmacy_->state().loadWishlist());
    // The bump reaches this page's own load() through the connection made in the constructor, so
    // calling load() as well would ask the server twice.
    if (navigation_.wishlistRev) {
        navigation_.wishlistRev->bump();
    } else {
        co_await load();
    }
}

// Does nothing without a pharmacy page, whose state owns the cart. The product is taken by value
// so that it survives the await even if a reload replaces items_.
QCoro::Task<void> WishlistTab::addToCart(Json product) {
    QPointer<WishlistTab> self(this);
    if (!pharmacy_) co_return;
    PharmacyState& state = pharmacy_->state();
    const QString id = sr::idOf(product);
    // Kept for comparison, because addOrderItemsToCart() reports no refusal to its caller. From 2
    // to 3 the message is shown; at the limit of 20 the quantity stays 20 and no success is
    // claimed.
    const int before = state.quantity(id);
    // The product is passed in the shape of an order item with one unit, so the store fetches its
    // record first if it does not know it and then applies the stock and line limits.
    Outcome<std::monostate> added =
        co_await attempt(state.addOrderItemsToCart({Json{{"medicine_id", json::at(product, "id")}, {"quantity", 1}}}));
    if (!self) co_return;
    if (added.error) {
        MessageBar::showError(this, errorText(added.error));
        co_return;
    }
    // A unit the store refused has shown its own reason; only a line that grew is reported added.
    if (pharmacy_ && pharmacy_->state().quantity(id) > before) {
        MessageOptions options;
        options.durationMs = 4000;
        MessageBar::show(this, QStringLiteral("Added to cart."), options);
    }
}

void WishlistTab::onCard(int row, CardHit action) {
    // A card action can only be resolved against a row the model has now, so a row outside its
    // range is ignored.
    if (!model_ || row < 0 || row >= model_->rowCount()) return;
    // A copy, since the coroutines started below may outlive the current rows.
    const Json product = model_->productAt(row);
    // Each card here is a saved medicine, so its heart can only mean removal.
    if (action == CardHit::Heart) fireAndForget(remove(sr::idOf(product)));
    // A listed stock below 1 stops the action here, before the store is asked and could show a
    // message of its own.
    if (action == CardHit::Add && json::integer(product, "stock_qty") >= 1) fireAndForget(addToCart(product));
}
