#pragma once

#include <QString>
#include <QWidget>

class AppBar;
class QPushButton;
class ServiceRegistry;

struct PlaceholderOptions {
    QString title;
    // A home screen of a signed-in user offers a way out of the session.
    bool signOut = false;
};

// The frame of a screen whose workspace is not open yet: its title, a short note and, for the
// home screens of signed-in users, a sign-out button. Pushed pages get a back button.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    PlaceholderScreen(ServiceRegistry& services, PlaceholderOptions options, QWidget* parent = nullptr);

    QString title() const { return options_.title; }
    // Null when the screen offers no sign-out.

private:
    ServiceRegistry& services_;
    PlaceholderOptions options_;
    AppBar* bar_ = nullptr;
    QPushButton* signOut_ = nullptr;
};
