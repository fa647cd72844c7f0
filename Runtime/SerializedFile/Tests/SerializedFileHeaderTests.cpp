// Header and metadata: which files open, which are dropped silently, which are reported, and what is kept.
#include <functional>

#include "Runtime/Serialize/TransferMetaFlags.h"
#include "Runtime/SerializedFile/Tests/SerializedFileTestSupport.h"

namespace
{
// Every damaged-metadata case must end with exactly this line.
const char* const kCorrupted = "Failed to read file 'test.assets' because it is corrupted.";

// One object of 40 bytes at the start of the data block.
ComposedFile OneObjectFile()
{
    // Base file of most cases: one record with path ID 1 whose size is the whole data block, so
    // adding one byte to its size runs past the data end.
    ComposedFile file;
    file.data = AssetBytes("a", 7, {1, 2});
    ComposedObject object;
    object.pathID = 1;
    object.size = uint32_t(file.data.size());
    file.objects.push_back(object);
    return file;
}

// Patches a header field after composing, for damage ComposedFile cannot express. Offsets 0, 4 and
// 12 are metadata size, file size and data offset.
void SetBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = uint8_t(value >> 24);
    bytes[at + 1] = uint8_t(value >> 16);
    bytes[at + 2] = uint8_t(value >> 8);
    bytes[at + 3] = uint8_t(value);
}

// A label for failure messages, and a producer of the raw bytes to open.
struct HeaderCase
{
    const char* what;
    std::function<std::vector<uint8_t>()> make;
};
} // namespace

class SerializedFileHeader : public SerializedFileTest
{
};

// Header-level rejections: Open returns false and nothing reaches the console.
TEST_F(SerializedFileHeader, UnreadableHeadersAreDroppedWithoutAMessage)
{
    // Versions 1 and 10 are refused here, while version 0 opens in a later test.
    const HeaderCase cases[] = {
        {"19 bytes", [] { return std::vector<uint8_t>(19, 0); }},
        {"version 1",
         [] {
             ComposedFile file = OneObjectFile();
             file.version = 1;
             return ComposeFile(file);
         }},
        {"version 10",
         [] {
             ComposedFile file = OneObjectFile();
             file.version = 10;
             return ComposeFile(file);
         }},
        {"metadata size all ones",
         [] {
             ComposedFile file = OneObjectFile();
             file.metadataSizeOverride = 0xFFFFFFFF;
             return ComposeFile(file);
         }},
        {"version 8 with metadata size 0",
         [] {
             ComposedFile file = OneObjectFile();
             file.version = 8;
             // Version 8 with a zero metadata size is refused silently here, while version 9 with
             // zero is reported as corrupted in the next test.
             file.metadataSizeOverride = 0;
             return ComposeFile(file);
         }},
        {"file size beyond the stream",
         [] {
             std::vector<uint8_t> bytes = ComposeFile(OneObjectFile());
             // Declares one byte more than the bytes handed to Open.
             SetBigEndian32(bytes, 4, uint32_t(bytes.size() + 1));
             return bytes;
         }},
        {"data offset beyond the file size",
         [] {
             std::vector<uint8_t> bytes = ComposeFile(OneObjectFile());
             SetBigEndian32(bytes, 12, uint32_t(bytes.size() + 1));
             return bytes;
         }},
        {"metadata beyond the file",
         [] {
             std::vector<uint8_t> bytes = ComposeFile(OneObjectFile());
             // The metadata size equals the whole file, so header plus metadata cannot fit in it.
             SetBigEndian32(bytes, 0, uint32_t(bytes.size()));
             return bytes;
         }},
        {"old layout with metadata larger than the file",
         [] {
             ComposedFile file = OneObjectFile();
             file.version = 8;
             std::vector<uint8_t> bytes = ComposeFile(file);
             // The old layout keeps its metadata at the end of the file, so a size larger than the
             // file cannot be placed anywhere.
             SetBigEndian32(bytes, 0, uint32_t(bytes.size() + 1));
             return bytes;
         }},
        {"endianness 2",
         [] {
             ComposedFile file = OneObjectFile();
             // Endianness values 0 and 1 open in the other tests here; 2 is refused.
             file.endianness = 2;
             return ComposeFile(file);
         }},
    };
    for (const HeaderCase& c : cases)
    {
        // Cleared for each case, so lines from an earlier case are not counted against this one.
        ConsoleCapture::Clear();
        SerializedFile file;
        EXPECT_FALSE(Open(file, c.make())) << c.what;
        EXPECT_TRUE(ConsoleCapture::Lines().empty()) << c.what << ": " << ConsoleCapture::First();
    }
}

