// The program's arguments as given to the engine, flag queries, and yes/no settings kept in the preferences.
#pragma once

#include <string>
#include <vector>

// Stores the arguments (argument 0, the program path, included) and reads the batch-mode and automated flags.
void ParseCommandLineFlags(int argc, const char* const* argv);

// True when an argument equals "-" + name, ignoring ASCII letter case.
bool HasCommandLineFlag(const char* name);
// The arguments after the first "-" + name, up to the next argument that starts with '-'.
std::vector<std::string> GetCommandLineValues(const char* name);
std::string GetFirstCommandLineValue(const char* name);

bool IsBatchmode();
bool IsAutomated();
bool IsInteractiveSession();

// Where yes/no settings are kept: the platform preferences install their store here at start-up.
class BoolSettingStore
{
public:
    virtual ~BoolSettingStore() {}
    virtual bool GetString(const std::string& key, std::string& value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
};
void SetBoolSettingStore(BoolSettingStore* store);

// "yes" is true, "no" is false, anything else (a missing key, "YES") is the default.
bool GetBoolSetting(const std::string& key, bool defaultValue);
void SetBoolSetting(const std::string& key, bool value);
