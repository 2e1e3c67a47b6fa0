#include "features/online_doctors/online_medical_doctor_dashboard.h"

#include "core/api/api_client.h"
#include "core/app/async.h"
#include "core/app/service_registry.h"
#include "features/online_doctors/presentation/whatsapp_inquiries_dialog.h"

#include <QBoxLayout>
#include <QPushButton>

OnlineMedicalDoctorDashboard::OnlineMedicalDoctorDashboard(ServiceRegistry& services, QWidget* parent)
    : PlaceholderScreen(services, PlaceholderOptions{QStringLiteral("Online Doctor Dashboard"), true}, parent) {
    // Until the dashboard's own tabs arrive, its WhatsApp inquiries open from here.
    if (auto* column = qobject_cast<QBoxLayout*>(layout())) {
        auto* whatsApp = new QPushButton(QStringLiteral("WhatsApp Inquiries && Replies"), this);
        whatsApp->setObjectName(QStringLiteral("openWhatsAppInquiries"));
        whatsApp->setAccessibleName(QStringLiteral("WhatsApp Inquiries & Replies"));
        whatsApp->setProperty("variant", QStringLiteral("outlined"));
        column->addWidget(whatsApp, 0, Qt::AlignHCenter);
        column->addSpacing(24);
        connect(whatsApp, &QPushButton::clicked, this,
                [this, &services] { fireAndForget(WhatsAppInquiriesDialog::show(this, services.get<ApiClient>())); });
    }
}
