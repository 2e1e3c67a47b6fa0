#pragma once

#include <QCoroTask>

struct VideoPermissionResult {
    bool camera = false;
    bool microphone = false;
};

// The camera and microphone question of the consultation rooms. The desktop grants both: the
// meeting itself runs in the browser, which asks the user on its own.
namespace AppPermissionService {
QCoro::Task<VideoPermissionResult> requestVideoPermissions();
}
