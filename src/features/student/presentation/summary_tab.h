#pragma once

#include "core/json/json_util.h"

#include <QWidget>

#include <vector>

class QScrollArea;
class StudentPracticeState;

// The seven-day skills curve, painted from the server's points only.
class SkillsChart : public QWidget {
    Q_OBJECT
public:
    explicit SkillsChart(std::vector<Json> rows, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {400, 170}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Json> rows_;
};

// The Summary tab: the period switch, the trend, the four counters, the skills curve, the
// competency rows and the recent feedback.
class StudentSummaryTab : public QWidget {
    Q_OBJECT
public:
    StudentSummaryTab(StudentPracticeState& state, QWidget* parent = nullptr);
    void sync();

private:
    StudentPracticeState& state_;
    QScrollArea* area_ = nullptr;
    QByteArray shown_;
};