// Metadata damage is reported: exactly one corrupted-file line, preceded by one specific line for
// the cases that name one, and no records are kept afterwards.
TEST_F(SerializedFileHeader, DamagedMetadataIsReportedAsCorrupted)
{
    struct Case
    {
        const char* what;
        std::function<void(ComposedFile&)> damage;
        const char* firstMessage; // reported before the corrupted-file message, or null
    };
    const Case cases[] = {
        {"version 9 with metadata size 0", [](ComposedFile& f) { f.metadataSizeOverride = 0; }, nullptr},
        {"record one byte past the data end", [](ComposedFile& f) { f.objects[0].size += 1; }, nullptr},
        {"record start with its top bit set", [](ComposedFile& f) { f.objects[0].start = 0x80000000u; }, nullptr},
        {"unsorted object table",
         [](ComposedFile& f) {
             // Two records with the same start and size, 5 before 3, so only their order is wrong.
             ComposedObject second = f.objects[0];
             f.objects[0].pathID = 5;
             second.pathID = 3;
             f.objects.push_back(second);
         },
         nullptr},
        {"path ID twice",
         [](ComposedFile& f) { f.objects.push_back(f.objects[0]); }, nullptr},
        {"metadata cut short inside the object table", [](ComposedFile& f) { f.metadataSizeOverride = 40; }, nullptr},
        {"external path with ..",
         [](ComposedFile& f) {
             // A single external path that leaves the data folder makes the whole file fail, not
             // only that reference.
             FileIdentifier external;
             external.pathName = "../outside.assets";
             f.externals.push_back(external);
         },
         nullptr},
        {"absolute external path",
         [](ComposedFile& f) {
             FileIdentifier external;
             external.pathName = "/etc/passwd";
             f.externals.push_back(external);
         },
         nullptr},
        {"type trees declared", [](ComposedFile& f) { f.typeTreeCount = 1; },
         "Serialized file contains typetrees but the target can't use them. Will ignore typetrees."},
        {"another build target", [](ComposedFile& f) { f.platform = 5; },
         "The file can not be loaded because it was created for another build target that is not compatible with "
         "this platform.\nPlease make sure to build asset bundles using the build target platform that it is used "
         "by.\nFile's Build target is: 5\n"},
        {"engine version one character off", [](ComposedFile& f) { f.engineVersion = "4.3.4f2"; },
         "Invalid serialized file version. File: \"test.assets\". Expected version: 4.3.4f1. Actual version: "
         "4.3.4f2."},
        {"engine version with a newline and not 1", [](ComposedFile& f) { f.engineVersion = "4.3.4f1\n2"; },
         "Invalid serialized file version."},
        {"version 6 file with objects (no engine version stored)", [](ComposedFile& f) { f.version = 6; },
         "Actual version: ."},
    };
    for (const Case& c : cases)
    {
        ConsoleCapture::Clear();
        ComposedFile composed = OneObjectFile();
        c.damage(composed);
        SerializedFile file;
        EXPECT_FALSE(Open(file, ComposeFile(composed))) << c.what;
        // Two lines when a case names a specific first message, otherwise only the corrupted-file
        // line.
        const size_t expected = c.firstMessage != nullptr ? 2 : 1;
        const std::vector<std::string> lines = ConsoleCapture::Lines();
        // ASSERT, so lines[0] and lines.back() are never read from a shorter list.
        ASSERT_EQ(expected, lines.size()) << c.what;
        if (c.firstMessage != nullptr)
        {
            // Substring match, so a case may check just part of the message, such as the printed
            // actual version.
            EXPECT_NE(std::string::npos, lines[0].find(c.firstMessage)) << c.what << ": " << lines[0];
        }
        EXPECT_NE(std::string::npos, lines.back().find(kCorrupted)) << c.what << ": " << lines.back();
        // A failed open keeps no records even when the table was parsed before the failure.
        EXPECT_TRUE(file.GetObjectTable().empty()) << c.what;
    }
}

