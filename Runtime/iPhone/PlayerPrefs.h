// The engine's key/value preference store over the platform user defaults. Keys are UTF-8; every '@' in a key
// is stored as '_'. Reads never convert between types: a value of another type than asked gives the default.
// Keys and strings that are not valid UTF-8 are stored and returned as the bytes they are.
#pragma once

#include <string>

namespace PlayerPrefs
{
bool SetInt(const std::string& key, int value);
bool SetFloat(const std::string& key, float value);
bool SetString(const std::string& key, const std::string& value);
int GetInt(const std::string& key, int defaultValue = 0);
float GetFloat(const std::string& key, float defaultValue = 0.0f);
std::string GetString(const std::string& key, const std::string& defaultValue = std::string());
bool HasKey(const std::string& key);
void DeleteKey(const std::string& key);
void DeleteAll();
// Writes the store to disk. Called on every pause, resume and quit.
void Sync();

// "yes" and "no" strings; anything else reads as the default.
bool GetBool(const std::string& key, bool defaultValue);
void SetBool(const std::string& key, bool value);

// Points the standard store at its file under the persistent data folder and loads it. Runs as a start-up
// initialiser (after the application folder settings are in place); a second call reloads. Without a persistent
// data folder the store stays in memory, with a warning.
void InitializeStorage();
// "<persistent data folder>/Preferences/UserDefaults.prefs"; empty when the folder is unknown.
std::string GetStorageFilePath();

// Routes the core's yes/no settings (GetBoolSetting, SetBoolSetting) to this store.
void InstallAsBoolSettingStore();
} // namespace PlayerPrefs

// The engine's own keys.
#define kGraphicsQualityPrefKey "CorvaneGraphicsQuality"
#define kStatsDonePrefKey "StatsDone"
