/*
 * Awaits a reply's bytes and turns the list decoder's optional result into a MapList.
 */
#include "core/api/long_lists.h"

#include "core/api/api_client.h"
#include "core/json/fast_json.h"

QCoro::Task<MapList> getMapList(ApiClient& api, QString path) {
    const QByteArray reply = co_await api.getJsonBytes(std::move(path));
    std::optional<std::vector<Json>> maps = fastjson::mapsOfList(reply);
    MapList list;
    // Without a value, isList stays false.
    if (maps) {
        list.isList = true;
        list.maps = std::move(*maps);
    }
    co_return list;
}
