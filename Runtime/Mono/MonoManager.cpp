// The scripting manager: its serialized form, assembly loading into the root domain, the reload sequence and the
// class lookups by name.
#include "Runtime/Mono/MonoManager.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/mono-gc.h>

#include <algorithm>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMethod.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

IMPLEMENT_CLASS(MonoManager)
IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

namespace
{
// Relative folder that every assembly path is built under. GetAssemblyPath joins it with a name,
// and LoadAssemblies turns the result into an absolute path only when it opens the file.
const char kManagedFolder[] = "Managed";
// The only namespace GetEngineClass searches in the engine assembly.
const char kEngineNamespace[] = "CorvaneEngine";

void ReportRefusedAssemblyName(const std::string& name)
{
    ErrorString(FormatString("Assembly name \"%s\" is not a plain file name inside %s; not loaded", name.c_str(),
                             kManagedFolder));
}
} // namespace

MonoManager::MonoManager(MemoryLabel label, CreationMode mode) : GlobalGameManager(label, mode) {}

MonoManager::~MonoManager() {}

// Writes and reads the base fields, then the script set, then the assembly name list, with version
// 2 recorded for the stream. The order of the name list is the index order that the image table
// uses, so the name at index 0 is the one loaded as the engine assembly.
template <class TransferFunction> void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(m_Scripts);
    TRANSFER(m_AssemblyNames);
}

void MonoManager::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Only a manager read from "mainData" names assemblies; none loads while the runtime is not running (the data
    // builder reads managers too).
    if ((mode & kAwakeLoadedFromFile) == 0 || !IsScriptingRuntimeRunning())
        return;
    // The code the reload runs (the engine assembly's start-up call, exception reports) reaches the manager through
    // its context slot, which the start-up fills only once every global manager is read.
    if (GetManagerPtrFromContext(ManagerContext::kMonoManager) == nullptr)
        SetManagerPtrInContext(ManagerContext::kMonoManager, this);
    // The mask is taken before the reload starts, so the files present at this point decide which
    // script assemblies load. ReloadAssembly itself opens only index 0.
    const AssemblyMask mask = GetAvailableAssemblyMask();
    ReloadAssemblyRecord record;
    // The second half runs only when the engine assembly loaded and bound. On
    // kEngineAssemblyFailed the images stay null and no script assembly is opened.
    if (ReloadAssembly(record) == kReloadSucceeded)
        EndReloadAssembly(record, mask);
}

// Rejects separators of either kind and an embedded NUL, so the joined path stays inside the
// folder. For example, "Game.dll" passes, while "Sub/x.dll", "..\x.dll" and ".." all fail.
bool MonoManager::IsPlainAssemblyFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The mask has one entry per listed name, and an empty name list gives an empty mask rather than
// one with bit 0 set. Example: the names {engine, editor, "A.dll", "../B.dll"} with A.dll present
// give {true, false, true, false} and log one refusal.
MonoManager::AssemblyMask MonoManager::GetAvailableAssemblyMask() const
{
    AssemblyMask mask(m_AssemblyNames.size(), false);
    if (!mask.empty())
        mask[kEngineAssembly] = true;
    for (size_t i = kFirstScriptAssembly; i < m_AssemblyNames.size(); ++i)
    {
        // A name that reaches outside "Managed" (a damaged or hostile "mainData") is never opened.
        if (!IsPlainAssemblyFileName(m_AssemblyNames[i]))
            ReportRefusedAssemblyName(m_AssemblyNames[i]);
        else
            mask[i] = IsFileCreated(GetAssemblyPath(int(i)));
    }
    return mask;
}

// The name is not checked here; LoadAssemblies checks it with IsPlainAssemblyFileName before
// opening the file.
std::string MonoManager::GetAssemblyPath(int index) const
{
    if (index < 0 || size_t(index) >= m_AssemblyNames.size())
        return std::string();
    return AppendPathName(kManagedFolder, m_AssemblyNames[size_t(index)]);
}

