#include "Runtime/Containers/CallbackArray.h"

CallbackArray::CallbackArray()
{
    for (CallbackFunction& slot : m_Callbacks)
        slot = nullptr;
}

void CallbackArray::Register(CallbackFunction function)
{
    for (CallbackFunction& slot : m_Callbacks)
    {
        if (slot == nullptr)
        {
            slot = function;
            return;
        }
    }
}

void CallbackArray::Unregister(CallbackFunction function)
{
    for (CallbackFunction& slot : m_Callbacks)
        if (slot == function)
            slot = nullptr;
}

void CallbackArray::Invoke()
{
    for (CallbackFunction slot : m_Callbacks)
        if (slot)
            slot();
}
