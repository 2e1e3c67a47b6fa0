#pragma once

// The diet tracker page as a navigator's root, for the tests that reach its meal plan tab.

#include "core/navigation/navigator.h"
#include "features/diet/presentation/diet_tracker_page.h"
#include "features/diet/presentation/diet_tracker_state.h"
#include "features/diet/presentation/meal_plan_tab.h"
#include "support/async_test.h"
#include "support/test_services.h"

#include <QTabWidget>

struct MealPlanWindow {
    explicit MealPlanWindow(TestServices& env) {
        navigator.resize(1100, 900);
        page = new DietAndNutritionTrackerPage(env.services(), nullptr);
        navigator.setRoot(page);
        navigator.show();
    }
    // The page's first loads and the menu's have ended.
    bool loaded() const {
        return waitUntil([&] { return page->tabs() && !page->state().isLoading() && !page->state().isMenuLoading(); });
    }
    MealPlanTab* showMealPlan() {
        page->tabs()->setCurrentIndex(1);
        return page->mealPlanTab();
    }

    Navigator navigator;
    DietAndNutritionTrackerPage* page = nullptr;
};
