/*
 * Shows the store's medicines or the wishlist, drawn entirely from one PharmacyState. User input
 * goes to that state, the state signals a change, and sync() repaints the header, chips, list and
 * cart bar from it. The state is created and started in the constructor, but the widgets are built
 * at the first show, so sync() returns at once until then. Slow work runs as coroutines started
 * with fireAndForget, and a coroutine that uses the page after waiting first checks that the page
 * still exists.
 */
#include "features/patient_portal/store/pharmacy_page.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/images/remote_image_loader.h"
#include "core/navigation/navigator.h"
#include "core/theme/app_theme.h"
#include "core/widgets/accessible_names.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/failure_page.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/visibility.h"
#include "core/widgets/list_pages.h"
#include "core/widgets/plain_label.h"
#include "features/patient_portal/store/cart_views.h"
#include "features/patient_portal/store/medicine_detail_page.h"
#include "features/patient_portal/store/medicine_grid.h"
#include "features/patient_portal/store/product_pictures.h"
#include "features/patient_portal/store/store_checkout.h"
#include "features/patient_portal/store/store_records.h"
#include "features/patient_portal/store/store_state.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace sr = StoreRecords;

// navigation_ is a copy, while services_ is a reference, so the registry must outlive the page.
// Only the data side is set up here; the widget pointers stay null until build() runs.
PharmacyPage::PharmacyPage(ServiceRegistry& services, const PortalNavigation& navigation, QWidget* parent)
    : QWidget(parent), services_(services), navigation_(navigation) {
    setObjectName(QStringLiteral("pharmacyPage"));
    state_ = new PharmacyState(services, navigation, this);
    pictures_ = new ProductPictures(services.get<RemoteImageLoader>(), this);
    // The state receives checkout as a function pointer, so the dialog's code is tied to it here
    // and in store_checkout.cpp.
    state_->setCheckoutOpener(&openStoreCheckout);
    connect(state_, &PharmacyState::message, this, [this](const QString& text, bool error) {
        if (error) {
            MessageBar::showError(this, text);
        } else {
            MessageBar::show(this, text);
        }
    });
    // A failed reload is told in a message with a Retry action. That action can run much later, so
    // it holds the state through a QPointer and does nothing once the state is deleted.
    connect(state_, &PharmacyState::reloadFailed, this, [this](const QString& reason) {
        MessageOptions options;
        options.kind = MessageKind::error;
        options.actionLabel = QStringLiteral("Retry");
        QPointer<PharmacyState> state(state_);
        options.action = [state] {
            if (state) fireAndForget(state->load());
        };
        MessageBar::show(this, QStringLiteral("Could not load medicines: ") + reason, std::move(options));
    });
    // Connected before start(), so a change signalled early in the first load is not missed.
    // Before the widgets exist sync() ignores it, and build() catches up at its end.
    connect(state_, &Observable::changed, this, &PharmacyPage::sync);
    // The portal opens with the cart, its count and the cart page ready, whichever page shows.
    fireAndForget(state_->start());
}

PharmacyPage::~PharmacyPage() = default;

// Reads the state rather than the badge, so the count is right even while the page has never been
// shown.
int PharmacyPage::cartCount() const { return state_->count(); }

// The widgets are built on the first show only; hiding and showing the page again keeps them, with
// their scroll position and search text. Building comes before the base class call, so the first
// paint already has content.
void PharmacyPage::showEvent(QShowEvent* event) {
    if (!built_) build();
    QWidget::showEvent(event);
}

