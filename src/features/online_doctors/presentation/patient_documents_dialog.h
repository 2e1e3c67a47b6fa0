#pragma once

#include "core/json/json_util.h"

#include <QDialog>

#include <functional>
#include <vector>

class QListWidget;

// The documents a patient uploaded for one consultation: one row per file with "View document"
// and "Download file"; what those do is the caller's (the protected-file opener).
class PatientDocumentsDialog : public QDialog {
    Q_OBJECT
public:
    using DocumentAction = std::function<void(const Json& document)>;
    PatientDocumentsDialog(std::vector<Json> documents, DocumentAction view, DocumentAction download, QWidget* parent = nullptr);

    static QString fileName(const Json& document);  // "Document" when absent
    static bool isPdfName(const QString& name);       // ends with ".pdf" in any case
    const std::vector<Json>& documents() const { return documents_; }
    QListWidget* list() const { return list_; }

    static constexpr const char* kEmptyText = "No prescriptions or lab reports have been uploaded yet.";

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::vector<Json> documents_;
    QListWidget* list_ = nullptr;
};
