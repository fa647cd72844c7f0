// One thread-local slot per object: every thread sees its own pointer, null until that thread sets it.
// Used where a value must be reached from code that cannot name a C++ thread_local (allocators, re-entry guards).
#pragma once

#include <pthread.h>

class ThreadSpecificValue
{
public:
    ThreadSpecificValue() { m_Valid = pthread_key_create(&m_Key, nullptr) == 0; }
    ~ThreadSpecificValue()
    {
        if (m_Valid)
            pthread_key_delete(m_Key);
    }
    ThreadSpecificValue(const ThreadSpecificValue&) = delete;
    ThreadSpecificValue& operator=(const ThreadSpecificValue&) = delete;

    void* GetValue() const { return m_Valid ? pthread_getspecific(m_Key) : nullptr; }
    // False when the process ran out of keys at construction or the value could not be stored.
    bool SetValue(void* value) { return m_Valid && pthread_setspecific(m_Key, value) == 0; }
    bool IsValid() const { return m_Valid; }

private:
    pthread_key_t m_Key{};
    bool m_Valid = false;
};
