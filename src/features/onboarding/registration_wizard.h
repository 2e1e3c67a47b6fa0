#pragma once

#include "core/api/multipart.h"
#include "core/json/json_util.h"

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class FileDialogs;
class OtpCodeField;
class ProgressButton;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class ResendCountdown;
class ServiceRegistry;
class AppBar;

namespace RegistrationUi {
class FormChecks;
}

// One document an application can carry.
struct DocumentSlot {
    QString field;   // multipart field name
    QString title;
    QString hint;
    bool photo = false;
    bool mandatory = false;
};

// What step 1 holds, as the application sends it.
struct Applicant {
    QString fullName;    // trimmed
    QString email;       // trimmed, lower case
    QString emailAsTyped;  // trimmed
    QString phone;       // trimmed
    QString password;    // as typed
    QString emailCode;   // trimmed
    QString phoneCode;   // trimmed
    QString referral;    // trimmed, upper case; empty without a referral field
};

// The page that replaces the form once the application was accepted.
struct SuccessPage {
    QString title;
    QString message;
    QString panelTitle;
    QStringList panelLines;
    QString button;
};

// The details steps between the contact verification and the documents: the doctor and practice
// credentials or the student's academic details. They also decide which documents are asked for,
// which must be there, and the application's own text fields.
class QLineEdit;
namespace RegistrationUi {
class PickField;
}

class RegistrationDetails : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The step cards, built once the contact is verified. Their checks join the form's checks.
    virtual QList<QWidget*> buildCards(QWidget* parent, RegistrationUi::FormChecks& checks) = 0;
    virtual QWidget* firstField() const = 0;

    virtual QList<DocumentSlot> documentSlots() const = 0;   // the slots shown now, in order
    virtual QString documentsSubtitle() const = 0;
    // The message of the first missing document, or an empty text.
    virtual QString missingDocument(const std::function<bool(const QString&)>& filled) const = 0;
    // The slots whose files go with the application, in order.
    virtual QStringList sentDocuments(const std::function<bool(const QString&)>& filled) const = 0;

    // The application's fields after the six of step 1.
    virtual void appendFields(MultipartFields& fields, const Applicant& applicant) const = 0;
    virtual SuccessPage successPage(const Applicant& applicant, const QString& supportEmail) const = 0;

Q_SIGNALS:
    // The choice of documents changed (the practice type).
    void documentsChanged();

protected:
    // Opens the searchable list of `rows` under `title()` each time `pick` asks for it, and puts
    // the answer in it. The typed field `manual` keeps the last ordinary answer, so that it opens
    // holding it; the list's "other" entry moves the focus there instead. refresh() follows.
    void offerList(QWidget* parent, RegistrationUi::PickField* pick, QLineEdit* manual, std::function<QString()> title,
                   const QStringList* rows);
    // Shows and hides what depends on the picks.
    virtual void refresh() {}

private:
    QCoro::Task<void> chooseFromList(QWidget* parent, RegistrationUi::PickField* pick, QLineEdit* manual, QString title,
                                     const QStringList* rows);
};

// Everything in which the doctor and practice application and the student application differ
// outside their details steps.
struct RegistrationWizardConfig {
    QString screenName;
    QString appBarTitle;
    QString bannerTitle;
    QString bannerText;
    bool bannerLogo = true;          // the application logo; else a school icon on an accent tile
    QString step1Title;
    QString step1Subtitle;
    QString fullNameCaption;
    QString fullNameHint;
    QString fullNameRequired;
    QString emailHint;
    bool referralField = false;
    QString nameCheck;               // messages of the checks before codes are sent
    QString emailCheck;
    QString verifiedEnding;          // the end of the verified banner's text
    QString verifiedMessage;
    QString lockedTitle;
    QString lockedText;
    QString submitText;
    QString busyText;
    QColor accent;
    QColor messageColor;
    int maxWidth = 720;
    QString documentsTitle;
    // Doctor slots: replaced but not removed, busy with the submission; student slots: removable.
    bool removableDocuments = false;
    std::function<RegistrationDetails*(QObject* parent)> makeDetails;
    // The sign-in that the success page leads to when nothing lies beneath the form.
    std::function<QWidget*(ServiceRegistry&)> makeSignInScreen;
};

