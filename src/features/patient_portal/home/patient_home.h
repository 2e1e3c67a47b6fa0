#pragma once

#include "core/json/json_util.h"
#include "features/patient_portal/home/patient_home_catalogue.h"
#include "features/patient_portal/presentation/portal_pages.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <optional>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QPushButton;
class ReferralInfoState;

// What the home opens that other screens own. The portal hands them over; tests give fakes.
struct PatientHomeHooks {
    // The doctor directory as a screen of its own.
    std::function<void(const QString& text, const QString& searchBy, const QString& stream)> openDirectory;
    // The reports dialog of one consultation; `changed` after each upload or removal.
    std::function<void(const Json& appointment, std::function<void()> changed)> openReports;
    // The consultation room for a joined consultation; completes when the room has closed.
    std::function<QCoro::Task<void>(Json appointment, QString doctorName, QString joinUrl)> openRoom;
};

// A focusable surface that runs its action on a click, Space or Return.
class HomeTap : public QFrame {
    Q_OBJECT
public:
    HomeTap(const QString& accessibleName, std::function<void()> onTap, QWidget* parent = nullptr);
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> onTap_;
};

// A row that scrolls sideways: by a sideways or Shift wheel (the plain wheel scrolls the page), by dragging, and with the
// arrow keys while it or one of its cards has the focus. A paged row moves one card at a time.
class HomeRow : public QScrollArea {
    Q_OBJECT
public:
    HomeRow(int height, int spacing, bool paged, QWidget* parent = nullptr);
    void addCard(QWidget* card);
    int cardCount() const;
    // Paged rows: the card at the left edge.
    int page() const { return page_; }
    void setPage(int page);
    // A paged row's cards are this share of its width.
    static constexpr double kPagedShare = 0.91;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step(int direction);
    QWidget* strip_ = nullptr;
    QBoxLayout* layout_ = nullptr;
    QList<QWidget*> cards_;
    bool paged_ = false;
    int page_ = 0;
    int spacing_ = 0;
    QPoint dragFrom_;
    int dragStartValue_ = 0;
    bool dragging_ = false;
};

// The four service tiles, in as many columns as the width allows.
class HomeServiceGrid : public QWidget {
    Q_OBJECT
public:
    explicit HomeServiceGrid(QWidget* parent = nullptr);
    void addTile(QWidget* tile);
    int columns() const { return columns_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    QGridLayout* grid_ = nullptr;
    QList<QWidget*> tiles_;
    int columns_ = 0;
};

// The portal's first page: the greeting, the next consultation, the doctor search and the tiles
// that lead on. It is built when first shown; the consultations come from the portal's loaders.
class PatientHome : public QWidget {
    Q_OBJECT
public:
    PatientHome(ServiceRegistry& services, PortalLoaders& loaders, const PortalNavigation& navigation, QWidget* parent);
    QString title() const { return QStringLiteral("Home"); }

    void setHooks(PatientHomeHooks hooks) { hooks_ = std::move(hooks); }

    // Draws what may have changed: the hero (chosen again now), the list and the chips.
    void redraw();
    // The consultation in the hero, if any.
    const std::optional<Json>& heroAppointment() const { return heroShown_; }
    QStringList specialtyLabels() const;
    int serviceColumns() const;

    void openDoctorSearch(const QString& query, const QString& stream = QStringLiteral("all"));
    // Joins, opens the room and reloads once it closes; completes then.
    QCoro::Task<void> joinCall(QString appointmentId);
    void manageReports(const QString& appointmentId);
    // Opens a clinical programme's sheet; completes when it has closed.
    QCoro::Task<void> showProgramDetails(PatientHomeCatalogue::ProgramCard card);
    // Reloads the consultations, showing the progress in the list (the hero stays).
    void refresh();
    // Whether the sections under the fold stand (they are built right after the first frame).
    bool isComplete() const { return lowerBuilt_; }
    void buildLower();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildHero(const Json& appointment, QWidget* parent);
    QWidget* buildRecentList(QWidget* parent);
    QWidget* programCard(const PatientHomeCatalogue::ProgramCard& card, QWidget* parent);
    QWidget* sectionHeading(const QString& text, const QString& buttonText, std::function<void()> action,
                            QWidget* parent);
    void run(PatientHomeCatalogue::HomeTarget target, const PatientHomeCatalogue::ProgramCard* card = nullptr);
    void redrawHero();
    void redrawGreeting();
    void redrawRecent();
    void redrawSpecialties();
    void silentReload();

    ServiceRegistry& services_;
    PortalLoaders& loaders_;
    PortalNavigation navigation_;
    PatientHomeHooks hooks_;
    bool built_ = false;
    bool lowerBuilt_ = false;
    bool lowerQueued_ = false;
    QWidget* body_ = nullptr;
    QVBoxLayout* bodyColumn_ = nullptr;
    bool joining_ = false;
    std::optional<Json> heroShown_;
    QStringList specialtiesShown_;
    QWidget* content_ = nullptr;
    QBoxLayout* heroSlot_ = nullptr;
    QWidget* hero_ = nullptr;
    QLabel* greeting_ = nullptr;
    class WellnessHero* wellness_ = nullptr;
    QLineEdit* search_ = nullptr;
    QBoxLayout* recentSlot_ = nullptr;
    QWidget* recent_ = nullptr;
    QString recentShown_;
    HomeRow* specialtyRow_ = nullptr;
    HomeServiceGrid* services_grid_ = nullptr;
    ReferralInfoState* referral_ = nullptr;
};
