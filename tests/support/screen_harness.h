#pragma once

// A signed-in clinic user in the application window with the clinic world of ClinicFixtures on
// the fake server. Screens are pushed above an empty root page, as the dashboard pushes them, so
// their back buttons and results work as in the application.

#include "app/velmora_app.h"
#include "core/app/async.h"
#include "core/navigation/navigator.h"
#include "core/widgets/message_bar.h"
#include "support/async_test.h"
#include "support/clinic_fixtures.h"
#include "support/message_bar_text.h"
#include "support/test_services.h"

#include <QLabel>
#include <QTest>

#include <memory>

// Compares JSON values by their compact text, which also makes a failure readable.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

struct ScreenHarness {
    explicit ScreenHarness(const char* roles = "owner,doctor", bool scriptWorld = true) {
        if (scriptWorld) ClinicFixtures::script(env.server);
        else env.server.on("GET", QStringLiteral("/clinics/mine"), FakeReply::json(Json::array({ClinicFixtures::clinic()})));
        ClinicFixtures::signIn(env, roles);
        window = std::make_unique<VelmoraApp>(env.services(), [](ServiceRegistry&) { return new QWidget(); });
        window->resize(1100, 800);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
    }

    Navigator& nav() { return window->navigator(); }

    // Pushes the screen and waits until it is the current page.
    template <typename T>
    T* push(T* screen) {
        fireAndForget([](QCoro::Task<QVariant> t) -> QCoro::Task<void> { co_await std::move(t); }(nav().push(screen)));
        (void)waitUntil([&] { return nav().currentPage() == screen; });
        return screen;
    }

    template <typename T>
    T* current() const {
        return qobject_cast<T*>(window->navigator().currentPage());
    }

    QString messageText() { return messageBarText(window.get()); }

    TestServices env;
    std::unique_ptr<VelmoraApp> window;
};

// The text of a label found by object name under root; empty when there is none.
inline QString labelText(QWidget* root, const QString& objectName) {
    auto* label = root->findChild<QLabel*>(objectName);
    return label ? label->text() : QString();
}
