#include "app/app_services.h"
#include "app/velmora_app.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));

    VelmoraApp window(createAppServices());
    window.show();
    window.start();
    return QApplication::exec();
}
