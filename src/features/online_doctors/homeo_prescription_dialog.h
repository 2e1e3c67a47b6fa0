#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class ApiClient;

// The prescription dialog of an online consultation: it writes the online prescription for the
// appointment itself.
class HomeoPrescriptionDialog : public QDialog {
    Q_OBJECT
public:
    HomeoPrescriptionDialog(ApiClient& api, const QString& clinicId, std::optional<QString> appointmentId,
                            std::optional<QString> initialRemedyName, QWidget* parent = nullptr);

    const QString& clinicId() const { return clinicId_; }
    const std::optional<QString>& appointmentId() const { return appointmentId_; }
    const std::optional<QString>& initialRemedyName() const { return initialRemedyName_; }

private:
    QString clinicId_;
    std::optional<QString> appointmentId_;
    std::optional<QString> initialRemedyName_;
};
