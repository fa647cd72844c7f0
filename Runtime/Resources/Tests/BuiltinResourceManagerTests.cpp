// The built-in resource table: lookups by class and name against a built-in resource file reached through its
// path remapping.
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/Tests/PersistenceTestSupport.h"
#include "Runtime/Resources/BuiltinResourceManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Testing/StandInClass.h"

namespace builtintest
{
// Stand-ins for the font and texture classes, which are written elsewhere.
#define ASSET_STAND_IN(NAME) \
    class NAME : public NamedObject \
    { \
        REGISTER_DERIVED_CLASS(NAME, NamedObject) \
        DECLARE_OBJECT_SERIALIZE() \
    public: \
        explicit NAME(MemoryLabel label, CreationMode mode = kCreateDefault) : NamedObject(label, mode) {} \
    }; \
    IMPLEMENT_STAND_IN_CLASS(NAME, )

// Each expansion declares a NamedObject subclass under the engine's class name. Once registered,
// the class names in the built-in table resolve to class IDs.
ASSET_STAND_IN(Font)
ASSET_STAND_IN(Texture2D)
ASSET_STAND_IN(Shader)
#undef ASSET_STAND_IN
} // namespace builtintest

using namespace builtintest;

namespace
{
class BuiltinResourceManagerTest : public PersistenceTest
{
protected:
    void RegisterMoreClasses() override
    {
        Font::RegisterClass();
        Texture2D::RegisterClass();
        Shader::RegisterClass();
    }

    void SetUp() override
    {
        PersistenceTest::SetUp();
        // The built-in table is process-wide and outlives a test. Clearing it in both SetUp and
        // TearDown keeps tests independent.
        GetBuiltinResourceManager().Clear();
        // The built-in resource file holds the font (10102) and its texture (10103); 10101 "Font.shader" is
        // registered but stored as a texture, 9002 is registered but absent.
        ASSERT_TRUE(CreateDirectory(Path("Data")));
        SerializedFileWriter writer;
        std::vector<Object*> made;
        // Names the object, keeps it for destruction, and writes it under the given path ID.
        auto add = [&](NamedObject* object, const char* name, int32_t pathID) {
            object->SetName(name);
            made.push_back(object);
            writer.AddObject(*object, pathID);
        };
        add(NewObjectFromCode<Font>(), "Arial", 10102);
        add(NewObjectFromCode<Texture2D>(), "Font Texture", 10103);
        // Path ID 10101 holds a Texture2D, while the table registers a shader under that ID.
        add(NewObjectFromCode<Texture2D>(), "Not a shader", 10101);
        ASSERT_TRUE(writer.WriteToFile(Path("Data/corvane default resources")));
        // The in-memory objects are destroyed, so whatever a lookup returns is loaded from the
        // written file.
        for (Object* object : made)
            DestroySingleObject(object);
        // Maps the stored built-in path onto the "Data/corvane default resources" file just
        // written under m_Folder.
        RegisterBuiltinResourceFiles(m_Folder);
    }

    void TearDown() override
    {
        GetBuiltinResourceManager().Clear();
        PersistenceTest::TearDown();
    }
};
} // namespace

TEST_F(BuiltinResourceManagerTest, NothingIsFoundBeforeInitialisation)
{
    // The table was cleared and nothing was registered, so the lookup finds no row and prints
    // nothing.
    EXPECT_EQ(nullptr, GetBuiltinResourceManager().GetResource(ClassID(Font), "Arial.ttf"));
    EXPECT_TRUE(ConsoleCapture::Messages().empty());
}

TEST_F(BuiltinResourceManagerTest, EqualNamesAreToldApartByClass)
{
    InitializeBuiltinResources();
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    // "Arial.ttf" is registered for both Font and Texture2D. The class chooses between path IDs
    // 10102 and 10103.
    Font* font = manager.GetResource<Font>("Arial.ttf");
    ASSERT_NE(nullptr, font);
    EXPECT_STREQ("Arial", font->GetName());
    Texture2D* texture = manager.GetResource<Texture2D>("Arial.ttf");
    ASSERT_NE(nullptr, texture);
    EXPECT_STREQ("Font Texture", texture->GetName());
    // Objects of a built-in resource file are hidden.
    EXPECT_EQ(15, font->GetHideFlags());
    // A repeated lookup returns the same loaded object.
    EXPECT_EQ(font, manager.GetResource<Font>("Arial.ttf"));
    // The reference stored in data files reaches the same object.
    EXPECT_EQ(font->GetInstanceID(),
              GetPersistentManager().GetInstanceIDFromPathAndFileID("Library/corvane default resources", 10102));
    EXPECT_TRUE(ConsoleCapture::Messages().empty());
}

