#pragma once

#include "core/json/json_util.h"

#include <QByteArray>
#include <QCoroTask>
#include <QWidget>

#include <optional>

class ServiceRegistry;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Promotions & Broadcasts": composes a campaign, sends a test preview or a broadcast and uploads
// its banner. The form lives only while the tab is shown.
class PromotionsTab : public QWidget {
    Q_OBJECT
public:
    explicit PromotionsTab(ServiceRegistry& services, QWidget* parent = nullptr);

    // The send request's body as the form stands (broadcast: the chosen audience, else a test).
    Json campaign(bool broadcast) const;
    // Attaches picked bytes after checking their type and size; false (with a message) when refused.
    bool attach(const QByteArray& bytes, const QString& name);

private:
    QCoro::Task<void> sendCampaign(bool broadcast);
    QCoro::Task<void> pickImage();
    QCoro::Task<void> uploadBanner();
    void updateForm();
    void showResult(const Json& stats);

    ServiceRegistry& services_;
    QComboBox* channel_ = nullptr;
    QComboBox* audience_ = nullptr;
    QWidget* testRow_ = nullptr;
    QWidget* phoneBox_ = nullptr;
    QWidget* emailBox_ = nullptr;
    QLineEdit* testPhone_ = nullptr;
    QLineEdit* testEmail_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QPlainTextEdit* message_ = nullptr;
    QLineEdit* ctaText_ = nullptr;
    QLineEdit* ctaUrl_ = nullptr;
    QPushButton* choose_ = nullptr;
    QLineEdit* imageUrl_ = nullptr;
    QWidget* preview_ = nullptr;
    QLabel* thumbnail_ = nullptr;
    QLabel* imageName_ = nullptr;
    QLabel* imageSize_ = nullptr;
    QPushButton* sendTest_ = nullptr;
    QPushButton* broadcast_ = nullptr;
    QWidget* result_ = nullptr;
    QList<QLabel*> figures_;

    std::optional<QByteArray> imageBytes_;
    QString imageName;
    QString imageType_;
    bool uploading_ = false;
    bool sending_ = false;
};
