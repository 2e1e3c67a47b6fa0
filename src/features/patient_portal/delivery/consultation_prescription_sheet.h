#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QDialog>
#include <QWidget>

#include <functional>

class QPushButton;
class ServiceRegistry;

// Opens a protected file of a consultation (its prescription or invoice) from a fresh copy with
// the default viewer; a failure shows its text alone in a red message bar.
QCoro::Task<void> openConsultationFile(QWidget* context, ServiceRegistry& services, QString path, QString name);
// The consultation's prescription and invoice PDFs, as "Download PDF" and "Download Invoice" open
// them (on the card, in the sheet and in the dialog).
QCoro::Task<void> openConsultationPrescriptionPdf(QWidget* context, ServiceRegistry& services, Json appointment);
QCoro::Task<void> openConsultationInvoicePdf(QWidget* context, ServiceRegistry& services, Json appointment);

// The consultation's prescription: the doctor, the lines (code names when the platform ships),
// the instructions, the delivery box and "Download PDF". Pay closes the sheet and starts the
// delivery's checkout; onPaid runs after a confirmed payment (the page reloads there).
class ConsultationPrescriptionSheet : public QWidget {
    Q_OBJECT
public:
    ConsultationPrescriptionSheet(Json appointment, QWidget* parent = nullptr);

    static QCoro::Task<void> show(QWidget* context, ServiceRegistry& services, Json appointment,
                                  std::function<void()> onPaid = {});

Q_SIGNALS:
    void downloadRequested();
    void payRequested();

private:
    Json appointment_;
};

// Paying the consultation's quoted delivery, as its card's "Order Medicines" does: checks the
// prescription id and the quote, then the "Delivery & Payment" sheet and the checkout with the
// back label "Consultation". onPaid runs after the confirmation message.
QCoro::Task<void> payConsultationMedicines(QWidget* context, ServiceRegistry& services, Json appointment,
                                           std::function<void()> onPaid = {});

// "Consultation Invoice": the consultation's fee and its payment status as the server states it.
class ConsultationInvoiceDialog : public QDialog {
    Q_OBJECT
public:
    ConsultationInvoiceDialog(const Json& appointment, QWidget* parent = nullptr);

    static QCoro::Task<void> show(QWidget* context, ServiceRegistry& services, Json appointment);

    struct Row {
        QString label;
        QString value;
        bool bold = false;
        bool success = false;
    };
    // The rows in order; an empty label stands for the divider.
    static std::vector<Row> rows(const Json& appointment);

Q_SIGNALS:
    void downloadRequested();
};