// Creates every widget once, then wires the signals, then calls sync() to fill them. built_ is set
// at the top because that closing sync() returns early without it. Texts and visibility that
// depend on the state are left to sync().
void PharmacyPage::build() {
    built_ = true;
    const AppThemeData& theme = AppTheme::current();
    const AppColors& c = theme.colors;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The bottom margin of 96 makes room for the floating cart bar. The bar takes 58 plus a gap of
    // 14, that is 72, so the last row can scroll clear of it with 24 to spare.
    ScrollColumn page = scrollColumn(this, 1220, QMargins(20, 18, 20, 96));
    scroll_ = page.scroll;
    outer->addWidget(scroll_);
    QVBoxLayout* column = page.layout;
    column->setSpacing(12);

    // Header panel.
    auto* header = new QFrame(page.column);
    header->setProperty("card", true);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(20, 18, 20, 18);
    headerLayout->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    TextStyle titleStyle = theme.text.headlineSmall;
    titleStyle.weight = 800;
    titles->addWidget(PlainLabel::wrapped(QStringLiteral("Velmora Pharmacy"), titleStyle, header));
    TextStyle subtitleStyle = theme.text.bodyMedium;
    subtitleStyle.color = c.onSurfaceVariant;
    titles->addWidget(PlainLabel::wrapped(
        QStringLiteral("Curated homeopathy medicines with clear product information and doorstep delivery."), subtitleStyle,
        header));
    titleRow->addLayout(titles, 1);

    views_ = new QButtonGroup(this);
    views_->setExclusive(true);
    auto* shop = new QPushButton(MaterialIcons::icon(u"storefront", c.primary, 18), QStringLiteral("Shop"), header);
    shop->setObjectName(QStringLiteral("pharmacyShop"));
    auto* wishlist = new QPushButton(MaterialIcons::icon(u"favorite_border", c.primary, 18), QStringLiteral("Wishlist"), header);
    wishlist->setObjectName(QStringLiteral("pharmacyWishlist"));
    for (QPushButton* part : {shop, wishlist}) {
        part->setCheckable(true);
        part->setProperty("variant", "chip");
        part->setMinimumHeight(38);
        part->setCursor(Qt::PointingHandCursor);
    }
    shop->setChecked(true);
    // The ids carry meaning: the click handler takes 1 as the wishlist, and sync() checks button 1
    // or 0 from the state. All three places have to change together.
    views_->addButton(shop, 0);
    views_->addButton(wishlist, 1);
    auto* switchRow = new QHBoxLayout;
    switchRow->setSpacing(0);
    switchRow->addWidget(shop);
    switchRow->addWidget(wishlist);
    titleRow->addLayout(switchRow);
    titleRow->addSpacing(10);

    cartButton_ = new QToolButton(header);
    cartButton_->setObjectName(QStringLiteral("pharmacyCartButton"));
    cartButton_->setIcon(MaterialIcons::icon(u"shopping_cart", c.primary, 22));
    cartButton_->setIconSize(QSize(22, 22));
    cartButton_->setToolTip(QStringLiteral("Cart"));
    cartButton_->setAccessibleName(QStringLiteral("Cart"));
    cartButton_->setFixedSize(44, 44);
    cartButton_->setCursor(Qt::PointingHandCursor);
    cartButton_->setStyleSheet(QStringLiteral("QToolButton { border-radius: 22px; background: %1; border: none; }")
                                   .arg(AppTheme::cssColor(c.primaryContainer)));
    cartBadge_ = new QLabel(cartButton_);
    cartBadge_->setObjectName(QStringLiteral("pharmacyCartBadge"));
    cartBadge_->setAlignment(Qt::AlignCenter);
    cartBadge_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 9px; font-size: 11px;"
                                             " font-weight: 700; padding: 0 4px; }")
                                  .arg(AppTheme::cssColor(c.error)));
    cartBadge_->setMinimumSize(18, 18);
    // The badge is in no layout, so it is placed by hand. At its minimum width of 18 it ends at 26
    // + 18 = 44, exactly the button's right edge.
    cartBadge_->move(26, 0);
    titleRow->addWidget(cartButton_, 0, Qt::AlignTop);
    headerLayout->addLayout(titleRow);

    search_ = new QLineEdit(header);
    search_->setObjectName(QStringLiteral("pharmacySearch"));
    search_->setPlaceholderText(QStringLiteral("Search medicines, brands or composition"));
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(42);
    AccessibleNames::addDecoration(search_, MaterialIcons::icon(u"search", c.onSurfaceVariant, 18));
    headerLayout->addWidget(search_);
    column->addWidget(header);

    // Category chips and the count with the sort chooser: the shop view only.
    filters_ = new QWidget(page.column);
    auto* filtersLayout = new QVBoxLayout(filters_);
    filtersLayout->setContentsMargins(0, 0, 0, 0);
    filtersLayout->setSpacing(8);
    auto* chipScroll = new QScrollArea(filters_);
    chipScroll->setObjectName(QStringLiteral("pharmacyChips"));
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFocusPolicy(Qt::NoFocus);
    // With a fixed height and no vertical bar, a long row of chips scrolls sideways instead of
    // pushing the list down.
    chipScroll->setFixedHeight(52);
    auto* chipHost = new QWidget(chipScroll);
    chipHost->setAutoFillBackground(false);
    chipRow_ = new QHBoxLayout(chipHost);
    chipRow_->setContentsMargins(0, 2, 0, 2);
    chipRow_->setSpacing(8);
    // The stretch goes in first, and syncChips() inserts the chips in front of it, so they stay
    // packed to the left.
    chipRow_->addStretch(1);
    chipScroll->setWidget(chipHost);
    chipScroll->viewport()->setAutoFillBackground(false);
    chips_ = new QButtonGroup(this);
    chips_->setExclusive(true);
    filtersLayout->addWidget(chipScroll);
    auto* countRow = new QHBoxLayout;
    count_ = new QLabel(filters_);
    count_->setObjectName(QStringLiteral("pharmacyCount"));
    AppTheme::applyTextStyle(count_, theme.text.titleSmall);
    countRow->addWidget(count_, 1);
    auto* sortLabel = new QLabel(QStringLiteral("Sort by"), filters_);
    sortBox_ = new QComboBox(filters_);
    sortBox_->setObjectName(QStringLiteral("pharmacySort"));
    sortLabel->setBuddy(sortBox_);
    // Each item carries its sort key as data. The click handler and sync() both work by key, so
    // the order and wording of the choices can change freely.
    for (const sr::SortChoice& choice : sr::sortChoices()) sortBox_->addItem(choice.label, choice.key);
    countRow->addWidget(sortLabel);
    countRow->addWidget(sortBox_);
    filtersLayout->addLayout(countRow);
    column->addWidget(filters_);

    // Body: progress, grid, empty note or the failure of a first load.
    body_ = new QStackedWidget(page.column);
    progress_ = new QWidget(body_);
    auto* progressLayout = new QVBoxLayout(progress_);
    progressLayout->setContentsMargins(0, 24, 0, 24);
    auto* bar = new QProgressBar(progress_);
    bar->setObjectName(QStringLiteral("pharmacyProgress"));
    // A range of 0 to 0 makes Qt draw a busy bar without a percentage, as the length of a load is
    // not known.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(4);
    bar->setAccessibleName(QStringLiteral("Loading medicines"));
    progressLayout->addWidget(bar);
    body_->addWidget(progress_);

    grid_ = new MedicineGridView(CardKind::Catalogue, *pictures_, body_);
    grid_->setObjectName(QStringLiteral("pharmacyGrid"));
    grid_->setAccessibleName(QStringLiteral("Medicines"));
    // The model asks for the quantity and the heart through these callbacks instead of storing
    // them. A cart or wishlist change therefore needs only refresh() in sync(), not a new product
    // list.
    model_ = new MedicineGridModel([this](const QString& id) { return state_->quantity(id); },
                                   [this](const QString& id) { return state_->inWishlist(id); }, grid_);
    grid_->setModel(model_);
    connect(grid_, &MedicineGridView::cardAction, this, &PharmacyPage::onCard);
    body_->addWidget(grid_);

    empty_ = new QWidget(body_);
    empty_->setObjectName(QStringLiteral("pharmacyEmpty"));
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->setContentsMargins(0, 40, 0, 40);
    emptyLayout->setSpacing(8);
    auto* emptyIcon = new QLabel(empty_);
    MaterialIcons::setOn(emptyIcon, u"medication", AppTheme::withOpacity(c.primary, 0.5), 64);
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyIcon);
    // Both empty texts start blank; sync() writes them when the empty page is due, since the
    // wording differs between shop and wishlist.
    emptyTitle_ = PlainLabel::wrapped(QString(), theme.text.titleLarge, empty_);
    emptyTitle_->setObjectName(QStringLiteral("pharmacyEmptyTitle"));
    emptyTitle_->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyTitle_);
    emptyLine_ = PlainLabel::wrapped(QString(), subtitleStyle, empty_);
    emptyLine_->setObjectName(QStringLiteral("pharmacyEmptyLine"));
    emptyLine_->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(emptyLine_);
    body_->addWidget(empty_);

    FailurePageOptions failureOptions;
    failureOptions.heading = QStringLiteral("Medicines could not be loaded.");
    FailurePage failure = failurePage(body_, QStringLiteral("pharmacyFailure"), failureOptions);
    failure_ = failure.page;
    failureText_ = failure.text;
    // Runs the same load() as the Retry action of the message bar.
    connect(failure.retry, &QPushButton::clicked, this, [this] { fireAndForget(state_->load()); });
    body_->addWidget(failure_);
    column->addWidget(body_);
    column->addStretch(1);

    // The cart bar floats over the page's bottom edge.
    cartBar_ = new QFrame(this);
    cartBar_->setObjectName(QStringLiteral("pharmacyCartBar"));
    cartBar_->setAttribute(Qt::WA_StyledBackground, true);
    cartBar_->setStyleSheet(QStringLiteral("#pharmacyCartBar { background: %1; border-radius: 16px; }"
                                           " #pharmacyCartBar QLabel { color: white; }")
                                .arg(AppTheme::cssColor(c.primary)));
    cartBar_->setCursor(Qt::PointingHandCursor);
    cartBar_->setToolTip(QStringLiteral("Open the cart"));
    auto* barLayout = new QHBoxLayout(cartBar_);
    barLayout->setContentsMargins(18, 8, 10, 8);
    barLayout->setSpacing(10);
    auto* bag = new QLabel(cartBar_);
    MaterialIcons::setOn(bag, u"shopping_bag", Qt::white, 22);
    barLayout->addWidget(bag);
    cartBarText_ = new QLabel(cartBar_);
    cartBarText_->setObjectName(QStringLiteral("pharmacyCartBarText"));
    TextStyle barStyle = theme.text.titleSmall;
    barStyle.color = Qt::white;
    AppTheme::applyTextStyle(cartBarText_, barStyle);
    barLayout->addWidget(cartBarText_, 1);
    checkout_ = new QPushButton(QStringLiteral("Checkout"), cartBar_);
    checkout_->setObjectName(QStringLiteral("pharmacyCheckout"));
    checkout_->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border-radius: 12px; padding: 8px 18px;"
                                            " font-weight: 700; border: none; }")
                                 .arg(AppTheme::cssColor(c.primary)));
    checkout_->setCursor(Qt::PointingHandCursor);
    barLayout->addWidget(checkout_);
    // QFrame has no clicked signal, so eventFilter() turns a left release into opening the cart
    // sheet. A click on the bar's labels gets there too, because a plain QLabel passes mouse
    // events to its parent, while the Checkout button handles its own.
    cartBar_->installEventFilter(this);
    cartBar_->hide();

    // idClicked, like the combo box's activated below, fires for user actions only. sync() can
    // therefore set the checked button and the sort index without sending the change back to the
    // state in a loop.
    connect(views_, &QButtonGroup::idClicked, this, [this](int id) { state_->setShowWishlist(id == 1); });
    connect(cartButton_, &QToolButton::clicked, this, [this] {
        if (navigation_.openCart) navigation_.openCart();
    });
    // textChanged also fires when code sets the text. No loop arises because sync() never writes
    // to the search field.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { state_->searchNow(text); });
    // Chip 0 is All and means no category; chip n stands for entry n - 1. A click on chip 2 thus
    // picks shownCategories_ entry 1, the second category.
    connect(chips_, &QButtonGroup::idClicked, this, [this](int id) {
        state_->chooseCategory(id == 0 ? std::nullopt : std::optional<QString>(shownCategories_.value(id - 1)));
    });
    connect(sortBox_, &QComboBox::activated, this, [this](int index) { state_->chooseSort(sortBox_->itemData(index).toString()); });
    connect(checkout_, &QPushButton::clicked, this, [this] { fireAndForget(state_->checkout(this)); });

    FormKeys::focusOnShow(this, search_);
    // The state has been running since the constructor and may already hold products or a cart,
    // whose signals came before there was anything to draw.
    sync();
}

