// Serialized files are outside data: any bytes must open or be refused, and every object of a file that opens must
// read (into a class with strings, arrays and references) without a crash or a read outside the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/SerializedFile/SerializedFile.h"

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
int Silence(int, const char*, va_list)
{
    return 0;
}

void SetUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    SetConsolePrintHook(&Silence);
    InitializeObjectCore();
    FuzzAsset::RegisterClass();
    RegisterUnbuiltEngineClasses();
    BuildClassDerivationMatrix();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUpOnce();
    // Held as blocks of the memory-file size, as the persistent manager holds downloaded files.
    const size_t blockSize = 102400;
    std::vector<std::vector<uint8_t>> storage((size + blockSize - 1) / blockSize);
    std::vector<uint8_t*> blocks;
    for (size_t i = 0; i < storage.size(); ++i)
    {
        const size_t length = std::min(blockSize, size - i * blockSize);
        storage[i].assign(data + i * blockSize, data + i * blockSize + length);
        blocks.push_back(storage[i].data());
    }
    // Built-in resource files skip the engine-version check, so half the inputs reach the objects more easily.
    const uint32_t options = (size != 0 && (data[size - 1] & 1) != 0) ? kTransferFromBuiltinResource : 0u;
    SerializedFile file;
    if (!file.InitializeMemoryBlocks("fuzz.assets", blocks.empty() ? nullptr : blocks.data(), size, 0, options))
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
