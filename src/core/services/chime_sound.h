#pragma once

// The reception chime: the desktop's alert sound, played once per call. One instance serves the
// whole run through the tree of shared objects; tests put a counting fake in its place.
class ChimeSound {
public:
    virtual ~ChimeSound() = default;
    // Asks for the sound and returns; a failure to play is swallowed.
    virtual void play() = 0;
};

// The desktop's own alert sound (the platform beep), made by chime_sound_stub.cpp.
class DesktopChimeSound final : public ChimeSound {
public:
    void play() override;
};
