// The input manager as a stored manager: its axes written and read back, keys stored as names, the field layout
// the files carry, and what the consistency check does.
#include <gtest/gtest.h>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Each test gets two fresh managers, and each starts with the 15 default axes from its
// constructor. Members initialise in declaration order, so registration runs before either object
// is made.
class InputManagerSerialization : public ::testing::Test
{
protected:
    // The type tree's root is named from the class registry.
    bool registered = (InputManager::RegisterClass(), true);
    InputManager& written = *NewObjectFromCode<InputManager>();
    InputManager& read = *NewObjectFromCode<InputManager>();
    ~InputManagerSerialization() override
    {
        DestroySingleObject(&written);
        DestroySingleObject(&read);
    }

    void RoundTrip()
    {
        dynamic_array<uint8_t> buffer;
        WriteObjectToVector(written, &buffer);
        ReadObjectFromVector(&read, buffer);
    }
};

// Compares every serialized field of two axes. The index is printed with each failure so the axis
// can be found.
void ExpectSameAxis(const InputAxis& a, const InputAxis& b, size_t index)
{
    EXPECT_EQ(a.m_Name, b.m_Name) << index;
    EXPECT_EQ(a.descriptiveName, b.descriptiveName) << index;
    EXPECT_EQ(a.descriptiveNegativeName, b.descriptiveNegativeName) << index;
    EXPECT_EQ(a.positiveButton, b.positiveButton) << index;
    EXPECT_EQ(a.negativeButton, b.negativeButton) << index;
    EXPECT_EQ(a.altPositiveButton, b.altPositiveButton) << index;
    EXPECT_EQ(a.altNegativeButton, b.altNegativeButton) << index;
    EXPECT_EQ(a.gravity, b.gravity) << index;
    EXPECT_EQ(a.dead, b.dead) << index;
    EXPECT_EQ(a.sensitivity, b.sensitivity) << index;
    EXPECT_EQ(a.snap, b.snap) << index;
    EXPECT_EQ(a.invert, b.invert) << index;
    EXPECT_EQ(a.type, b.type) << index;
    EXPECT_EQ(a.axis, b.axis) << index;
    EXPECT_EQ(a.joyNum, b.joyNum) << index;
}
} // namespace

// After the custom axis is added, written holds 16 axes (15 defaults plus Custom), while read
// starts with 20. Equal sizes after the round trip show that reading replaces the list rather than
// appending to it or keeping the surplus.
TEST_F(InputManagerSerialization, AxesReadBackWholeAndReplaceTheList)
{
    InputAxis custom("Custom");
    custom.descriptiveName = "forward";
    custom.descriptiveNegativeName = "back";
    // Each key is given by name: "joystick 3 button 7" is 330 + 60 + 7 = 397, "f12" is 293 and
    // "[+]" is 270. The negative key 0 has no name, travels as an empty string and reads back as
    // 0.
    custom.MakeKeyAxis(StringToKey("joystick 3 button 7"), 0, StringToKey("f12"), StringToKey("[+]"));
    custom.joyNum = 3;
    custom.invert = true;
    custom.gravity = 0.25f;
    written.GetAxes().push_back(custom);
    // The reader starts with more axes than the data holds: the surplus goes.
    for (int i = 0; i < 5; ++i)
        read.GetAxes().push_back(InputAxis("Extra"));

    RoundTrip();
    ASSERT_EQ(written.GetAxes().size(), read.GetAxes().size());
    for (size_t i = 0; i < read.GetAxes().size(); ++i)
        ExpectSameAxis(written.GetAxes()[i], read.GetAxes()[i], i);
    EXPECT_EQ(StringToKey("joystick 3 button 7"), read.GetAxes().back().positiveButton);

    // An empty list also round-trips: read ends with no axes, even though it held axes before.
    written.GetAxes().clear();
    RoundTrip();
    EXPECT_TRUE(read.GetAxes().empty());
}

