// Destroying an object after a delay in game time, through the delayed-call manager. Main thread only.
#pragma once

class Object;

// Schedules DestroyObjectImmediate (without force) for the object `delay` seconds from now (0: due at once) in the
// fixed-step and frame stages. A call whose object is gone by then is dropped.
void DestroyObjectDelayed(Object* object, float delay);
