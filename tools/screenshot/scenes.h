#pragma once

// A scene is one screen of the application in a known state: the fake server's fixtures, an
// optional session, and the widget to show. Each feature adds its scenes in a scenes_*.cpp file
// of this folder with VELMORA_SCENE; the tool renders them by name.

#include "support/test_services.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

struct Scene {
    QString name;
    QString description;
    // Scripts the fake server and the session before the screen is built.
    std::function<void(TestServices&)> prepare;
    // Builds the screen; it is shown inside the application window, on the navigation stack.
    std::function<QWidget*(TestServices&)> build;
    // Runs after the screen was shown and loaded (e.g. types into fields); optional.
    std::function<void(QWidget*, TestServices&)> interact;
    int settleMs = 600;
};

std::vector<Scene>& sceneRegistry();

struct SceneRegistrar {
    explicit SceneRegistrar(Scene scene) { sceneRegistry().push_back(std::move(scene)); }
};

#define VELMORA_SCENE_CAT2(a, b) a##b
#define VELMORA_SCENE_CAT(a, b) VELMORA_SCENE_CAT2(a, b)
#define VELMORA_SCENE(...) static const SceneRegistrar VELMORA_SCENE_CAT(sceneRegistrar_, __LINE__)(Scene{__VA_ARGS__})
