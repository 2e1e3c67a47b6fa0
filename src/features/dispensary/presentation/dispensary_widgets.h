#pragma once

#include <QCoroTask>
#include <QColor>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class ServiceRegistry;

// Small pieces shared by the dispensary's screens.
namespace DispensaryUi {

const QColor& green();
const QColor& orange();
const QColor& blue();
const QColor& teal();

// Colour of an order's payment state ("paid", "partial", anything else).
QColor paymentColor(const QString& state);
QString paymentBadge(const QString& state);  // "PAID", "PARTIAL", "DUE"

// A one-line box for a price in rupees with at most two decimals.
QLineEdit* priceEdit(QWidget* parent, const QString& objectName, const QString& placeholder = {});
// A one-line box for digits only.
QLineEdit* wholeEdit(QWidget* parent, const QString& objectName, const QString& placeholder = {});

// A plain-text label with an optional text style ("titleMedium", "bodySmall", …) and colour.
QLabel* label(const QString& text, QWidget* parent, const QString& textStyle = {}, const QColor& color = {});

// A checkable chip or segment that shows whether it is chosen.
void markChosen(QPushButton* button);

void showSuccess(QWidget* anyWidget, const QString& text);
void showWarning(QWidget* anyWidget, const QString& text);

// Fetches a PDF and offers it in the save dialog under fileName, and finishes once the dialog is
// answered: true when the file was written, false when the dialog was cancelled or the screen
// closed. Throws what the fetch or the write threw.
QCoro::Task<bool> fetchPdf(ServiceRegistry& services, QWidget* parent, QString path, QString fileName);

}  // namespace DispensaryUi
