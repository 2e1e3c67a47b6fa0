#include "app/velmora_app.h"

#include "app/root_router.h"

#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "core/config/app_config.h"
#include "core/navigation/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/render_disk_cache.h"
#include "core/storage/preference_store.h"
#include "core/widgets/accessible_names.h"
#include "core/widgets/dialog_fit.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/wheel_guard.h"
#include "features/auth/presentation/auth_provider.h"

#include <QApplication>
#include <QCloseEvent>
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
    setMinimumSize(360, 560);
    placeOnScreen();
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

namespace {
const char* const kGeometryKeys[] = {"window/x", "window/y", "window/width", "window/height"};
}

QRect VelmoraApp::initialGeometry(const QRect& available, const std::optional<QRect>& remembered) {
    if (remembered && remembered->isValid() && available.contains(remembered->topLeft())) {
        QRect placed(remembered->topLeft(), remembered->size().boundedTo(available.size()));
        // Kept whole on the screen: moved in by what it overhangs.
        if (placed.right() > available.right()) placed.moveRight(available.right());
        if (placed.bottom() > available.bottom()) placed.moveBottom(available.bottom());
        return placed;
    }
    QRect placed(QPoint(), kDefaultSize.boundedTo(available.size()));
    placed.moveCenter(available.center());
    return placed;
}

void VelmoraApp::placeOnScreen() {
    std::optional<QRect> remembered;
    if (const auto* store = services_->find<PreferenceStore>()) {
        int values[4];
        bool all = true;
        for (int i = 0; i < 4; ++i) {
            const std::optional<int> value = store->integer(QString::fromLatin1(kGeometryKeys[i]));
            all = all && value.has_value();
            values[i] = value.value_or(0);
        }
        if (all) remembered = QRect(values[0], values[1], values[2], values[3]);
    }
    const QRect placed = initialGeometry(DialogFit::available(this), remembered);
    resize(placed.size().expandedTo(minimumSize()));
    move(placed.topLeft());
}

void VelmoraApp::rememberGeometry() const {
    auto* store = services_ ? services_->find<PreferenceStore>() : nullptr;
    if (!store || isMaximized() || isFullScreen()) return;
    const QRect shown(pos(), size());
    const int values[4] = {shown.x(), shown.y(), shown.width(), shown.height()};
    for (int i = 0; i < 4; ++i) store->setInteger(QString::fromLatin1(kGeometryKeys[i]), values[i]);
}

void VelmoraApp::closeEvent(QCloseEvent* event) {
    rememberGeometry();
    QMainWindow::closeEvent(event);
}

void VelmoraApp::start() { fireAndForget(services_->get<AuthProvider>().checkExistingSession()); }
