#pragma once

#include "core/theme/app_theme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QString>

// The application under the theme it runs with (its style sheet, palette and font) while this
// lives, and bare again afterwards: for the tests that measure what the theme's paddings leave of
// a control, without changing the other tests of the program.
class ThemedAppScope {
public:
    ThemedAppScope() : sheet_(qApp->styleSheet()), palette_(QApplication::palette()), font_(QApplication::font()) {
        AppTheme::apply(*qApp, AppTheme::build(Brightness::Light));
    }
    ~ThemedAppScope() {
        qApp->setStyleSheet(sheet_);
        QApplication::setPalette(palette_);
        QApplication::setFont(font_);
    }
    ThemedAppScope(const ThemedAppScope&) = delete;
    ThemedAppScope& operator=(const ThemedAppScope&) = delete;

private:
    QString sheet_;
    QPalette palette_;
    QFont font_;
};
