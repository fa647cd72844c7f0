// The colour space that rendering works in. The player settings and the graphics capabilities feed it; materials,
// renderers and textures read it and convert colours with GammaToLinearSpace when it answers linear.
#pragma once

enum ColorSpace
{
    kUninitializedColorSpace = -1,
    kGammaColorSpace = 0,
    kLinearColorSpace = 1,
};

// The player settings register a query for their stored colour-space setting while they exist (null when they go
// away). Any thread may read it afterwards; registration happens on the main thread.
typedef int (*ColorSpaceSettingQuery)();
void SetPlayerSettingsColorSpaceQuery(ColorSpaceSettingQuery query);

// Set by the graphics device once its capabilities are known: linear rendering needs sRGB support.
void SetLinearColorSpaceSupported(bool supported);
bool IsLinearColorSpaceSupported();

// -1 without player settings; gamma while linear rendering is unsupported; else the stored setting.
int GetActiveColorSpace();
