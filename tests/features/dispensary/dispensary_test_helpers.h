#pragma once

// A window with the navigator for the dispensary's screens, and small finders.

#include "app/velmora_app.h"
#include "core/app/async.h"
#include "core/navigation/navigator.h"
#include "support/async_test.h"
#include "support/dispensary_fixtures.h"
#include "support/test_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>

#include <memory>

#define QCOMPARE_JSON(actual, expected) QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

struct ScreenWindow {
    explicit ScreenWindow(TestServices& env) {
        window = std::make_unique<VelmoraApp>(env.services(), [](ServiceRegistry&) -> QWidget* { return new QLabel(); });
        window->resize(1100, 800);
        window->show();
    }
    template <typename Screen>
    Screen* push(Screen* screen) {
        fireAndForget([](QCoro::Task<QVariant> t) -> QCoro::Task<void> { co_await std::move(t); }(window->navigator().push(screen)));
        return screen;
    }
    Navigator& nav() { return window->navigator(); }
    std::unique_ptr<VelmoraApp> window;
};

// The open dialog of that object name anywhere in the application.
inline QDialog* openDialogNamed(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == name) return d;
        for (auto* d : w->findChildren<QDialog*>(name))
            if (d->isVisible()) return d;
    }
    return nullptr;
}

// A visible button with that text in any open dialog.
inline QAbstractButton* dialogButton(const QString& text) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        for (auto* d : w->findChildren<QDialog*>()) {
            if (!d->isVisible()) continue;
            for (auto* b : d->findChildren<QAbstractButton*>())
                if (b->text() == text && b->isVisible()) return b;
        }
    }
    return nullptr;
}

#include "core/widgets/message_bar.h"

inline QString messageText(QWidget* anyWidget) {
    MessageBar* bar = MessageBar::current(anyWidget);
    return bar ? bar->text() : QString();
}
