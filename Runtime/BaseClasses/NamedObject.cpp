// Registration and naming of NamedObject (class 130, abstract).
#include "Runtime/BaseClasses/NamedObject.h"

#include <cstring>

IMPLEMENT_ABSTRACT_CLASS(NamedObject)

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (std::strcmp(m_Name.c_str(), name) == 0)
        return;
    m_Name.assign(name, GetMemoryLabel());
}
