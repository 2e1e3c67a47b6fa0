/*
 * Puts up a visible app window whose widget factory yields only a bare label, so a test can push
 * one screen on its navigator and work on it without the app's own pages.
 */
#pragma once

// A window with the navigator for the dispensary's screens, and small finders.

#include "app/velmora_app.h"
#include "core/app/async.h"
#include "core/navigation/navigator.h"
#include "support/async_test.h"
#include "support/dialog_finders.h"
#include "support/dispensary_fixtures.h"
#include "support/message_bar_text.h"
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
        // The task comes in as a parameter, not a capture, so the coroutine frame owns it after
        // push returns. The screen's result is dropped.
        fireAndForget([](QCoro::Task<QVariant> t) -> QCoro::Task<void> { co_await std::move(t); }(window->navigator().push(screen)));
        return screen;
    }
    Navigator& nav() { return window->navigator(); }
    std::unique_ptr<VelmoraApp> window;
};
