#include "core/services/chime_sound.h"

#include "core/services/chime_player.h"

#include <QApplication>

DesktopChimeSound::DesktopChimeSound(Beep beep) : beep_(std::move(beep)) {
    if (!beep_) {
        beep_ = [] {
            if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
        };
    }
}

DesktopChimeSound::~DesktopChimeSound() = default;

void DesktopChimeSound::play() {
    // The module (and with it Qt Multimedia and the sound server's client) is loaded here, at the
    // first chime, so a start and a user who never hears one pay nothing for it.
    if (!tried_) {
        tried_ = true;
        player_ = ChimeModule::newPlayer();
    }
    if (player_ && player_->play()) return;
    beep_();
}
