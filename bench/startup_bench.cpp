// Starts the application root offscreen, shows it and exits after its first frame. Timed as a
// whole process against bare_window_bench (see bench/run_startup_bench.sh).

#include "app/app_services.h"
#include "app/velmora_app.h"
#include "core/storage/secret_store.h"
#include "first_frame.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    VelmoraApp::prepare(app);
    AppServicesOptions options;
    // No stored session: the start-up check ends without a request, as on a first run.
    options.secretStore = std::make_unique<MemorySecretStore>();
    VelmoraApp window(createAppServices(std::move(options)));
    QuitAfterFirstFrame quitter(&window);
    window.show();
    window.start();
    return QApplication::exec();
}
