// Registration of EditorExtension (class 18).
#include "Runtime/BaseClasses/EditorExtension.h"

IMPLEMENT_CLASS(EditorExtension)