bool MonoManager::LoadAssemblies(const AssemblyMask& mask)
{
    bool failed = false;
    bool loadedEngineAssembly = false;
    // Only indexes that both the mask and the name list cover are visited; image slots beyond that
    // are left as they are.
    const size_t count = std::min(mask.size(), m_AssemblyNames.size());
    for (size_t i = 0; i < count; ++i)
    {
        if (!mask[i])
        {
            // A clear bit only nulls the slot; nothing is closed or unloaded here.
            if (i < m_AssemblyImages.size())
                m_AssemblyImages[i] = nullptr;
            continue;
        }
        // The image table grows to the highest selected index, and the new slots are null.
        if (m_AssemblyImages.size() < i + 1)
            m_AssemblyImages.resize(i + 1, nullptr);
        // Indexes 0 and 1 load at most once: a non-null image there is kept. Because of this,
        // EndReloadAssembly's mask, which has bit 0 set, does not reopen the engine assembly that
        // ReloadAssembly already loaded.
        if (i < kFirstScriptAssembly && m_AssemblyImages[i] != nullptr)
            continue;

        const std::string path = GetAssemblyPath(int(i));
        // Cleared before the attempt, so a failed load leaves null rather than the previous image.
        m_AssemblyImages[i] = nullptr;
        MonoAssembly* assembly = nullptr;
        if (!IsPlainAssemblyFileName(m_AssemblyNames[i]))
            ReportRefusedAssemblyName(m_AssemblyNames[i]);
        else
        {
            const std::string absolutePath = PathToAbsolutePath(path);
            std::string bytes;
            // The whole file is read into memory, and the runtime is asked to copy it (the third
            // argument is 1), so the local buffer may go when this block ends.
            if (ReadStringFromFile(&bytes, absolutePath))
            {
                MonoImageOpenStatus status = MONO_IMAGE_OK;
                MonoImage* image = mono_image_open_from_data_with_name(bytes.data(), uint32_t(bytes.size()), 1, &status,
                                                                       0, absolutePath.c_str());
                if (status != MONO_IMAGE_OK || image == nullptr)
                {
                    PrintConsole("Failed loading assembly %s\n", path.c_str());
                }
                else
                {
                    PrintConsole("Loading %s into Corvane Child Domain\n", absolutePath.c_str());
                    assembly = mono_assembly_load_from_full(image, absolutePath.c_str(), &status, 0);
                    // The assembly holds its own reference to the image; ours goes either way.
                    mono_image_close(image);
                    if (assembly == nullptr)
                        PrintConsole("Failed loading assembly '%s'\n", path.c_str());
                }
            }
        }
        // Set on any attempt at index 0 or 1, whether or not it succeeds; the registration below
        // also needs an engine image.
        if (i < kFirstScriptAssembly)
            loadedEngineAssembly = true;
        m_AssemblyImages[i] = assembly != nullptr ? mono_assembly_get_image(assembly) : nullptr;
        // A refused name, an unreadable file, a bad image and a failed assembly load all end here
        // with null, are reported through the scripting host and count as a failure.
        if (m_AssemblyImages[i] == nullptr)
        {
            const std::string text = "Loading script assembly \"" + path + "\" failed!";
            ReportMessage(text.c_str(), 0, "Runtime/Mono/MonoManager", 1032, kModeLog | kModeScriptingHost,
                          GetInstanceID());
            failed = true;
        }
    }
    // RegisterUECatcher runs only in a call that attempted index 0 or 1 and ended with an engine
    // image. The second half of a reload skips an already loaded index 0, so it does not register
    // the handler again.
    if (loadedEngineAssembly && GetAssemblyImage(kEngineAssembly) != nullptr)
        CallEngineStaticMethodByName("UnhandledExceptionHandler", "RegisterUECatcher");
    return failed;
}

void MonoManager::UnloadAllImages()
{
    // Nulls every slot but keeps the table's size. The layout binding, the method records and the
    // class table built from the images are dropped with them.
    std::fill(m_AssemblyImages.begin(), m_AssemblyImages.end(), nullptr);
    ResetScriptingObjectLayout();
    ClearScriptingMethods();
    m_ClassIDToClass.clear();
}

