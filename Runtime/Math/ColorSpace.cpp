// The active colour space, read from the registered player-settings query and the linear-rendering capability.
#include "Runtime/Math/ColorSpace.h"

#include <atomic>

namespace
{
std::atomic<ColorSpaceSettingQuery> s_SettingQuery{nullptr};
std::atomic<bool> s_LinearSupported{false};
} // namespace

void SetPlayerSettingsColorSpaceQuery(ColorSpaceSettingQuery query)
{
    s_SettingQuery.store(query);
}
void SetLinearColorSpaceSupported(bool supported)
{
    s_LinearSupported.store(supported);
}
bool IsLinearColorSpaceSupported()
{
    return s_LinearSupported.load();
}

int GetActiveColorSpace()
{
    ColorSpaceSettingQuery query = s_SettingQuery.load();
    if (query == nullptr)
        return kUninitializedColorSpace;
    if (!s_LinearSupported.load())
        return kGammaColorSpace;
    return query();
}
