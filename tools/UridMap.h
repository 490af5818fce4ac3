#pragma once

// The URID map feature a host gives plug-ins and lilv's state API: every URI
// gets the next number the first time it is seen.
#include <lv2/urid/urid.h>

#include <string>
#include <unordered_map>

class UridMap {
public:
    UridMap() = default;
    UridMap(const UridMap&) = delete;
    UridMap& operator=(const UridMap&) = delete;

    LV2_URID_Map* feature() { return &map; }
    LV2_URID id(const char* uri) { return mapUri(this, uri); }

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) {
        auto& ids = static_cast<UridMap*>(handle)->ids;
        return ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
    }
    std::unordered_map<std::string, LV2_URID> ids;
    LV2_URID_Map map{this, mapUri};
};
