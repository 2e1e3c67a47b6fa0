#pragma once

#include "core/json/json_util.h"
#include "features/prescription/data/prescription_records.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The potency and dosing of one remedy before it goes into the cart. It opens on the remedy's
// suggested potency (when it is one of the list), 3 pills at night, 30 minutes before food.
// Nothing is checked: any combination, no time of day included, is accepted. Return adds, Escape
// cancels.
class AddMedicineDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddMedicineDialog(const Json& remedy, QWidget* parent = nullptr);

    // The values as they stand; read after the dialog was accepted.
    const Prescribing::DoseChoice& choice() const { return choice_; }

private:
    QPushButton* timeChip(const QString& label, bool on, std::function<void(bool)> toggled);

    Prescribing::DoseChoice choice_;
    QComboBox* potency_ = nullptr;
};
