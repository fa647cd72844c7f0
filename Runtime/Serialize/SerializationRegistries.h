// Start-up registries kept for readers that match stored type trees against current ones: convertible type names
// and renamed serialized fields. The binary reader never consults them.
#pragma once

#include <set>
#include <string>

// Data stored under `storedTypeName` may be read into a field declared as `declaredTypeName`. Several declared
// names per stored name are allowed.
void RegisterAllowTypeNameConversion(const char* storedTypeName, const char* declaredTypeName);
bool AllowTypeNameConversion(const std::string& storedTypeName, const std::string& declaredTypeName);

// Data written under `oldFieldName` loads into `newFieldName` of the class. Called once at class initialisation.
void RegisterSerializedFieldRename(const char* className, const char* oldFieldName, const char* newFieldName);
// The old names registered for (class, new field name); empty when none.
std::set<std::string> GetSerializedFieldRenames(const std::string& className, const std::string& newFieldName);

// The conversions the engine knows, registered when the persistent manager is constructed.
void RegisterDefaultTypeNameConversions();
// Empties both registries (the persistent manager's destruction, shutdown).
void ClearSerializationRegistries();
