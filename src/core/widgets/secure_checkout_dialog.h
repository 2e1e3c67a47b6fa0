#pragma once

#include "core/payments/in_app_checkout.h"
#include "core/payments/payment_session.h"

#include <QCoroTask>
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class ProgressButton;
class ServiceRegistry;

// Pays a payment session in one modal dialog and hands back its outcome: the entry point of
// every paying screen. backLabel names the failure banner's back button (the caller's own text,
// such as "Back to cart"; "Go back to cart" without one). A dialog that closes without an outcome
// gives the cancelled outcome. The dialog is opened with open() and awaited, never exec()'d.
QCoro::Task<PaymentOutcome> showInAppRazorpayCheckout(QWidget* context, ServiceRegistry& services,
                                                      std::optional<QString> backLabel, PaymentSession session);
// The same, with the back label last.
QCoro::Task<PaymentOutcome> showSecureCheckoutDialog(QWidget* context, ServiceRegistry& services, PaymentSession session,
                                                     std::optional<QString> backLabel = std::nullopt);

// What the views show, worked out without widgets.
namespace CheckoutViews {

// "INR 499.00": two decimals after the currency code and a space.
QString amountText(qint64 paise, const QString& currencyCode);
// "₹499.00", as the UPI form writes it.
QString rupeeText(qint64 paise);

bool isConsultation(const PaymentSession& session);

struct SummaryLine {
    QString label;
    QString value;
    bool green = false;
};
// The rows of the price details above the total.
std::vector<SummaryLine> summaryRows(const PaymentSession& session);

struct OptionCard {
    QString code;
    QString title;
    QString subtitle;
    QString badge;
};
// The four option cards, and a fifth when the session offers "cod".
std::vector<OptionCard> optionCards(const PaymentSession& session);

struct Choice {
    QString code;
    QString name;
    QString shortName;
};
const std::vector<Choice>& popularBanks();
const std::vector<Choice>& allBanks();
const std::vector<Choice>& wallets();
// The entry a drop-down shows: the code when it is in the list, else the fallback.
QString shownCode(const std::vector<Choice>& list, const QString& code, const QString& fallback);

// The pay button's label for the state (the amount as amountText writes it).
QString payButtonLabel(bool busy, bool processing, const QString& amount);

// The card form's formatters, applied to each new text.
struct CardNumberFormatter {
    static QString format(const QString& text);
};
struct ExpiryFormatter {
    static QString format(const QString& text);
};

inline constexpr int kCardNumberMaxLength = 19;
inline constexpr int kExpiryMaxLength = 5;
inline constexpr int kCvvMaxLength = 4;

inline constexpr const char* kBannerTitle = "Payment Failed or Tab Closed";
inline constexpr const char* kBannerText =
    "The payment tab was closed without completing the transaction. The payment has not been confirmed.";
inline constexpr const char* kPageClosedButtonText = "I have closed the payment page";

}  // namespace CheckoutViews

// The checkout dialog: header, price details, payment options with their forms, the message box,
// the pay and hosted-link buttons, the failure banner and the success view, drawn from its
// InAppCustomCheckoutDialogState.
class InAppCustomCheckoutDialog : public QDialog {
    Q_OBJECT
public:
    InAppCustomCheckoutDialog(ServiceRegistry& services, PaymentSession session, std::optional<QString> backLabel,
                              QWidget* parent = nullptr);
    ~InAppCustomCheckoutDialog() override;

    InAppCustomCheckoutDialogState& state() { return *state_; }
    // The outcome the dialog closed with; none while open or when it closed without one.
    const std::optional<PaymentOutcome>& outcome() const { return outcome_; }
    // Whether the price details stand beside the options (a wide dialog).
    bool sideBySide() const { return sideBySide_; }

    static constexpr int kMaxWidth = 1080;
    static constexpr int kMaxHeight = 840;
    static constexpr int kSideBySideWidth = 900;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;
    void reject() override;

private:
    QWidget* header();
    QWidget* orderSummaryCard();
    QWidget* summaryRow(const QString& label, const QString& value, bool green, QWidget* parent, bool large = false);
    QWidget* paymentAccordion();
    QWidget* paymentOptionCard(const CheckoutViews::OptionCard& card, QWidget* parent);
    QWidget* upiForm(QWidget* parent);
    QWidget* upiBadge(const QString& text, QWidget* parent);
    QWidget* cardForm(QWidget* parent);
    QWidget* netbankingForm(QWidget* parent);
    QWidget* walletsForm(QWidget* parent);
    QWidget* codForm(QWidget* parent);
    QWidget* failedPaymentBanner(QWidget* parent);
    QWidget* success();
    void refresh();
    void updateLayoutForWidth();
    void readCardTexts();
    void clearCardTexts();
    void payNow();
    void finishWith(const PaymentOutcome& outcome);

    InAppCustomCheckoutDialogState* state_ = nullptr;
    std::optional<PaymentOutcome> outcome_;
    bool sideBySide_ = true;
    bool finishing_ = false;

    QToolButton* closeButton_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QBoxLayout* columns_ = nullptr;
    QWidget* accordion_ = nullptr;
    QWidget* summary_ = nullptr;
    QWidget* banner_ = nullptr;
    QButtonGroup* methodGroup_ = nullptr;
    QHash<QString, QFrame*> cards_;
    QHash<QString, QRadioButton*> radios_;
    QHash<QString, QWidget*> forms_;
    QHash<QString, QPushButton*> bankTiles_;
    QComboBox* otherBanks_ = nullptr;
    QComboBox* walletChoice_ = nullptr;
    QLineEdit* cardNumber_ = nullptr;
    QLineEdit* cardName_ = nullptr;
    QLineEdit* cardExpiry_ = nullptr;
    QLineEdit* cardCvv_ = nullptr;
    QFrame* messageBox_ = nullptr;
    QLabel* messageText_ = nullptr;
    ProgressButton* payButton_ = nullptr;
    QPushButton* hostedLinkButton_ = nullptr;
    QPushButton* pageClosedButton_ = nullptr;
};
