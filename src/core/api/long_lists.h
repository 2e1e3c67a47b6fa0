#pragma once

#include "core/json/json_util.h"

#include <QCoroTask>
#include <QString>

#include <vector>

class ApiClient;

// The maps of a list reply, for screens that read a list leniently (json::listOfMaps): elements
// that are not maps are left out, and a reply that is JSON but not a list is no list.
struct MapList {
    bool isList = false;
    std::vector<Json> maps;
};

// GET of a list that can run to thousands of rows, its maps read straight from the reply's bytes
// (core/json/fast_json.h): the same maps, and the same failures, as json::listOfMaps of
// ApiClient::get(path).
QCoro::Task<MapList> getMapList(ApiClient& api, QString path);