TEST_F(InputManagerSerialization, KeysAreStoredAsNamesAndUnknownNamesReadAsNoKey)
{
    // assign replaces the 15 defaults with one axis, so the buffer carries only these four keys.
    written.GetAxes().assign(1, InputAxis("Keys"));
    InputAxis& axis = written.GetAxes()[0];
    axis.positiveButton = StringToKey("left ctrl");
    axis.negativeButton = 0;
    axis.altPositiveButton = 569;  // the last joystick button
    axis.altNegativeButton = 1000; // no name: written empty

    dynamic_array<uint8_t> buffer;
    WriteObjectToVector(written, &buffer);
    // TransferKey writes each key as a string, so the names appear as plain text in the bytes.
    const std::string bytes(buffer.begin(), buffer.end());
    EXPECT_NE(std::string::npos, bytes.find("left ctrl"));
    EXPECT_NE(std::string::npos, bytes.find("joystick 11 button 19"));

    ReadObjectFromVector(&read, buffer);
    ASSERT_EQ(1u, read.GetAxes().size());
    // 306 is "left ctrl". The code 1000 comes back as 0 because it was written as an empty name.
    EXPECT_EQ(306, read.GetAxes()[0].positiveButton);
    EXPECT_EQ(0, read.GetAxes()[0].negativeButton);
    EXPECT_EQ(569, read.GetAxes()[0].altPositiveButton);
    EXPECT_EQ(0, read.GetAxes()[0].altNegativeButton);

    // A name that is not in the table (case matters) is no key.
    const std::string upper = "LEFT CTRL";
    std::string patched = bytes;
    // "LEFT CTRL" has the same 9 bytes as "left ctrl", so the stored string length still matches
    // and only the content changes.
    patched.replace(patched.find("left ctrl"), upper.size(), upper);
    dynamic_array<uint8_t> patchedBuffer;
    patchedBuffer.assign(reinterpret_cast<const uint8_t*>(patched.data()),
                         reinterpret_cast<const uint8_t*>(patched.data()) + patched.size());
    ReadObjectFromVector(&read, patchedBuffer);
    EXPECT_EQ(0, read.GetAxes()[0].positiveButton);
}

TEST_F(InputManagerSerialization, TypeTreeNamesTheFieldsInStreamOrder)
{
    TypeTree tree;
    GenerateTypeTree(written, tree);
    // Root version 1 and element version 3 come from the SetVersion calls in the two Transfer
    // functions.
    EXPECT_EQ("InputManager", std::string(tree.m_Type.c_str()));
    EXPECT_EQ(1, tree.m_Version);
    const TypeTree* axes = FindTypeTreeNode(tree, "m_Axes");
    ASSERT_NE(nullptr, axes);
    EXPECT_EQ("vector", std::string(axes->m_Type.c_str()));
    EXPECT_EQ(0x800u, axes->m_MetaFlag & 0x800u);
    const TypeTree* data = FindTypeTreeNode(tree, "m_Axes.Array.data");
    ASSERT_NE(nullptr, data);
    EXPECT_EQ("InputAxis", std::string(data->m_Type.c_str()));
    EXPECT_EQ(3, data->m_Version);

    // (The list's 0x800 is inherited by every node below it, so the fields' own flags are not told apart here.)
    const struct
    {
        const char* name;
        const char* type;
    } fields[] = {
        {"m_Name", "string"},         {"descriptiveName", "string"},   {"descriptiveNegativeName", "string"},
        {"negativeButton", "string"}, {"positiveButton", "string"},    {"altNegativeButton", "string"},
        {"altPositiveButton", "string"}, {"gravity", "float"},         {"dead", "float"},
        {"sensitivity", "float"},     {"snap", "bool"},                {"invert", "bool"},
        {"type", "int"},              {"axis", "int"},                 {"joyNum", "int"},
    };
    // There are 15 children, in exactly the order Transfer uses. The four key fields show as
    // "string" because TransferKey transfers the name, not the int.
    ASSERT_EQ(sizeof(fields) / sizeof(fields[0]), data->m_Children.size());
    for (size_t i = 0; i < data->m_Children.size(); ++i)
    {
        const TypeTree& child = *data->m_Children[i];
        EXPECT_EQ(fields[i].name, std::string(child.m_Name.c_str()));
        EXPECT_EQ(fields[i].type, std::string(child.m_Type.c_str())) << fields[i].name;
    }
    // The two bools are followed by padding, so "type" starts on a 4-byte boundary.
    EXPECT_NE(0u, data->m_Children[11]->m_MetaFlag & kMetaAlignAfter);
}

// Holds the right key, sets a reading on joystick row 2 and a mouse delta, then steps once so
// Horizontal moves off 0.
TEST_F(InputManagerSerialization, ConsistencyCheckClearsInputState)
{
    written.SetKeyState(StringToKey("right"), true);
    written.SetJoystickPosition(2, 3, 0.5f);
    written.SetMouseDelta(1.0f, 2.0f, 3.0f);
    written.ProcessInput(0.1f);
    ASSERT_NE(0.0f, written.GetAxis("Horizontal"));
    written.CheckConsistency();
    EXPECT_EQ(0.0f, written.GetAxis("Horizontal"));
    EXPECT_FALSE(written.GetKey(StringToKey("right")));
    EXPECT_EQ(0.0f, written.GetJoystickPosition(2, 3));
    EXPECT_EQ(0.0f, written.GetMouseDelta().x);
    // The check clears state but not configuration: all 15 axes remain.
    EXPECT_EQ(15u, written.GetAxes().size());
}
