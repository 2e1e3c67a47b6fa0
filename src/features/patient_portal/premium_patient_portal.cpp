/*
 * Builds the portal's pages once and switches between them by a single number, index_, which is
 * the page's place in the Page enum, in the stack and in the tables below. Taps in the rail, the
 * bottom bar, the More sheet, the top bar and the pages' own navigation callbacks end in select(),
 * which moves the stack and lets syncNavigation() bring title, rail and bottom bar into line. The
 * width of the portal decides in placeNavigation() which of the two navigations shows. The
 * constructor's order matters: loaders and revision counters first, then the callbacks, then the
 * pages that are given them.
 */
#include "features/patient_portal/premium_patient_portal.h"

#include "core/navigation/navigator.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/centered_column.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/visibility.h"
#include "features/diet/presentation/diet_tracker_page.h"
#include "features/diet/presentation/family_members_page.h"
#include "features/doctor_booking/presentation/doctor_directory_page.h"
#include "features/auth/presentation/auth_provider.h"
#include "features/home/presentation/app_download_portal_screen.h"
#include "features/patient_portal/consultations/consultations_page.h"
#include "features/patient_portal/home/patient_home.h"
#include "core/widgets/material_icons.h"
#include "features/patient_portal/presentation/portal_loaders.h"
#include "features/patient_portal/presentation/portal_top_bar.h"
#include "features/patient_portal/presentation/prescription_invoice_pages.h"
#include "features/patient_portal/presentation/profile_page.h"
#include "features/patient_portal/presentation/referral_page.h"
#include "features/patient_portal/store/addresses_page.h"
#include "features/patient_portal/store/cart_views.h"
#include "features/patient_portal/store/orders_page.h"
#include "features/patient_portal/store/pharmacy_page.h"
#include "features/patient_portal/store/store_state.h"
#include "features/patient_portal/store/wishlist_tab.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The symbols of the rail and of the More sheet keep this colour in any theme; the bottom bar
// takes its symbol colour from the theme instead.
const QColor kDarkTeal(0xFF0F5F5A);

// Order again: the cart first holds the order's items (a product that cannot be fetched adds
// nothing), then the cart page shows, if the portal is still there.
QCoro::Task<void> addOrderItemsThenShowCart(QPointer<PremiumPatientPortal> portal, QPointer<PharmacyPage> pharmacy,
                                            std::vector<Json> items) {
    // Both QPointers are held by value in the coroutine, so they turn null if the widgets are
    // deleted during the wait. The await keeps the order: the cart page is selected after the
    // additions have finished.
    if (pharmacy) co_await pharmacy->state().addOrderItemsToCart(std::move(items));
    if (portal) portal->select(PremiumPatientPortal::Cart);
}

// The symbol of a page, for its row in the rail and its entry in the More sheet. A number outside
// 0 to 15 throws from at().
QStringView iconOf(int page) {
    // In the order of the Page enum: iconOf(4) gives "shopping_cart" because Cart is 4. A page
    // inserted in the enum needs its entry at the same place here, in labels() and in pages_.
    static constexpr std::array<QStringView, PremiumPatientPortal::kPageCount> kIcons = {
        u"home",    u"medical_services", u"local_pharmacy",     u"favorite",
        u"shopping_cart",     u"videocam",           u"description",     u"restaurant_menu",
        u"card_giftcard", u"family_restroom",          u"inventory_2",          u"receipt_long",
        u"support_agent", u"location_on", u"person",       u"download"};
    return kIcons.at(static_cast<std::size_t>(page));
}

// The program's logo, or the given symbol when there is none. The symbol is drawn at three
// quarters of the size, so the rail's 44 pixel logo is replaced by a 33 pixel symbol with some air
// around it in its tile.
QPixmap logoPixmap(int size, qreal dpr, const QColor& fallback, QStringView fallbackIcon) {
    const QPixmap image = AppLogo::pixmap(size, dpr);
    if (!image.isNull()) return image;
    return MaterialIcons::pixmap(fallbackIcon, fallback, size * 3 / 4, dpr);
}

