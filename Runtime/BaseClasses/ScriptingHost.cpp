// The installed scripting host and the do-nothing host that serves until one is installed.
#include "Runtime/BaseClasses/ScriptingHost.h"

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// The base class itself is the do-nothing host; as a static object it outlives every install, so
// gScriptingHost can always fall back to it.
ScriptingHost gNoScriptingHost;
ScriptingHost* gScriptingHost = &gNoScriptingHost;
}

void ScriptingHost::RaiseCorvaneException(const char* text)
{
    ErrorString(text != nullptr ? text : "");
}

ScriptingHost& GetScriptingHost()
{
    return *gScriptingHost;
}

void SetScriptingHost(ScriptingHost* host)
{
    // Null puts the do-nothing host back, which keeps GetScriptingHost free to dereference without
    // a check.
    gScriptingHost = host != nullptr ? host : &gNoScriptingHost;
}

bool CopyASCIIUTF16(char* output, const uint16_t* units, int count)
{
    // A count of 0 or less writes nothing and answers true; when a unit of 128 or more is met, the
    // units before it are already copied.
    for (int i = 0; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
        output[i] = char(units[i]);
    }
    return true;
}
