// The managers' data comes from files: any bytes must load or be refused, never crash. The first byte chooses what
// the rest is: 0 the data of a tag manager, 1 the data of a resource manager, 2 the two halves of the rest as the
// tag manager and resource manager of a well-formed file, 3 the data of a scripting manager (its assembly names
// checked; nothing loads, as no managed runtime runs here), otherwise a whole serialized file. Files are opened
// through the persistent manager; their objects are loaded on the main thread and on the loading path, and their
// global managers (the scripting manager among them) are loaded and validated.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GameManagers/GameManager.h"
#include "Runtime/GameManagers/GameManagerLoading.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GameManagers/TagManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Resources/ResourceManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/SerializedFile/SerializedFile.h"
#include "Runtime/Testing/ByteBuilder.h"
#include "Runtime/Testing/ConsoleCapture.h"
#include "Runtime/Testing/ObjectCoreSetup.h"

namespace
{
void SetUp()
{
    SilenceConsole();
    InitializeObjectCore();
    RegisterGameManagerBaseClasses();
    TagManager::RegisterClass();
    ResourceManager::RegisterClass();
    MonoManager::RegisterClass();
    BuildClassDerivationMatrix();
    GetManagerContext().InitializeClassIDs();
}

void FuzzObjectData(Object& object, const uint8_t* data, size_t size)
{
    dynamic_array<uint8_t> buffer;
    buffer.assign(data, data + size);
    ReadObjectFromVector(&object, buffer);
    // Whatever was read writes back and reads again.
    dynamic_array<uint8_t> written;
    WriteObjectToVector(object, &written);
    ReadObjectFromVector(&object, written);
}

// A current-format file whose path IDs 1 and 2 are a tag manager and a resource manager holding the given bytes.
std::vector<uint8_t> ComposeManagerFile(const uint8_t* data, size_t size)
{
    const size_t half = size / 2;
    Bytes table;
    table.text("4.3.4f1").u8(0);
    table.u32(9); // target platform
    table.u32(0); // type trees
    table.u32(0); // short path IDs
    table.u32(2);
    const uint32_t starts[2] = {0, uint32_t((half + 3) & ~size_t(3))};
    const uint32_t sizes[2] = {uint32_t(half), uint32_t(size - half)};
    const uint32_t classes[2] = {ClassID(TagManager), ClassID(ResourceManager)};
    for (int i = 0; i < 2; ++i)
    {
        table.u32(uint32_t(i + 1)).u32(starts[i]).u32(sizes[i]).u32(classes[i]);
        table.u32(classes[i]); // 16-bit class ID, then 16-bit destroyed flag 0
    }
    table.u32(0); // externals
    table.u8(0);  // trailing string
    const std::vector<uint8_t>& metadata = table.data;

    const size_t dataOffset = (20 + metadata.size() + 15) & ~size_t(15);
    std::vector<uint8_t> file(dataOffset, 0);
    std::copy(metadata.begin(), metadata.end(), file.begin() + 20);
    file.insert(file.end(), data, data + half);
    file.resize(dataOffset + starts[1], 0);
    file.insert(file.end(), data + half, data + size);
    StoreFileHeader(file, uint32_t(metadata.size()), uint32_t(file.size()), 9, uint32_t(dataOffset));
    return file;
}

void FuzzFile(const uint8_t* data, size_t size)
{
    CreatePathNamePersistentManager();
    PersistentManager& manager = GetPersistentManager();
    // The file is held as 102400-byte blocks, as a web archive's files are.
    std::vector<uint8_t> copy(data, data + size);
    std::vector<uint8_t*> blocks;
    for (size_t offset = 0; offset < copy.size() || blocks.empty(); offset += 102400)
        blocks.push_back(copy.data() + std::min(offset, copy.size()));
    if (manager.LoadExternalStream("fuzzdata", blocks.data(), 0, copy.size()))
    {
        std::string error;
        PreloadGlobalManagers(error, "fuzzdata");
        PlayerLoadGlobalManagers(error, "fuzzdata");
        std::vector<int32_t> pathIDs;
        if (SerializedFile* file = manager.GetSerializedFile("fuzzdata"))
            file->GetAllFileIDs(pathIDs);
        for (int32_t pathID : pathIDs)
            InstanceIDToObject(manager.GetInstanceIDFromPathAndFileID("fuzzdata", pathID));
        if (ResourceManager* resources = GetResourceManager())
        {
            std::vector<Object*> found;
            resources->LoadAllResourcesInFolder("", -1, found);
        }
        manager.UnloadStream("fuzzdata");
        // The whole file again, as the loading thread reads it, then integrated at once.
        if (manager.LoadExternalStream("fuzzdata2", blocks.data(), 0, copy.size()))
        {
            std::vector<int> ids;
            manager.LoadFileCompletelyThreaded("fuzzdata2", nullptr, &ids, -1, true, nullptr);
            manager.IntegrateAllThreadedObjects();
        }
    }
    DestroyEveryLiveObject();
    ResetManagerContext();
    GetManagerContext().InitializeClassIDs();
    CleanupPersistentManager();
}
} // namespace

// The engine is set up once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    if (mode == 0)
    {
        TagManager* tags = NewObjectFromCode<TagManager>();
        FuzzObjectData(*tags, data, size);
        DestroySingleObject(tags);
    }
    else if (mode == 1)
    {
        ResourceManager* resources = NewObjectFromCode<ResourceManager>();
        FuzzObjectData(*resources, data, size);
        DestroySingleObject(resources);
    }
    else if (mode == 2)
    {
        const std::vector<uint8_t> file = ComposeManagerFile(data, size);
        FuzzFile(file.data(), file.size());
    }
    else if (mode == 3)
    {
        MonoManager* scripting = NewObjectFromCode<MonoManager>();
        FuzzObjectData(*scripting, data, size);
        scripting->AwakeAfterLoad(kAwakeLoadedFromFile);
        scripting->GetAvailableAssemblyMask();
        DestroySingleObject(scripting);
    }
    else
        FuzzFile(data, size);
    return 0;
}
