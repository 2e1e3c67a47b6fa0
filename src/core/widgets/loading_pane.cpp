/*
 * Builds a pane with a busy bar held between two stretches.
 */
#include "core/widgets/loading_pane.h"

#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

namespace LoadingPane {

QWidget* create(QWidget* parent, const QString& barName, const QString& accessibleName) {
    auto* pane = new QWidget(parent);
    auto* layout = new QVBoxLayout(pane);
    layout->addStretch(1);
    auto* bar = new QProgressBar(pane);
    bar->setObjectName(barName);
    // An empty range turns a progress bar into an endless busy indicator.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumSize(240, 4);
    bar->setAccessibleName(accessibleName);
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    // Of 300 spare pixels, 100 go above the bar and 200 below.
    layout->addStretch(2);
    return pane;
}

}  // namespace LoadingPane
