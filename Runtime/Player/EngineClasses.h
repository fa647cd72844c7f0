// The one list of the engine's class registrations, shared by the player's engine start and the data builder.
#pragma once

// Hands every area's class callbacks to the class registry, area by area in the engine's registration order. The
// registry runs them later in class-ID order (InitializeAllClasses, CallInitializeClassCallbacks). Once per engine
// start.
void RegisterEngineClasses();
