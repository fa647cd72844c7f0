// Serialized files are outside data: any bytes must open or be refused, and every object of a file that opens must
// read (into a class with strings, arrays and references) without a crash or a read outside the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/SerializedFile/SerializedFile.h"
#include "Runtime/Testing/ByteBuilder.h"
#include "Runtime/Testing/ConsoleCapture.h"

enum
{
    CLASS_FuzzAsset = 214,
};

class FuzzAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(FuzzAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit FuzzAsset(MemoryLabel label, CreationMode mode = kCreateDefault) : NamedObject(label, mode) {}

    bool m_Flag = false;
    std::vector<std::string> m_Names;
    std::vector<PPtr<Object>> m_References;
    std::vector<float> m_Values;
};

template<class TransferFunction>
void FuzzAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Flag);
    transfer.Align();
    TRANSFER(m_Names);
    TRANSFER(m_References);
    TRANSFER(m_Values);
}
IMPLEMENT_CLASS(FuzzAsset)
IMPLEMENT_OBJECT_SERIALIZE(FuzzAsset)

namespace
{
void SetUp()
{
    SilenceConsole();
    InitializeObjectCore();
    FuzzAsset::RegisterClass();
    RegisterUnbuiltEngineClasses();
    BuildClassDerivationMatrix();
}

// Inputs whose first byte is odd get a well-formed version 9 header composed around the rest (the second byte
// chooses how much of it is metadata), so that the fuzzer spends its time in the metadata and the objects.
std::vector<uint8_t> MakeFile(const uint8_t* data, size_t size)
{
    if (size < 2 || (data[0] & 1) == 0)
        return std::vector<uint8_t>(data, data + size);
    const size_t rest = size - 2;
    const size_t metadataSize = std::min<size_t>(rest, size_t(data[1]) * 4);
    std::vector<uint8_t> file(20, 0);
    StoreFileHeader(file, uint32_t(metadataSize), uint32_t(20 + rest), 9, uint32_t(20 + metadataSize));
    file.insert(file.end(), data + 2, data + size);
    return file;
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
    const std::vector<uint8_t> bytes = MakeFile(data, size);
    // Held as blocks of the memory-file size, as the persistent manager holds downloaded files.
    const size_t blockSize = 102400;
    std::vector<std::vector<uint8_t>> storage((bytes.size() + blockSize - 1) / blockSize);
    std::vector<uint8_t*> blocks;
    for (size_t i = 0; i < storage.size(); ++i)
    {
        const size_t length = std::min(blockSize, bytes.size() - i * blockSize);
        storage[i].assign(bytes.begin() + long(i * blockSize), bytes.begin() + long(i * blockSize + length));
        blocks.push_back(storage[i].data());
    }
    // Built-in resource files skip the engine-version check, so half the inputs reach the objects more easily.
    const uint32_t options = (size != 0 && (data[size - 1] & 1) != 0) ? kTransferFromBuiltinResource : 0u;
    SerializedFile file;
    if (!file.InitializeMemoryBlocks("fuzz.assets", blocks.empty() ? nullptr : blocks.data(), bytes.size(), 0,
                                     options))
        return 0;
    std::vector<int32_t> ids;
    file.GetAllFileIDs(ids);
    for (int32_t id : ids)
    {
        Object* object = nullptr;
        file.ReadObject(id, 0, false, false, object);
        if (object != nullptr)
            DestroySingleObject(object);
    }
    return 0;
}