// One entry of the More sheet: the symbol, the label in bold and a chevron.
QPushButton* moreEntry(QWidget* parent, QStringView icon, const QString& title, const QString& line, const QString& name) {
    const AppColors& c = AppTheme::current().colors;
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    // The button has no text of its own, as the title sits in a child label, so a screen reader
    // needs the name set here.
    button->setAccessibleName(title);
    button->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(14);
    auto* symbol = new QLabel(button);
    symbol->setPixmap(MaterialIcons::pixmap(icon, kDarkTeal, 22, button->devicePixelRatioF()));
    row->addWidget(symbol);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* head = new QLabel(title, button);
    // Plain text keeps QLabel from guessing whether the string is rich text and reading markup in
    // it.
    head->setTextFormat(Qt::PlainText);
    TextStyle headStyle = AppTheme::current().text.titleSmall;
    headStyle.weight = 700;
    AppTheme::applyTextStyle(head, headStyle);
    texts->addWidget(head);
    // The second line is made only when there is one; the banner passes a line and the page
    // entries pass an empty string.
    if (!line.isEmpty()) {
        auto* sub = new QLabel(line, button);
        sub->setTextFormat(Qt::PlainText);
        sub->setWordWrap(true);
        TextStyle subStyle = AppTheme::current().text.bodySmall;
        subStyle.color = c.onSurfaceVariant;
        AppTheme::applyTextStyle(sub, subStyle);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    auto* chevron = new QLabel(button);
    chevron->setPixmap(MaterialIcons::pixmap(u"chevron_right", c.onSurfaceVariant, 18, button->devicePixelRatioF()));
    row->addWidget(chevron);
    // Runs after the labels have been added, since findChildren sees those that exist by now.
    // Mouse events then pass through the labels to the button, so the row hovers and presses as
    // one piece.
    for (QLabel* label : button->findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A QPushButton works out its size from its own text and icon, not from a layout put inside
    // it, so the height that fits one or two lines has to be set by hand.
    button->setMinimumHeight(line.isEmpty() ? 52 : 64);
    return button;
}

}  // namespace

// The page names, indexed by page number like the symbols in iconOf(). The same string serves as
// the top bar's title, the rail's row and the More sheet's entry, so a change here shows in those
// places together.
const QStringList& PremiumPatientPortal::labels() {
    static const QStringList kLabels = {
        QStringLiteral("Home"),          QStringLiteral("Find Doctor"),   QStringLiteral("Pharmacy"),
        QStringLiteral("Wishlist"),      QStringLiteral("Cart"),          QStringLiteral("Consultations"),
        QStringLiteral("Prescriptions"), QStringLiteral("Diet & Nutrition Tracker"),
        QStringLiteral("Refer & Earn"),  QStringLiteral("Family Care"),   QStringLiteral("Orders"),
        QStringLiteral("Invoices"),      QStringLiteral("Need help?"),    QStringLiteral("Addresses"),
        QStringLiteral("Profile"),       QStringLiteral("Download Native App")};
    return kLabels;
}

// Goes through the page numbers and leaves out those that need no entry, which keeps the page
// order without a second list to maintain. Ten of the sixteen remain, from Wishlist (3) to Profile
// (14).
QList<int> PremiumPatientPortal::morePages() {
    QList<int> pages;
    for (int page = 0; page < kPageCount; ++page) {
        // The first four have their own bottom bar entries and Referral has the banner at the top
        // of the sheet.
        if (page == Home || page == FindDoctor || page == Pharmacy || page == Consultations || page == Referral ||
            page == Download)
            continue;
        pages.append(page);
    }
    return pages;
}

// The default makes "More" stand for any page without an entry of its own, so a new page needs no
// case here. Cart, for example, gives 4.
int PremiumPatientPortal::bottomEntryFor(int page) {
    switch (page) {
    case Home: return 0;
    case FindDoctor: return 1;
    case Consultations: return 2;
    case Pharmacy: return 3;
    default: return 4;
    }
}

// The reverse of bottomEntryFor() for the first four entries. The bar's order is not the page
// order: entry 2 is Consultations, page 5, while entry 3 is Pharmacy, page 2. A change of order
// has to be made in both methods and in the names and symbols of ensureBottomBar(). Entry 4 and
// numbers out of range give -1.
int PremiumPatientPortal::pageForBottomEntry(int entry) {
    static constexpr std::array<int, 4> kPages = {Home, FindDoctor, Consultations, Pharmacy};
    return entry >= 0 && entry < 4 ? kPages.at(static_cast<std::size_t>(entry)) : -1;
}

// Makes the whole portal in one go, and the steps lean on each other: the top bar needs the
// loaders, the pages need the stack and a filled navigation_, and syncNavigation() needs the top
// bar, both navigations and the pages.
PremiumPatientPortal::PremiumPatientPortal(ServiceRegistry& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("premiumPatientPortal"));
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set; the rail and the bottom bar set it for the same reason.
    setAttribute(Qt::WA_StyledBackground, true);
    const AppColors& c = AppTheme::current().colors;
    // One sheet holds the rules for the portal and its navigation, found by object name, so
    // renaming an object drops its styling. The colours fill %1 to %8 in the order of the
    // arguments: %5 is the translucent selection colour and %7 the primary colour.
    setStyleSheet(QStringLiteral(
                      "PremiumPatientPortal { background-color: %1; }"
                      "#portalRail { background-color: %2; border-right: 1px solid %3; }"
                      "#portalRailList { background: transparent; border: none; outline: none; }"
                      "#portalRailList::item { border-radius: 14px; padding: 10px 12px; margin: 2px 0; color: %4; }"
                      "#portalRailList::item:selected { background-color: %5; color: %4; }"
                      "#portalRailList::item:hover:!selected { background-color: %6; }"
                      "#portalRailList:focus::item:selected { border: 2px solid %7; }"
                      "#portalSignOut { text-align: left; border: none; border-radius: 14px; padding: 12px;"
                      " background: transparent; color: %4; font-weight: 600; }"
                      "#portalSignOut:hover { background-color: %6; }"
                      "#portalBottomBar { background-color: %2; border-top: 1px solid %3; }"
                      "#portalBottomBar QToolButton { border: none; border-radius: 12px; padding: 4px 2px;"
                      " color: %8; font-size: 11px; font-weight: 600; }"
                      "#portalBottomBar QToolButton:checked { color: %7; background-color: %5; }"
                      "#portalMoreSheet QPushButton { text-align: left; border: none; border-radius: 14px;"
                      " background-color: transparent; }"
                      "#portalMoreSheet QPushButton:hover { background-color: %6; }"
                      "#portalMoreSheet #moreReferral { background-color: %5; }")
                      .arg(AppTheme::cssColor(c.scaffoldBackground), AppTheme::cssColor(c.surface),
                           AppTheme::cssColor(c.outlineVariant), AppTheme::cssColor(c.onSurface),
                           AppTheme::cssColor(AppTheme::withOpacity(c.primaryContainer, 0.55)),
                           AppTheme::cssColor(c.hoverOverlay), AppTheme::cssColor(c.primary),
                           AppTheme::cssColor(c.onSurfaceVariant)));

    loaders_ = new PortalLoaders(services_, this);
    cartRev_ = new RevisionCounter(this);
    ordersRev_ = new RevisionCounter(this);
    wishlistRev_ = new RevisionCounter(this);
    // Each call returns a callback that holds its own copy of the page number, so the callbacks go
    // on working after this local opener is gone.
    const auto opener = [this](int page) { return [this, page] { select(page); }; };
    navigation_.openDoctors = opener(FindDoctor);
    navigation_.openPharmacy = opener(Pharmacy);
    navigation_.openConsultations = opener(Consultations);
    navigation_.openOrders = opener(Orders);
    navigation_.openProfile = opener(Profile);
    navigation_.openReferral = opener(Referral);
    navigation_.openDiet = opener(Diet);
    navigation_.openCart = opener(Cart);
    navigation_.openAddresses = opener(Addresses);
    navigation_.openHelp = opener(Help);
    // pharmacy_ is still null here, as buildPages() sets it later. The lambda reads the member
    // when it is called, so it finds the page that exists by then.
    navigation_.orderAgain = [this](std::vector<Json> items) {
        return addOrderItemsThenShowCart(this, pharmacy_, std::move(items));
    };
    navigation_.cartRev = cartRev_;
    navigation_.ordersRev = ordersRev_;
    navigation_.wishlistRev = wishlistRev_;

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The rail is made before the column so that it stands to the left of it. Rail and bottom bar
    // both have a place in the layouts from the start, and placeNavigation() later hides the one
    // that does not fit the width.
    ensureRail();
    root->addWidget(rail_);
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    topBar_ = new PortalTopBar(*loaders_->coins, this);
    connect(topBar_, &PortalTopBar::openReferral, this, [this] { select(Referral); });
    connect(topBar_, &PortalTopBar::openCart, this, [this] { select(Cart); });
    connect(topBar_, &PortalTopBar::openProfile, this, [this] { select(Profile); });
    column->addWidget(topBar_);
    stack_ = new QStackedWidget(this);
    stack_->setObjectName(QStringLiteral("portalPages"));
    column->addWidget(stack_, 1);
    ensureBottomBar();
    column->addWidget(bottomBar_);
    root->addLayout(column, 1);

    buildPages();
    // The top bar is told a count read afresh from the pharmacy page at each change, rather than a
    // running sum. If that page is gone, the count is 0.
    connect(cartRev_, &Observable::changed, this, [this] { topBar_->setCartCount(pharmacy_ ? pharmacy_->cartCount() : 0); });
    topBar_->setCartCount(0);

    // Back: Alt+Left and the Back key through the navigator, which owns them for every page, Escape
    // when nothing inside took it (keyPressEvent), the mouse's back button anywhere over the portal
    // (eventFilter).
    Navigator::onBack(this, [this] { goBack(); });
    // A filter on the application sees mouse presses on child widgets at any depth, which a
    // handler in the portal would miss whenever a child accepts the press.
    qApp->installEventFilter(this);

    // Brings title, rail and bottom bar to Home, the starting value of index_. The loaders start
    // after it, when the pages have been built.
    syncNavigation();
    loaders_->start();
}

