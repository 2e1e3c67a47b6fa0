#include "core/services/chime_sound.h"

#include <QApplication>

// Qt Multimedia is not part of the build; the window system's alert sound is what a desktop user
// expects from a notification and needs no audio device of its own.
void DesktopChimeSound::play() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}