// Makes the chips match the state's categories and marks the chosen one. The chips are rebuilt
// only if the list differs, so an ordinary redraw keeps them and the keyboard focus. The test for
// no buttons matters on the first call: both lists may be empty then, yet the All chip must still
// be made.
void PharmacyPage::syncChips() {
    if (shownCategories_ == state_->categories() && !chips_->buttons().isEmpty()) {
        // Only the selection may have changed.
    } else {
        shownCategories_ = state_->categories();
        // buttons() returns a copy, so removing inside the loop is allowed. The old chips are
        // deleted later and not at once, because this can run from within the click of one of
        // them.
        for (QAbstractButton* old : chips_->buttons()) {
            chips_->removeButton(old);
            old->deleteLater();
        }
        QWidget* host = chipRow_->parentWidget();
        QStringList names{QStringLiteral("All")};
        names += shownCategories_;
        for (int i = 0; i < names.size(); ++i) {
            // A button reads a single & as the mark of a shortcut letter. Doubled, "Cold & Flu"
            // becomes "Cold && Flu" and is drawn with one &; the accessible name keeps the plain
            // form.
            auto* chip = new QPushButton(QString(names.at(i)).replace(QLatin1Char('&'), QStringLiteral("&&")), host);
            chip->setObjectName(QStringLiteral("pharmacyChip%1").arg(i));
            chip->setCheckable(true);
            chip->setProperty("variant", "chip");
            chip->setAccessibleName(names.at(i));
            chip->setCursor(Qt::PointingHandCursor);
            chips_->addButton(chip, i);
            // Inserting at i puts the new chips ahead of the stretch and of old chips still
            // waiting for deletion.
            chipRow_->insertWidget(i, chip);
        }
        // New widgets join the end of the focus chain, so after a rebuild the order has to be
        // stated again: search, chips, sort box, grid.
        QList<QWidget*> order{search_};
        for (QAbstractButton* chip : chips_->buttons()) order << chip;
        order << sortBox_ << grid_;
        FormKeys::tabOrder(order);
    }
    // Listed categories sit one place after All, so the category at index 2 selects chip 3, and no
    // category selects chip 0.
    const int selected = state_->category() ? int(shownCategories_.indexOf(*state_->category())) + 1 : 0;
    if (QAbstractButton* chip = chips_->button(selected)) {
        chip->setChecked(true);
    } else if (QAbstractButton* checked = chips_->checkedButton()) {
        // A chosen category the server no longer lists: no chip is selected.
        chips_->setExclusive(false);
        checked->setChecked(false);
        chips_->setExclusive(true);
    }
}

