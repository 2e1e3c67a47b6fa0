#include "features/home/presentation/app_download_portal_screen.h"

#include <QLabel>
#include <QVBoxLayout>

AppDownloadPortalScreen::AppDownloadPortalScreen(ServiceRegistry&, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AppDownloadPortalScreen"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Get the Velmora app"), this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
}
