// The scripting manager: which assemblies are loaded, the messages of failed loads, class lookups by name, and its
// serialized form.
#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>

#include <filesystem>
#include <fstream>

#include "Runtime/Mono/ScriptingObjectLayout.h"
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Testing/ConsoleCapture.h"

namespace
{
// An empty fixture that gives these manager tests their own group name.
class MonoManagerLoading : public MonoManagerTest
{
};

// The temporary stream is closed at the end of this statement, so the file is complete before any
// manager opens it.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}
} // namespace

// Each case builds a manager from a name list and checks three things: the mask, whether the
// refusal message appeared, and that a list with no refusal prints nothing at all.
TEST_F(MonoManagerLoading, AvailableMaskTakesTheEngineAssemblyAndExistingPlainScriptAssemblies)
{
    const struct
    {
        std::vector<std::string> names;
        std::vector<bool> mask;
        bool refused;
    } cases[] = {
        {{}, {}, false},
        {{"CorvaneEngine.dll"}, {true}, false},
        // Index 1 is never loaded in the player, even when its file exists.
        {{"CorvaneEngine.dll", "HostTests.dll"}, {true, false}, false},
        {{"CorvaneEngine.dll", "CorvaneEditor.dll", "HostTests.dll"}, {true, false, true}, false},
        // A missing file is left out silently.
        {{"CorvaneEngine.dll", "CorvaneEditor.dll", "Missing.dll"}, {true, false, false}, false},
        // Names that reach outside "Managed" are refused with a message, even when the file exists.
        {{"CorvaneEngine.dll", "CorvaneEditor.dll", "../Managed/HostTests.dll"}, {true, false, false}, true},
        {{"CorvaneEngine.dll", "CorvaneEditor.dll", "/etc/passwd"}, {true, false, false}, true},
        {{"CorvaneEngine.dll", "CorvaneEditor.dll", ".."}, {true, false, false}, true},
    };
    for (const auto& c : cases)
    {
        // Cleared for each case, so a message left from an earlier list cannot pass or spoil this
        // one's checks.
        ConsoleCapture::Clear();
        MonoManager* manager = MakeManager(c.names);
        // The mask has one entry per listed name, in list order. The empty list gives an empty
        // mask.
        EXPECT_EQ(c.mask, manager->GetAvailableAssemblyMask()) << ::testing::PrintToString(c.names);
        EXPECT_EQ(c.refused, ConsoleCapture::Contains("is not a plain file name inside Managed; not loaded"))
            << ::testing::PrintToString(c.names);
        // With no refusal the console must stay empty, so even a missing file prints nothing.
        if (!c.refused)
        {
            EXPECT_EQ(0u, ConsoleCapture::Size()) << ConsoleCapture::Joined();
        }
        DestroySingleObject(manager);
    }
}

// LoadTestAssemblies lists the engine assembly, index 1 and HostTests.dll. So three slots are
// expected, with the middle one empty.
TEST_F(MonoManagerLoading, ReloadLoadsTheMaskedAssembliesAndPrintsItsLines)
{
    MonoManager* manager = LoadTestAssemblies();
    ASSERT_EQ(3, manager->GetAssemblyImageCount());
    EXPECT_NE(nullptr, manager->GetAssemblyImage(0));
    EXPECT_EQ(nullptr, manager->GetAssemblyImage(1));
    EXPECT_NE(nullptr, manager->GetAssemblyImage(2));
    const std::vector<std::string> lines = ConsoleCapture::Lines();
    const std::string managed = MonoTestDataFolder() + "/Managed/";
    const std::vector<std::string> expected = {
        "Begin MonoManager ReloadAssembly\n",
        "Loading " + managed + "CorvaneEngine.dll into Corvane Child Domain\n",
        "Loading " + managed + "HostTests.dll into Corvane Child Domain\n",
    };
    // Checked before lines[3] is read below, so a short capture fails here instead of indexing
    // past the end.
    ASSERT_GE(lines.size(), 4u) << ConsoleCapture::Joined();
    EXPECT_EQ(expected, std::vector<std::string>(lines.begin(), lines.begin() + 3));
    // A find result of 0 means the fourth line begins with this text. The rest of the line holds
    // the elapsed time and is not compared.
    EXPECT_EQ(0u, lines[3].find("- Completed reload, in ")) << lines[3];
    EXPECT_EQ(4u, lines.size()) << ConsoleCapture::Joined();
    // The engine object's two fields were found after the object header.
    EXPECT_EQ(sizeof(MonoObject), GetScriptingObjectLayout().instanceIDOffset);
    // cachedPtrOffset lies exactly one pointer past instanceIDOffset.
    EXPECT_EQ(sizeof(MonoObject) + sizeof(void*), GetScriptingObjectLayout().cachedPtrOffset);
}

