#include "app/velmora_app.h"

#include "app/root_router.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/config/app_config.h"
#include "core/navigation/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/render_disk_cache.h"
#include "core/widgets/accessible_names.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/wheel_guard.h"
#include "features/auth/presentation/auth_provider.h"

#include <QApplication>
#include <QStandardPaths>
#include <QLabel>

VelmoraApp::VelmoraApp(std::unique_ptr<ServiceRegistry> services, RootFactory rootFactory, QWidget* parent)
    : QMainWindow(parent), owned_(std::move(services)), services_(owned_.get()) {
    build(rootFactory ? rootFactory : routerRoot());
}

void VelmoraApp::prepare(QApplication& app) {
    // No number or date follows the machine's locale.
    AppConfig::applyLocale();
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    // Blurring the shadows and drawing the icons of the first screen is a good part of its first
    // frame; later starts read them back.
    RenderDiskCache::use(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/rendered"));
    // The dark theme is defined but the application always shows the light one.
    AppTheme::apply(app, AppTheme::build(Brightness::Light));
    FocusRing::install();
    WheelGuard::install();
    FormKeys::installButtonReturn();
    AccessibleNames::install();
}

VelmoraApp::RootFactory VelmoraApp::routerRoot() {
    return [](ServiceRegistry& services) -> QWidget* { return new RootRouter(services); };
}

VelmoraApp::VelmoraApp(ServiceRegistry& services, RootFactory rootFactory, QWidget* parent)
    : QMainWindow(parent), services_(&services) {
    build(rootFactory);
}

void VelmoraApp::build(const RootFactory& rootFactory) {
    setWindowTitle(QStringLiteral("Velmora"));
    setObjectName(QStringLiteral("velmoraApp"));
    resize(1280, 820);
    setMinimumSize(360, 560);
    navigator_ = new Navigator(this);
    setCentralWidget(navigator_);
    QWidget* root = rootFactory ? rootFactory(*services_) : nullptr;
    if (!root) {
        auto* placeholder = new QLabel(QStringLiteral("Velmora"));
        placeholder->setAlignment(Qt::AlignCenter);
        root = placeholder;
    }
    navigator_->setRoot(root);
}

VelmoraApp::~VelmoraApp() {
    // Screens go before the shared objects they use. Deleted in place: taking the central widget
    // out first would move the whole tree out of the window and style it again on its way out.
    delete centralWidget();
}

void VelmoraApp::start() { fireAndForget(services_->get<AuthProvider>().checkExistingSession()); }
