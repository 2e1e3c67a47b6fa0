#include "app/app_services.h"
#include "app/velmora_app.h"
#include "core/config/app_config.h"
#include "core/theme/app_theme.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/form_keys.h"
#include "core/widgets/wheel_guard.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // No number or date follows the machine's locale.
    AppConfig::applyLocale();
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    // The dark theme is defined but the application always shows the light one.
    AppTheme::apply(app, AppTheme::build(Brightness::Light));
    FocusRing::install();
    WheelGuard::install();
    FormKeys::installButtonReturn();

    AppServicesOptions options;
    const QStringList args = QApplication::arguments();
    if (args.size() > 1) options.startAddress = StartAddress::fromArgument(args.at(1));
    VelmoraApp window(createAppServices(std::move(options)));
    window.show();
    window.start();
    return QApplication::exec();
}
