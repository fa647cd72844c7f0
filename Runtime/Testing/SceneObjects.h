// Scene objects for tests and fuzz targets: game objects with a Transform, made from code.
#pragma once

class GameObject;

// A game object with a Transform, named, activated unless asked not to be.
GameObject* MakeGameObject(const char* name, bool active = true);

// For benchmarks, which keep one object core for the whole process: the first call initialises the object core,
// registers the scene-graph classes and then `registerMoreClasses` (when given), and starts the classes and
// messages; later calls do nothing.
void StartSceneCoreOnce(void (*registerMoreClasses)() = nullptr);
