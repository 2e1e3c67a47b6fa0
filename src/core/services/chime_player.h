#pragma once

#include <QString>

#include <memory>

// What DesktopChimeSound needs of an audio stack. The player over Qt Multimedia lives in a module
// of its own (chime_module/), loaded the first time the chime sounds: the multimedia library and
// the sound server's client it brings are not mapped at start, and never by a user who does not
// work the front desk. The type crosses into that module, so it carries no moc-generated code.
class ChimePlayer {
public:
    virtual ~ChimePlayer() = default;
    // Starts the bundled chime on the default audio output; false when the machine has no audio
    // output to play it on (the caller then falls back to the window system's beep).
    virtual bool play() = 0;
};

namespace ChimeModule {

// A player from the chime module, or none when the module cannot be loaded (not installed, or
// built without Qt Multimedia). Each call loads the module if it is not loaded yet.
std::unique_ptr<ChimePlayer> newPlayer();

// Loads the module from this file alone from now on; an empty path goes back to the usual places.
// Tests point it at a file that is not there.
void useModuleFile(const QString& path);

// The module's entry point: `ChimePlayer* velmora_new_chime_player()`.
inline constexpr const char* kEntryPoint = "velmora_new_chime_player";

}  // namespace ChimeModule
