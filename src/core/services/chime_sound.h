#pragma once

#include <QString>

#include <functional>
#include <memory>

class ChimePlayer;

// The reception chime, played once per call. One instance serves the whole run through the tree
// of shared objects; tests put a counting fake in its place.
class ChimeSound {
public:
    virtual ~ChimeSound() = default;
    // Asks for the sound and returns; a failure to play is swallowed.
    virtual void play() = 0;
};

// The desktop's chime (chime_sound_stub.cpp): the bundled sound through the chime module (Qt
// Multimedia), loaded at the first chime, never at start; the window system's beep where the
// module cannot be loaded or the machine has no audio output.
class DesktopChimeSound final : public ChimeSound {
public:
    using Beep = std::function<void()>;
    // The beep defaults to QApplication::beep().
    explicit DesktopChimeSound(Beep beep = {});
    ~DesktopChimeSound() override;
    void play() override;

    // Whether the chime module has been asked for yet, and whether it gave a player (tests).
    bool moduleTried() const { return tried_; }
    bool hasPlayer() const { return player_ != nullptr; }

private:
    Beep beep_;
    std::unique_ptr<ChimePlayer> player_;
    bool tried_ = false;
};
