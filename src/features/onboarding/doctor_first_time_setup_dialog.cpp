#include "features/onboarding/doctor_first_time_setup_dialog.h"

#include "core/api/api_client.h"
#include "core/app/service_registry.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DoctorFirstTimeSetupDialog::DoctorFirstTimeSetupDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("doctorFirstTimeSetupDialog"));
    setWindowTitle(QStringLiteral("Doctor Profile setup"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    auto* title = new QLabel(QStringLiteral("Doctor Profile setup"), this);
    title->setProperty("textStyle", QStringLiteral("titleLarge"));
    layout->addWidget(title);
    auto* text = new QLabel(QStringLiteral("Consultation fees, shift availability, your photo and payout details are "
                                           "set up here before you take online consultations."),
                            this);
    text->setWordWrap(true);
    text->setMinimumWidth(360);
    layout->addWidget(text);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setProperty("variant", QStringLiteral("text"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    layout->addLayout(row);
}

QPointer<DoctorFirstTimeSetupDialog>& DoctorFirstTimeSetupDialog::current() {
    static QPointer<DoctorFirstTimeSetupDialog> dialog;
    return dialog;
}

DoctorFirstTimeSetupDialog* DoctorFirstTimeSetupDialog::showing() { return current().data(); }

QCoro::Task<bool> DoctorFirstTimeSetupDialog::checkAndShow(QWidget* context, ServiceRegistry& services) {
    QPointer<QWidget> screen(context);
    bool required = false;
    try {
        const Json me = co_await services.get<ApiClient>().get(QStringLiteral("/online/doctor/me"));
        required = json::isTrue(me, "first_time_setup_required");
    } catch (...) {
        co_return false;
    }
    if (!required || !screen || !screen->isVisible() || current()) co_return false;
    auto* dialog = new DoctorFirstTimeSetupDialog(screen->window());
    current() = dialog;
    QPointer<DoctorFirstTimeSetupDialog> guard(dialog);
    const int result = co_await openDialog(dialog);
    if (guard) guard->deleteLater();
    co_return result == QDialog::Accepted;
}
