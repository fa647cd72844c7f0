// Small operations over the loaded scene that engine services and the script bindings call: the broadcast to every
// active game object, the tag and main-camera searches, component lookups over a hierarchy, the text form of an
// object, the tag lookup that raises a script error, the shader property name of a managed string, and the
// reset-and-wake of an object made from code. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ScriptingHost.h"

class Component;
class GameObject;
class MessageDescriptor;
class Object;

// Sends the message (argument of the given type and value) to every game object that is active in the hierarchy,
// in ascending instance-ID order. Game objects destroyed or deactivated by an earlier receiver are skipped; game
// objects created during the broadcast are not visited.
void SendMessageToAllGameObjects(const MessageDescriptor& message, int argumentType, intptr_t argumentValue);

// The first active game object of the tagged list whose tag number is the argument, or null (tag 0 finds nothing).
GameObject* FindGameObjectWithTag(int tag);
// Every such game object, appended in list order.
void FindGameObjectsWithTag(int tag, std::vector<GameObject*>& output);

// Over the active game objects tagged "MainCamera" (5), in list order, the first whose camera component (exactly
// class 20) exists and is enabled; null when none.
Component* FindMainCamera();

// ResetToDefaults, ResetFromBounds, then AwakeAfterLoad with the default mode: a freshly made object fitted to what
// it is attached to.
void ResetAndAwakeObject(Object& object);

// Starting with the game object and moving up its transform's parents, the first component of exactly the class.
Component* FindComponentInParents(GameObject& gameObject, int classID);

// "null", or "name (type)": the type is the script class's name for a script component, else "CorvaneEngine."
// followed by the registered class name.
std::string ObjectToString(Object* object);

// The tag number of a managed tag name. An unknown name raises "Tag: %s is not defined!" in the calling script;
// the host returns -1 after the raise only when it is one that returns (tests, no scripting).
int StringToTagThrowing(ScriptingStringPtr name);

// The shader property name ID of a managed string: -1 for null, else the name interned through the property name
// table (see SetPropertyNameInitFunction).
int ScriptingStringToPropertyName(ScriptingStringPtr name);

// FastPropertyName::Init: interns a shader property name and answers its ID. The shader system installs it; until
// then every name answers -1. Null restores that.
typedef int PropertyNameInitFunction(const char* name);
void SetPropertyNameInitFunction(PropertyNameInitFunction* function);