PremiumPatientPortal::~PremiumPatientPortal() {
    // The destructor's body runs while the members still exist, so the application stops calling
    // eventFilter() before they are torn down.
    qApp->removeEventFilter(this);
}

// Makes the rail on the first call and returns at once on a later one. It only builds the widget;
// the constructor places it in the layout.
void PremiumPatientPortal::ensureRail() {
    if (rail_) return;
    const AppColors& c = AppTheme::current().colors;
    rail_ = new QFrame(this);
    rail_->setObjectName(QStringLiteral("portalRail"));
    rail_->setAttribute(Qt::WA_StyledBackground, true);
    rail_->setFixedWidth(238);
    auto* layout = new QVBoxLayout(rail_);
    layout->setContentsMargins(0, 24, 0, 12);
    layout->setSpacing(0);

    auto* brand = new QHBoxLayout();
    brand->setContentsMargins(22, 0, 12, 0);
    brand->setSpacing(12);
    auto* tile = new QLabel(rail_);
    tile->setObjectName(QStringLiteral("portalBrandTile"));
    tile->setFixedSize(52, 52);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("#portalBrandTile { background-color: white; border: 1px solid %1; border-radius: 14px; }")
                            .arg(AppTheme::cssColor(c.outlineVariant)));
    tile->setPixmap(logoPixmap(44, devicePixelRatioF(), c.primary, u"local_hospital"));
    brand->addWidget(tile);
    auto* name = new QLabel(QStringLiteral("Velmora"), rail_);
    TextStyle nameStyle = AppTheme::current().text.titleLarge;
    nameStyle.pixelSize = 19;
    nameStyle.weight = 900;
    nameStyle.color = c.primary;
    AppTheme::applyTextStyle(name, nameStyle);
    brand->addWidget(name, 1);
    layout->addLayout(brand);
    layout->addSpacing(28);

    // The two literals join to "portalRailList", the name that the style sheet's rules look for.
    railList_ = new QListWidget(rail_);
    railList_->setObjectName(QStringLiteral("portalRail" "List"));
    railList_->setAccessibleName(QStringLiteral("Portal pages"));
    railList_->setIconSize(QSize(22, 22));
    railList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    railList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QFont itemFont = AppTheme::current().text.titleSmall.font(AppTheme::current().fontFamily);
    itemFont.setWeight(QFont::DemiBold);
    railList_->setFont(itemFont);
    // Page 15 (the download page) is reached from elsewhere, never from the rail.
    for (int page = 0; page < kPageCount - 1; ++page) {
        // Rows are added in page order without gaps, so a row number is a page number. The handler
        // below and syncNavigation() both rely on that.
        auto* item = new QListWidgetItem(MaterialIcons::icon(iconOf(page), kDarkTeal, 22), labels().at(page), railList_);
        item->setSizeHint(QSize(0, 48));
    }
    // The signal follows the current row, not a click, so moving through the list with the arrow
    // keys switches pages too. Row -1 means that no row is current and must not select anything.
    connect(railList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) select(row);
    });
    auto* listRow = new QHBoxLayout();
    listRow->setContentsMargins(12, 0, 12, 0);
    listRow->addWidget(railList_);
    layout->addLayout(listRow, 1);

    auto* signOut = new QPushButton(MaterialIcons::icon(u"logout", c.onSurface, 20), QStringLiteral("Sign out"), rail_);
    signOut->setObjectName(QStringLiteral("portalSignOut"));
    signOut->setCursor(Qt::PointingHandCursor);
    auto* signOutRow = new QHBoxLayout();
    signOutRow->setContentsMargins(12, 0, 12, 0);
    signOutRow->addWidget(signOut);
    layout->addLayout(signOutRow);
    connect(signOut, &QPushButton::clicked, this, [this, signOut] {
        // Disabled before the sign-out starts, so that a second click cannot start another one
        // while the first is running.
        signOut->setEnabled(false);
        // The root router leaves the portal once the session has ended.
        fireAndForget(services_.get<AuthProvider>().logout());
    });
}

