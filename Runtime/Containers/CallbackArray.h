// CallbackArray: six hook slots (no arguments, no result) that modules register into and the engine invokes.
#pragma once

class CallbackArray
{
public:
    typedef void (*CallbackFunction)();
    enum { kMaxCallbacks = 6 };

    CallbackArray();
    // Fills the first empty slot; with every slot taken the function is dropped silently.
    void Register(CallbackFunction function);
    // Clears every slot holding the function.
    void Unregister(CallbackFunction function);
    // Calls the filled slots in slot order.
    void Invoke();

private:
    CallbackFunction m_Callbacks[kMaxCallbacks];
};
