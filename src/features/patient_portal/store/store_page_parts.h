#pragma once

#include <QSize>
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

// The parts the store's pages build alike.
namespace StorePageParts {

// A page's headline: the theme's small headline in the heaviest weight.
QLabel* pageTitle(const QString& text, QWidget* parent);
// The page's flat Refresh button; an invalid iconSize keeps the style's size.
QToolButton* refreshButton(QWidget* parent, const QString& name, const QSize& iconSize = {});

}  // namespace StorePageParts
