#pragma once

#include <QObject>

// Tells listeners when the application comes back to the foreground: on the desktop, when one of
// its windows becomes active again after none was (the customer returns from the browser, for
// instance). Tests offer the plain class and call notifyResumed themselves.
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void notifyResumed() { Q_EMIT resumed(); }

Q_SIGNALS:
    void resumed();
};

// Follows the application state of the running QGuiApplication.
class DesktopAppLifecycle final : public AppLifecycle {
    Q_OBJECT
public:
    DesktopAppLifecycle();
};
