#pragma once

#include "core/app/list_load_state.h"
#include "core/json/json_util.h"
#include "features/dispensary/data/billing_math.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class CardListView;
class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ServiceRegistry;

// The counter sale: a walk-in sale without a prescription, composed, saved once under a key that
// stays the same for the screen's life (so a retried save is recorded once), edited and printed;
// and the history of the clinic's counter sales.
class DirectSaleScreen : public QWidget {
    Q_OBJECT
public:
    DirectSaleScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);
    ~DirectSaleScreen() override;

    struct NewLine {
        QString description;
        qint64 quantity = 1;
        QString unit;
        qint64 unitPaise = 0;
        std::optional<qint64> stockQuantity;
        qint64 availableStock = 0;
        std::optional<QString> inventoryItemId, remedyCode, remedyId;
    };
    void addSaleLine(const NewLine& line);

    BillMath::Totals totals() const;
    Json saleBody() const;
    const QString& saleId() const { return saleId_; }
    bool edited() const { return edited_; }

    // A stable, non-negative hash of a customer's name (the same in every run).
    static quint64 nameHash(const QString& name);

    QCoro::Task<void> saveSale(bool close);
    QCoro::Task<void> printBill(std::optional<QString> saleId = std::nullopt, std::optional<QString> saleNumber = std::nullopt);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct SaleItem;

    QWidget* buildSaleView();
    QWidget* buildHistoryView();
    void removeLine(SaleItem* item);
    void changed();
    void recompute();
    void showView(bool history);
    QCoro::Task<void> loadHistory();
    QCoro::Task<void> openAddItem();
    QCoro::Task<void> showHistoryDetail(int row);

    ServiceRegistry& services_;
    QString clinicId_;
    std::vector<std::unique_ptr<SaleItem>> lines_;
    QString saleId_;
    QString saleNumber_;
    QString idempotencyKey_;
    bool edited_ = false;
    bool saving_ = false;
    // A failed reload keeps the sales shown; a failed first load, or one after a sale was saved
    // here, shows the reason and "Try Again".
    ListLoadState historyState_;
    std::vector<Json> history_;

    QButtonGroup* viewGroup_ = nullptr;
    QStackedWidget* views_ = nullptr;
    QBoxLayout* topRow_ = nullptr;
    QLineEdit* customer_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QComboBox* mode_ = nullptr;
    QCheckBox* paid_ = nullptr;
    QVBoxLayout* linesLayout_ = nullptr;
    QLabel* noLines_ = nullptr;
    QLineEdit* discount_ = nullptr;
    QLineEdit* gst_ = nullptr;
    QLabel* sumMedicine_ = nullptr;
    QWidget* discountRow_ = nullptr;
    QLabel* sumDiscount_ = nullptr;
    QWidget* gstRow_ = nullptr;
    QLabel* sumGst_ = nullptr;
    QLabel* sumTotal_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QStackedWidget* historyStack_ = nullptr;
    QLabel* historyError_ = nullptr;
    QPushButton* historyRetry_ = nullptr;
    CardListView* historyList_ = nullptr;
};
