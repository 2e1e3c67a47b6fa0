#pragma once

// A window for the wellness sheets and dialogs over the fake server's test services.

#include "core/app/async.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/message_bar.h"
#include "support/async_test.h"
#include "support/message_bar_text.h"
#include "support/test_services.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <memory>

struct WellnessHost {
    WellnessHost() {
        window.resize(1280, 820);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }

    template <typename T>
    T* sheet() const {
        return window.findChild<T*>();
    }
    // Opens a sheet by its opening function and waits until it shows.
    template <typename T>
    T* open(QCoro::Task<void> opening) {
        fireAndForget(std::move(opening));
        (void)waitUntil([&] { return sheet<T>() && sheet<T>()->isVisible(); });
        return sheet<T>();
    }
    // Waits until no sheet of the type is left in the window.
    template <typename T>
    bool closed() {
        return waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return sheet<T>() == nullptr;
        });
    }
    QString message() const { return messageBarText(const_cast<QWidget*>(&window)); }

    TestServices env;
    QWidget window;
};

inline QString textOf(QWidget* root, const char* objectName) {
    auto* label = root->findChild<QLabel*>(QString::fromLatin1(objectName));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(objectName));
}
