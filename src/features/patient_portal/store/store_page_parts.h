#pragma once

#include <QSize>
#include <QString>

#include <functional>

class QLabel;
class QToolButton;
class QWidget;
struct TextStyle;

// The parts the store's pages build alike.
namespace StorePageParts {

// A plain-text label that wraps, in style; named for the object tree when name is given.
QLabel* wrappedLabel(const QString& text, const TextStyle& style, QWidget* parent, const QString& name = {});
// A page's headline: the theme's small headline in the heaviest weight.
QLabel* pageTitle(const QString& text, QWidget* parent);
// The page's flat Refresh button; an invalid iconSize keeps the style's size.
QToolButton* refreshButton(QWidget* parent, const QString& name, const QSize& iconSize = {});
// F5 anywhere in page runs reload.
void reloadOnF5(QWidget* page, std::function<void()> reload);

}  // namespace StorePageParts
