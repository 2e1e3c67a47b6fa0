// The online profiles of the doctors who use the online doctor portal, by account id, shared by
// the profile route (routes_online.cpp) and the portal's own routes (routes_online_doctor_portal.cpp).

#pragma once

#include "core/json/json_util.h"

#include <QString>

#include <map>

struct OnlineDoctorPortal {
    std::map<QString, Json> profiles;
};
