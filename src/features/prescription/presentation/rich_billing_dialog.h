#pragma once

#include "core/json/json_util.h"

#include <QDialog>

#include <optional>

// The bill of one prescription. Without a billing sheet it shows why: the sheet could not be
// loaded. The full bill view is drawn from the sheet once billing is built.
class RichBillingDialog : public QDialog {
    Q_OBJECT
public:
    explicit RichBillingDialog(std::optional<Json> billingSheet, QWidget* parent = nullptr);

    const std::optional<Json>& billingSheet() const { return sheet_; }

private:
    std::optional<Json> sheet_;
};
