#pragma once

#include <QIcon>
#include <QPixmap>

class QLabel;
class QWidget;

// The Velmora mark (":/assets/velmora_logo.svg"), rendered from its vector drawing at the size and
// device pixel ratio asked for, so it is sharp on every screen. Every screen that shows the logo
// draws it through here.
namespace AppLogo {

inline constexpr const char* kResourcePath = ":/assets/velmora_logo.svg";

// `size` is in logical pixels; `devicePixelRatio` 0 takes the primary screen's ratio.
QPixmap pixmap(int size, qreal devicePixelRatio = 0);
QIcon icon(int size);

// A size × size label showing the mark, rendered for the label's screen, named "Velmora".
QLabel* label(int size, QWidget* parent);

// The mark on a white rounded 32 × 32 tile, named "appLogo", for the leading place of an app bar.
QLabel* barTile(QWidget* parent);

}  // namespace AppLogo
