#pragma once

#include "core/app/list_load_state.h"
#include "core/json/json_util.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class AppBar;
class PrescriptionHistoryModel;
class PrescriptionHistoryView;
class PrescriptionRepository;
class ProgressButton;
class ProgressRing;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class RemedyResultModel;
class RemedyResultView;
class ServiceRegistry;

// Where a doctor writes the prescription of one case, in three tabs: the Cart (search a remedy,
// dose it, collect the lines and send them to the dispensary as one prescription), the History of
// the case's prescriptions with their invoices, and a Code Lookup that names the remedy behind a
// printed code. Everything comes from the server; nothing is kept on the machine. Given a remedy,
// the screen opens its add-medicine dialog for it once it has been drawn.
class PrescriptionScreen : public QWidget {
    Q_OBJECT
public:
    // Makes its own PrescriptionRepository over the registry's API client.
    PrescriptionScreen(ServiceRegistry& services, const QString& clinicId, const QString& caseId, const QString& title,
                       std::optional<Json> initialRemedy = std::nullopt, QWidget* parent = nullptr);
    ~PrescriptionScreen() override;

    const QString& clinicId() const { return clinicId_; }
    const QString& caseId() const { return caseId_; }
    const QString& title() const { return title_; }
    const std::optional<Json>& initialRemedy() const { return initialRemedy_; }

    const std::vector<Json>& cartLines() const { return cart_; }
    const std::vector<Json>& prescriptions() const { return history_; }

    enum Tab { CartTab = 0, HistoryTab = 1, LookupTab = 2 };

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildCartTab();
    QWidget* buildHistoryTab();
    QWidget* buildLookupTab();
    QWidget* buildCartItem(const Json& line, QWidget* parent);

    QCoro::Task<void> loadCart();
    QCoro::Task<void> loadHistory();
    QCoro::Task<void> searchRemedies(QString text);
    QCoro::Task<void> showAddDialog(Json remedy);
    QCoro::Task<void> removeFromCart(QString lineId);
    QCoro::Task<void> checkout();
    QCoro::Task<void> showBillingSheet(Json prescription);
    QCoro::Task<void> lookupCode();

    void showCart();
    void showFooter();
    void showHistory();
    void showLookup();
    void updateTabLabels();

    ServiceRegistry& services_;
    QString clinicId_;
    QString caseId_;
    QString title_;
    std::optional<Json> initialRemedy_;
    std::unique_ptr<PrescriptionRepository> repository_;
    bool shownOnce_ = false;

    QTabBar* tabs_ = nullptr;
    QStackedWidget* pages_ = nullptr;

    // The Cart tab.
    std::vector<Json> cart_;
    // A failed reload keeps the lines shown and names its reason in the footer; a sent or removed
    // line leaves the cart at once, whatever the reload after it brings.
    ListLoadState cartState_{true};
    QLineEdit* search_ = nullptr;
    ProgressRing* searchRing_ = nullptr;
    quint64 searchSeq_ = 0;
    RemedyResultModel* results_ = nullptr;
    RemedyResultView* resultView_ = nullptr;
    QStackedWidget* cartStack_ = nullptr;
    QLabel* cartFailure_ = nullptr;
    QWidget* cartCards_ = nullptr;
    QVBoxLayout* cartCardsLayout_ = nullptr;
    QWidget* footer_ = nullptr;
    QLineEdit* instructions_ = nullptr;
    QLineEdit* followUp_ = nullptr;
    QCheckBox* followUpNotRequired_ = nullptr;
    ProgressButton* checkout_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* success_ = nullptr;
    bool sending_ = false;
    std::optional<QString> errorText_;
    std::optional<QString> successText_;

    // The History tab.
    std::vector<Json> history_;
    bool historyLoading_ = false;
    quint64 historySeq_ = 0;
    QStackedWidget* historyStack_ = nullptr;
    std::optional<QString> historyLoadError_;
    QLabel* historyFailure_ = nullptr;
    PrescriptionHistoryModel* historyModel_ = nullptr;
    PrescriptionHistoryView* historyView_ = nullptr;

    // The Code Lookup tab.
    QLineEdit* lookupField_ = nullptr;
    ProgressButton* lookupButton_ = nullptr;
    std::optional<Json> lookupResult_;
    bool lookupRunning_ = false;
    quint64 lookupSeq_ = 0;
    QWidget* lookupFound_ = nullptr;
    QLabel* foundCode_ = nullptr;
    QLabel* foundName_ = nullptr;
    QLabel* foundAbbreviation_ = nullptr;
    QWidget* lookupMissing_ = nullptr;
};
