/*
 * Runs the desktop program: an optional first argument becomes the start address, the window is
 * built from the services and shown, then the event loop runs.
 */
#include "app/app_services.h"
#include "app/velmora_app.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    VelmoraApp::prepare(app);

    AppServicesOptions options;
    const QStringList args = QApplication::arguments();
    if (args.size() > 1) options.startAddress = StartAddress::fromArgument(args.at(1));
    VelmoraApp window(createAppServices(std::move(options)));
    window.show();
    window.start();
    return QApplication::exec();
}