TEST_F(MonoManagerLoading, ClassLookupsByName)
{
    MonoManager* manager = LoadTestAssemblies();
    // A class in both the core library and a script assembly is the core library's.
    MonoClass* version = manager->FindClass("System", "Version");
    ASSERT_NE(nullptr, version);
    // Finding the class in the core library's image shows that it won over any class of the same
    // name in a script assembly.
    EXPECT_EQ(mono_get_corlib(), mono_class_get_image(version));
    EXPECT_NE(nullptr, manager->FindClass("CorvaneHostTests", "Calls"));
    EXPECT_EQ(nullptr, manager->FindClass("CorvaneHostTests", "NoSuchClass"));

    // For a listed assembly name, GetScriptClass answers the same class as a plain lookup by
    // namespace and name.
    EXPECT_EQ(manager->FindClass("CorvaneHostTests", "Calls"),
              manager->GetScriptClass("HostTests.dll", "CorvaneHostTests", "Calls"));
    // A name not in the list is parsed as an assembly name and found among the loaded assemblies.
    EXPECT_EQ(mono_get_string_class(), manager->GetScriptClass("mscorlib", "System", "String"));
    // "NotLoaded" is neither listed nor among the loaded assemblies, so the answer is null.
    EXPECT_EQ(nullptr, manager->GetScriptClass("NotLoaded", "System", "String"));
    // Listed, but index 1 has no image.
    EXPECT_EQ(nullptr, manager->GetScriptClass("CorvaneEditor.dll", "CorvaneEngine", "Object"));

    EXPECT_NE(nullptr, manager->GetEngineClass("StackTraceUtility"));
    ConsoleCapture::Clear();
    // A true second argument makes a failed lookup silent, which the empty console confirms. The
    // default call below logs the crash warning instead.
    EXPECT_EQ(nullptr, manager->GetEngineClass("Missing", true));
    EXPECT_EQ(0u, ConsoleCapture::Size());
    EXPECT_EQ(nullptr, manager->GetEngineClass("Missing"));
    EXPECT_TRUE(ConsoleCapture::Contains(
        "Mono Class Missing couldn't be found! This might lead to random crashes later on!"));
    // The index is the image's slot in the name list. The core library has no slot, so its index
    // is -1.
    EXPECT_EQ(2, manager->GetAssemblyIndexFromImage(manager->GetAssemblyImage(2)));
    EXPECT_EQ(-1, manager->GetAssemblyIndexFromImage(mono_get_corlib()));
}

