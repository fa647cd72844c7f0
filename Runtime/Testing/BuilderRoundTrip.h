// Fixture of the round trips of engine classes through the data builder: a description builds a file, its dump
// builds back to the same bytes and dumps to the same description, and the file reads back into the engine's
// objects the way the loader reads them. Header only: the tests that use it link the builder already.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/SerializedFile/SerializedFile.h"
#include "Runtime/Testing/ConsoleCapture.h"
#include "Tools/DataBuilder/DataBuilderJSON.h"

class BuilderRoundTripTest : public ::testing::Test
{
protected:
    // The file name objects are read back from, and the instance ID the first of them gets (then every second).
    BuilderRoundTripTest(const char* readFileName, int firstReadInstanceID)
        : m_ReadFileName(readFileName), m_NextReadInstanceID(firstReadInstanceID)
    {
    }

    void SetUp() override { ConsoleCapture::Start(); }
    void TearDown() override
    {
        DestroyReadObjects();
        ConsoleCapture::Stop();
    }

    // Destroys what ReadBack read (TearDown does it too).
    void DestroyReadObjects()
    {
        for (Object* object : m_Read)
            DestroySingleObject(object);
        m_Read.clear();
    }

    static std::string FirstMessage() { return ConsoleCapture::First(); }

    // Builds the description of one object of the class, checks that its dump builds back to the same bytes and
    // dumps to the same description, and returns the file (the dumped fields through `dumpedFields`).
    dynamic_array<uint8_t> BuildAndCheck(const std::string& className, const OrderedJSON& fields,
                                         OrderedJSON* dumpedFields = nullptr)
    {
        OrderedJSON description = {{"objects", {{{"class", className}, {"pathID", 1}, {"fields", fields}}}}};
        dynamic_array<uint8_t> image;
        EXPECT_TRUE(BuildSerializedFile(description, className, image)) << FirstMessage();
        OrderedJSON dumped;
        EXPECT_TRUE(DumpSerializedFileImage(image.data(), image.size(), className, dumped)) << FirstMessage();
        if (dumped.is_null() || dumped["objects"].size() != 1)
        {
            ADD_FAILURE() << className << ": the dump holds no object";
            return image;
        }
        dynamic_array<uint8_t> again;
        EXPECT_TRUE(BuildSerializedFile(dumped, className, again)) << FirstMessage();
        EXPECT_EQ(Bytes(image), Bytes(again)) << className;
        OrderedJSON dumpedAgain;
        EXPECT_TRUE(DumpSerializedFileImage(again.data(), again.size(), className, dumpedAgain));
        EXPECT_EQ(Plain(dumped), Plain(dumpedAgain)) << className;
        if (dumpedFields != nullptr)
            *dumpedFields = dumped["objects"][0]["fields"];
        return image;
    }

    // Reads object 1 of the file the way the loader does: read, consistency check, after-load hook. The object is
    // destroyed when the test ends.
    template<class T>
    T* ReadBack(dynamic_array<uint8_t>& image)
    {
        SerializedFile file;
        uint8_t* block = image.data();
        EXPECT_TRUE(file.InitializeMemoryBlocks(m_ReadFileName, &block, image.size(), 0, 0));
        Object* object = nullptr;
        file.ReadObject(1, m_NextReadInstanceID, false, false, object);
        m_NextReadInstanceID += 2;
        if (object != nullptr)
            m_Read.push_back(object);
        if (object == nullptr || !object->IsDerivedFrom(T::GetClassIDStatic()))
        {
            ADD_FAILURE() << "object 1 did not read as " << T::GetClassStringStatic();
            return nullptr;
        }
        object->CheckConsistency();
        object->AwakeAfterLoad(kAwakeLoadedFromFile);
        return static_cast<T*>(object);
    }

    static std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& image)
    {
        return std::vector<uint8_t>(image.begin(), image.end());
    }
    // Key order aside: dumps compared as plain JSON.
    static nlohmann::json Plain(const OrderedJSON& value) { return nlohmann::json::parse(value.dump()); }

    std::vector<Object*> m_Read;

private:
    const char* m_ReadFileName;
    int m_NextReadInstanceID;
};
