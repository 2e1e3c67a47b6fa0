#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QDialog>

#include <optional>
#include <vector>

class PharmacyState;
class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ServiceRegistry;
class StoreRepository;

// The store checkout: the delivery address, a voucher or the CareCoins (never both), the server's
// quote with its summary, and the payment through the in-app checkout. Every amount charged is the
// server's; the quote and the order carry the same body. Quotes are numbered: only the latest
// request's reply counts, and Pay is enabled only while the quote held answers the current
// address, voucher, coins and cart.
class CheckoutDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSideBySideWidth = 860;

    CheckoutDialog(ServiceRegistry& services, PharmacyState& state, QWidget* parent = nullptr);
    ~CheckoutDialog() override;

    // Opens the checkout over `from` and completes when it closes.
    static QCoro::Task<void> openOver(QWidget* from, ServiceRegistry& services, PharmacyState& state);

    QCoro::Task<void> loadInitialData();
    QCoro::Task<void> refreshQuote();
    QCoro::Task<void> applyCoupon(std::optional<QString> code = std::nullopt);
    void removeCoupon();
    void setUseCoins(bool on);
    void selectAddress(const QString& id);
    QCoro::Task<void> addAddress();
    QCoro::Task<void> pay();

    void done(int result) override;

    // The request body for the present state (a voucher check passes its own code and no coins).
    Json requestBody() const;

    bool isLoading() const { return loading_; }
    bool isQuoting() const { return quoting_; }
    bool isPaying() const { return paying_; }
    const std::optional<Json>& quote() const { return quote_; }
    const std::optional<QString>& addressId() const { return addressId_; }
    const std::optional<QString>& couponCode() const { return couponCode_; }
    qint64 coins() const { return coins_; }
    bool useCoins() const { return useCoins_; }
    const Json& vouchers() const { return vouchers_; }
    const std::vector<Json>& addresses() const { return addresses_; }
    QString paymentMethod() const { return paymentMethod_; }
    QPushButton* payButton() const { return pay_; }
    bool sideBySide() const { return sideBySide_; }

protected:
    void reject() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct QuoteRequest {
        quint64 seq = 0;
        QString key;
    };
    void build();
    void sync();
    void syncAddresses();
    void syncVoucher();
    void syncSummary();
    void syncMethods();
    void placeBlocks();
    QString currentKey() const;
    QString keyOf(const Json& body) const;
    QuoteRequest beginQuote(const Json& body);
    // Whether the reply of `request` may still change the dialog.
    bool isCurrent(const QuoteRequest& request) const;
    void endQuote(const QuoteRequest& request);

    ServiceRegistry& services_;
    PharmacyState& state_;
    std::unique_ptr<StoreRepository> repository_;
    std::vector<Json> products_;
    bool loading_ = true;
    bool quoting_ = false;
    bool paying_ = false;
    bool closed_ = false;
    bool sideBySide_ = false;
    QString paymentMethod_ = QStringLiteral("upi");
    std::vector<Json> addresses_;
    std::optional<QString> addressId_;
    std::optional<Json> quote_;
    QString quoteKey_;
    quint64 quoteSeq_ = 0;
    std::optional<QString> couponCode_;
    qint64 coins_ = 0;
    bool useCoins_ = false;
    Json vouchers_ = Json::array();

    QToolButton* close_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* progress_ = nullptr;
    QWidget* content_ = nullptr;
    QBoxLayout* blocks_ = nullptr;
    QVBoxLayout* addressList_ = nullptr;
    QButtonGroup* addressGroup_ = nullptr;
    QFrame* noAddress_ = nullptr;
    QWidget* couponEntry_ = nullptr;
    QLineEdit* couponField_ = nullptr;
    QPushButton* apply_ = nullptr;
    QFrame* couponApplied_ = nullptr;
    QLabel* couponAppliedText_ = nullptr;
    QWidget* offers_ = nullptr;
    QLabel* offersCaption_ = nullptr;
    QFrame* coinsBox_ = nullptr;
    QLabel* coinsText_ = nullptr;
    QCheckBox* coinsSwitch_ = nullptr;
    QButtonGroup* methods_ = nullptr;
    QProgressBar* quotingBar_ = nullptr;
    QFrame* summary_ = nullptr;
    QVBoxLayout* summaryLayout_ = nullptr;
    QPushButton* pay_ = nullptr;
    Json shownOffers_;
};