// Redraws the whole page from the state and may be called at any time, any number of times. It
// runs on each change signal, at the end of build() and after a detail page closes. The order
// matters further down: the list goes to the model and the body page is chosen before the body's
// height is taken.
void PharmacyPage::sync() {
    if (!built_) return;
    const PharmacyState& s = *state_;
    const int count = s.count();
    cartBadge_->setText(QString::number(count));
    // No layout sizes the badge, so it must be fitted to its new text here.
    cartBadge_->adjustSize();
    setShown(cartBadge_, count > 0);
    views_->button(s.showWishlist() ? 1 : 0)->setChecked(true);
    setShown(filters_, !s.showWishlist());
    syncChips();
    count_->setText(QString::number(s.products().size()) + QStringLiteral(" products"));
    // findData gives -1 for a key the box does not list, and the box then keeps its present
    // choice.
    const int sortIndex = sortBox_->findData(s.sort());
    if (sortIndex >= 0 && sortIndex != sortBox_->currentIndex()) sortBox_->setCurrentIndex(sortIndex);

    // This points into the state's own list and is not a copy. The pointer tells shop from
    // wishlist, and the revision tells whether the content behind the same pointer has changed. If
    // either differs the model gets the list anew; otherwise refresh() is enough. On the first run
    // shownList_ is null, so the list is always set.
    const std::vector<Json>* list = s.showWishlist() ? &s.wishlistItems() : &s.products();
    const int revision = s.listRevision();
    if (list != shownList_ || property("shownRevision").toInt() != revision) {
        shownList_ = list;
        setProperty("shownRevision", revision);
        model_->setProducts(list);
    } else {
        model_->refresh();
    }
    // Once loading is over, the wishlist is judged only by whether it has entries, so a failed
    // catalogue load does not hide it. In the shop, and during any load, the catalogue's load
    // state decides, knowing whether there are rows to keep on screen.
    const ListLoadState::View view = s.showWishlist() && !s.isLoading()
                                         ? (list->empty() ? ListLoadState::View::Empty : ListLoadState::View::Rows)
                                         : s.catalogueState().view(!list->empty());
    if (view == ListLoadState::View::Empty) {
        emptyTitle_->setText(s.showWishlist() ? QStringLiteral("Your wishlist is empty") : QStringLiteral("No medicines found"));
        emptyLine_->setText(s.showWishlist() ? QStringLiteral("Tap the heart on any medicine to save it here.")
                                             : QStringLiteral("Try another medicine name, brand or category."));
    }
    ListPages{progress_, grid_, empty_, failure_, failureText_}.show(body_, view, s.catalogueState().error());
    // A stacked widget would otherwise ask for the room of its largest page, leaving blank space
    // under a short one. The grid gives its actual height and the other pages their size hint, so
    // show() must have picked the page first.
    body_->setFixedHeight(body_->currentWidget() == grid_ ? grid_->height() : body_->currentWidget()->sizeHint().height());
    cartBarText_->setText(QString::number(count) + QStringLiteral(" items  •  ") + sr::rupees(s.total()));
    setShown(cartBar_, !s.cart().isEmpty());
    placeCartBar();
}

