// Destroying an object after a delay: a one-shot delayed call in the fixed-step and frame stages that destroys the
// object without force. The delayed-call manager drops the call when the object is gone by then.
#include "Runtime/GameCode/DelayedDestruction.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GameObjects/ObjectDestruction.h"

namespace
{
void DestroyWhenDue(Object* object, void* userData)
{
    (void)userData;
    DestroyObjectImmediate(object, false);
}
} // namespace

void DestroyObjectDelayed(Object* object, float delay)
{
    if (object == nullptr)
        return;
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (calls == nullptr)
    {
        ErrorStringObject("Can't destroy the object later: there is no delayed call manager.", object);
        return;
    }
    calls->Schedule(&DestroyWhenDue, object, delay, nullptr, 0.0f, nullptr,
                    DelayedCallManager::kRunFixedFrameRate | DelayedCallManager::kRunDynamicFrameRate);
}
