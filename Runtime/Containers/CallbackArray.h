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

// The engine's global callback lists: eight arrays, cleared at start-up. The engine invokes list 0 after every level
// load and list 2 when a level's objects have been destroyed.
struct GlobalCallbacks
{
    enum { kListCount = 8 };
    CallbackArray lists[kListCount];

    CallbackArray& operator[](int index) { return lists[index]; }
};
GlobalCallbacks& GetGlobalCallbacks();
