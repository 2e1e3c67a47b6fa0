#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class SearchableDropdownField;
class ProgressButton;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QVBoxLayout;
class RepertorizationProvider;
class RubricListView;
class ServiceRegistry;
struct RepertoryRubric;

// The repertorization panel of one case: the chosen repertory author, the Browse and Search tabs
// over the repertory, the case's rubric tray with the doctor's weights, the "Get Remedies" ranking
// and the AI opinions. It draws and drives the one shared RepertorizationProvider and hands the
// remedy the doctor picks to its embedder.
class RepertorizationPanel : public QWidget {
    Q_OBJECT
public:
    RepertorizationPanel(ServiceRegistry& services, const QString& clinicId, const QString& caseId,
                         std::function<void(const Json& remedy)> onAddToPrescription, QWidget* parent = nullptr);
    ~RepertorizationPanel() override;

    const QString& clinicId() const { return clinicId_; }
    const QString& caseId() const { return caseId_; }

    // Hands a remedy to the embedder's prescription, as the ranking's and the AI cards' buttons do.
    void addToPrescription(const Json& remedy);

    static constexpr int kSearchDebounceMs = 350;
    static const QStringList& quickChips();

    // What the ranking shows of one entry (public for tests).
    static QString coverageText(double coverage);
    static QColor coverageColor(double coverage);
    // The stock badge's text, empty when the entry carries no stock status.
    static QString stockBadgeText(const Json& entry);
    static QColor stockBadgeColor(const Json& entry);
    // An AI remedy name without its potency ("Sulphur 200C" gives "Sulphur").
    static QString withoutPotency(const QString& remedyName);
    // Whether a remedy of the search is the one named: its name or abbreviation equals one of the
    // names, ignoring case and blanks.
    static bool namesRemedy(const Json& remedy, const QStringList& names);
    static QColor weightColor(int weight);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildAuthorHeader();
    QWidget* buildBrowseTab();
    QWidget* buildSearchTab();
    QWidget* buildTray();
    void sync();
    void syncAuthorHeader();
    void syncBrowse();
    void syncSearch();
    void syncTray();
    void syncButtons();
    void syncResults();
    void rebuildBreadcrumbs();
    QWidget* rankingView(const Json& result);
    QWidget* aiView(const Json& result);
    QWidget* remedyCard(const Json& entry, int rank, bool open);
    QWidget* opinionCard(const Json& opinion, int index);

    QCoro::Task<void> start();
    QCoro::Task<void> changeAuthor();
    QCoro::Task<void> resolveAndAdd(Json opinion);
    void addFromOpinion(const Json& opinion);
    void toggleRubric(const RepertoryRubric& rubric);
    void onBrowseRowClicked(int row);
    void onSearchEdited(const QString& text);
    void searchNow(const QString& text);
    // A found remedy is announced in green; one added by name alone plainly.
    void showAdded(const QString& text, bool found);
    void run(QCoro::Task<void> task);

    ServiceRegistry& services_;
    RepertorizationProvider& state_;
    QString clinicId_;
    QString caseId_;
    std::function<void(const Json&)> onAddToPrescription_;
    bool started_ = false;

    QFrame* authorHeader_ = nullptr;
    QLabel* authorName_ = nullptr;
    QLabel* authorBadge_ = nullptr;
    QLabel* authorTitle_ = nullptr;
    QTabWidget* tabs_ = nullptr;

    SearchableDropdownField* chapterPicker_ = nullptr;
    QWidget* breadcrumbRow_ = nullptr;
    QWidget* breadcrumbHost_ = nullptr;
    QLineEdit* filterField_ = nullptr;
    QStackedWidget* browseStack_ = nullptr;
    RubricListView* browseList_ = nullptr;
    QWidget* browseFailure_ = nullptr;
    QLabel* browseFailureText_ = nullptr;
    QWidget* browseBody_ = nullptr;
    std::vector<QString> shownCrumbs_;

    QLineEdit* searchField_ = nullptr;
    QTimer* searchDebounce_ = nullptr;
    QList<QPushButton*> chips_;
    QProgressBar* searchProgress_ = nullptr;
    QStackedWidget* searchStack_ = nullptr;
    QLabel* noMatchText_ = nullptr;
    QLabel* searchFailureText_ = nullptr;
    QLabel* resultsHeader_ = nullptr;
    RubricListView* searchList_ = nullptr;

    QLabel* trayHeader_ = nullptr;
    QLabel* trayEmpty_ = nullptr;
    QVBoxLayout* trayRows_ = nullptr;
    quint64 shownTray_ = ~0ull;

    ProgressButton* getRemedies_ = nullptr;
    ProgressButton* aiAssistance_ = nullptr;
    QPushButton* reanalyze_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* error_ = nullptr;
    QVBoxLayout* resultsLayout_ = nullptr;
    QWidget* results_ = nullptr;
    struct ShownResult {
        int kind = 0;  // 0 nothing, 1 ranking, 2 AI
        Json result;
        std::optional<QString> expandedKey;
        bool hadExpanded = false;
        bool operator==(const ShownResult&) const = default;
    };
    ShownResult shownResult_;
};