// Makes the bar once, like ensureRail(). An entry's number from 0 to 4 is its place in the two
// lists below, its id in the button group and the argument of handleMobileNav().
void PremiumPatientPortal::ensureBottomBar() {
    if (bottomBar_) return;
    const AppColors& c = AppTheme::current().colors;
    bottomBar_ = new QFrame(this);
    bottomBar_->setObjectName(QStringLiteral("portalBottomBar"));
    bottomBar_->setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(bottomBar_);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    bottomGroup_ = new QButtonGroup(bottomBar_);
    // Exclusive, so that checking one entry unchecks the others; syncNavigation() then needs to
    // set just the one that applies.
    bottomGroup_->setExclusive(true);
    const QStringList names = {QStringLiteral("Home"), QStringLiteral("Find Doctor"), QStringLiteral("Consults"),
                               QStringLiteral("Pharmacy"), QStringLiteral("More")};
    const std::array<QStringView, 5> icons = {u"home", u"medical_services", u"videocam",
                                             u"local_pharmacy", u"more_vert"};
    for (int entry = 0; entry < 5; ++entry) {
        auto* button = new QToolButton(bottomBar_);
        button->setObjectName(QStringLiteral("portalBottom%1").arg(entry));
        button->setText(names.at(entry));
        button->setAccessibleName(names.at(entry));
        // Home shows the logo when the program carries one, else a house like the other symbols.
        const QPixmap logo = AppLogo::pixmap(24, devicePixelRatioF());
        // The logo is tested here first, so a missing one leads to the 22 pixel theme symbol of
        // the other entries rather than to the smaller fallback of logoPixmap().
        QIcon icon = entry == 0 && !logo.isNull()
                         ? QIcon(logoPixmap(24, devicePixelRatioF(), c.onSurfaceVariant, u"home"))
                         : MaterialIcons::icon(icons.at(static_cast<std::size_t>(entry)), c.onSurfaceVariant, 22);
        button->setIcon(icon);
        button->setIconSize(QSize(22, 22));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumHeight(56);
        bottomGroup_->addButton(button, entry);
        row->addWidget(button);
        // clicked comes from the user's action and not from setChecked(), so syncNavigation() can
        // move the highlight without starting a navigation.
        connect(button, &QToolButton::clicked, this, [this, entry] { handleMobileNav(entry); });
    }
    // Hidden until the first resize, when placeNavigation() knows the width and picks between bar
    // and rail.
    bottomBar_->hide();
}

