#pragma once

#include "core/json/json_util.h"
#include "features/settings/data/clinic_profile_repository.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

class ProgressButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class ServiceRegistry;

// The full form of a clinic's details: names and registration, UPI, WhatsApp reminders, contact
// and address. It writes back only the fields that hold text, so an emptied field keeps the
// stored value.
class ClinicProfileScreen : public QWidget {
    Q_OBJECT
public:
    ClinicProfileScreen(ServiceRegistry& services, QString clinicId, QWidget* parent = nullptr);

    struct Field {
        QString key;
        QString label;
        enum Kind { text, integer, digits } kind = text;
    };
    // The fields in the order in which a save walks them.
    static const QList<Field>& fields();
    struct TypeOption {
        QString value;
        QString label;
    };
    static const QList<TypeOption>& clinicTypes();

    // The body of a save: the type and system of medicine, then every non-blank field trimmed.
    static Json bodyFor(const QHash<QString, QString>& texts, const QString& clinicType, const QString& medicalSystem);

    const QString& clinicId() const { return clinicId_; }

private:
    QCoro::Task<void> load();
    QCoro::Task<void> save();
    void setSaving(bool saving);

    ClinicProfileRepository repository_;
    QString clinicId_;
    QStackedWidget* body_ = nullptr;
    QWidget* failure_ = nullptr;
    QLabel* failureText_ = nullptr;
    QHash<QString, QLineEdit*> edits_;
    QComboBox* type_ = nullptr;
    ProgressButton* barSave_ = nullptr;
    ProgressButton* save_ = nullptr;
    QString clinicType_ = QStringLiteral("individual");
    QString medicalSystem_ = QStringLiteral("homeopathy");
    bool saving_ = false;
};
