#include "features/admin/medical_admin_screen.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_bar.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/material_icons.h"
#include "features/admin/presentation/admin_widgets.h"
#include "features/admin/presentation/catalogue_tab.h"
#include "features/admin/presentation/doctor_registry_tab.h"
#include "features/admin/presentation/orders_tab.h"
#include "features/admin/presentation/repertory_browser.h"
#include "features/admin/presentation/store_settings_tab.h"
#include "features/auth/presentation/auth_provider.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct TabInfo {
    const char* label;
    const char* icon;
    const char* name;
};

constexpr TabInfo kTabs[] = {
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
    auto* bar = new AppBar(QStringLiteral("Medical Administrator Portal"), this);
    auto* logo = new QLabel(bar);
    logo->setObjectName(QStringLiteral("consoleLogo"));
    const QPixmap image = AppLogo::pixmap(32);
    if (!image.isNull()) {
        logo->setPixmap(image);
    } else {
        MaterialIcons::setOn(logo, u"medical_services", QColor(0x00, 0x69, 0x5C), 28);
    }
    logo->setAccessibleName(QStringLiteral("Velmora"));
    bar->setLeading(logo);
    QFont titleFont = bar->titleLabel()->font();
    titleFont.setBold(true);
    bar->titleLabel()->setFont(titleFont);
    auto* logout = new QToolButton(bar);
    logout->setObjectName(QStringLiteral("consoleLogout"));
    logout->setToolTip(QStringLiteral("Logout"));
    logout->setAccessibleName(QStringLiteral("Logout"));
    logout->setIcon(MaterialIcons::icon(u"logout", AppTheme::current().colors.onSurface, 24));
    logout->setIconSize(QSize(24, 24));
    logout->setAutoRaise(true);
    bar->addAction(logout);
    column->addWidget(bar);

    tabBar_ = new QTabBar(this);
    tabBar_->setObjectName(QStringLiteral("consoleTabs"));
    tabBar_->setExpanding(false);
    tabBar_->setUsesScrollButtons(true);
    for (const TabInfo& info : kTabs) {
        const QString label = QString::fromLatin1(info.label);
        const int index = tabBar_->addTab(MaterialIcons::icon(QString::fromLatin1(info.icon), AppTheme::current().colors.primary, 18),
                                          QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")));
        tabBar_->setAccessibleTabName(index, label);
    }
    column->addWidget(tabBar_);
    pages_ = new QStackedWidget(this);
    column->addWidget(pages_, 1);

    connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) { show(index); });
    connect(logout, &QToolButton::clicked, this, [this] { fireAndForget(services_.get<AuthProvider>().logout()); });
    show(Catalogue);
}

void MedicalAdminScreen::show(int index) {
    // No tab is kept alive: the one coming into view starts afresh and loads its own data.
    if (current_) {
        pages_->removeWidget(current_);
        current_->deleteLater();
    }
    QWidget* page = nullptr;
    switch (index) {
        case Catalogue: page = new CatalogueTab(services_); break;
        case Orders: page = new OrdersTab(services_); break;
        case StoreSettings: page = new StoreSettingsTab(services_); break;
        case Repertory: page = new RepertoryBrowser(services_, RepertoryBrowser::Variant::StoreTab); break;
        default: page = new DoctorRegistryTab(services_); break;
    }
    current_ = page;
    pages_->addWidget(page);
    pages_->setCurrentWidget(page);
    page->setFocus();
}