// Makes the sixteen pages as children of the stack. The pharmacy page comes first because the
// wishlist and cart pages are given a pointer to it, and pharmacy_ also serves the cart count and
// "order again".
void PremiumPatientPortal::buildPages() {
    ServiceRegistry& s = services_;
    PortalLoaders& l = *loaders_;
    const PortalNavigation& n = navigation_;
    QWidget* p = stack_;
    auto* pharmacy = new PharmacyPage(s, n, p);
    pharmacy_ = pharmacy;
    auto* directory = new DoctorDirectoryPage(s, QString(), QStringLiteral("all"), QStringLiteral("All"), p);
    directory->setOnViewConsultations([this] { navigation_.openConsultations(); });
    // The order has to match the Page enum, since select() and page() go by position. The array
    // has a fixed length, so leaving out a page would still compile and leave a null pointer at
    // the end.
    pages_ = {new PatientHome(s, l, n, p),
              directory,
              pharmacy,
              new WishlistTab(s, pharmacy, n, p),
              new CartTab(s, pharmacy, n, p),
              new ConsultationsPage(s, p),
              new OnlinePrescriptionsPage(s, l, p),
              new DietAndNutritionTrackerPage(s, p),
              new PatientReferralPage(s, *l.referralPage, p),
              new FamilyMembersPage(s, p),
              new OrdersPage(s, n, p),
              new InvoicesPage(s, l, p),
              new SupportPage(s, p),
              new AddressesPage(s, p),
              new ProfilePage(s, *l.profile, *l.profileReferralCard, n, p),
              new AppDownloadPortalScreen(s, p)};
    // Added in array order, so the stack's index equals the page number that select() hands to it.
    for (QWidget* page : pages_) stack_->addWidget(page);
    stack_->setCurrentIndex(index_);
}

