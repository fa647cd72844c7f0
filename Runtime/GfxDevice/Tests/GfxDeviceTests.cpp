// The process-wide device slot and the null device: installing replaces and deletes, the null device is always
// valid, keeps the inside-frame flag and reads back opaque black.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/NullGfxDevice.h"

namespace
{
// Counts its deletions so that replacing the installed device can be checked.
class CountingDevice : public NullGfxDevice
{
public:
    explicit CountingDevice(int& deletions) : m_Deletions(deletions) {}
    ~CountingDevice() override { ++m_Deletions; }

private:
    int& m_Deletions;
};
} // namespace

TEST(GfxDevice, InstallingReplacesAndDeletesThePreviousDevice)
{
    int deletions = 0;
    EXPECT_FALSE(IsGfxDeviceCreated());
    CountingDevice* first = new CountingDevice(deletions);
    SetGfxDevice(first);
    EXPECT_TRUE(IsGfxDeviceCreated());
    EXPECT_EQ(first, GetGfxDevicePtr());
    // Installing the same device again must not delete it.
    SetGfxDevice(first);
    EXPECT_EQ(0, deletions);
    SetGfxDevice(new CountingDevice(deletions));
    EXPECT_EQ(1, deletions);
    DestroyGfxDevice();
    EXPECT_EQ(2, deletions);
    EXPECT_FALSE(IsGfxDeviceCreated());
    EXPECT_EQ(nullptr, GetGfxDevicePtr());
}

TEST(GfxDevice, NullDeviceIsAlwaysValidAndTracksTheFrame)
{
    NullGfxDevice* device = CreateNullGfxDevice();
    ASSERT_EQ(device, GetGfxDevicePtr());
    EXPECT_TRUE(device->IsValidState());
    EXPECT_TRUE(device->HandleInvalidState());
    EXPECT_FALSE(device->IsInsideFrame());
    device->BeginFrame();
    EXPECT_TRUE(device->IsInsideFrame());
    device->EndFrame();
    EXPECT_FALSE(device->IsInsideFrame());
    device->PresentFrame();
    device->InvalidateState();
    EXPECT_EQ(1, device->GetPresentCount());
    EXPECT_EQ(1, device->GetInvalidateCount());
    EXPECT_EQ(0, device->GetFlipFlag());
    DestroyGfxDevice();
}

TEST(GfxDevice, NullDeviceReadsBackOpaqueBlackAndRefusesBadSizes)
{
    NullGfxDevice device;
    std::vector<uint8_t> pixels(2 * 3 * 4, 0x55);
    ASSERT_TRUE(device.CaptureScreenshot(0, 0, 2, 3, pixels.data()));
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(i % 4 == 3 ? 255 : 0, pixels[i]) << i;
    EXPECT_FALSE(device.CaptureScreenshot(0, 0, 0, 3, pixels.data()));
    EXPECT_FALSE(device.CaptureScreenshot(0, 0, -1, 3, pixels.data()));
    EXPECT_FALSE(device.CaptureScreenshot(0, 0, 2, 3, nullptr));
}
