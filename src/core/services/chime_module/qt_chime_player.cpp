// The reception chime over Qt Multimedia, built as the module velmora_chime.so (see
// core/services/chime_player.h). The sound is a short bell of two tones bundled in the module's
// own resources (resources/sounds/chime.wav).

#include "core/services/chime_player.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace {

class QtChimePlayer final : public ChimePlayer {
public:
    QtChimePlayer() {
        effect_.setSource(QUrl(QStringLiteral("qrc:/velmora-chime/chime.wav")));
        effect_.setVolume(0.8f);
    }

    bool play() override {
        // The default output is asked for every time: a headset plugged in since the last chime
        // is where the user expects to hear the next one.
        const QAudioDevice output = QMediaDevices::defaultAudioOutput();
        if (output.isNull() || effect_.status() == QSoundEffect::Error) return false;
        if (effect_.audioDevice() != output) effect_.setAudioDevice(output);
        // Still loading on the first chime: QSoundEffect plays it as soon as it is loaded.
        effect_.play();
        return true;
    }

private:
    QSoundEffect effect_;
};

}  // namespace

extern "C" Q_DECL_EXPORT ChimePlayer* velmora_new_chime_player() { return new QtChimePlayer(); }