// Null for a number outside 0 to 15, so a caller has to test the result or use a cast that accepts
// null.
QWidget* PremiumPatientPortal::page(int index) const {
    return index >= 0 && index < kPageCount ? pages_.at(static_cast<std::size_t>(index)) : nullptr;
}

// The one place where index_ changes. A number out of range is ignored, and selecting the page
// already shown still refreshes the navigation but emits no pageChanged.
void PremiumPatientPortal::select(int page) {
    if (page < 0 || page >= kPageCount) return;
    const bool changed = page != index_;
    // Set before syncNavigation(), which reads the page from index_. The signal goes out last, so
    // its receivers find the stack and the highlights already on the new page.
    index_ = page;
    stack_->setCurrentIndex(page);
    syncNavigation();
    if (changed) Q_EMIT pageChanged(page);
}

// Derives what the navigation shows from index_ and changes no page itself, so it can be run again
// at any time. It also undoes a highlight that a tap has moved without a change of page.
void PremiumPatientPortal::syncNavigation() {
    topBar_->setTitle(labels().at(index_));
    if (railList_ && railList_->currentRow() != index_) {
        // Without the blocker, setting the row would emit currentRowChanged and call select() from
        // inside select().
        const QSignalBlocker block(railList_);
        // The rail has 15 rows, 0 to 14. For Download, page 15, the test fails and the selection
        // is cleared instead of staying on the page before.
        if (index_ < railList_->count()) {
            railList_->setCurrentRow(index_);
        } else {
            railList_->setCurrentRow(-1);
        }
    }
    if (bottomGroup_) {
        // Every page outside the bar's four highlights "More".
        bottomGroup_->button(bottomEntryFor(index_))->setChecked(true);
    }
    // These three pages are told whether they are the one showing. The call is repeated on each
    // sync, also with an unchanged value, and a page that does not implement PortalActivePage is
    // skipped by the cast.
    for (int activePage : {static_cast<int>(Wishlist), static_cast<int>(Consultations), static_cast<int>(Invoices)}) {
        if (auto* active = qobject_cast<PortalActivePage*>(page(activePage))) active->setActive(index_ == activePage);
    }
}

// Reads the highlight from the buttons themselves rather than working it out from index_, so it
// reports what the bar really shows.
int PremiumPatientPortal::highlightedBottomEntry() const {
    if (!bottomBarShown()) return -1;
    for (QAbstractButton* button : bottomGroup_->buttons()) {
        if (button->isChecked()) return bottomGroup_->id(button);
    }
    return -1;
}

// There is no trail of visited pages: Orders goes back to Home whichever page opened it, and on
// Home nothing happens.
void PremiumPatientPortal::goBack() {
    if (index_ != Home) select(Home);
}

// Entries 0 to 3 select their page. Entry 4 opens the sheet, and any other number does nothing.
void PremiumPatientPortal::handleMobileNav(int entry) {
    const int target = pageForBottomEntry(entry);
    if (target >= 0) {
        select(target);
    } else if (entry == 4) {
        // The tap has already checked "More" in the exclusive group. As no page has changed yet,
        // the highlight returns to the current page's entry while the sheet is open.
        syncNavigation();
        // moreOpen_ keeps a second tap from opening another sheet over the first.
        if (!moreOpen_) fireAndForget(openMoreSheet());
    }
}