TEST_F(MonoManagerLoading, InvalidImageGivesBothMessagesAndTheOthersStillLoad)
{
    // The file begins with the two-byte executable signature and holds no assembly. It is listed
    // between good assemblies.
    WriteFile(MonoTestDataFolder() + "/Managed/Broken.dll", "MZ but no assembly");
    MonoManager* manager = MakeManager({"CorvaneEngine.dll", "CorvaneEditor.dll", "Broken.dll", "HostTests.dll"});
    ReloadAssemblyRecord record;
    // ReloadAssembly alone reports success. The failure messages come from EndReloadAssembly,
    // which is why the console is cleared between the two calls.
    ASSERT_EQ(MonoManager::kReloadSucceeded, manager->ReloadAssembly(record));
    ConsoleCapture::Clear();
    EXPECT_TRUE(manager->EndReloadAssembly(record, manager->GetAvailableAssemblyMask()));
    const std::string joined = ConsoleCapture::Joined();
    const size_t failed = joined.find("Failed loading assembly Managed/Broken.dll");
    const size_t logged = joined.find("Loading script assembly \"Managed/Broken.dll\" failed!");
    ASSERT_NE(std::string::npos, failed) << joined;
    ASSERT_NE(std::string::npos, logged) << joined;
    // The load failure is printed before the script-assembly failure message.
    EXPECT_LT(failed, logged);
    // Only the broken slot is empty. HostTests.dll, listed after it, still loads.
    EXPECT_EQ(nullptr, manager->GetAssemblyImage(2));
    EXPECT_NE(nullptr, manager->GetAssemblyImage(3));
}

TEST_F(MonoManagerLoading, FailedEngineAssemblyReturnsTwoWithEmptyTables)
{
    // One engine name is a missing file and the other reaches outside Managed. Both must fail in
    // the same way.
    for (const char* engine : {"Missing.dll", "../Managed/CorvaneEngine.dll"})
    {
        ConsoleCapture::Clear();
        MonoManager* manager = MakeManager({engine, "CorvaneEditor.dll", "HostTests.dll"});
        ReloadAssemblyRecord record;
        EXPECT_EQ(MonoManager::kEngineAssemblyFailed, manager->ReloadAssembly(record)) << engine;
        // Every slot stays empty, not just the engine's.
        for (int i = 0; i < manager->GetAssemblyImageCount(); ++i)
            EXPECT_EQ(nullptr, manager->GetAssemblyImage(i)) << engine;
        // The object layout stays unbound while the engine assembly is absent, and engine class
        // lookups answer null.
        EXPECT_EQ(nullptr, GetScriptingObjectLayout().objectClass);
        EXPECT_EQ(nullptr, manager->GetEngineClass("Object"));
        // No "Loading" line appears at all, so nothing was loaded once the engine assembly failed.
        EXPECT_FALSE(ConsoleCapture::Contains("into Corvane Child Domain")) << ConsoleCapture::Joined();
        DestroySingleObject(manager);
    }
    // A good engine assembly binds again.
    LoadTestAssemblies();
    // A later good load binds objectClass again, so a failed reload leaves nothing that blocks the
    // next one.
    EXPECT_NE(nullptr, GetScriptingObjectLayout().objectClass);
}

TEST_F(MonoManagerLoading, AssemblyNamesArePaddedToFourBytes)
{
    // A five-byte name makes the padding visible.
    MonoManager* manager = MakeManager({"abcde"});
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*manager, &bytes);
    // No scripts (4), one name (4), its length (4), its five bytes padded to eight.
    ASSERT_EQ(20u, bytes.size());
    // The first eight bytes are the two counts. Then comes the little-endian length 5, the five
    // bytes, and three zero bytes of padding.
    const uint8_t name[] = {5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0, 0, 0};
    EXPECT_EQ(0, memcmp(name, bytes.data() + 8, sizeof(name)));

    // The target already has a name and a runtime script. Reading replaces both instead of adding
    // to them.
    MonoManager* copy = MakeManager({"old"});
    copy->RegisterRuntimeScript(77);
    ReadObjectFromVector(copy, bytes);
    EXPECT_EQ(std::vector<std::string>{"abcde"}, copy->GetAssemblyNames());
    EXPECT_TRUE(copy->GetScripts().empty());
}

