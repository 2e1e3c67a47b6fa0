#pragma once

#include "core/json/json_util.h"
#include "features/online_doctors/data/doctor_profile_editing.h"
#include "features/online_doctors/data/online_doctors_repository.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDialog>
#include <QSpinBox>
#include <QString>

#include <optional>
#include <vector>

class FileDialogs;
class ProgressButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class RemoteImageLoader;
class RemoteImageView;

// A clock time picked in hour and minute fields, typed or stepped with the arrow keys.
class ShiftTimeDialog : public QDialog {
    Q_OBJECT
public:
    ShiftTimeDialog(const QString& label, int minutes, QWidget* parent = nullptr);
    // "HH:MM" on the 24-hour clock.
    QString timeText() const;
    QSpinBox* hourField() const { return hour_; }
    QSpinBox* minuteField() const { return minute_; }

private:
    QSpinBox* hour_ = nullptr;
    QSpinBox* minute_ = nullptr;
};

// The owner's form for one online doctor profile: creates the profile of a staff doctor who has
// none yet, or edits one. It closes accepted after a save; a refused or failed save keeps it open
// with everything entered.
class DoctorProfileFormDialog : public QDialog {
    Q_OBJECT
public:
    DoctorProfileFormDialog(OnlineDoctorsRepository repository, FileDialogs& files, RemoteImageLoader& images, QString clinicId,
                            std::optional<Json> existing, std::vector<Json> offeredDoctors, QWidget* parent = nullptr);

    static constexpr int kMaxContentWidth = 540;

    const doctor_profiles::ProfileForm& form() const { return form_; }
    bool isSaving() const { return saving_; }
    // Whether the save that closed the form created the profile.
    bool created() const { return created_; }

    QCoro::Task<void> save();
    QCoro::Task<void> pickPhoto();
    // What a time cell does once its dialog is answered.
    QCoro::Task<void> pickTime(int windowIndex, bool start);

    void reject() override;

Q_SIGNALS:
    // A profile was created or updated, whether or not the rest of the save went through.
    void profileStored();

private:
    void buildWindows();
    void syncMode();
    void readFields();
    QWidget* timeCell(int index, bool start);

    OnlineDoctorsRepository repository_;
    FileDialogs& files_;
    RemoteImageLoader& images_;
    QString clinicId_;
    std::optional<Json> existing_;
    std::vector<Json> offered_;
    doctor_profiles::ProfileForm form_;
    std::optional<QString> photoName_;
    std::optional<QByteArray> photoBytes_;
    bool saving_ = false;
    bool created_ = false;
    bool everCreated_ = false;

    QLabel* title_ = nullptr;
    QComboBox* staff_ = nullptr;
    QWidget* staffRow_ = nullptr;
    QComboBox* stream_ = nullptr;
    QWidget* streamRow_ = nullptr;
    QFrame* credentialsBox_ = nullptr;
    QLabel* credentials_ = nullptr;
    QPushButton* photoButton_ = nullptr;
    QLabel* picked_ = nullptr;
    RemoteImageView* stored_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* qualification_ = nullptr;
    QWidget* qualificationRow_ = nullptr;
    QLineEdit* regNumber_ = nullptr;
    QLineEdit* regCouncil_ = nullptr;
    QLineEdit* regState_ = nullptr;
    QWidget* registrationRows_ = nullptr;
    QLineEdit* experience_ = nullptr;
    QLineEdit* fee_ = nullptr;
    QLineEdit* languages_ = nullptr;
    QLineEdit* specialization_ = nullptr;
    QPushButton* roundTheClock_ = nullptr;
    QList<QPushButton*> presets_;
    QWidget* windowsBox_ = nullptr;
    QVBoxLayout* windowsLayout_ = nullptr;
    QPushButton* addWindow_ = nullptr;
    QCheckBox* online_ = nullptr;
    QPushButton* cancel_ = nullptr;
    ProgressButton* submit_ = nullptr;
};
