#pragma once

// The whole diet tracker page as a navigator's root against the loopback fake server, for the
// tests that drive it through its tabs. Each test adds the routes it cares about; the ones it
// does not are answered with an empty object so the page's side loads end.

#include "core/navigation/navigator.h"
#include "features/diet/presentation/diet_tracker_page.h"
#include "features/diet/presentation/diet_tracker_state.h"
#include "support/async_test.h"
#include "support/fixtures.h"
#include "support/message_bar_text.h"
#include "support/test_services.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <initializer_list>

struct DietPageHarness {
    explicit DietPageHarness(const QDateTime& now) {
        env.signInAs(fixtures::patient());
        env.clock->current = now;
    }
    ~DietPageHarness() {
        MessageBar::dismissIn(&navigator);
        QApplication::processEvents();
    }
    DietPageHarness(const DietPageHarness&) = delete;
    DietPageHarness& operator=(const DietPageHarness&) = delete;

    // The start-up loads every test needs: the members, a completed profile and the plan.
    void answerStartUp(const Json& members, const Json& plan) {
        env.server.on("GET", QStringLiteral("/patient-portal/family-members"), FakeReply::json(members));
        env.server.on("GET", QStringLiteral("/patient-portal/diet/profile"),
                      FakeReply::json({{"intake_completed", true}, {"profile", {{"age", 31}}}}));
        env.server.on("GET", QStringLiteral("/patient-portal/diet-plan"), FakeReply::json(plan));
    }
    void answerEmpty(std::initializer_list<const char*> paths) {
        for (const char* path : paths) env.server.on("GET", QString::fromLatin1(path), FakeReply::json(Json::object()));
    }

    // Shows the page and waits until its tabs stand in front of the start-up panes.
    void open() {
        navigator.resize(1280, 900);
        page = new DietAndNutritionTrackerPage(env.services(), nullptr);
        navigator.setRoot(page);
        navigator.show();
        QVERIFY(waitUntil([&] { return page->tabs() && page->currentView() == page->tabs()->parentWidget(); }));
    }

    DietTrackerState& state() { return page->state(); }
    template <typename T = QWidget>
    T* find(const QString& name) {
        return navigator.findChild<T*>(name);
    }
    QString message() const { return messageBarText(page); }

    TestServices env;
    Navigator navigator;
    DietAndNutritionTrackerPage* page = nullptr;
};
