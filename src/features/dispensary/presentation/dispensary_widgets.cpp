/*
 * Builds the labels, number boxes, state colours and messages that the dispensary's screens share,
 * and carries a PDF from the server to the save dialog. The box makers differ in nothing but the
 * pattern they hand to one helper, and the message helpers in nothing but the background colour.
 * The PDF fetch is a coroutine that has to outlast its screen, so it watches the parent across the
 * download.
 */
#include "features/dispensary/presentation/dispensary_widgets.h"

#include "core/app/service_registry.h"
#include "core/platform/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/utils/pdf_download_io.h"
#include "core/widgets/message_bar.h"
#include "features/dispensary/data/billing_math.h"
#include "features/dispensary/data/dispensary_repository.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace DispensaryUi {

// A local static is built on the first call and lives until the program ends, so the returned
// reference stays valid.
const QColor& green() {
    static const QColor c(0xFF2E7D32);
    return c;
}
const QColor& orange() {
    static const QColor c(0xFFE65100);
    return c;
}
const QColor& blue() {
    static const QColor c(0xFF1565C0);
    return c;
}
const QColor& teal() {
    static const QColor c(0xFF00796B);
    return c;
}

// An unknown or empty state falls through to orange, matching the DUE of paymentBadge.
QColor paymentColor(const QString& state) {
    if (state == QLatin1String("paid")) return green();
    if (state == QLatin1String("partial")) return blue();
    return orange();
}

QString paymentBadge(const QString& state) {
    if (state == QLatin1String("paid")) return QStringLiteral("PAID");
    if (state == QLatin1String("partial")) return QStringLiteral("PARTIAL");
    return QStringLiteral("DUE");
}

namespace {
QLineEdit* patternEdit(QWidget* parent, const QString& objectName, const QString& placeholder, const QString& pattern) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    // The validator is a child of the box and goes with it. It checks typing, not setText, so
    // preset text must already fit the pattern.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    return edit;
}
}  // namespace

QLineEdit* priceEdit(QWidget* parent, const QString& objectName, const QString& placeholder) {
    return patternEdit(parent, objectName, placeholder, Money::pricePattern());
}

QLineEdit* wholeEdit(QWidget* parent, const QString& objectName, const QString& placeholder) {
    return patternEdit(parent, objectName, placeholder, Money::wholePattern());
}

QLabel* label(const QString& text, QWidget* parent, const QString& textStyle, const QColor& color) {
    auto* l = new QLabel(text, parent);
    // Names and notes from data are shown literally, even when they contain markup.
    l->setTextFormat(Qt::PlainText);
    if (!textStyle.isEmpty()) l->setProperty("textStyle", textStyle);
    if (color.isValid()) l->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::cssColor(color)));
    return l;
}

void markChosen(QPushButton* button) {
    const auto& c = AppTheme::current().colors;
    button->setStyleSheet(QStringLiteral("QPushButton:checked { background: %1; color: %2; border-color: %3; }")
                              .arg(AppTheme::cssColor(c.primaryContainer), AppTheme::cssColor(c.onPrimaryContainer),
                                   AppTheme::cssColor(c.primary)));
}

void showSuccess(QWidget* anyWidget, const QString& text) {
    MessageOptions o;
    o.background = green();
    MessageBar::show(anyWidget, text, o);
}

void showWarning(QWidget* anyWidget, const QString& text) {
    MessageOptions o;
    o.background = orange();
    MessageBar::show(anyWidget, text, o);
}

// path and fileName are taken by value, because the coroutine still needs them after the caller's
// own strings may be gone.
QCoro::Task<bool> fetchPdf(ServiceRegistry& services, QWidget* parent, QString path, QString fileName) {
    QPointer<QWidget> guard(parent);
    FileDialogs& dialogs = services.get<FileDialogs>();
    const QByteArray bytes = co_await DispensaryRepository(services).document(path);
    // The screen may have closed during the download; then no dialog is opened.
    if (!guard) co_return false;
    co_return co_await downloadPdfBytes(dialogs, guard, bytes, fileName);
}

}  // namespace DispensaryUi
