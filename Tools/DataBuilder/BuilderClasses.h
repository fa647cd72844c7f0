// The engine classes the data builder can build and dump: the engine's class registrations (shared with the
// player), then the registry.
#pragma once

// Registers the classes of every area built into the data builder and initialises the class registry. Once.
void RegisterDataBuilderClasses();
