#pragma once

#include "core/json/json_util.h"
#include "core/platform/platform_services.h"
#include "features/patient_portal/data/portal_repository.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>

#include <functional>
#include <vector>

class QListWidget;
class QPushButton;
class QStackedWidget;
class ServiceRegistry;

namespace patient_consultations {

// The name a report row shows, and the name its removal asks about.
QString documentName(const Json& document);    // "Report Document" when absent
QString removalName(const Json& document);     // "this file" when absent
bool isPdfDocument(const Json& document);

// Sends picked reports one after another to the consultation; a file over 10 MiB is skipped
// (onSkip gets its name) before its bytes are read. Returns how many were sent; the first failed
// upload throws and ends the run.
QCoro::Task<int> sendReports(PortalRepository repository, QString appointmentId, QList<PickedFile> files,
                             std::function<void(const QString& skippedName)> onSkip);

}  // namespace patient_consultations

// "Reports & Documents": the files a patient shares with the doctor of one consultation. Lists,
// views and downloads them (through the protected-file opener), uploads several at once and
// removes one after its question. Changes call the caller's callback after the list is reloaded.
class ConsultationDocumentsDialog : public QDialog {
    Q_OBJECT
public:
    ConsultationDocumentsDialog(ServiceRegistry& services, QString appointmentId, std::vector<Json> documents,
                                std::function<void()> onChanged, QWidget* parent = nullptr);

    const std::vector<Json>& documents() const { return documents_; }
    bool isUploading() const { return uploading_; }
    QPushButton* uploadButton() const { return upload_; }
    QListWidget* list() const { return list_; }

    QCoro::Task<void> uploadNewFiles();
    QCoro::Task<void> removeDoc(Json document);
    QCoro::Task<void> refresh();
    QCoro::Task<void> viewDoc(Json document);
    QCoro::Task<void> downloadDoc(Json document);

    static constexpr int kMaxWidth = 520;
    static constexpr int kMaxListHeight = 320;

private:
    void rebuildList();
    void syncUpload();
    void say(const QString& text, const QColor& colour);

    ServiceRegistry& services_;
    PortalRepository repository_;
    QString appointmentId_;
    std::vector<Json> documents_;
    std::function<void()> onChanged_;
    bool uploading_ = false;
    QPushButton* upload_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QListWidget* list_ = nullptr;
};

// Loads the consultation's reports and shows the dialog; completes when it closes. When the list
// cannot be loaded no dialog opens and the caller shows "Could not load reports: …" in red.
// The consultations page and the patient's home open it through this.
QCoro::Task<void> showPatientDocsDialog(ServiceRegistry& services, QString appointmentId, QWidget* caller,
                                        std::function<void()> onChanged);
