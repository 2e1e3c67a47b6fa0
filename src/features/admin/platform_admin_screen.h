#pragma once

#include <QPointer>
#include <QWidget>

#include <array>

class PlatformAdminState;
class ServiceRegistry;
class QStackedWidget;
class QTabBar;
class QToolButton;
class VerificationsTab;
class DirectoryTab;
class ClinicsTab;
class SupportTab;
class SystemStatsTab;

// The platform administrator's console; also the home of any account flagged superadmin. Nine
// tabs under one bar: four review tabs and the statistics drawn from the console's own load, and
// hosted tabs that load their own data each time they come into view.
class PlatformAdminScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlatformAdminScreen(ServiceRegistry& services, QWidget* parent = nullptr);
    ~PlatformAdminScreen() override;

    enum Tab { Verifications, Directory, Clinics, Support, MedicineStore, Loyalty, Repertory, Stats, Promotions, TabCount };

    PlatformAdminState& state() const { return *state_; }
    QTabBar* tabBar() const { return tabBar_; }
    // Starts a reload of the five sources (Refresh, F5).
    void reload();

private:
    void onStateChanged();
    // Builds the hosted tab afresh (its own data is loaded again and edits are dropped).
    void rebuildHosted(int index);
    bool isHosted(int index) const;

    ServiceRegistry& services_;
    PlatformAdminState* state_ = nullptr;
    QTabBar* tabBar_ = nullptr;
    QStackedWidget* body_ = nullptr;   // the progress or the pages
    QStackedWidget* pages_ = nullptr;
    QWidget* progress_ = nullptr;
    VerificationsTab* verifications_ = nullptr;
    DirectoryTab* directory_ = nullptr;
    ClinicsTab* clinics_ = nullptr;
    SupportTab* support_ = nullptr;
    SystemStatsTab* stats_ = nullptr;
    std::array<QPointer<QWidget>, TabCount> slots_{};
    bool wasLoading_ = false;
};
