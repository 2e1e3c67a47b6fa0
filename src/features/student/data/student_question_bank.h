#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// One single-best-answer item of a mock entrance paper.
struct ExamQuestion {
    QString id;        // unique across the bank; recorded with the answer
    QString subject;
    QString question;
    QStringList options;  // always four, shown as A to D
    int correctOption = 0;
    QString explanation;
    QString reference;  // shown in the review only
};

struct MockExamPaper {
    QString title;
    QString description;
    QString examLabel;
    int durationMinutes = 0;
    std::vector<ExamQuestion> questions;
    QString stream;  // "homeopathy", "ayurveda" or "allopathy"
};

// The compiled bank of mock papers. Papers are never fetched: the client carries them, and
// nothing changes them while the application runs.
namespace StudentQuestionBank {

// The seven papers in the bank's order; built on first use and shared for the run.
const std::vector<MockExamPaper>& mockPapers();

// The catalogue's order for a student's stream (already lower-cased): that stream's papers first,
// then every other, each group in the bank's order.
std::vector<const MockExamPaper*> catalogueFor(const QString& stream);

}  // namespace StudentQuestionBank
