#pragma once

#include <QCoroTask>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QVBoxLayout;

// Choosing several entries of a list: a field that shows the choice and opens a sheet of check
// boxes. An exclusive option (as "None") clears everything else when ticked and is cleared by any
// other tick; chosen entries that the list does not offer (restored from a stored record) stay
// chosen, unlisted, until the exclusive option is ticked.
namespace MultiSelect {

// The choice after ticking or unticking `option`; an empty noneOption means the list has none.
QStringList toggled(QStringList chosen, const QString& option, bool ticked, const QString& noneOption);
// Whether the choice counts as made: not empty and without the exclusive option.
bool selectionMade(const QStringList& chosen, const QString& noneOption);
// What the field reads: the placeholder, "None", or the chosen entries joined by ", ".
QString shownText(const QStringList& chosen, const QString& placeholder, const QString& noneOption);
// "Done (None Selected)" or "Done (N Selected)".
QString doneText(const QStringList& chosen, const QString& noneOption);

}  // namespace MultiSelect

// The sheet's content: a header with the label and a close button, one check box per option and
// the Done button. Every tick hands the new choice to onChange at once.
class MultiSelectSheet : public QWidget {
    Q_OBJECT
public:
    MultiSelectSheet(const QString& label, QStringList options, QStringList chosen, QString noneOption,
                     QWidget* parent = nullptr);

    // Opens the sheet over the window (at most three quarters of its height) and completes when it
    // closes; onChange runs after every tick with the whole new choice.
    static QCoro::Task<void> open(QWidget* anyWidgetInWindow, const QString& label, const QStringList& options,
                                  const QStringList& chosen, const QString& noneOption,
                                  std::function<void(const QStringList&)> onChange);

    const QStringList& chosen() const { return chosen_; }
    QCheckBox* box(const QString& option) const;

Q_SIGNALS:
    void chosenChanged(const QStringList& chosen);

private:
    void tick(const QString& option, bool ticked);
    void sync();

    QStringList options_;
    QStringList chosen_;
    QString noneOption_;
    QList<QCheckBox*> boxes_;
    QPushButton* done_ = nullptr;
};

// The outlined field of a multi-choice question: its label and icon, the choice as text (two
// lines at most), filled and outlined in the accent colour while a choice is made.
class MultiSelectField : public QPushButton {
    Q_OBJECT
public:
    MultiSelectField(const QString& label, const QString& placeholder, const QString& iconName, QStringList options,
                     QString noneOption, const QColor& accent, QWidget* parent = nullptr);

    void setOptions(const QStringList& options) { options_ = options; }
    void setChosen(const QStringList& chosen);
    const QStringList& chosen() const { return chosen_; }
    QString label() const { return label_; }
    QString shownText() const;
    QCoro::Task<void> openSheet();

Q_SIGNALS:
    // The user changed the choice in the sheet.
    void chosenChanged(const QStringList& chosen);

private:
    void restyle();

    QString label_;
    QString placeholder_;
    QStringList options_;
    QString noneOption_;
    QColor accent_;
    QStringList chosen_;
    class QLabel* text_ = nullptr;
};