TEST_F(BuiltinResourceManagerTest, UnknownNamesAreSilentAndUnloadableOnesReported)
{
    InitializeBuiltinResources();
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    // The first name is not registered at all. The second is registered only as a shader, so
    // asking for it as Texture2D finds no row. Both return null silently.
    EXPECT_EQ(nullptr, manager.GetResource(ClassID(Shader), "Normal-Diffuse.shader"));
    EXPECT_EQ(nullptr, manager.GetResource(ClassID(Texture2D), "Internal-GUITexture.shader"));
    EXPECT_TRUE(ConsoleCapture::Messages().empty());

    // The row exists, but its object is absent from the file, so the lookup reports the failure.
    EXPECT_EQ(nullptr, manager.GetResource(ClassID(Shader), "Internal-GUITexture.shader"));
    EXPECT_EQ(1, ConsoleCapture::Count(
                     "The resource Internal-GUITexture.shader could not be loaded from the resource file!"));
    // The capture is emptied so the next count covers only the Font.shader lookup.
    ConsoleCapture::Clear();
    EXPECT_EQ(nullptr, manager.GetResource(ClassID(Shader), "Font.shader")); // stored as another class
    EXPECT_EQ(1, ConsoleCapture::Count("The resource Font.shader could not be loaded from the resource file!"));
}

TEST_F(BuiltinResourceManagerTest, TableIsSortedByNameThenClass)
{
    InitializeBuiltinResources();
    const std::vector<BuiltinResourceManager::Resource>& resources = GetBuiltinResourceManager().GetResources();
    int count = 0;
    // Only the count output is used; the returned pointer is ignored.
    GetBuiltinResourceTable(count);
    ASSERT_EQ(size_t(count), resources.size());
    EXPECT_EQ(69, count);
    for (size_t i = 1; i < resources.size(); ++i)
    {
        const int order = std::strcmp(resources[i - 1].name, resources[i].name);
        EXPECT_TRUE(order < 0 || (order == 0 && resources[i - 1].classID <= resources[i].classID)) << i;
    }
    // "Arial.ttf" three times: the material (not registered here, so class -1), the texture, the font.
    EXPECT_STREQ("Arial.ttf", resources[2].name);
    EXPECT_EQ(-1, resources[0].classID);
    // The order of the three Arial.ttf rows follows from the IDs given to the material (-1,
    // unregistered), Texture2D and Font in this run.
    EXPECT_EQ(ClassID(Texture2D), resources[1].classID);
    EXPECT_EQ(ClassID(Font), resources[2].classID);
}

TEST_F(BuiltinResourceManagerTest, TheBuildsBuiltinResourceFilesOpen)
{
#ifdef CORVANE_PLAYER_APPLICATION_DIR
    // Runs only in builds that define the player application folder; all other builds skip.
    PersistentManager& manager = GetPersistentManager();
    // The fixture's remapping came first and is kept: start from a fresh one.
    manager.SetPathRemap("library/corvane default resources", "");
    manager.SetPathRemap("resources/corvane_builtin_extra", "");
    // The real application folder must hold both built-in files, and each must open through its
    // stored path without console output.
    RegisterBuiltinResourceFiles(CORVANE_PLAYER_APPLICATION_DIR);
    EXPECT_NE(nullptr, manager.GetSerializedFile("Library/corvane default resources"));
    EXPECT_NE(nullptr, manager.GetSerializedFile("Resources/corvane_builtin_extra"));
    EXPECT_TRUE(ConsoleCapture::Messages().empty());
#else
    GTEST_SKIP() << "this configuration does not make the built-in resource files";
#endif
}
