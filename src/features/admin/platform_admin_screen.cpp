/*
 * Runs the platform console around one shared PlatformAdminState. Five tabs are built once, read
 * that state and are refreshed when it changes; the other four are hosted tabs, which take the
 * registry instead and are rebuilt each time they come into view. A reload goes through the state,
 * whose changed signal leads to onStateChanged(), and that swaps the tab pages for a progress ring
 * and back. The tab bar's index, the slots_ array and the page stack share one numbering, which
 * every change here has to keep.
 */
#include "features/admin/platform_admin_screen.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"
#include "features/admin/presentation/admin_widgets.h"
#include "features/admin/presentation/clinics_tab.h"
#include "features/admin/presentation/directory_tab.h"
#include "features/admin/presentation/loyalty_rules_editor.h"
#include "features/admin/presentation/medicine_store_tab.h"
#include "features/admin/presentation/platform_admin_state.h"
#include "features/admin/presentation/promotions_tab.h"
#include "features/admin/presentation/repertory_browser.h"
#include "features/admin/presentation/support_tab.h"
#include "features/admin/presentation/system_stats_tab.h"
#include "features/admin/presentation/verifications_tab.h"
#include "features/auth/presentation/auth_provider.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The order must match the Tab values, because the tab bar's index is used directly on slots_ and
// isHosted(). The last text of each entry also names the empty page that stands in for a hosted
// tab.
constexpr AdminWidgets::ConsoleTab kTabs[] = {
    {"Pending Verifications", "pending_actions", "verificationsTab"},
    {"Doctors Directory", "people", "directoryTab"},
    {"All Clinics", "local_hospital", "clinicsTab"},
    {"Support Tickets", "support_agent", "supportTab"},
    {"Medicine Store", "storefront", "medicineStoreTab"},
    {"CareCoins & Loyalty", "stars", "loyaltyTab"},
    {"Repertory & Catalog", "book", "repertoryCatalogTab"},
    {"System Stats", "analytics", "systemStatsTab"},
    {"Promotions & Broadcasts", "campaign", "promotionsTab"},
};

// The button shows an icon without text, so the tip serves as its accessible name too.
QToolButton* barButton(const QString& icon, const QString& tip, const QString& name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setIcon(MaterialIcons::icon(icon, AppTheme::current().colors.onSurface, 24));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

PlatformAdminScreen::PlatformAdminScreen(ServiceRegistry& services, QWidget* parent) : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("PlatformAdminScreen"));
    // Created before the tabs, since five of them take a reference to it in their constructors.
    state_ = new PlatformAdminState(services, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = AdminWidgets::consoleBar(QStringLiteral("Velmora Platform Admin"), this);
    QToolButton* refresh = barButton(QStringLiteral("refresh"), QStringLiteral("Refresh"), QStringLiteral("consoleRefresh"), bar);
    QToolButton* logout = barButton(QStringLiteral("logout"), QStringLiteral("Logout"), QStringLiteral("consoleLogout"), bar);
    bar->addAction(refresh);
    bar->addAction(logout);
    column->addWidget(bar);

    tabBar_ = AdminWidgets::consoleTabs(kTabs, this);
    column->addWidget(tabBar_);

    // Two stacks are nested: the outer one chooses between the progress ring and the tabs, the
    // inner one chooses the tab. Loading can thus cover the tabs without disturbing which page is
    // current inside.
    body_ = new QStackedWidget(this);
    progress_ = new QWidget(body_);
    progress_->setObjectName(QStringLiteral("consoleLoading"));
    auto* progressLayout = new QVBoxLayout(progress_);
    progressLayout->addWidget(new ProgressRing(40, progress_), 0, Qt::AlignCenter);
    body_->addWidget(progress_);
    pages_ = new QStackedWidget(body_);
    body_->addWidget(pages_);
    column->addWidget(body_, 1);

    verifications_ = new VerificationsTab(services, *state_);
    directory_ = new DirectoryTab(services, *state_);
    clinics_ = new ClinicsTab(services, *state_);
    support_ = new SupportTab(services, *state_);
    stats_ = new SystemStatsTab(*state_);
    slots_[Verifications] = verifications_;
    slots_[Directory] = directory_;
    slots_[Clinics] = clinics_;
    slots_[Support] = support_;
    slots_[Stats] = stats_;
    for (int i = 0; i < TabCount; ++i) {
        // A hosted tab is built when it comes into view; until then its slot holds an empty page.
        if (!slots_[i]) {
            slots_[i] = new QWidget();
            slots_[i]->setObjectName(QString::fromLatin1(kTabs[i].name));
        }
        // Pages are added in slot order, so a page's place in the stack equals its tab index;
        // rebuildHosted() relies on this when it inserts at that index.
        pages_->addWidget(slots_[i]);
    }

    connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
        // The tab bar itself still moves during a load. The choice is not lost, because
        // onStateChanged() reads the current index when the load ends.
        if (state_->isLoading()) return;
        if (isHosted(index)) rebuildHosted(index);
        pages_->setCurrentWidget(slots_[index]);
        if (QWidget* page = slots_[index]) page->setFocus();
    });
    connect(refresh, &QToolButton::clicked, this, [this] { reload(); });
    FormKeys::reloadOn(this, [this] { reload(); }, QKeySequence::Refresh);
    connect(logout, &QToolButton::clicked, this, [this] { fireAndForget(services_.get<AuthProvider>().logout()); });
    connect(state_, &PlatformAdminState::changed, this, [this] { onStateChanged(); });

    // Brings the view in line with the state as it stands before the first load is started.
    onStateChanged();
    reload();
}

