/*
 * Tests the transfer framework on plain structures: binary round trips, the exact little-endian
 * byte layout with its padding, damaged counts, typeless data, arrays read from a resource image,
 * reference remapping with meta flags, and CachedPtr. Each structure has one templated Transfer
 * that lists its fields, and that same function drives writing, reading, remapping and type-tree
 * description. The order of TRANSFER calls is therefore the byte order, and reordering them
 * changes the format. WriteToBytes and ReadFromBytes run the binary transfers over byte vectors,
 * and Bytes composes expected buffers word by word. ConsoleCapture checks which errors are
 * reported.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <limits>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Testing/ConsoleCapture.h"
#include "Runtime/Serialize/Tests/TransferTestSupport.h"

namespace
{
struct Inner
{
    DECLARE_TRANSFER(Inner)
    int id = 0;
    std::string label;
    PPtr<Object> target;
    // Compares all three fields, so round-trip checks also cover the nested reference.
    bool operator==(const Inner& o) const { return id == o.id && label == o.label && target == o.target; }
    bool operator<(const Inner& o) const { return id < o.id; }
};
template<class TransferFunction>
void Inner::Transfer(TransferFunction& transfer)
{
    TRANSFER(id);
    TRANSFER(label);
    TRANSFER(target);
}

struct Vec3
{
    DECLARE_TRANSFER_PLAIN_DATA(Vec3)
    float x = 0, y = 0, z = 0;
    bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
};
template<class TransferFunction>
void Vec3::Transfer(TransferFunction& transfer)
{
    TRANSFER(x);
    TRANSFER(y);
    TRANSFER(z);
}

// kModeRunning is 7 rather than 0, so a round trip shows the value was actually stored.
enum Mode
{
    kModeIdle,
    kModeRunning = 7
};
// A one-byte enum holding 200, which is above the signed-char range.
enum class Tiny : uint8_t
{
    kNone,
    kSome = 200
};

// Every kind of field the framework handles, in one nested structure.
struct Everything
{
    DECLARE_TRANSFER(Everything)
    bool flag = false;
    char c = 0;
    signed char s8 = 0;
    unsigned char u8 = 0;
    short s16 = 0;
    unsigned short u16 = 0;
    int i32 = 0;
    unsigned int u32 = 0;
    long long s64 = 0;
    unsigned long long u64 = 0;
    float f = 0;
    double d = 0;
    Mode mode = kModeIdle;
    Tiny tiny = Tiny::kNone;
    std::string name;
    std::vector<int> ints;
    dynamic_array<Vec3> points;
    std::vector<std::string> words;
    std::vector<Inner> inners;
    std::list<short> shorts;
    std::deque<int> queue;
    std::set<int> numbers;
    std::map<std::string, Inner> byName;
    std::pair<int, std::string> pair;
    std::vector<uint8_t> bytes;
    std::vector<std::vector<int>> nested;
    PPtr<Object> reference;
    bool last = false;

    bool operator==(const Everything& o) const
    {
        // memcmp compares the float and double bit patterns, so -0.0f must come back with its
        // sign; == would accept 0.0f. The dynamic_array is copied into vectors for comparison.
        return flag == o.flag && c == o.c && s8 == o.s8 && u8 == o.u8 && s16 == o.s16 && u16 == o.u16 &&
               i32 == o.i32 && u32 == o.u32 && s64 == o.s64 && u64 == o.u64 && std::memcmp(&f, &o.f, 4) == 0 &&
               std::memcmp(&d, &o.d, 8) == 0 && mode == o.mode && tiny == o.tiny && name == o.name && ints == o.ints &&
               std::vector<Vec3>(points.begin(), points.end()) == std::vector<Vec3>(o.points.begin(), o.points.end()) &&
               words == o.words && inners == o.inners && shorts == o.shorts && queue == o.queue &&
               numbers == o.numbers && byName == o.byName && pair == o.pair && bytes == o.bytes &&
               nested == o.nested && reference == o.reference && last == o.last;
    }
};
template<class TransferFunction>
void Everything::Transfer(TransferFunction& transfer)
{
    TRANSFER(flag);
    TRANSFER(c);
    TRANSFER(s8);
    TRANSFER(u8);
    // After the four one-byte fields, this pads to a four-byte boundary before the shorts.
    transfer.Align();
    TRANSFER(s16);
    TRANSFER(u16);
    TRANSFER(i32);
    TRANSFER(u32);
    TRANSFER(s64);
    TRANSFER(u64);
    TRANSFER(f);
    TRANSFER(d);
    TRANSFER(mode);
    TRANSFER(tiny);
    // tiny is one byte, so the position needs aligning again before the string.
    transfer.Align();
    TRANSFER(name);
    TRANSFER(ints);
    TRANSFER(points);
    TRANSFER(words);
    TRANSFER(inners);
    TRANSFER(shorts);
    // Three shorts leave the stream two bytes off a boundary, so it is aligned before the deque.
    transfer.Align();
    TRANSFER(queue);
    TRANSFER(numbers);
    TRANSFER(byName);
    TRANSFER(pair);
    TRANSFER(bytes);
    // The five bytes in bytes leave the stream unaligned before nested.
    transfer.Align();
    TRANSFER(nested);
    TRANSFER(reference);
    TRANSFER(last);
    // The final Align after the last bool makes the total size a multiple of four, which the
    // round-trip test checks.
    transfer.Align();
}

// Values sit at the edges of their types: INT_MIN, high-bit unsigned values, negative zero, an
// odd-length string, empty strings and inner vectors, and null references. Truncation, sign and
// padding mistakes therefore change the result.
Everything MakeEverything()
{
    Everything e;
    e.flag = true;
    e.c = 'q';
    e.s8 = -7;
    e.u8 = 250;
    e.s16 = -30000;
    e.u16 = 65000;
    e.i32 = std::numeric_limits<int>::min();
    e.u32 = 0xDEADBEEF;
    e.s64 = -(1ll << 50);
    e.u64 = 0xFEDCBA9876543210ull;
    e.f = -0.0f;
    e.d = 3.141592653589793;
    e.mode = kModeRunning;
    e.tiny = Tiny::kSome;
    e.name = "a name of odd length";
    e.ints = {1, -2, 3, 1 << 30};
    e.points.push_back(Vec3{1, 2, 3});
    e.points.push_back(Vec3{-4.5f, 5, 1e30f});
    e.words = {"", "x", "four", "three"};
    e.inners = {{1, "one", PPtr<Object>::FromInstanceID(-12)}, {2, "", PPtr<Object>()}};
    e.shorts = {5, -5, 7};
    e.queue = {9, 8};
    e.numbers = {3, 1, 2};
    // Inserted as "b" then "a". The map orders them anyway, so both sides compare in key order.
    e.byName = {{"b", {2, "bee", PPtr<Object>::FromInstanceID(4)}}, {"a", {1, "ay", PPtr<Object>()}}};
    e.pair = {42, "answer"};
    e.bytes = {1, 2, 3, 4, 5};
    e.nested = {{}, {1}, {2, 3}};
    e.reference = PPtr<Object>::FromInstanceID(-14);
    e.last = true;
    return e;
}
} // namespace

TEST(BinaryTransfer, EveryKindOfFieldRoundTripsExactly)
{
    Everything original = MakeEverything();
    std::vector<uint8_t> bytes = WriteToBytes(original);
    // Holds only because Everything ends with an Align.
    EXPECT_EQ(0u, bytes.size() % 4);

    Everything copy;
    copy.ints = {99, 98, 97, 96, 95}; // reading replaces, it does not append
    copy.numbers = {100};
    ConsoleCapture console;
    // ReadFromBytes returns the number of bytes consumed, which must be the whole buffer.
    EXPECT_EQ(bytes.size(), ReadFromBytes(copy, bytes));
    EXPECT_EQ(0u, console.Size());
    EXPECT_TRUE(original == copy);

    // Written again, the copy gives the same bytes.
    EXPECT_EQ(bytes, WriteToBytes(copy));
}

namespace
{
struct Layout
{
    DECLARE_TRANSFER(Layout)
    bool flag = true;
    int x = 0x01020304;
    std::string text = "abc";
    std::vector<short> shorts = {1, 2, 3};
    PPtr<Object> reference = PPtr<Object>::FromInstanceID(42);
    std::vector<uint8_t> blob = {7, 8};
};
template<class TransferFunction>
void Layout::Transfer(TransferFunction& transfer)
{
    TRANSFER(flag);
    transfer.Align();
    TRANSFER(x);
    TRANSFER(text);
    TRANSFER(shorts);
    transfer.Align();
    TRANSFER(reference);
    // The blob is written as typeless data: a uint32 count through TransferTypeless, then the raw
    // bytes.
    uint32_t size = static_cast<uint32_t>(blob.size());
    transfer.TransferTypeless(&size, "blob");
    // When reading, the blob is resized before its data pointer is used, so the raw read has room
    // for size bytes. Writing leaves it untouched.
    if constexpr (TransferFunction::IsReading())
        blob.resize(size);
    transfer.TransferTypelessData(size, blob.data());
}
} // namespace

TEST(BinaryTransfer, WritesTheDocumentedLittleEndianLayout)
{
    Layout layout;
    // 44 bytes in total. Flag 1 plus 3 pad bytes; x as 04 03 02 01; length 3, "abc" and 1 pad
    // byte; count 3, six bytes of shorts and 2 pad bytes; the reference as 42 then 0; count 2,
    // bytes 7 and 8, and 2 pad bytes. No Align precedes the pad after "abc", so string transfer
    // aligns on its own.
    const std::vector<uint8_t> expected = Bytes()
                                              .u8(1).pad()
                                              .u32(0x01020304)
                                              .u32(3).text("abc").pad()
                                              .u32(3).u16(1).u16(2).u16(3).pad()
                                              .u32(42).u32(0)
                                              .u32(2).u8(7).u8(8).pad()
                                              .data;
    EXPECT_EQ(expected, WriteToBytes(layout));

    Layout copy;
    // Every field of the copy differs from the defaults, so each check shows a value read from the
    // buffer.
    copy.flag = false;
    copy.x = 0;
    copy.text.clear();
    copy.shorts.clear();
    copy.reference = PPtr<Object>();
    copy.blob.clear();
    EXPECT_EQ(expected.size(), ReadFromBytes(copy, expected));
    EXPECT_TRUE(copy.flag);
    EXPECT_EQ(0x01020304, copy.x);
    EXPECT_EQ("abc", copy.text);
    EXPECT_EQ((std::vector<short>{1, 2, 3}), copy.shorts);
    EXPECT_EQ(42, copy.reference.GetInstanceID());
    EXPECT_EQ((std::vector<uint8_t>{7, 8}), copy.blob);
}

TEST(BinaryTransfer, LargeArraysCrossManyBlocks)
{
    // 10000 floats make 40000 bytes of array data in a single field.
    std::vector<float> values(10000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = float(i) * 0.5f;
    std::vector<std::string> words(300);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = std::string(i % 17, char('a' + i % 26));
    std::pair<std::vector<float>, std::vector<std::string>> value(values, words);
    std::vector<uint8_t> bytes = WriteToBytes(value);
    std::pair<std::vector<float>, std::vector<std::string>> copy;
    EXPECT_EQ(bytes.size(), ReadFromBytes(copy, bytes));
    EXPECT_EQ(value, copy);
}

namespace
{
struct DamagedCase
{
    const char* label;
    std::vector<uint8_t> bytes;
};

// Starts with non-empty contents, so the test can see what a damaged read leaves behind.
struct Victim
{
    DECLARE_TRANSFER(Victim)
    std::vector<int> ints = {1};
    std::vector<Inner> inners = {Inner{}};
    std::string text = "keep";
    int after = 5;
};
template<class TransferFunction>
void Victim::Transfer(TransferFunction& transfer)
{
    TRANSFER(ints);
    TRANSFER(inners);
    TRANSFER(text);
    TRANSFER(after);
}
} // namespace

TEST(BinaryTransfer, DamagedCountsAreReportedAndNeverAllocateBeyondTheData)
{
    // Each buffer is far shorter than its stated count. Cases 1 and 2 damage the int count
    // (0xFFFFFFFF is negative when signed), case 3 the Inner count after an empty int array, and
    // case 4 the string length after two empty arrays.
    const std::vector<DamagedCase> cases = {
        {"huge plain array count", Bytes().u32(0x7FFFFFFF).u32(1).u32(2).data},
        {"negative plain array count", Bytes().u32(0xFFFFFFFF).u32(1).u32(2).data},
        {"huge element array count", Bytes().u32(0).u32(0x7FFFFFFF).u32(1).u32(0).data},
        {"huge string length", Bytes().u32(0).u32(0).u32(0x40000000).text("abcd").data},
    };
    for (const DamagedCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        Victim victim;
        ConsoleCapture console;
        ReadFromBytes(victim, c.bytes);
        ASSERT_GE(console.Size(), 1u);
        EXPECT_TRUE(console.Contains("is corrupted! Remove it and launch corvane again!"));
        // At most two elements are allowed whatever the stored count, so allocating by that count
        // would fail here.
        EXPECT_LE(victim.inners.size(), 2u);
        EXPECT_TRUE(victim.ints.empty());
        EXPECT_EQ(0, victim.after); // everything after the damage reads as zero
    }
}

TEST(BinaryTransfer, TypelessDataCountZeroReadsNothingAndNullDestinationSkips)
{
    // Count 0 at offset 0, count 3 at 4, three 9s at 8 to 10, one pad byte, then 77 at offset 12.
    const std::vector<uint8_t> bytes = Bytes().u32(0).u32(3).u8(9).u8(9).u8(9).pad().u32(77).data;
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer;
    CachedStreamReader& reader = transfer.GetCachedReader();
    reader.InitRead(source, 0, bytes.size());
    uint32_t count = 1;
    transfer.TransferTypelessDataHeader(count);
    EXPECT_EQ(0u, count);
    reader.Skip(1); // an odd position: a zero count must not align it
    transfer.TransferTypelessData(0, nullptr);
    // 4 bytes of header plus the single skipped byte. A zero-length read with a null destination
    // moved nothing.
    EXPECT_EQ(5u, reader.GetPosition());
    reader.SetPosition(4);
    transfer.TransferTypelessDataHeader(count);
    EXPECT_EQ(3u, count);
    // A null destination skips the three bytes, then aligns from 11 to 12, where 77 is read.
    transfer.TransferTypelessData(count, nullptr);
    EXPECT_EQ(12u, reader.GetPosition());
    int after = 0;
    transfer.Transfer(after, "after");
    EXPECT_EQ(77, after);
    reader.End();
}

TEST(BinaryTransfer, ArraysComeFromTheActiveResourceImage)
{
    // The image holds three floats at offset 8.
    std::vector<uint8_t> imageBytes(8, 0);
    const float stored[] = {1.5f, 2.5f, 3.5f};
    imageBytes.insert(imageBytes.end(), reinterpret_cast<const uint8_t*>(stored),
                      reinterpret_cast<const uint8_t*>(stored) + sizeof(stored));
    // Written to a temporary file because the ResourceImage is built from a path.
    const std::string path = testing::TempDir() + "corvane-image.resG";
    {
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        fwrite(imageBytes.data(), 1, imageBytes.size(), file);
        fclose(file);
    }
    ResourceImage image(path, false);
    ResourceImageGroup group;
    group.resourceImages[kGPUResourceImage] = &image;

    // Count 3 and image offset 8 for the first array; count 2 and inline values 0, 0 for the plain
    // int array; count 2 and image offset 12 for the dynamic_array.
    const std::vector<uint8_t> bytes = Bytes().u32(3).u32(8).u32(2).u32(0).u32(0).u32(2).u32(12).data;
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer;
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    transfer.GetCachedReader().SetResourceImageGroup(group);

    std::vector<float> fromImage;
    transfer.SetActiveResourceImage(kGPUResourceImage);
    transfer.Transfer(fromImage, "m_Data");
    EXPECT_EQ((std::vector<float>{1.5f, 2.5f, 3.5f}), fromImage);
    // After one array the reader is back to inactive.
    EXPECT_EQ(kResourceImageInactive, transfer.GetCachedReader().GetActiveResourceImage());

    // The mode is one-shot: the next array is inline again.
    std::vector<int> inlineInts;
    transfer.Transfer(inlineInts, "inline");
    EXPECT_EQ((std::vector<int>{0, 0}), inlineInts);

    // The engine's own arrays point into the image instead of copying it.
    dynamic_array<float> referenced;
    transfer.SetActiveResourceImage(kGPUResourceImage);
    transfer.Transfer(referenced, "m_Referenced");
    ASSERT_EQ(2u, referenced.size());
    EXPECT_FALSE(referenced.owns_data());
    // Offset 12 is 8 bytes of zeros plus one float, so the first referenced element is 2.5.
    EXPECT_EQ(static_cast<const void*>(image.GetData() + 12), static_cast<const void*>(referenced.data()));
    EXPECT_EQ(2.5f, referenced[0]);

    // Without an image the array stays empty and the reader says why.
    BinaryReadTransfer orphan;
    // Count 3 at offset 8, but the orphan reader was given no image group.
    const std::vector<uint8_t> request = Bytes().u32(3).u32(8).data;
    MemoryCacheReader orphanSource(request);
    orphan.GetCachedReader().InitRead(orphanSource, 0, request.size());
    orphan.SetActiveResourceImage(kResourceImage);
    ConsoleCapture console;
    // Starts with one element, so the emptiness check shows the failed read cleared it.
    std::vector<float> none = {1};
    orphan.Transfer(none, "m_Data");
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(console.Contains("Resource image for 'MemoryStream' couldn't be loaded!"));
    orphan.GetCachedReader().End();
    transfer.GetCachedReader().End();
    // Removes the temporary image file.
    std::remove(path.c_str());
}

namespace
{
struct Recorded
{
    int id;
    TransferMetaFlags flags;
};

// Returns old ID + 1000, so written-back IDs can be told apart. It also records the meta flags in
// effect at each call.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) override
    {
        calls.push_back({oldInstanceID, metaFlags});
        return oldInstanceID + 1000;
    }
    std::vector<Recorded> calls;
};

struct Holder
{
    DECLARE_TRANSFER(Holder)
    int plain = 3;
    PPtr<Object> weak = PPtr<Object>::FromInstanceID(2);
    PPtr<Object> strong = PPtr<Object>::FromInstanceID(4);
    std::vector<Inner> inners;
    std::map<int, PPtr<Object>> byKey;
    std::set<PPtr<Object>> bag;
};
template<class TransferFunction>
void Holder::Transfer(TransferFunction& transfer)
{
    TRANSFER(plain);
    TRANSFER(weak);
    // The strong flag is applied to strong and to the whole inners array. byKey and bag are
    // transferred with default flags.
    transfer.Transfer(strong, "strong", kMetaStrongReference);
    transfer.Transfer(inners, "inners", kMetaStrongReference);
    TRANSFER(byKey);
    TRANSFER(bag);
}
} // namespace

TEST(RemapPPtrTransfer, VisitsEveryReferenceWithItsFlagsAndWritesBackOnlyWhenAsked)
{
    for (bool writeBack : {false, true})
    {
        SCOPED_TRACE(writeBack);
        Holder holder;
        holder.inners = {{1, "a", PPtr<Object>::FromInstanceID(6)}};
        holder.byKey = {{1, PPtr<Object>::FromInstanceID(8)}};
        holder.bag = {PPtr<Object>::FromInstanceID(10)};
        RecordingFunctor functor;
        // The second argument decides whether the IDs returned by the functor are stored back into
        // the references.
        RemapPPtrTransfer transfer(0, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        transfer.Transfer(holder, "Base");

        // Five references: weak 2, strong 4, the inner target 6, the map value 8 and the set
        // element 10. The plain int is not visited.
        ASSERT_EQ(5u, functor.calls.size());
        EXPECT_EQ(2, functor.calls[0].id);
        EXPECT_EQ(0u, functor.calls[0].flags);
        EXPECT_EQ(4, functor.calls[1].id);
        EXPECT_EQ(uint32_t(kMetaStrongReference), functor.calls[1].flags);
        EXPECT_EQ(6, functor.calls[2].id); // inherited from the array's push
        EXPECT_EQ(uint32_t(kMetaStrongReference), functor.calls[2].flags);
        EXPECT_EQ(8, functor.calls[3].id);
        EXPECT_EQ(0u, functor.calls[3].flags); // popped again
        EXPECT_EQ(10, functor.calls[4].id);
        // The flag stack is back at its bottom entry after the whole structure.
        EXPECT_EQ(0u, transfer.GetMetaFlags());

        const int shift = writeBack ? 1000 : 0;
        EXPECT_EQ(2 + shift, holder.weak.GetInstanceID());
        EXPECT_EQ(4 + shift, holder.strong.GetInstanceID());
        EXPECT_EQ(6 + shift, holder.inners[0].target.GetInstanceID());
        EXPECT_EQ(8 + shift, holder.byKey[1].GetInstanceID());
        EXPECT_EQ(10 + shift, holder.bag.begin()->GetInstanceID());
        EXPECT_EQ(3, holder.plain);
    }
}

TEST(RemapPPtrTransfer, MetaFlagStackCombinesAndRestores)
{
    RemapPPtrTransfer transfer(0, false);
    transfer.PushMetaFlag(0x40);
    transfer.PushMetaFlag(0x10);
    // Pushed flags combine by OR: 0x40 | 0x10 = 0x50.
    EXPECT_EQ(0x50u, transfer.GetMetaFlags());
    transfer.PopMetaFlag();
    EXPECT_EQ(0x40u, transfer.GetMetaFlags());
    transfer.PopMetaFlag();
    transfer.PopMetaFlag(); // one too many keeps the bottom entry
    EXPECT_EQ(0u, transfer.GetMetaFlags());
}

namespace
{
struct WithCachedReference
{
    DECLARE_TRANSFER(WithCachedReference)
    CachedPtr<Object> cached;
};
template<class TransferFunction>
void WithCachedReference::Transfer(TransferFunction& transfer)
{
    TRANSFER(cached);
}
} // namespace

TEST(CachedPtrTransfer, IsStoredAndRemappedLikeAReference)
{
    WithCachedReference value;
    value.cached.SetInstanceID(-20);
    const std::vector<uint8_t> bytes = WriteToBytes(value);
    // Stored like a PPtr: instance ID -20 as a uint32, then a zero word.
    EXPECT_EQ(Bytes().u32(uint32_t(-20)).u32(0).data, bytes);

    WithCachedReference copy;
    ReadFromBytes(copy, bytes);
    EXPECT_EQ(-20, copy.cached.GetInstanceID());

    RecordingFunctor functor;
    RemapPPtrTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&functor);
    remap.Transfer(copy, "Base");
    // Remapping rewrites the cached ID: -20 + 1000 = 980.
    EXPECT_EQ(980, copy.cached.GetInstanceID());

    TypeTree tree;
    // Given the value's address and size, the type-tree transfer can record field offsets.
    TypeTreeTransfer describe(tree, 0, &value, int(sizeof(value)));
    describe.Transfer(value, "Base");
    const TypeTree* node = FindTypeTreeNode(tree, "cached");
    ASSERT_NE(nullptr, node);
    EXPECT_EQ("PPtr<Object>", node->m_Type);
    // 8 bytes: two 4-byte words, matching the two words written above.
    EXPECT_EQ(8, node->m_ByteSize);
    ASSERT_EQ(2u, node->m_Children.size());
    EXPECT_EQ("m_PathID", node->m_Children[1]->m_Name);
}
