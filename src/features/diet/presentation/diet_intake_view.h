/*
 * Declares a questionnaire widget that receives the stored profile and a completion callback when
 * it is made. The answers, the step index and the submitting flag are members, so the pages of the
 * form work on the same state instead of passing it between them. Saving is a coroutine, which
 * means the event loop keeps running while a save is under way and the flag can be read from
 * outside.
 */
#pragma once

#include "core/json/json_util.h"
#include "features/diet/data/diet_profile.h"
#include "features/diet/data/diet_repository.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class MultiSelectField;
class ProgressButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ServiceRegistry;

// The health and diet questionnaire in three steps, prefilled from the stored profile and saved
// whole as the diet profile. Answers live in one `Answers` value and survive moving between steps.
class ComprehensiveDietIntakeView : public QWidget {
    Q_OBJECT
public:
    // The diet page passes a callback that starts the family and profile loads again. The page
    // later deletes this widget when it turns to another view, so the callback can lead to the end
    // of the form that called it.
    ComprehensiveDietIntakeView(ServiceRegistry& services, Json profile, std::function<void()> onCompleted,
                                QWidget* parent = nullptr);

    int currentStep() const { return step_; }
    // The reference points into the widget, so a caller that needs the answers after the form is
    // gone has to copy them.
    const diet_profile::Answers& answers() const { return answers_; }
    bool isSubmitting() const { return submitting_; }
    // The navigation buttons' actions.
    void previousStep();
    void nextStep();
    // A QCoro task starts running as soon as it is called and not when it is awaited.
    QCoro::Task<void> submitIntake();

    static QStringList stepTitles();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildStep0();
    QWidget* buildStep1();
    QWidget* buildStep2();
    QComboBox* choice(QWidget* parent, const QString& name, const QStringList& options, const QString& current,
                      std::function<void(const QString&)> onChosen);
    QWidget* switchRow(QWidget* parent, const QString& name, const QString& title, const QString& subtitle, bool value,
                       std::function<void(bool)> onChange);
    void showStep();
    void sync();
    void rebuildVitaminCards();
    void rebuildDiseaseCards();
    bool checkFirstStep();

    DietRepository repository_;
    std::function<void()> onCompleted_;
    diet_profile::Answers answers_;
    // Counts from 0, in line with buildStep0 to buildStep2.
    int step_ = 0;
    bool submitting_ = false;

    QList<QLabel*> stepLabels_;
    QStackedWidget* steps_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    ProgressButton* save_ = nullptr;

    QLabel* accountLine_ = nullptr;
    QLineEdit* age_ = nullptr;
    QComboBox* gender_ = nullptr;
    QComboBox* feet_ = nullptr;
    QLineEdit* weight_ = nullptr;
    QLabel* stepError_ = nullptr;
    QWidget* diabetesStage_ = nullptr;
    QWidget* thyroidType_ = nullptr;
    MultiSelectField* vitamins_ = nullptr;
    QVBoxLayout* vitaminCards_ = nullptr;
    MultiSelectField* diseases_ = nullptr;
    QLineEdit* customCondition_ = nullptr;
    QWidget* diseaseHeading_ = nullptr;
    QVBoxLayout* diseaseCards_ = nullptr;

    QComboBox* workoutType_ = nullptr;
    QWidget* gymQuestions_ = nullptr;

    QComboBox* living_ = nullptr;
    QLabel* livingInfo_ = nullptr;
    QWidget* nonVegBox_ = nullptr;
    MultiSelectField* nonVegDays_ = nullptr;
    QWidget* smokingFrequency_ = nullptr;
    QWidget* alcoholFrequency_ = nullptr;
};
