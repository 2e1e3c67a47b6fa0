#pragma once

#include "features/patient_portal/presentation/portal_pages.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>

class PortalLoaders;
class PortalTopBar;
class QButtonGroup;
class QFrame;
class QListWidget;
class QStackedWidget;
class QToolButton;
class ServiceRegistry;

// The signed-in patient's or customer's whole application: sixteen pages made when the portal
// opens and kept alive side by side in one stack under the portal's top bar, a side rail on a
// window 900 wide or more and a bottom bar with a "More" sheet on a narrower one. The portal
// owns every loader of its pages (PortalLoaders), so the coin and home polls run whichever page
// shows, and releases them when the router closes it.
class PremiumPatientPortal : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageCount = 16;
    static constexpr int kRailMinWidth = 900;
    enum Page {
        Home, FindDoctor, Pharmacy, Wishlist, Cart, Consultations, Prescriptions, Diet, Referral, Family,
        Orders, Invoices, Help, Addresses, Profile, Download
    };

    explicit PremiumPatientPortal(ServiceRegistry& services, QWidget* parent = nullptr);
    ~PremiumPatientPortal() override;

    static const QStringList& labels();
    // The pages the More sheet lists, in page order.
    static QList<int> morePages();
    // The bottom bar's entry that a page highlights: 0 Home, 1 Find Doctor, 2 Consults, 3 Pharmacy,
    // 4 More.
    static int bottomEntryFor(int page);
    // The page a bottom bar entry selects; -1 for "More".
    static int pageForBottomEntry(int entry);

    int currentIndex() const { return index_; }
    void select(int page);
    // The back action: Home, from any other page.
    void goBack();
    // A bottom bar entry (0 to 4), as a tap runs it.
    void handleMobileNav(int entry);

    QWidget* page(int index) const;
    bool railShown() const;
    bool bottomBarShown() const;
    PortalTopBar* topBar() const { return topBar_; }
    PortalLoaders& loaders() { return *loaders_; }
    const PortalNavigation& navigation() const { return navigation_; }
    // The bottom bar's entry shown as selected; -1 while there is no bottom bar.
    int highlightedBottomEntry() const;

Q_SIGNALS:
    void pageChanged(int page);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPages();
    void ensureRail();
    void ensureBottomBar();
    void placeNavigation();
    void syncNavigation();
    void focusStart();
    QCoro::Task<void> openMoreSheet();

    ServiceRegistry& services_;
    PortalLoaders* loaders_ = nullptr;
    PortalNavigation navigation_;
    RevisionCounter* cartRev_ = nullptr;
    RevisionCounter* ordersRev_ = nullptr;
    RevisionCounter* wishlistRev_ = nullptr;
    int index_ = 0;
    QFrame* rail_ = nullptr;
    QListWidget* railList_ = nullptr;
    QFrame* bottomBar_ = nullptr;
    QButtonGroup* bottomGroup_ = nullptr;
    PortalTopBar* topBar_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    std::array<QWidget*, kPageCount> pages_{};
    QPointer<PharmacyPage> pharmacy_;
    bool moreOpen_ = false;
};
