/*
 * Brings the page that matches a list's load state to the front of its stack.
 */
#include "core/widgets/list_pages.h"

#include <QLabel>
#include <QStackedWidget>

void ListPages::show(QStackedWidget* stack, ListLoadState::View view, const std::optional<QString>& error) const {
    switch (view) {
    case ListLoadState::View::Loading: stack->setCurrentWidget(loading); break;
    case ListLoadState::View::Rows: stack->setCurrentWidget(rows); break;
    case ListLoadState::View::Empty: stack->setCurrentWidget(empty); break;
    case ListLoadState::View::Failure:
        // Set before the page comes forward; without an error the text is cleared, so no earlier
        // reason remains.
        failureText->setText(error.value_or(QString()));
        stack->setCurrentWidget(failure);
        break;
    }
}
