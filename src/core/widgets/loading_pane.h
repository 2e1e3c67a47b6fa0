#pragma once

#include <QString>

class QWidget;

namespace LoadingPane {

// What a page shows while its first load runs: a thin endless bar, centred and a little above
// the middle, named for the object tree and for assistive tools.
QWidget* create(QWidget* parent, const QString& barName, const QString& accessibleName);

}  // namespace LoadingPane