TEST_F(SerializedFileHeader, AcceptedVersionsAndLayoutsOpen)
{
    struct Case
    {
        const char* what;
        std::function<void(ComposedFile&)> change;
        uint32_t options;
    };
    // The engine version is only enforced for files that hold objects and are not opened as
    // built-in resources. The value with "\n1" appended passes, while "\n2" fails above. The
    // version 6 file that opens here as a built-in resource fails above without that option.
    const Case cases[] = {
        {"current file", [](ComposedFile&) {}, 0},
        {"engine version followed by a newline and 1", [](ComposedFile& f) { f.engineVersion = "4.3.4f1\n1"; }, 0},
        {"any engine version when the file holds no objects",
         [](ComposedFile& f) {
             f.engineVersion = "3.5.0";
             f.objects.clear();
             // The data is cleared as well, so the file is empty past its metadata.
             f.data.clear();
         },
         0},
        {"built-in resource file of another engine version", [](ComposedFile& f) { f.engineVersion = "4.2.0f4"; },
         kTransferFromBuiltinResource},
        {"version 6 built-in resource file", [](ComposedFile& f) { f.version = 6; }, kTransferFromBuiltinResource},
        {"version 8 layout with metadata at the end", [](ComposedFile& f) { f.version = 8; }, 0},
        {"version 4 built-in resource file", [](ComposedFile& f) { f.version = 4; }, kTransferFromBuiltinResource},
        {"version 0 read like version 2 to 4", [](ComposedFile& f) { f.version = 0; }, kTransferFromBuiltinResource},
    };
    for (const Case& c : cases)
    {
        ConsoleCapture::Clear();
        ComposedFile composed = OneObjectFile();
        c.change(composed);
        SerializedFile file;
        EXPECT_TRUE(Open(file, ComposeFile(composed), c.options)) << c.what;
        EXPECT_TRUE(ConsoleCapture::Lines().empty()) << c.what << ": " << ConsoleCapture::First();
        EXPECT_EQ(composed.objects.size(), file.GetObjectTable().size()) << c.what;
        // The stored version number is kept unchanged, 0 included, even though version 0 is read
        // like versions 2 to 4.
        EXPECT_EQ(composed.version, file.GetFormatVersion()) << c.what;
    }
}

TEST_F(SerializedFileHeader, MetadataFieldsAreKeptAsStored)
{
    ComposedFile composed = OneObjectFile();
    // With long IDs each path ID takes two words; only its low half, 5, is expected back.
    composed.longObjectIDs = true;
    composed.objects[0].pathID = 0x0000000100000005ll;
    // A record stored with class and type 1012 is expected back as 1011 in both fields.
    ComposedObject legacy;
    legacy.pathID = 9;
    legacy.classID = 1012;
    legacy.typeID = 1012;
    legacy.start = 0;
    legacy.size = 4;
    composed.objects.push_back(legacy);
    FileIdentifier external;
    external.pathName = "library/corvane default resources";
    external.type = 3;
    // Distinct GUID words, so reading them in the wrong order would change data[3] from 4.
    external.guid = {{1, 2, 3, 4}};
    composed.externals.push_back(external);
    external.pathName = "sharedassets0.assets";
    external.type = 0;
    composed.externals.push_back(external);

    SerializedFile file;
    ASSERT_TRUE(Open(file, ComposeFile(composed)));
    ASSERT_EQ(2u, file.GetObjectTable().size());
    EXPECT_EQ(5, file.GetObjectTable()[0].pathID);
    EXPECT_EQ(1011, file.GetClassID(9));
    EXPECT_EQ(1011, file.GetObjectTable()[1].typeID);
    EXPECT_EQ("4.3.4f1", file.GetEngineVersion());
    EXPECT_EQ(9, file.GetTargetPlatform());
    ASSERT_EQ(2u, file.GetExternalRefs().size());
    EXPECT_EQ("library/corvane default resources", file.GetExternalRefs()[0].pathName);
    EXPECT_EQ(3, file.GetExternalRefs()[0].type);
    EXPECT_EQ(4u, file.GetExternalRefs()[0].guid.data[3]);
    EXPECT_EQ("sharedassets0.assets", file.GetExternalRefs()[1].pathName);
    // Object starts are stored relative to the data offset and kept absolute.
    EXPECT_EQ(0u, file.GetObjectTable()[0].byteStart % 16);
    // The data follows the 20-byte header and the metadata, so no object can start at or before
    // byte 20.
    EXPECT_GT(file.GetObjectTable()[0].byteStart, 20u);

    // The same in a big-endian file: the second word of a long path ID is its low half.
    composed.endianness = 1;
    SerializedFile bigEndian;
    ASSERT_TRUE(Open(bigEndian, ComposeFile(composed)));
    EXPECT_EQ(5, bigEndian.GetObjectTable()[0].pathID);
    // The type is checked as well, because every metadata word of a big-endian file is swapped,
    // not only the path IDs.
    EXPECT_EQ(3, bigEndian.GetExternalRefs()[0].type);
}

// A pure function: ".." is refused only as a whole component, so "a..b/c" passes. Backslash counts
// as a separator, and a leading slash, backslash, drive letter or tilde is refused.
TEST(SerializedFileFormat, ExternalPathsMustStayInsideTheDataFolder)
{
    const struct
    {
        const char* path;
        bool safe;
    } cases[] = {
        {"sharedassets0.assets", true},
        {"library/corvane default resources", true},
        {"Resources/corvane_builtin_extra", true},
        {"", true},
        {"a..b/c", true},
        {"..", false},
        {"../mainData", false},
        {"Resources/../../x", false},
        {"Resources\\..\\x", false},
        {"/absolute", false},
        {"\\server\\share", false},
        {"C:/Windows", false},
        {"~/secret", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.safe, IsSafeExternalPathName(c.path)) << c.path;
}
