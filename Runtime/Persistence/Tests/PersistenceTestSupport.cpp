// Fixture, test asset and file writing for the persistence tests.
#include "Runtime/Persistence/Tests/PersistenceTestSupport.h"

#include <cstdio>
#include <cstdlib>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/PersistentObjectSource.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Testing/ObjectCoreSetup.h"

// Supplies the persistence tests with their asset type, a writer for serialized test files, a
// whole-file reader and the fixture's set-up and tear-down. The asset records every awake mode it
// receives, whether and on which thread its loading-thread hook ran, and counts destructions in a
// static counter. WriteTestFile builds runtime assets from specs, links their references, writes
// them and destroys every object it made. SetUp restarts the object core and registers classes
// before creating the persistent manager over a fresh temporary folder, and TearDown undoes this
// in reverse.
IMPLEMENT_CLASS(PersistTestAsset)
IMPLEMENT_OBJECT_SERIALIZE(PersistTestAsset)

template<class TransferFunction>
void PersistTestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
    TRANSFER(m_Ref);
}

PersistTestAsset::~PersistTestAsset()
{
    ++DestroyedCount();
}

void PersistTestAsset::AwakeAfterLoad(AwakeMode mode)
{
    awakeModes.push_back(int(mode));
}

void PersistTestAsset::AwakeAfterLoadOnLoadingThread()
{
    awokeOnLoadingThread = true;
    loadingThreadHookThread = Thread::GetCurrentThreadID();
    std::function<void(PersistTestAsset&)> hook;
    // Swapping empties the shared hook before calling it, so an installed hook runs for one object
    // only; a hook that installs another leaves it for the next object.
    hook.swap(OnLoadingThreadHook());
    if (hook)
        hook(*this);
}

std::function<void(PersistTestAsset&)>& PersistTestAsset::OnLoadingThreadHook()
{
    static std::function<void(PersistTestAsset&)> hook;
    return hook;
}

int& PersistTestAsset::DestroyedCount()
{
    static int count = 0;
    return count;
}

bool WriteTestFile(const std::string& path, const std::vector<TestObjectSpec>& objects,
                   const std::vector<std::string>& externals)
{
    SerializedFileWriter writer;
    for (const std::string& external : externals)
    {
        FileIdentifier file;
        file.pathName = external;
        writer.AddExternal(file);
    }
    std::vector<PersistTestAsset*> made;
    for (const TestObjectSpec& spec : objects)
    {
        PersistTestAsset* asset = NewObjectFromCode<PersistTestAsset>();
        asset->SetName(spec.name.c_str());
        asset->m_Value = spec.value;
        made.push_back(asset);
        writer.AddObject(*asset, spec.pathID);
    }
    // References are written as (file ID, path ID): stand-in runtime objects carry the external identities.
    std::vector<Object*> standIns;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const TestObjectSpec& spec = objects[i];
        if (spec.refFileID < 0)
            continue;
        // File ID 0 means an object in the same file: the reference goes to the spec with a
        // matching path ID, the last one when several match, and stays unset when none does.
        if (spec.refFileID == 0)
        {
            for (size_t j = 0; j < objects.size(); ++j)
            {
                if (objects[j].pathID == spec.refPathID)
                    made[i]->m_Ref = PPtr<Object>(made[j]);
            }
            continue;
        }
        // The writer is told that this object's instance ID stands for (refFileID, refPathID), so
        // the reference is written as that pair.
        PersistTestAsset* standIn = NewObjectFromCode<PersistTestAsset>();
        standIns.push_back(standIn);
        writer.AddExternalObject(standIn->GetInstanceID(), spec.refFileID, spec.refPathID);
        made[i]->m_Ref = PPtr<Object>(standIn);
    }
    // Every created object is destroyed whether or not the write succeeded.
    const bool written = writer.WriteToFile(path);
    for (Object* object : made)
        DestroySingleObject(object);
    for (Object* object : standIns)
        DestroySingleObject(object);
    return written;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    // A file that can't be opened yields an empty vector, the same as an empty file.
    uint8_t buffer[4096];
    size_t read;
    while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + read);
    std::fclose(file);
    return bytes;
}

std::string PersistenceTest::Path(const std::string& name) const
{
    return m_Folder + "/" + name;
}

void PersistenceTest::SetUp()
{
    ConsoleCapture::Start();
    // The counter and hook are statics that outlive a test, so each SetUp resets them.
    PersistTestAsset::DestroyedCount() = 0;
    PersistTestAsset::OnLoadingThreadHook() = nullptr;
    RestartObjectCore();
    PersistTestAsset::RegisterClass();
    RegisterMoreClasses();
    BuildClassDerivationMatrix();

    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array.
    char folder[] = "/tmp/corvane-persist-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    m_Folder = folder;
    SetBaseDirectory(m_Folder);
    CreatePathNamePersistentManager();
}

void PersistenceTest::TearDown()
{
    // Objects are destroyed while the manager still exists, and the object core stops only after
    // the manager is cleaned up.
    DestroyEveryLiveObject();
    CleanupPersistentManager();
    StopObjectCore();
    ClearBaseDirectory();
    std::set<std::string> files;
    GetFolderContentsAtPath(m_Folder, files);
    for (const std::string& file : files)
        DeleteFileOrDirectory(file);
    DeleteFileOrDirectory(m_Folder);
    ConsoleCapture::Stop();
}