// A new width can change how many rows the grid needs, so the body's height is taken again.
// Resizes may come before the first show; placeCartBar() and the built_ test cover that.
void PharmacyPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCartBar();
    if (built_ && body_->currentWidget() == grid_) body_->setFixedHeight(grid_->height());
}

// Keeps the bar 14 from the left, right and bottom edges. On a page of 800 by 600 it lies at x 14,
// y 600 - 14 - 58 = 528, and is 772 wide. raise() keeps it above the scroll area.
void PharmacyPage::placeCartBar() {
    if (!cartBar_) return;
    const int height = 58;
    cartBar_->setGeometry(14, this->height() - 14 - height, width() - 28, height);
    cartBar_->raise();
}

// Only a left release on the cart bar is consumed; other events go on to the base class, so the
// bar still gets its normal handling.
bool PharmacyPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cartBar_ && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            fireAndForget(openCartSheet());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Turns a hit on a card into an action on the state. The row is checked against the model first,
// because it comes from the view as a bare number.
void PharmacyPage::onCard(int row, CardHit action) {
    if (!model_ || row < 0 || row >= model_->rowCount()) return;
    // The product is held in a local, since the actions below can change the list it came from.
    const Json product = model_->productAt(row);
    const QString id = sr::idOf(product);
    switch (action) {
    case CardHit::Open: fireAndForget(openDetail(product)); break;
    // The state and id are passed as parameters, not captured: parameters are kept in the
    // coroutine's frame, whereas captures would die with the temporary lambda at the end of this
    // statement. The wrapper also gives fireAndForget a Task<void>.
    case CardHit::Heart: fireAndForget([](PharmacyState* s, QString id) -> QCoro::Task<void> { co_await s->toggleWishlist(id); }(state_, id)); break;
    // The first unit and each further one take the same path, as add() is given only the id.
    case CardHit::Add:
    case CardHit::Plus: state_->add(id); break;
    case CardHit::Minus: state_->remove(id); break;
    case CardHit::None: break;
    }
}

// The product is taken by value so that the coroutine keeps its own copy while it waits. A product
// without an id, or a page outside a navigator, opens nothing.
QCoro::Task<void> PharmacyPage::openDetail(Json product) {
    QPointer<PharmacyPage> self(this);
    const QString id = sr::idOf(product);
    Navigator* navigator = Navigator::of(this);
    if (id.isEmpty() || !navigator) co_return;
    auto* page = new MedicineDetailPage(services_, *state_, id, product, navigation_.openCart);
    co_await navigator->push(page, QStringLiteral("medicine"));
    // The page may have been destroyed while the detail page was open, so no member may be touched
    // before this check.
    if (!self) co_return;
    sync();
}

// The page is not used after the wait, so no QPointer check is needed here as it is in
// openDetail().
QCoro::Task<void> PharmacyPage::openCartSheet() {
    if (state_->cart().isEmpty()) co_return;
    co_await showCartSheet(this, *state_, *pictures_);
}
