#pragma once

#include "core/json/json_util.h"
#include "features/online_doctors/data/online_doctors_repository.h"
#include "features/online_doctors/data/online_prescription.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class MedicineRowEditor;
class ProgressButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TimerIntervals;

// The prescription dialog of an online consultation: the purchase mode, the medicine rows, the
// instructions and the follow-up. With an appointment id it shares the prescription for that
// appointment itself and closes with it (result()); callers offer it only with an appointment id,
// since a prescription without one would go nowhere.
class HomeoPrescriptionDialog : public QDialog {
    Q_OBJECT
public:
    // Below this window width the dialog covers the window as a full-screen form.
    static constexpr int kNarrowBelow = 650;
    // Below this window width a row's potency, dosage and quantity take two lines.
    static constexpr int kPresetsInOneRowFrom = 600;

    HomeoPrescriptionDialog(OnlineDoctorsRepository repository, const TimerIntervals& intervals, const QString& clinicId,
                            std::optional<QString> appointmentId, std::optional<QString> initialRemedyName,
                            QWidget* parent = nullptr);

    // Opens the dialog (awaited, never exec()) and lets it go once it closed; true when it shared a
    // prescription.
    static QCoro::Task<bool> run(HomeoPrescriptionDialog* dialog);

    const QString& clinicId() const { return clinicId_; }
    const std::optional<QString>& appointmentId() const { return appointmentId_; }
    const std::optional<QString>& initialRemedyName() const { return initialRemedyName_; }

    // The OnlinePrescription once shared; nothing when the dialog was closed or cancelled.
    const std::optional<Json>& result() const { return result_; }

    MedicinePurchaseMode purchaseMode() const { return mode_; }
    void setPurchaseMode(MedicinePurchaseMode mode);
    const QList<MedicineRowEditor*>& rows() const { return rows_; }
    void addMedicine();
    void removeMedicine(int index);
    void applyTemplate(const QString& text);
    QCoro::Task<void> submit();

    bool isNarrow() const { return narrow_; }
    bool isSaving() const { return saving_; }
    QPlainTextEdit* instructionsField() const { return content_; }
    QLineEdit* followUpField() const { return followUp_; }
    QLineEdit* medicinePriceField() const { return price_; }
    QLineEdit* deliveryChargesField() const { return delivery_; }
    ProgressButton* primaryButton() const { return primary_; }
    QToolButton* barAction() const { return barAction_; }

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildModeCard(QWidget* parent);
    QWidget* buildMedicines(QWidget* parent);
    QWidget* buildInstructions(QWidget* parent);
    QComboBox* templateBox(const QString& label, const QStringList& templates, const char* name, QWidget* parent, QLabel** caption);
    MedicineRowEditor* makeRow(const MedicineRowState& state);
    void refreshRows();
    void applyLayout();
    void placeInstructions();
    void setSaving(bool saving);
    int windowWidth() const;

    OnlineDoctorsRepository repository_;
    const TimerIntervals& intervals_;
    QString clinicId_;
    std::optional<QString> appointmentId_;
    std::optional<QString> initialRemedyName_;
    std::optional<Json> result_;
    MedicinePurchaseMode mode_ = MedicinePurchaseMode::offline;
    QList<MedicineRowEditor*> rows_;
    bool saving_ = false;
    bool closed_ = false;
    bool narrow_ = false;
    bool layoutKnown_ = false;
    QPointer<QWidget> watchedWindow_;

    QWidget* wideHeader_ = nullptr;
    QWidget* narrowBar_ = nullptr;
    QToolButton* barAction_ = nullptr;
    QComboBox* modeBox_ = nullptr;
    QLabel* modeNote_ = nullptr;
    QWidget* shipBox_ = nullptr;
    QLineEdit* price_ = nullptr;
    QLineEdit* delivery_ = nullptr;
    QWidget* medicines_ = nullptr;
    QLabel* medicineCount_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QPushButton* addMedicine_ = nullptr;
    QWidget* instructions_ = nullptr;
    QLabel* adviceLabel_ = nullptr;
    QComboBox* advice_ = nullptr;
    QLabel* dietLabel_ = nullptr;
    QComboBox* diet_ = nullptr;
    QLabel* followUpLabel_ = nullptr;
    QLineEdit* followUp_ = nullptr;
    QWidget* quickFollowUps_ = nullptr;
    QPlainTextEdit* content_ = nullptr;
    QPushButton* cancel_ = nullptr;
    ProgressButton* primary_ = nullptr;
    QWidget* footer_ = nullptr;
};