PlatformAdminScreen::~PlatformAdminScreen() = default;

void PlatformAdminScreen::reload() { fireAndForget(state_->load()); }

// These indexes must agree with the cases of rebuildHosted(). An index added here without a case
// there would get the repertory browser from its default branch.
bool PlatformAdminScreen::isHosted(int index) const {
    return index == MedicineStore || index == Loyalty || index == Repertory || index == Promotions;
}

void PlatformAdminScreen::rebuildHosted(int index) {
    QWidget* old = slots_[index];
    QWidget* fresh = nullptr;
    switch (index) {
        case Promotions: fresh = new PromotionsTab(services_); break;
        case MedicineStore: fresh = new MedicineStoreTab(services_); break;
        case Loyalty: fresh = new LoyaltyRulesEditor(services_, LoyaltyRulesEditor::Layout::PlatformTab); break;
        default: fresh = new RepertoryBrowser(services_, RepertoryBrowser::Variant::PlatformTab); break;
    }
    // The new page goes in first, which pushes the old one up by one; removing the old one closes
    // the gap. For index 4 the old page moves to 5 and leaves, and the pages after it return to
    // their own places. The caller then makes the new page current.
    pages_->insertWidget(index, fresh);
    if (old) {
        pages_->removeWidget(old);
        old->deleteLater();
    }
    // The slot must point to the new page before control returns to the event loop, where the old
    // one is deleted.
    slots_[index] = fresh;
}

void PlatformAdminScreen::onStateChanged() {
    if (state_->isLoading()) {
        // The hosted tabs are out of sight while the console loads and start afresh after it.
        wasLoading_ = true;
        body_->setCurrentWidget(progress_);
        return;
    }
    // True for the first change after a load, and false for changes outside one. Those refresh the
    // five kept tabs but do not rebuild a hosted tab, so what is being typed there survives.
    const bool ended = wasLoading_;
    wasLoading_ = false;
    verifications_->refresh();
    directory_->refresh();
    clinics_->refresh();
    support_->refresh();
    stats_->refresh();
    if (ended && isHosted(tabBar_->currentIndex())) rebuildHosted(tabBar_->currentIndex());
    // Taken from the tab bar and not from the stack, as the tab may have been switched while the
    // ring was showing. The ring is replaced last, once the right page is in place behind it.
    pages_->setCurrentWidget(slots_[tabBar_->currentIndex()]);
    body_->setCurrentWidget(pages_);
}
