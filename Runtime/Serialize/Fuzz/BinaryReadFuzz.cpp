// Reads a structure holding every kind of field from arbitrary bytes, through both in-memory block sources, with
// object bounds taken from the input: damaged data must never read outside its source or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Testing/ConsoleCapture.h"

namespace
{
struct Record
{
    DECLARE_TRANSFER(Record)
    int id = 0;
    bool flag = false;
    std::string label;
    PPtr<Object> reference;
    std::vector<float> weights;
};
template<class TransferFunction>
void Record::Transfer(TransferFunction& transfer)
{
    TRANSFER(id);
    TRANSFER(flag);
    transfer.Align();
    TRANSFER(label);
    TRANSFER(reference);
    TRANSFER(weights);
}

struct Everything
{
    DECLARE_TRANSFER(Everything)
    uint8_t small = 0;
    uint16_t half = 0;
    double wide = 0;
    std::string name;
    std::vector<int> ints;
    dynamic_array<uint16_t> shorts;
    std::vector<Record> records;
    std::list<std::string> words;
    std::set<int> numbers;
    std::map<std::string, Record> byName;
    std::vector<std::vector<uint8_t>> nested;
    std::vector<uint8_t> blob;
};
template<class TransferFunction>
void Everything::Transfer(TransferFunction& transfer)
{
    TRANSFER(small);
    transfer.Align();
    TRANSFER(half);
    transfer.Align();
    TRANSFER(wide);
    TRANSFER(name);
    TRANSFER(ints);
    TRANSFER(shorts);
    transfer.Align();
    TRANSFER(records);
    TRANSFER(words);
    TRANSFER(numbers);
    TRANSFER(byName);
    TRANSFER(nested);
    uint32_t size = 0;
    transfer.TransferTypeless(&size, "blob");
    blob.resize(size);
    transfer.TransferTypelessData(size, blob.data());
}

void ReadFrom(CacheReaderBase& source, size_t start, size_t size)
{
    Everything value;
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().InitRead(source, start, size);
    transfer.Transfer(value, "Base");
    transfer.GetCachedReader().End();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SilenceConsole();
    if (size < 2)
        return 0;
    // The first two bytes choose the object's start and a slack at its end; the rest is the source.
    const size_t start = data[0] % 16;
    const size_t slack = data[1] % 16;
    const uint8_t* bytes = data + 2;
    const size_t length = size - 2;
    const size_t objectSize = length + 8 > start + slack ? length + 8 - start - slack : 0;

    MemoryCacheReader buffer(bytes, length);
    ReadFrom(buffer, start, objectSize);

    // The same bytes in 12-byte blocks, so that nearly every read crosses a block.
    const size_t blockSize = 12;
    std::vector<std::vector<uint8_t>> storage;
    std::vector<uint8_t*> blocks;
    for (size_t offset = 0; offset < length; offset += blockSize)
    {
        storage.emplace_back(blockSize, 0);
        std::memcpy(storage.back().data(), bytes + offset, std::min(blockSize, length - offset));
        blocks.push_back(storage.back().data());
    }
    if (!blocks.empty())
    {
        MemoryCacherReadBlocks blocked(blocks.data(), length, blockSize);
        ReadFrom(blocked, start, objectSize);
    }
    return 0;
}
