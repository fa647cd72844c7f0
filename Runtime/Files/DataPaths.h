// The application's standard folders as scripts see them: data, streaming assets, persistent data, cache.
#pragma once

#include <string>

// The bundle folder joined with "Data"; empty when the bundle folder is unknown.
std::string GetDataPath();
// The data path joined with "Raw"; empty when the data path is.
std::string GetStreamingAssetsPath();
// The documents folder, created with its parents when missing; empty when unknown or not creatable.
std::string GetPersistentDataPath();
// The caches folder, treated the same way.
std::string GetTemporaryCachePath();
