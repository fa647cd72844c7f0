// Scene objects for tests and fuzz targets: game objects with a Transform, made from code.
#pragma once

class GameObject;

// A game object with a Transform, named, activated unless asked not to be.
GameObject* MakeGameObject(const char* name, bool active = true);