int MonoManager::ReloadAssembly(ReloadAssemblyRecord& record)
{
    PrintConsole("Begin MonoManager ReloadAssembly\n");
    // Every pending preload operation finishes and the preload manager stops before any wrapper is
    // unbound or any assembly is loaded.
    if (PreloadManager* preload = GetPreloadManagerPtr())
    {
        preload->WaitForAllOperations();
        StopPreloadManager();
    }
    // The start time travels in the record so that EndReloadAssembly can print the time of both
    // halves.
    record.startTicks = GetMonotonicTicks();
    if (!m_AssemblyImages.empty())
        ErrorString("Reload Assembly may not be called multiple times in the player");

    // No wrapper may outlive the assemblies it was made from.
    std::vector<Object*> objects;
    Object::FindObjectsOfDerivedClass(ClassID(Object), &objects, false);
    for (Object* object : objects)
    {
        if (object->GetCachedScriptingObject() != nullptr)
            object->SetCachedScriptingObject(nullptr);
    }

    SetupScriptingSecurity();
    // Only index 0 is selected here; the script assemblies wait for the mask given to
    // EndReloadAssembly.
    AssemblyMask engineOnly(m_AssemblyNames.size(), false);
    if (!engineOnly.empty())
        engineOnly[kEngineAssembly] = true;
    // Failure also covers an empty name list: the mask is then empty and no engine image can
    // exist.
    bool failed = LoadAssemblies(engineOnly) || GetAssemblyImage(kEngineAssembly) == nullptr;
    // The engine's fast paths read the managed object's fields at fixed places: an engine assembly that does not
    // match them cannot run.
    if (!failed && !BindScriptingObjectLayout(GetEngineClass("Object")))
        failed = true;
    // A full collection runs on both outcomes, after the engine assembly load and before any
    // unloading.
    mono_gc_collect(mono_gc_max_generation());
    if (failed)
    {
        // On failure every image, the layout binding, the method records and the class table are
        // cleared, so later lookups return null.
        UnloadAllImages();
        return kEngineAssemblyFailed;
    }
    return kReloadSucceeded;
}

bool MonoManager::EndReloadAssembly(const ReloadAssemblyRecord& record, const AssemblyMask& mask)
{
    // Index 0 is skipped when it is already loaded, so this call loads the script assemblies. The
    // class table is rebuilt even when some of them failed.
    const bool failed = LoadAssemblies(mask);
    RebuildClassTables();
    // Each check only logs when any object of that class ID exists at this point; the reload still
    // completes.
    if (Object::FindInstanceIDsOfDerivedClass(114, nullptr, false) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID(MonoBehaviour), NULL) != 0");
    if (Object::FindInstanceIDsOfDerivedClass(115, nullptr, false) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID(MonoScript), NULL) != 0");
    // Example: a tick difference worth 1.5e9 ns prints as "1.500 seconds".
    const uint64_t elapsed = TicksToNanoseconds(GetMonotonicTicks() - record.startTicks);
    PrintConsole("- Completed reload, in %6.3f seconds\n", double(float(double(elapsed) * 1e-9)));
    return failed;
}

void MonoManager::RebuildClassTables()
{
    m_ClassIDToClass.clear();
    if (GetAssemblyImage(kEngineAssembly) == nullptr)
        return;
    std::vector<int> classIDs;
    Object::FindAllDerivedClasses(ClassID(Object), classIDs, false);
    for (int classID : classIDs)
    {
        MonoClass* klass = nullptr;
        // Climbs from the class through its base IDs until a managed class of the same name is
        // found, and stops after ID 0 has been tried. A class without a wrapper of its own thus
        // maps to its nearest base's wrapper. The lookups are optional, so missing names are not
        // logged.
        for (int id = classID; klass == nullptr && id != -1; id = id == 0 ? -1 : Object::GetSuperClassID(id))
            klass = GetEngineClass(Object::ClassIDToString(id).c_str(), true);
        // A class with no managed match anywhere in its chain gets no entry.
        if (klass == nullptr)
            continue;
        // The table grows to the largest mapped ID, and the IDs in between stay null.
        if (m_ClassIDToClass.size() <= size_t(classID))
            m_ClassIDToClass.resize(size_t(classID) + 1, nullptr);
        m_ClassIDToClass[size_t(classID)] = klass;
    }
}

MonoClass* MonoManager::ClassIDToScriptingClass(int classID) const
{
    return classID >= 0 && size_t(classID) < m_ClassIDToClass.size() ? m_ClassIDToClass[size_t(classID)] : nullptr;
}

MonoImage* MonoManager::GetAssemblyImage(int index) const
{
    return index >= 0 && size_t(index) < m_AssemblyImages.size() ? m_AssemblyImages[size_t(index)] : nullptr;
}