// The application of a doctor, a practice or a student, filled in without signing in: one
// scrolling page of step cards. Step 1 verifies the e-mail address and the mobile number with
// codes; only then do the details steps, the documents and the submit button exist. The accepted
// application replaces the page with a success page.
class RegistrationWizard : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kMaxDocumentBytes = 10 * 1024 * 1024;

    RegistrationWizard(ServiceRegistry& services, RegistrationWizardConfig config, QWidget* parent = nullptr);
    ~RegistrationWizard() override;

    const RegistrationWizardConfig& config() const { return config_; }
    bool isIdentityVerified() const { return identityVerified_; }
    bool isSubmitted() const { return submitted_; }
    bool isLoading() const { return loading_; }
    int resendSecondsLeft() const;
    RegistrationDetails* details() const { return details_; }

    // The content type of an upload by its file name's extension.
    static QString contentTypeFor(const QString& fileName);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct PickedDocument {
        QString name;
        QString path;          // re-read when the application is sent
        qint64 size = 0;
        QByteArray bytes;      // kept only when the picker gave no path
        QPixmap thumbnail;
    };
    struct UploadTile {
        DocumentSlot slot;
        QFrame* frame = nullptr;
        QLabel* leading = nullptr;
        QLabel* title = nullptr;
        QLabel* subtitle = nullptr;
        QPushButton* pick = nullptr;
        QPushButton* remove = nullptr;
    };

    QWidget* buildFormPage();
    QWidget* buildBanner(QWidget* parent);
    QWidget* buildStep1(QWidget* parent);
    QWidget* buildCodesPanel(QWidget* parent);
    QWidget* buildLockedPanel(QWidget* parent);
    void buildLaterSteps();
    void rebuildDocumentTiles();
    void showSuccessPage();

    void refresh();
    void refreshTiles();
    void snack(const QString& text, bool error = false);
    Applicant applicant() const;
    QString typedEmail() const;
    QString typedPhone() const;

    QCoro::Task<void> sendOtp();
    QCoro::Task<void> sendPhoneOtpViaSms();
    QCoro::Task<bool> verifyOtp();
    QCoro::Task<void> pickFile(QString field);
    QCoro::Task<void> submit();
    void leave();

    // The bytes of a picked document as they are now on disk, or the message why they cannot be sent.
    static std::optional<QString> readForUpload(const PickedDocument& document, const DocumentSlot& slot, QByteArray& out);
    static QString typeProblem(const QByteArray& head, const QString& fileName, bool photo);

    ServiceRegistry& services_;
    RegistrationWizardConfig config_;
    RegistrationDetails* details_ = nullptr;
    ResendCountdown* countdown_ = nullptr;
    RegistrationUi::FormChecks* checks_ = nullptr;

    QStackedWidget* pages_ = nullptr;
    AppBar* appBar_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* columnLayout_ = nullptr;
    QWidget* successPage_ = nullptr;

    QLineEdit* fullName_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* referral_ = nullptr;
    QAction* emailVerifiedMark_ = nullptr;
    QLabel* step1Completed_ = nullptr;
    ProgressButton* sendButton_ = nullptr;
    QWidget* codesPanel_ = nullptr;
    QFrame* verifiedBanner_ = nullptr;
    QLabel* verifiedText_ = nullptr;
    QLabel* emailHeading_ = nullptr;
    QLabel* emailHeadingMark_ = nullptr;
    QLabel* mobileIcon_ = nullptr;
    QLabel* mobileHeading_ = nullptr;
    QLabel* mobileHeadingMark_ = nullptr;
    QLabel* mobileNote_ = nullptr;
    OtpCodeField* emailCode_ = nullptr;
    OtpCodeField* phoneCode_ = nullptr;
    ProgressButton* verifyButton_ = nullptr;
    QPushButton* smsButton_ = nullptr;
    QLabel* resendWait_ = nullptr;
    QPushButton* resendButton_ = nullptr;
    QWidget* lockedPanel_ = nullptr;
    QWidget* laterSteps_ = nullptr;
    QFrame* documentsCard_ = nullptr;
    QLabel* documentsSubtitle_ = nullptr;
    QVBoxLayout* tilesLayout_ = nullptr;
    QList<UploadTile> tiles_;
    ProgressButton* submitButton_ = nullptr;

    QMap<QString, PickedDocument> files_;
    // The address and number whose codes were accepted; editing a field away from them clears that.
    std::optional<QString> verifiedEmail_;
    std::optional<QString> verifiedPhone_;
    bool phoneViaSms_ = false;
    bool otpSent_ = false;
    bool identityVerified_ = false;
    bool loading_ = false;
    bool verifying_ = false;
    bool submitted_ = false;
};
