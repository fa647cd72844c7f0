// Command-line flags and yes/no settings.
#include "Runtime/Core/Utilities/CommandLine.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{
// Written once by the process entry before other threads start; read-only afterwards.
std::vector<std::string> g_Arguments;
// Cached by ParseCommandLineFlags; false until it runs.
bool g_Batchmode = false;
bool g_Automated = false;
// Only the pointer is kept, so the store must outlive its use here.
BoolSettingStore* g_BoolSettingStore = nullptr;

// Returns the index of the first argument equal to "-" + name ignoring ASCII case, argument 0
// included, or -1 for a null name or no match.
int FindFlag(const char* name)
{
    if (name == nullptr)
        return -1;
    std::string flag = std::string("-") + name;
    for (size_t i = 0; i < g_Arguments.size(); ++i)
    {
        if (StrICmp(g_Arguments[i].c_str(), flag.c_str()) == 0)
            return static_cast<int>(i);
    }
    return -1;
}
} // namespace

void ParseCommandLineFlags(int argc, const char* const* argv)
{
    // Clearing first lets a repeated call replace the arguments rather than add to them; null
    // entries become empty strings.
    g_Arguments.clear();
    for (int i = 0; argv != nullptr && i < argc; ++i)
        g_Arguments.emplace_back(argv[i] ? argv[i] : "");
    g_Batchmode = HasCommandLineFlag("batchmode");
    g_Automated = HasCommandLineFlag("automated");
}

bool HasCommandLineFlag(const char* name)
{
    return FindFlag(name) >= 0;
}

std::vector<std::string> GetCommandLineValues(const char* name)
{
    std::vector<std::string> values;
    int index = FindFlag(name);
    if (index < 0)
        return values;
    // Any argument starting with '-' ends the list, including one such as "-5".
    for (size_t i = index + 1; i < g_Arguments.size() && !BeginsWith(g_Arguments[i].c_str(), "-"); ++i)
        values.push_back(g_Arguments[i]);
    return values;
}

std::string GetFirstCommandLineValue(const char* name)
{
    std::vector<std::string> values = GetCommandLineValues(name);
    return values.empty() ? std::string() : values[0];
}

bool IsBatchmode()
{
    return g_Batchmode;
}

bool IsAutomated()
{
    return g_Automated;
}

bool IsInteractiveSession()
{
    return !g_Batchmode && !g_Automated;
}

void SetBoolSettingStore(BoolSettingStore* store)
{
    g_BoolSettingStore = store;
}

bool GetBoolSetting(const std::string& key, bool defaultValue)
{
    std::string value;
    // With no store installed, or no value under the key, the default is returned unchanged.
    if (g_BoolSettingStore == nullptr || !g_BoolSettingStore->GetString(key, value))
        return defaultValue;
    return YesNoToBool(value, defaultValue);
}

void SetBoolSetting(const std::string& key, bool value)
{
    if (g_BoolSettingStore == nullptr)
    {
        ErrorString("SetBoolSetting: no preferences store is installed; setting \"" + key + "\" not kept");
        return;
    }
    // The value is written as "yes" or "no", the only two texts GetBoolSetting turns into a value.
    g_BoolSettingStore->SetString(key, BoolToYesNo(value));
}
