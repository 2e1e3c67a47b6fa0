#include "features/online_doctors/homeo_prescription_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

HomeoPrescriptionDialog::HomeoPrescriptionDialog(ApiClient&, const QString& clinicId, std::optional<QString> appointmentId,
                                                 std::optional<QString> initialRemedyName, QWidget* parent)
    : QDialog(parent), clinicId_(clinicId), appointmentId_(std::move(appointmentId)), initialRemedyName_(std::move(initialRemedyName)) {
    setObjectName(QStringLiteral("homeoPrescriptionDialog"));
    setWindowTitle(QStringLiteral("Online Prescription"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    auto* heading = new QLabel(QStringLiteral("Online Prescription"), this);
    heading->setProperty("textStyle", QStringLiteral("titleLarge"));
    layout->addWidget(heading);
    auto* note = new QLabel(QStringLiteral("Writing online prescriptions is being prepared and will open here soon."), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("prescriptionDialogClose"));
    close->setProperty("variant", QStringLiteral("text"));
    close->setDefault(true);
    row->addWidget(close);
    layout->addLayout(row);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}
