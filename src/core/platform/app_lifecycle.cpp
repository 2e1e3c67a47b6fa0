#include "core/platform/app_lifecycle.h"

#include <QGuiApplication>

DesktopAppLifecycle::DesktopAppLifecycle() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Only a change of state is reported, so a state that turns active was something else before.
        if (state == Qt::ApplicationActive) notifyResumed();
    });
}
