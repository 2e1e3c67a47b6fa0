#pragma once

#include "features/online_doctors/data/online_doctors_repository.h"
#include "features/online_doctors/data/online_prescription.h"

#include <QCoroTask>
#include <QFrame>
#include <QStringList>

class ProgressRing;
class QCompleter;
class QGridLayout;
class QLabel;
class QLineEdit;
class QStringListModel;
class QTimer;
class QToolButton;
class TimerIntervals;

// The potency, dosage and quantity presets, seven each, in menu order.
namespace MedicinePresets {
QStringList potencies();
QStringList dosages();
QStringList quantities();
}  // namespace MedicinePresets

// The editor card of one prescribed medicine. The card holds the row's five texts; the dialog
// reads them back with state(). Remedy names come from the clinic's search (280 ms after the last
// change, from two characters), the built-in table and free text.
class MedicineRowEditor : public QFrame {
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 280;
    static constexpr int kMaxOptions = 20;

    MedicineRowEditor(OnlineDoctorsRepository repository, const TimerIntervals& intervals, const QString& clinicId,
                      const MedicineRowState& row, QWidget* parent = nullptr);

    MedicineRowState state() const;
    void setCodeName(const QString& codeName);

    void setIndex(int index);
    int index() const { return index_; }
    void setPurchaseMode(MedicinePurchaseMode mode);
    void setCanRemove(bool canRemove);
    // Potency, dosage and quantity in one row (a window at least 600 wide) or on two.
    void setWide(bool wide);

    QLineEdit* nameField() const { return name_; }
    QLineEdit* codeField() const { return code_; }
    QLineEdit* potencyField() const { return potency_; }
    QLineEdit* dosageField() const { return dosage_; }
    QLineEdit* quantityField() const { return quantity_; }
    QToolButton* pickerButton() const { return picker_; }
    QCompleter* completer() const { return completer_; }
    QString headerText() const;
    // The options the name field offers now, and the names of the last clinic search.
    QStringList options() const;
    const QStringList& remoteSuggestions() const { return remote_; }
    bool isSearching() const { return pendingSearches_ > 0; }
    // Puts a name into the name field as a choice of the doctor: in the mode "ship" an empty
    // code name becomes the card's default.
    void takeName(const QString& name);
    // Opens the full-list picker with the name field's text.
    QCoro::Task<void> showPicker();

Q_SIGNALS:
    void removeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* presetField(const QString& label, const QStringList& presets, const QString& hint, const char* name,
                           QLabel** caption);
    void onNameChanged(const QString& text);
    QCoro::Task<void> search(QString text);
    void refreshOptions();
    void refreshIndicator();
    void placePresets();

    OnlineDoctorsRepository repository_;
    QString clinicId_;
    int index_ = 0;
    MedicinePurchaseMode mode_ = MedicinePurchaseMode::offline;
    bool wide_ = true;
    QLabel* header_ = nullptr;
    QToolButton* remove_ = nullptr;
    QLabel* codeLabel_ = nullptr;
    QLineEdit* code_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QLineEdit* name_ = nullptr;
    QToolButton* picker_ = nullptr;
    QLabel* searchIcon_ = nullptr;
    ProgressRing* searching_ = nullptr;
    QLabel* potencyLabel_ = nullptr;
    QLabel* dosageLabel_ = nullptr;
    QLabel* quantityLabel_ = nullptr;
    QLineEdit* potency_ = nullptr;
    QLineEdit* dosage_ = nullptr;
    QLineEdit* quantity_ = nullptr;
    QGridLayout* presets_ = nullptr;
    QCompleter* completer_ = nullptr;
    QStringListModel* optionsModel_ = nullptr;
    QTimer* debounce_ = nullptr;
    QStringList remote_;
    int pendingSearches_ = 0;
};