MonoClass* MonoManager::FindClass(const char* nameSpace, const char* name) const
{
    // The core library is searched first, so a class it defines shadows an assembly class with the
    // same namespace and name. The null slots of unloaded assemblies are skipped.
    if (MonoClass* klass = mono_class_from_name(mono_get_corlib(), nameSpace, name))
        return klass;
    for (MonoImage* image : m_AssemblyImages)
    {
        if (image == nullptr)
            continue;
        if (MonoClass* klass = mono_class_from_name(image, nameSpace, name))
            return klass;
    }
    return nullptr;
}

int MonoManager::GetAssemblyIndexFromName(const std::string& name) const
{
    // For a duplicate name the first index wins; an absent name gives -1.
    auto it = std::find(m_AssemblyNames.begin(), m_AssemblyNames.end(), name);
    return it == m_AssemblyNames.end() ? -1 : int(it - m_AssemblyNames.begin());
}

int MonoManager::GetAssemblyIndexFromImage(MonoImage* image) const
{
    // Null maps to -1 up front; otherwise the search would return the first unloaded slot.
    if (image == nullptr)
        return -1;
    auto it = std::find(m_AssemblyImages.begin(), m_AssemblyImages.end(), image);
    return it == m_AssemblyImages.end() ? -1 : int(it - m_AssemblyImages.begin());
}

MonoClass* MonoManager::GetScriptClass(const std::string& assemblyName, const char* nameSpace, const char* name) const
{
    MonoImage* image = nullptr;
    const int index = GetAssemblyIndexFromName(assemblyName);
    if (index == -1)
    {
        // A name not in the list is parsed as an assembly name and looked up among the assemblies
        // the runtime has already loaded. Nothing is loaded here.
        MonoAssemblyName* parsed = mono_assembly_name_new(assemblyName.c_str());
        if (parsed == nullptr)
            return nullptr;
        MonoAssembly* assembly = mono_assembly_loaded(parsed);
        // The parsed name is freed before the result is checked, so it is released on both paths.
        mono_assembly_name_free(parsed);
        if (assembly == nullptr)
            return nullptr;
        image = mono_assembly_get_image(assembly);
    }
    else
    {
        // A listed assembly that is not loaded has a null image, which gives null.
        image = GetAssemblyImage(index);
    }
    return image != nullptr ? mono_class_from_name(image, nameSpace, name) : nullptr;
}

MonoClass* MonoManager::GetEngineClass(const char* name, bool optional) const
{
    MonoImage* image = GetAssemblyImage(kEngineAssembly);
    if (image == nullptr)
        return nullptr;
    MonoClass* klass = mono_class_from_name(image, kEngineNamespace, name);
    // An optional lookup stays silent; RebuildClassTables uses this for engine classes that have
    // no managed class of their own.
    if (klass == nullptr && !optional)
    {
        ErrorString(FormatString("Mono Class %s couldn't be found! This might lead to random crashes later on!", name));
    }
    return klass;
}

// Returns a reference to the slot's manager; code that may run before the global managers are read
// uses GetMonoManagerPtr instead.
MonoManager& GetMonoManager()
{
    return *static_cast<MonoManager*>(GetManagerFromContext(ManagerContext::kMonoManager));
}

MonoManager* GetMonoManagerPtr()
{
    return static_cast<MonoManager*>(
        GetManagerPtrFromContextOfClass(ManagerContext::kMonoManager, ClassID(MonoManager)));
}

MonoMethod* FindEngineStaticMethod(const char* className, const char* methodName)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // The first namespace that has the class decides. If that class lacks the method, null is
    // returned without trying the later namespaces; the -1 accepts any parameter count.
    static const char* const kNamespaces[] = {"CorvaneEngine", "CorvaneEditor", "CorvaneEditorInternal"};
    for (const char* nameSpace : kNamespaces)
    {
        if (MonoClass* klass = manager->FindClass(nameSpace, className))
            return mono_class_get_method_from_name(klass, methodName, -1);
    }
    return nullptr;
}

void RegisterMonoClasses()
{
    RegisterTextAssetClasses();
    RegisterClassCallbacks(ClassID(MonoManager), &MonoManager::RegisterClass, nullptr, nullptr, nullptr);
}
