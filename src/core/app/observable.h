#pragma once

#include <QObject>

// Base of every long-lived state object. Screens connect to `changed` and update their widgets in
// place; they never rebuild a form on a notification, so typed text survives.
class Observable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();

protected:
    void notifyListeners() { Q_EMIT changed(); }
};
