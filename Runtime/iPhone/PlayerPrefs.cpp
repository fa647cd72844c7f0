// PlayerPrefs over UserDefaults: key escaping and the typed reads.
#include "Runtime/iPhone/PlayerPrefs.h"

#include <cstring>

#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Containers/RegistrationTables.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Files/DataPaths.h"
#include "Runtime/Files/PathNameUtility.h"

namespace
{
// Each '@' becomes '_', so "a@b" and "a_b" share one stored entry; every call below maps its key
// except DeleteAll, which works on the stored keys.
std::string StoredKey(const std::string& key)
{
    std::string stored = key;
    for (char& c : stored)
    {
        if (c == '@')
            c = '_';
    }
    return stored;
}

UserDefaults& Store()
{
    return UserDefaults::Standard();
}

void InitializeStorageCallback()
{
    PlayerPrefs::InitializeStorage();
}
// Late in the start-up order, so that the folder settings from the command line are in place.
const void* gStorageRegistration = RegisterInitializeAndCleanupCallbacks(nullptr, &InitializeStorageCallback,
                                                                         nullptr, 100);

class PrefsBoolSettingStore : public BoolSettingStore
{
public:
    bool GetString(const std::string& key, std::string& value) override
    {
        UserDefaults::Value stored;
        // Only string values count; a key holding a number reads as absent here.
        if (!Store().ValueForKey(StoredKey(key), stored) || stored.kind != UserDefaults::Value::kString)
            return false;
        value = stored.text;
        return true;
    }
    // Goes through PlayerPrefs::SetString, so the key is mapped the same way as for reads.
    void SetString(const std::string& key, const std::string& value) override { PlayerPrefs::SetString(key, value); }
};
} // namespace

namespace PlayerPrefs
{
bool SetInt(const std::string& key, int value)
{
    // Returns true without checking the store.
    Store().SetInteger(StoredKey(key), value);
    return true;
}

bool SetFloat(const std::string& key, float value)
{
    Store().SetFloat(StoredKey(key), value);
    return true;
}

bool SetString(const std::string& key, const std::string& value)
{
    Store().SetString(StoredKey(key), value);
    return true;
}

int GetInt(const std::string& key, int defaultValue)
{
    UserDefaults::Value value;
    // Only numbers whose type code starts with one of the listed integer codes are read; a value
    // written by SetFloat gives the default and is not truncated.
    if (!Store().ValueForKey(StoredKey(key), value) || value.kind != UserDefaults::Value::kNumber ||
        value.typeCode.empty() || strchr("cCiIsSlLqQ", value.typeCode[0]) == nullptr)
        return defaultValue;
    return static_cast<int>(value.integer);
}

float GetFloat(const std::string& key, float defaultValue)
{
    UserDefaults::Value value;
    // Only codes "f" and "d" are read; a value written by SetInt gives the default and is not
    // converted.
    if (!Store().ValueForKey(StoredKey(key), value) || value.kind != UserDefaults::Value::kNumber ||
        (value.typeCode != "f" && value.typeCode != "d"))
        return defaultValue;
    return static_cast<float>(value.real);
}

std::string GetString(const std::string& key, const std::string& defaultValue)
{
    UserDefaults::Value value;
    if (!Store().ValueForKey(StoredKey(key), value) || value.kind != UserDefaults::Value::kString)
        return defaultValue;
    return value.text;
}

bool HasKey(const std::string& key)
{
    UserDefaults::Value value;
    // True for a value of any kind.
    return Store().ValueForKey(StoredKey(key), value);
}

void DeleteKey(const std::string& key)
{
    Store().RemoveObjectForKey(StoredKey(key));
}

void DeleteAll()
{
    // Removes every key in the store, including keys not written through these functions.
    for (const std::string& key : Store().Keys())
        Store().RemoveObjectForKey(key);
}

void Sync()
{
    Store().Synchronize();
}

bool GetBool(const std::string& key, bool defaultValue)
{
    // Booleans are stored as strings; an absent key, or one that holds a number, reaches
    // YesNoToBool as an empty string together with the default.
    return YesNoToBool(GetString(key, std::string()), defaultValue);
}

void SetBool(const std::string& key, bool value)
{
    SetString(key, BoolToYesNo(value));
}

std::string GetStorageFilePath()
{
    const std::string folder = GetPersistentDataPath();
    // An empty path tells InitializeStorage that there is no file.
    if (folder.empty())
        return std::string();
    return AppendPathName(AppendPathName(folder, "Preferences"), "UserDefaults.prefs");
}

void InitializeStorage()
{
    const std::string path = GetStorageFilePath();
    // With no folder, the standard store gets no path and only a warning is logged.
    if (path.empty())
    {
        WarningString("No persistent data folder: preferences are kept in memory only");
        return;
    }
    UserDefaults::SetStandardPath(path);
}

void InstallAsBoolSettingStore()
{
    // The static lives for the whole program, so the pointer handed to SetBoolSettingStore stays
    // valid, and repeated calls install the same store.
    static PrefsBoolSettingStore store;
    SetBoolSettingStore(&store);
}
} // namespace PlayerPrefs
