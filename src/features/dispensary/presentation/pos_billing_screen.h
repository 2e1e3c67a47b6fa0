#pragma once

#include "core/json/json_util.h"
#include "features/dispensary/data/billing_math.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ProgressButton;
class ServiceRegistry;

// The dispensary's billing counter for one pending prescription: the prescribed medicines become
// bill lines, staff add lines, take the fee, discount, GST and payment, and one request saves
// the bill and marks the prescription dispensed. The bill and the prescription print as PDF.
class PosBillingScreen : public QWidget {
    Q_OBJECT
public:
    PosBillingScreen(ServiceRegistry& services, QString clinicId, Json prescription, std::function<void()> onDone,
                     QWidget* parent = nullptr);
    ~PosBillingScreen() override;

    BillMath::Totals totals() const;
    // The billing body as the screen stands; a draft never records an amount that fails the
    // payment checks, it keeps the amount already recorded instead.
    Json billingBody(bool markDispensed) const;
    bool coded() const { return coded_; }
    int lineCount() const { return static_cast<int>(items_.size()); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct BillItem;

    void addLine(std::unique_ptr<BillItem> item);
    void removeLine(BillItem* item);
    void recompute();
    void setCoded(bool coded);
    double amountPaid() const;

    QCoro::Task<void> save();
    QCoro::Task<void> printDocument(bool bill);
    QCoro::Task<void> addItemDialog();

    ServiceRegistry& services_;
    QString clinicId_;
    Json prescription_;
    std::function<void()> onDone_;
    bool collected_ = false;
    bool coded_ = true;
    bool saving_ = false;
    std::vector<std::unique_ptr<BillItem>> items_;

    QVBoxLayout* itemsLayout_ = nullptr;
    QWidget* itemsHeader_ = nullptr;
    QLabel* medTotal_ = nullptr;
    QLineEdit* consult_ = nullptr;
    QLineEdit* discount_ = nullptr;
    QLineEdit* gst_ = nullptr;
    QComboBox* mode_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QWidget* statusRow_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* balance_ = nullptr;
    QWidget* summary_ = nullptr;
    QLabel* sumConsultLabel_ = nullptr;
    QLabel* sumConsult_ = nullptr;
    QLabel* sumMedicine_ = nullptr;
    QLabel* sumDiscountLabel_ = nullptr;
    QLabel* sumDiscount_ = nullptr;
    QLabel* sumGstLabel_ = nullptr;
    QLabel* sumGst_ = nullptr;
    QLabel* sumTotal_ = nullptr;
    QCheckBox* codedSwitch_ = nullptr;
    QLabel* notice_ = nullptr;
    QPushButton* noticeButton_ = nullptr;
    QPushButton* printBill_ = nullptr;
    ProgressButton* saveButton_ = nullptr;
};
