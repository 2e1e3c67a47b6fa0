#pragma once

#include "features/repertorization/data/repertory_records.h"

#include <QCoroTask>
#include <QFrame>
#include <QPushButton>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace RepertorySheets {

// The author sheet: one row per author, the chosen one marked. Completes with the index of the
// author tapped, or none when the sheet was closed another way.
QCoro::Task<std::optional<int>> chooseAuthor(QWidget* anyWidgetInWindow, const std::vector<RepertoryAuthor>& authors,
                                             const std::optional<RepertoryAuthor>& chosen);

}  // namespace RepertorySheets

// A labelled field that shows the chosen chapter ("Tap to select" while none) and, when pressed,
// opens a sheet with a search box over the chapters and an entry for a name of the user's own.
class ChapterPicker : public QPushButton {
    Q_OBJECT
public:
    explicit ChapterPicker(const QString& label, QWidget* parent = nullptr);
    void setOptions(const QStringList& options) { options_ = options; }
    void setValue(const std::optional<QString>& value);
    QString shownValue() const;

Q_SIGNALS:
    void chosen(const QString& text);

private:
    QCoro::Task<void> pick();

    QStringList options_;
    QLabel* label_ = nullptr;
    QLabel* value_ = nullptr;
};
