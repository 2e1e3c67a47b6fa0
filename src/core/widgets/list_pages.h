#pragma once

#include "core/app/list_load_state.h"

#include <QString>

#include <optional>

class QLabel;
class QStackedWidget;
class QWidget;

// The pages a list screen stacks, one in front for each view of its ListLoadState. A screen
// whose rows' page shows the empty state itself names that page as empty too.
struct ListPages {
    QWidget* loading = nullptr;
    QWidget* rows = nullptr;
    QWidget* empty = nullptr;
    QWidget* failure = nullptr;
    QLabel* failureText = nullptr;

    // Puts view's page in front of stack; the failure page says error.
    void show(QStackedWidget* stack, ListLoadState::View view, const std::optional<QString>& error) const;
};
