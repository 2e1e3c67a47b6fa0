#pragma once

#include "core/payments/payment_session.h"
#include "features/patient_portal/delivery/medicine_delivery.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ServiceRegistry;

// "Delivery & Payment": where the medicines go. The saved addresses with the default preselected,
// or the four-field new address; the typed fields survive switching the choice. Return proceeds,
// Esc (or the close button) closes it without an answer.
class DeliveryPaymentSheet : public QWidget {
    Q_OBJECT
public:
    DeliveryPaymentSheet(double total, std::vector<Json> addresses, QWidget* parent = nullptr);

    // Shows the sheet; the chosen address, or nothing when it was closed.
    static QCoro::Task<std::optional<MedicineDelivery::AddressChoice>> ask(QWidget* context, double total,
                                                                           std::vector<Json> addresses);

    // The selection: a saved address's id, "new", or empty with no saved address.
    QString selection() const { return selection_; }
    MedicineDelivery::AddressChoice choice() const;
    // Checks the form and closes the sheet with the choice (the "Proceed to Pay" button).
    void proceed();
    QWidget* firstFocus() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void select(const QString& value);

    std::vector<Json> addresses_;
    QString selection_;
    QButtonGroup* choices_ = nullptr;
    QWidget* form_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QPlainTextEdit* street_ = nullptr;
    QLineEdit* pincode_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* proceed_ = nullptr;
};

// Paying a prescription's quoted delivery: the saved addresses, the sheet, the checkout request
// with the chosen address, then the in-app checkout with the page's back label. A prescription
// pays through one checkout at a time: a second press while one runs starts nothing.
namespace MedicineCheckout {

using CheckoutRunner =
    std::function<QCoro::Task<PaymentOutcome>(QWidget*, ServiceRegistry&, std::optional<QString>, PaymentSession)>;
// The in-app checkout; tests put their own runner in its place.
CheckoutRunner& runner();

struct Result {
    enum class Kind { Busy, Closed, Failed, Paid, NotPaid };
    Kind kind = Kind::Closed;
    QString error;  // the failure's text when Failed
};

bool isRunning(const QString& prescriptionId);

// Tells every page that shows a prescription when the server confirmed its payment, whichever
// page took it, so none goes on offering to pay for it.
class Events : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void paid(const QString& prescriptionId);
};
Events& events();
QCoro::Task<Result> run(QPointer<QWidget> context, ServiceRegistry& services, QString prescriptionId, double total,
                        QString backLabel);

}  // namespace MedicineCheckout
