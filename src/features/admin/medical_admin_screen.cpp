/*
 * Builds the medical console as a column of title bar, tab bar and page stack, and swaps the page
 * whenever the tab changes. The tab bar's index is the one input: its change signal calls show(),
 * which discards the old page, builds the one for that index and gives it the focus. Because pages
 * are not kept, anything typed into a tab and not saved is lost on leaving it.
 */
#include "features/admin/medical_admin_screen.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/material_icons.h"
#include "features/admin/presentation/admin_widgets.h"
#include "features/admin/presentation/catalogue_tab.h"
#include "features/admin/presentation/doctor_registry_tab.h"
#include "features/admin/presentation/orders_tab.h"
#include "features/admin/presentation/repertory_browser.h"
#include "features/admin/presentation/store_settings_tab.h"
#include "features/auth/presentation/auth_provider.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The order must follow the Tab enum, since show() takes the tab bar's index as a Tab value:
// choosing "Store & Delivery" gives 2, which is StoreSettings.
constexpr AdminWidgets::ConsoleTab kTabs[] = {
    {"Medicine Catalogue", "medication", "catalogueTab"},
    {"Orders & Dispatch", "local_shipping", "ordersTab"},
    {"Store & Delivery", "tune", "storeSettingsTab"},
    {"Repertory & Complaints", "menu_book", "medicalRepertoryTab"},
    {"Doctor Registry", "people", "doctorRegistryTab"},
};

}  // namespace

MedicalAdminScreen::MedicalAdminScreen(ServiceRegistry& services, QWidget* parent) : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("MedicalAdminScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = AdminWidgets::consoleBar(QStringLiteral("Medical Administrator Portal"), this);
    auto* logout = new QToolButton(bar);
    logout->setObjectName(QStringLiteral("consoleLogout"));
    logout->setToolTip(QStringLiteral("Logout"));
    logout->setAccessibleName(QStringLiteral("Logout"));
    logout->setIcon(MaterialIcons::icon(u"logout", AppTheme::current().colors.onSurface, 24));
    logout->setIconSize(QSize(24, 24));
    logout->setAutoRaise(true);
    bar->addAction(logout);
    column->addWidget(bar);

    tabBar_ = AdminWidgets::consoleTabs(kTabs, this);
    column->addWidget(tabBar_);
    pages_ = new QStackedWidget(this);
    column->addWidget(pages_, 1);

    // Connected once the tabs are in place, so the first page does not come from this signal; the
    // constructor ends by calling show(Catalogue) itself.
    connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) { show(index); });
    connect(logout, &QToolButton::clicked, this, [this] { fireAndForget(services_.get<AuthProvider>().logout()); });
    show(Catalogue);
}

void MedicalAdminScreen::show(int index) {
    // No tab is kept alive: the one coming into view starts afresh and loads its own data.
    if (current_) {
        // Removing a page from the stack does not delete it, so it is also scheduled for deletion.
        // The deletion waits for the event loop, which lets a handler of the old page that is
        // still running finish first.
        pages_->removeWidget(current_);
        current_->deleteLater();
    }
    QWidget* page = nullptr;
    switch (index) {
        case Catalogue: page = new CatalogueTab(services_); break;
        case Orders: page = new OrdersTab(services_); break;
        case StoreSettings: page = new StoreSettingsTab(services_); break;
        case Repertory: page = new RepertoryBrowser(services_, RepertoryBrowser::Variant::StoreTab); break;
        // Registry lands here, as does any index without a case of its own, so a new tab needs a
        // case above.
        default: page = new DoctorRegistryTab(services_); break;
    }
    current_ = page;
    pages_->addWidget(page);
    pages_->setCurrentWidget(page);
    page->setFocus();
}
