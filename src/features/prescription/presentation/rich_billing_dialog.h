#pragma once

#include "core/json/json_util.h"

#include <QDialog>

#include <optional>

class Clipboard;
class QLabel;
class QVBoxLayout;

// The invoice of one prescription, drawn from its billing sheet in colours of its own: the
// clinic's letterhead, the patient, the medicines by their codes only, the notes, the follow-up,
// the bill and its payment state. "Copy to Print" puts the plain-text invoice on the clipboard.
// Without a sheet (its fetch failed) the dialog is a plain alert saying so.
class RichBillingDialog : public QDialog {
    Q_OBJECT
public:
    // clipboard: where "Copy to Print" writes; the system clipboard when null.
    explicit RichBillingDialog(std::optional<Json> billingSheet, QWidget* parent = nullptr, Clipboard* clipboard = nullptr);
    ~RichBillingDialog() override;

    const std::optional<Json>& billingSheet() const { return sheet_; }
    // The plain-text invoice that "Copy to Print" copies; empty in the error form.
    const QString& printText() const { return printText_; }

    static const QString& copiedMessage();

private:
    void buildErrorForm();
    void buildInvoice(const Json& sheet);
    void copyToPrint();

    std::optional<Json> sheet_;
    QString printText_;
    Clipboard* clipboard_ = nullptr;
};
