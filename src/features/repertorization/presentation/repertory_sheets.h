#pragma once

#include "features/repertorization/data/repertory_records.h"

#include <QCoroTask>
#include <QFrame>

#include <optional>
#include <vector>

namespace RepertorySheets {

// The author sheet: one row per author, the chosen one marked. Completes with the index of the
// author tapped, or none when the sheet was closed another way.
QCoro::Task<std::optional<int>> chooseAuthor(QWidget* anyWidgetInWindow, const std::vector<RepertoryAuthor>& authors,
                                             const std::optional<RepertoryAuthor>& chosen);

}  // namespace RepertorySheets
