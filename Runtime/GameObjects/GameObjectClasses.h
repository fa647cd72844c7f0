// Start-up registration of the scene-graph classes (GameObject, Component, Transform) with the class registry.
#pragma once

// Registers the classes' callbacks; InitializeAllClasses then registers the classes, and the GameObject class's
// initialise and clean-up callbacks make and free the active-object lists. Once per engine start.
void RegisterGameObjectClasses();
