// Game-object creation for the script bindings: a new game object with a Transform, and adding a component by class
// name or by managed type, answering with the component's managed object. Main thread only.
#pragma once

#include "Runtime/BaseClasses/ScriptingHost.h"

class GameObject;

// A new active game object with a Transform, named "New Game Object" when no name (null) is given.
GameObject* CreateGameObjectWithTransform(const char* name);

// Adds the component named (an engine class, else a script class). The managed object of the new component, or
// null after logging why the add failed.
ScriptingObjectPtr AddComponentToGameObjectByName(GameObject& gameObject, const char* className);

// Adds a component of the managed type (a System.Type): a script behaviour for a class derived from the managed
// MonoBehaviour (with the class's registered script, or a new one when asked for or missing), else the engine class
// of the same name. The managed object of the new component, or null after logging why the add failed.
ScriptingObjectPtr AddComponentToGameObjectByType(GameObject& gameObject, ScriptingObjectPtr type,
                                                  bool alwaysCreateNewScript);
