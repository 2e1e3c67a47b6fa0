#pragma once

#include "features/student/data/practice_records.h"

#include <QCoroTask>
#include <QWidget>

class QButtonGroup;
class QStackedWidget;
class StudentPracticeState;

namespace PracticeGuidance {

// Asks the server for the next question behind a progress card and opens the sheet; without a
// case id it only says that a case is needed.
QCoro::Task<void> open(QWidget* context, StudentPracticeState& state);
// The sheet over the window for one reply; completes when it closes.
QCoro::Task<void> showSheet(QWidget* context, StudentPracticeState& state, PracticeRecords::Guidance guidance);

}  // namespace PracticeGuidance

// The sheet's content: the two views behind their switch. Sending a question closes the sheet and
// hands the question to the consultation.
class GuidanceSheetContent : public QWidget {
    Q_OBJECT
public:
    GuidanceSheetContent(PracticeRecords::Guidance guidance, QWidget* parent = nullptr);
    int view() const;
    void setView(int view);

Q_SIGNALS:
    void ask(const QString& question);
    void closeRequested();

private:
    QWidget* buildCommandByCommand(const PracticeRecords::Guidance& g);
    QWidget* buildRoadmap(const std::vector<PracticeRecords::RoadmapPillar>& pillars);
    QWidget* checklistRow(const QString& label, bool covered, QWidget* parent);

    QButtonGroup* segments_ = nullptr;
    QStackedWidget* views_ = nullptr;
};
