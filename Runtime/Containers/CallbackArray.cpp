// Callback slots and the global callback lists.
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

GlobalCallbacks& GetGlobalCallbacks()
{
    // Built on first use, so that a module's static initialiser can register into it whatever the file order.
    static GlobalCallbacks callbacks;
    return callbacks;
}
