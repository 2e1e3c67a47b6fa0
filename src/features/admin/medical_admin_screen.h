#pragma once

#include <QPointer>
#include <QWidget>

class ServiceRegistry;
class QStackedWidget;
class QTabBar;

// The medical-store administrator's console: five tabs, each a screen of its own that is built
// afresh (and loads its data again) whenever it comes into view.
class MedicalAdminScreen : public QWidget {
    Q_OBJECT
public:
    explicit MedicalAdminScreen(ServiceRegistry& services, QWidget* parent = nullptr);

    enum Tab { Catalogue, Orders, StoreSettings, Repertory, Registry, TabCount };
    QTabBar* tabBar() const { return tabBar_; }
    QWidget* currentTab() const { return current_; }

private:
    void show(int index);

    ServiceRegistry& services_;
    QTabBar* tabBar_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QPointer<QWidget> current_;
};