TEST_F(MonoManagerLoading, DamagedAssemblyFilesFailWithBothMessagesAndTheRestLoads)
{
    const std::string managed = MonoTestDataFolder() + "/Managed/";
    std::string good;
    {
        std::ifstream in(managed + "HostTests.dll", std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A native executable: a real program file, but no managed assembly.
    std::string elf;
    {
        std::ifstream in("/bin/true", std::ios::binary);
        elf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Four damaged files are used: an empty one, the first 200 bytes of a good assembly, its first
    // half, and the native executable.
    WriteFile(managed + "Empty.dll", "");
    WriteFile(managed + "Header.dll", good.substr(0, 200));
    WriteFile(managed + "Half.dll", good.substr(0, good.size() / 2));
    WriteFile(managed + "Native.dll", elf);
    for (const char* name : {"Empty.dll", "Header.dll", "Half.dll", "Native.dll"})
    {
        SCOPED_TRACE(name);
        ConsoleCapture::Clear();
        MonoManager* manager = MakeManager({"CorvaneEngine.dll", "CorvaneEditor.dll", name, "HostTests.dll"});
        ReloadAssemblyRecord record;
        // Each damaged file still lets ReloadAssembly succeed, and only its own slot ends up
        // empty.
        ASSERT_EQ(MonoManager::kReloadSucceeded, manager->ReloadAssembly(record));
        manager->EndReloadAssembly(record, manager->GetAvailableAssemblyMask());
        EXPECT_TRUE(ConsoleCapture::Contains(std::string("Loading script assembly \"Managed/") + name + "\" failed!"))
            << ConsoleCapture::Joined();
        EXPECT_EQ(nullptr, manager->GetAssemblyImage(2));
        EXPECT_NE(nullptr, manager->GetAssemblyImage(3));
        DestroySingleObject(manager);
    }
    // A name listed twice loads the same assembly at both places; a very long name is a missing file; a name
    // holding a NUL is refused (it would open a file of another name).
    ConsoleCapture::Clear();
    const std::string longName = std::string(5000, 'a') + ".dll";
    std::string withNul = "HostTests.dll";
    withNul += '\0';
    withNul += "/../x";
    MonoManager* twice =
        MakeManager({"CorvaneEngine.dll", "CorvaneEditor.dll", "HostTests.dll", "HostTests.dll", longName, withNul});
    // Both listings of HostTests.dll are available. The 5004-character name counts as a missing
    // file, and the name holding a NUL is refused.
    EXPECT_EQ((std::vector<bool>{true, false, true, true, false, false}), twice->GetAvailableAssemblyMask());
    // Exactly one refusal message is expected, from the NUL name only and not from the long name.
    EXPECT_EQ(1, ConsoleCapture::Count("is not a plain file name inside Managed; not loaded"))
        << ConsoleCapture::Joined();
    ReloadAssemblyRecord twiceRecord;
    ASSERT_EQ(MonoManager::kReloadSucceeded, twice->ReloadAssembly(twiceRecord));
    EXPECT_FALSE(twice->EndReloadAssembly(twiceRecord, twice->GetAvailableAssemblyMask()));
    EXPECT_NE(nullptr, twice->GetAssemblyImage(2));
    // The second listing shares the first one's image. Looking that image up gives the first
    // index, 2.
    EXPECT_EQ(twice->GetAssemblyImage(2), twice->GetAssemblyImage(3));
    EXPECT_EQ(2, twice->GetAssemblyIndexFromImage(twice->GetAssemblyImage(3)));
    DestroySingleObject(twice);

    // A folder of an assembly's name is no file: left out silently, like a missing one.
    std::filesystem::create_directories(managed + "Folder.dll");
    ConsoleCapture::Clear();
    MonoManager* manager = MakeManager({"CorvaneEngine.dll", "CorvaneEditor.dll", "Folder.dll", "HostTests.dll"});
    // The folder's slot is false, like a missing file's, and no message is printed.
    EXPECT_EQ((std::vector<bool>{true, false, false, true}), manager->GetAvailableAssemblyMask());
    EXPECT_EQ(0u, ConsoleCapture::Size()) << ConsoleCapture::Joined();
}
