#pragma once

// A signed-in student with the student screen in the application window, and the replies of the
// screen's first loads, for the tests that drive the student screen against the loopback server.

#include "app/velmora_app.h"
#include "core/platform/platform_services.h"
#include "features/student/presentation/student_practice_state.h"
#include "features/student/student_practice_screen.h"
#include "support/fake_api_server.h"
#include "support/fixtures.h"
#include "support/student_fixtures.h"
#include "support/test_services.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include <memory>

namespace student_test {

// The replies of the five loads the screen sends when it opens; each test names what it cares for.
struct Loads {
    Json daily = StudentFixtures::freshCase();
    Json history = Json::array();
    Json referral = Json::object();
    FakeReply summary = FakeReply::json(Json::object());
    Json conversion = Json::object();
};

inline void serveLoads(FakeApiServer& server, const Loads& loads) {
    server.on("GET", QStringLiteral("/student/practice/daily"), FakeReply::json(loads.daily));
    server.on("GET", QStringLiteral("/student/practice/history"), FakeReply::json(loads.history));
    server.on("GET", QStringLiteral("/student/practice/referral-info"), FakeReply::json(loads.referral));
    server.on("GET", QStringLiteral("/student/practice/summary"), loads.summary);
    server.on("GET", QStringLiteral("/student/practice/conversion-status"), FakeReply::json(loads.conversion));
}

// The repertory lab's requests, answered with empty lists, for tests that do not open the lab.
inline void serveEmptyRepertory(FakeApiServer& server) {
    server.on("GET", QStringLiteral("/student/practice/repertory/*"), FakeReply::json(Json::array()));
}

struct StudentWindow {
    // Without `refresh` the 20-second reload is stretched beyond any test.
    explicit StudentWindow(const Json& user = fixtures::student(), bool refresh = false) {
        env.signInAs(user);
        if (!refresh) env.services().get<TimerIntervals>().setScale(1000);
    }
    ~StudentWindow() { close(); }
    StudentWindow(const StudentWindow&) = delete;
    StudentWindow& operator=(const StudentWindow&) = delete;

    // Shows the student screen as the window's page, `width` wide and 800 high.
    StudentPracticeScreen* show(int width) {
        window = std::make_unique<VelmoraApp>(env.services(), [this](ServiceRegistry& s) {
            screen = new StudentPracticeScreen(s);
            return screen;
        });
        window->resize(width, 800);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        return screen;
    }
    // Closes the window and lets what it left for deletion go before anything else runs.
    void close() {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    StudentPracticeState& state() { return screen->state(); }
    // The text of the screen's label of that object name; empty when there is none.
    QString label(const QString& name) {
        auto* l = screen->findChild<QLabel*>(name);
        return l ? l->text() : QString();
    }

    TestServices env;
    std::unique_ptr<VelmoraApp> window;
    StudentPracticeScreen* screen = nullptr;
};

}  // namespace student_test
