// Which components a component needs on its game object, which it cannot share one with, and which may be added
// more than once; the removal check; creating game objects with a list of components. The tables are built from the
// class registry on the first query. Main thread only.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ScriptingHost.h"

class Component;
class GameObject;

// Required class IDs of a class, in order (empty when none).
const std::vector<int>& GetRequiredComponents(int classID);
// Class IDs a class conflicts with (empty when none).
const std::vector<int>& GetConflictingComponents(int classID);
// Whether one game object may hold several components of exactly this class.
bool AllowsMultipleComponents(int classID);
// Builds the three tables again from the class registry (they are built on first use; classes registered later
// need a rebuild).
void RebuildComponentRequirementTables();
// Installs the conflict-list query of GameObject::FindConflictingComponent and has the tables built again on the next
// query. The GameObject class's initialise callback runs it, once every class is registered.
void InitializeComponentRequirements();

// A non-abstract class passes; an abstract one fails with the list of concrete classes that would do.
bool CheckRequiredComponentIsConcrete(GameObject& gameObject, int requiredClassID, std::string* error);
// Whether the component may leave its game object without breaking a requirement of another component. On success
// the error text (when given) is emptied.
bool CanRemoveComponent(Component& component, std::string* error);
// Whether the component is of the managed type: its engine class's managed type, or a script component's script
// class, is the type or derives from it.
bool IsComponentOfScriptingType(Component& component, ScriptingClassPtr type);

// A new active game object with the named components added in order (failures are reported, the rest still added);
// null when a component's wake-up code destroyed the game object.
GameObject* CreateGameObject(const std::string& name, std::initializer_list<const char*> components);
GameObject* CreateGameObjectWithHideFlags(const std::string& name, bool activate, int hideFlags,
                                          std::initializer_list<const char*> components);
