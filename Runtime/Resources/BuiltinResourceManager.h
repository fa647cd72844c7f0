// The built-in resource table: the engine's own assets (shaders, the default font and its texture, primitive
// meshes, the default GUI skin) stored in the built-in resource file, found by class and name. Also the
// registration of the built-in resource files with the persistent manager. Main thread only.
#pragma once

#include <string>
#include <vector>

class Object;

// Paths as stored in data files, and the files they stand for inside the application folder.
extern const char* const kResourcePath;          // "Library/corvane default resources"
extern const char* const kDefaultResourcesFile;  // "Data/corvane default resources"
extern const char* const kExtraResourcesPath;    // "Resources/corvane_builtin_extra"

class BuiltinResourceManager
{
public:
    struct Resource
    {
        const char* name;
        int classID;
        int localIdentifierInFile;
        int instanceID;
    };

    explicit BuiltinResourceManager(const char* resourcePath = kResourcePath) : m_ResourcePath(resourcePath) {}

    // Appends an entry; its class ID comes from the class name, its instance ID from the persistent manager
    // (fixed now). The name text must outlive the table (a literal, as a rule).
    void RegisterResource(int localIdentifierInFile, const char* name, const char* className);
    // Sorts by (name byte-wise, class ID); lookups need this order.
    void Sort();

    // The loaded object of exactly this name and class, or null. A name or class that is not registered gives null
    // without a message; a registered one that cannot be loaded, or is not of the class, reports "The resource " +
    // name + " could not be loaded from the resource file!".
    Object* GetResource(int classID, const std::string& name);
    template<class T>
    T* GetResource(const std::string& name)
    {
        return static_cast<T*>(GetResource(T::GetClassIDStatic(), name));
    }

    const std::vector<Resource>& GetResources() const { return m_Resources; }
    const std::string& GetResourcePath() const { return m_ResourcePath; }
    void Clear() { m_Resources.clear(); }

private:
    std::string m_ResourcePath;
    std::vector<Resource> m_Resources;
};

// The process-wide table; empty until InitializeBuiltinResources.
BuiltinResourceManager& GetBuiltinResourceManager();
// Registers every row of the engine's table and sorts it; called once while graphics services start.
void InitializeBuiltinResources();

// One row of the engine's table of built-in resources.
struct BuiltinResourceEntry
{
    int localIdentifierInFile;
    const char* name;
    const char* className;
};
const BuiltinResourceEntry* GetBuiltinResourceTable(int& count);

// Installs the two path remappings through which references stored in data files reach the built-in resource
// files: "library/corvane default resources" -> appFolder/"Data/corvane default resources", and the lower-cased
// extra-resources name -> appFolder/"Resources/corvane_builtin_extra".
void RegisterBuiltinResourceFiles(const std::string& applicationFolder);