// Shows the sheet, waits for the page number that an entry closes it with, and selects that page.
// For example, the banner closes with 8, which is Referral, and select(8) follows.
QCoro::Task<void> PremiumPatientPortal::openMoreSheet() {
    QPointer<PremiumPatientPortal> self(this);
    moreOpen_ = true;
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("portalMoreSheet"));
    // The content is made without a parent and so inherits no style from the portal; it carries a
    // copy of the sheet that holds the #portalMoreSheet rules.
    content->setStyleSheet(styleSheet());
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    ScrollColumn scroll = scrollColumn(content, 640, QMargins(16, 4, 16, 16));
    outer->addWidget(scroll.scroll);
    QVBoxLayout* list = scroll.layout;
    list->setSpacing(4);
    auto* banner = moreEntry(scroll.column, u"card_giftcard", QStringLiteral("Refer & Earn (50 Coins)"),
                             QStringLiteral("Earn ₹50 for every friend who joins Velmora"), QStringLiteral("moreReferral"));
    connect(banner, &QPushButton::clicked, banner, [banner] { BottomSheet::close(banner, static_cast<int>(Referral)); });
    list->addWidget(banner);
    list->addSpacing(6);
    for (int page : morePages()) {
        auto* entry = moreEntry(scroll.column, iconOf(page), labels().at(page), QString(), QStringLiteral("more_%1").arg(page));
        connect(entry, &QPushButton::clicked, entry, [entry, page] { BottomSheet::close(entry, page); });
        list->addWidget(entry);
    }
    list->addStretch(1);
    const QVariant chosen = co_await BottomSheet::open(this, content, SheetHeights{0.7, 0.4, 0.92});
    // The portal may have been deleted while the sheet was open, so no member may be touched
    // before this test.
    if (!self) co_return;
    moreOpen_ = false;
    bool ok = false;
    const int page = chosen.toInt(&ok);
    // A sheet closed without a choice brings no usable number. The test keeps that from being read
    // as 0, which would select Home.
    if (chosen.isValid() && ok) {
        select(page);
    } else {
        syncNavigation();
    }
}

// Asks for the widget's own hidden flag, because isVisible() would also be false whenever the
// portal itself is not showing.
bool PremiumPatientPortal::railShown() const { return rail_ && !rail_->isHidden(); }
bool PremiumPatientPortal::bottomBarShown() const { return bottomBar_ && !bottomBar_->isHidden(); }

// Swaps rail and bottom bar at the width limit: 900 shows the rail, 899 the bar.
void PremiumPatientPortal::placeNavigation() {
    const bool wide = width() >= kRailMinWidth;
    // Most resizes stay on one side of the limit and end here. Both widgets are checked, so a
    // state with both or neither of them shown is still put right.
    if (wide == railShown() && wide != bottomBarShown()) return;
    rail_->setVisible(wide);
    bottomBar_->setVisible(!wide);
    syncNavigation();
}

void PremiumPatientPortal::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The swap comes before the focus, so that focusStart() picks its target from the navigation
    // that now shows.
    placeNavigation();
    focusStart();
}

void PremiumPatientPortal::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After the change that showed the portal, when its final width is known.
    QTimer::singleShot(0, this, &PremiumPatientPortal::focusStart);
}

// The keyboard starts in the navigation that shows: the rail's list, or the bottom bar's entry
// of the selected page. A focus already inside the portal stays where it is.
void PremiumPatientPortal::focusStart() {
    if (!isVisible()) return;
    QWidget* focus = QApplication::focusWidget();
    // A focus left on a widget that has since been hidden does not count, so the keyboard moves on
    // to the navigation that replaced it.
    if (focus && focus->isVisible() && (focus == this || isAncestorOf(focus))) return;
    // A focus in another window, such as a dialog, is left alone.
    if (focus && focus->window() != window()) return;
    // The cast gives both branches a common pointer type, as a list and a button do not convert to
    // each other.
    QWidget* target = railShown() ? static_cast<QWidget*>(railList_) : bottomGroup_->button(bottomEntryFor(index_));
    if (target && target->isVisible()) target->setFocus(Qt::OtherFocusReason);
}

void PremiumPatientPortal::keyPressEvent(QKeyEvent* event) {
    // On Home, or with a modifier held, Escape goes on to the base class, so a parent widget can
    // still make use of it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && index_ != Home) {
        goBack();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Runs for events of objects throughout the application, so the cheap test of the type comes
// first. The check for a widget also has to come before the cast, because windows and other plain
// objects pass through here as well.
bool PremiumPatientPortal::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        // isAncestorOf() is limited to one window, so a press in a separate dialog is not taken
        // for a back action.
        if (mouse->button() == Qt::BackButton && isVisible() && (widget == this || isAncestorOf(widget))) {
            goBack();
            // Taken even on Home, where goBack() does nothing, so the widget under the pointer
            // does not see the back button's press.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
