// dynamic_array: the engine's growable array {data, memory label, size, capacity}.
// A set top bit of the capacity word marks storage the array does not own (assign_external): it is never freed and
// is copied into owned storage on the first growth. Appending grows the capacity to twice its value (1 when empty);
// reserve grows it to exactly the count asked. Storage is allocated and freed under the array's label.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"

template <typename T, size_t Alignment = (alignof(T) > 16 ? alignof(T) : 16)>
class dynamic_array
{
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef size_t size_type;

    dynamic_array() : m_Data(nullptr), m_Label(kMemDynamicArray), m_Size(0), m_Capacity(0) {}
    explicit dynamic_array(MemoryLabel label) : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0) {}
    dynamic_array(size_t count, MemoryLabel label) : dynamic_array(label) { resize_initialized(count); }
    dynamic_array(size_t count, const T& value, MemoryLabel label) : dynamic_array(label)
    {
        resize_initialized(count, value);
    }
    dynamic_array(std::initializer_list<T> values, MemoryLabel label = kMemDynamicArray) : dynamic_array(label)
    {
        assign(values.begin(), values.end());
    }
    dynamic_array(const dynamic_array& other) : dynamic_array(other.m_Label) { assign(other.begin(), other.end()); }
    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }
    ~dynamic_array() { clear_dealloc(); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            clear_dealloc();
            m_Data = other.m_Data;
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }

    // Element access. Indices are the caller's responsibility, as with a plain array.
    T& operator[](size_t index) { return m_Data[index]; }
    const T& operator[](size_t index) const { return m_Data[index]; }
    T& front() { return m_Data[0]; }
    const T& front() const { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }
    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const { return m_Capacity & ~kNotOwnedBit; }
    bool owns_data() const { return (m_Capacity & kNotOwnedBit) == 0; }
    MemoryLabel get_memory_label() const { return m_Label; }
    // Only while the array holds no owned storage: the storage must be freed under the label it was taken with.
    void set_memory_label(MemoryLabel label)
    {
        if (m_Data == nullptr || !owns_data())
            m_Label = label;
    }

    void push_back(const T& value)
    {
        if (m_Size == capacity())
        {
            // value may live inside this array: copy it before the storage moves.
            T copy(value);
            grow();
            new (m_Data + m_Size) T(std::move(copy));
        }
        else
            new (m_Data + m_Size) T(value);
        ++m_Size;
    }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    template <typename... Args>
    T& emplace_back(Args&&... args)
    {
        if (m_Size == capacity())
        {
            T made(std::forward<Args>(args)...);
            grow();
            new (m_Data + m_Size) T(std::move(made));
        }
        else
            new (m_Data + m_Size) T(std::forward<Args>(args)...);
        return m_Data[m_Size++];
    }
    // Appends a default-initialised element (uninitialised for plain data) and returns it.
    T& push_back()
    {
        if (m_Size == capacity())
            grow();
        new (m_Data + m_Size) T;
        return m_Data[m_Size++];
    }
    void pop_back()
    {
        if (m_Size == 0)
            return;
        --m_Size;
        m_Data[m_Size].~T();
    }

    // Exact capacity: a request above the current capacity allocates exactly that many elements.
    void reserve(size_t count)
    {
        if (count > capacity())
            reallocate(count);
    }
    void resize_uninitialized(size_t count)
    {
        resize_with(count, [](T* p) { new (p) T; });
    }
    void resize_initialized(size_t count, const T& value = T())
    {
        resize_with(count, [&value](T* p) { new (p) T(value); });
    }
    void clear()
    {
        destroy_range(m_Data, m_Data + m_Size);
        m_Size = 0;
    }
    // Empties the array and gives back owned storage; external storage is only let go.
    void clear_dealloc()
    {
        clear();
        if (owns_data() && m_Data)
            FreeWithLabel(m_Data, m_Label);
        m_Data = nullptr;
        m_Capacity = 0;
    }
    void shrink_to_fit()
    {
        if (owns_data() && capacity() > m_Size)
        {
            if (m_Size == 0)
                clear_dealloc();
            else
                reallocate(m_Size);
        }
    }

    template <typename It>
    void assign(It first, It last)
    {
        clear();
        size_t count = static_cast<size_t>(std::distance(first, last));
        reserve(count);
        for (; first != last; ++first)
            new (m_Data + m_Size++) T(*first);
    }
    // Uses storage the array does not own (and will never free). Growth copies it into owned storage.
    void assign_external(T* begin, T* end)
    {
        clear_dealloc();
        m_Data = begin;
        m_Size = static_cast<size_t>(end - begin);
        m_Capacity = m_Size | kNotOwnedBit;
    }

    iterator insert(iterator position, const T& value) { return insert(position, &value, &value + 1); }
    iterator insert(iterator position, const T* first, const T* last)
    {
        size_t index = static_cast<size_t>(position - m_Data);
        size_t count = static_cast<size_t>(last - first);
        if (count == 0)
            return m_Data + index;
        // The inserted range may lie inside this array: copy it out before anything moves.
        dynamic_array<T, Alignment> copy(kMemTempAlloc);
        copy.reserve(count);
        for (const T* p = first; p != last; ++p)
            new (copy.m_Data + copy.m_Size++) T(*p);
        size_t needed = m_Size + count;
        if (needed > capacity())
            reallocate(std::max(needed, capacity() * 2));
        move_range_up(index, count);
        for (size_t i = 0; i < count; ++i)
            new (m_Data + index + i) T(std::move(copy.m_Data[i]));
        m_Size += count;
        return m_Data + index;
    }
    iterator erase(iterator position) { return erase(position, position + 1); }
    iterator erase(iterator first, iterator last)
    {
        size_t index = static_cast<size_t>(first - m_Data);
        size_t count = static_cast<size_t>(last - first);
        std::move(last, end(), first);
        destroy_range(end() - count, end());
        m_Size -= count;
        return m_Data + index;
    }

    void swap(dynamic_array& other) noexcept
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Label, other.m_Label);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

private:
    static constexpr size_t kNotOwnedBit = size_t(1) << (sizeof(size_t) * 8 - 1);

    void grow()
    {
        size_t current = capacity();
        reallocate(current == 0 ? 1 : current * 2);
    }

    template <typename Make>
    void resize_with(size_t count, Make make)
    {
        if (count > capacity())
            reallocate(count);
        for (size_t i = m_Size; i < count; ++i)
            make(m_Data + i);
        if (count < m_Size)
            destroy_range(m_Data + count, m_Data + m_Size);
        m_Size = count;
    }

    // A count whose byte size does not fit a size_t (a corrupt count read from a file, say) asks for the largest
    // size there is, which fails into the memory manager's out-of-memory stop instead of a short block.
    static size_t byte_size(size_t count)
    {
        return count > size_t(-1) / sizeof(T) ? size_t(-1) : count * sizeof(T);
    }

    // Moves the elements to storage of exactly newCapacity (never below the size).
    void reallocate(size_t newCapacity)
    {
        T* newData;
        if (std::is_trivially_copyable_v<T> && owns_data() && m_Data)
        {
            newData = static_cast<T*>(ReallocateWithLabel(m_Data, byte_size(newCapacity), Alignment, m_Label,
                                                          kAllocateOptionNone, "", __LINE__));
        }
        else
        {
            newData = static_cast<T*>(AllocateWithLabel(byte_size(newCapacity), m_Label, Alignment, "", __LINE__));
            for (size_t i = 0; i < m_Size; ++i)
            {
                new (newData + i) T(std::move(m_Data[i]));
                m_Data[i].~T();
            }
            if (owns_data() && m_Data)
                FreeWithLabel(m_Data, m_Label);
        }
        m_Data = newData;
        m_Capacity = newCapacity;
    }

    void move_range_up(size_t index, size_t count)
    {
        for (size_t i = m_Size; i > index; --i)
        {
            new (m_Data + i - 1 + count) T(std::move(m_Data[i - 1]));
            m_Data[i - 1].~T();
        }
    }

    static void destroy_range(T* first, T* last)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (; first != last; ++first)
                first->~T();
    }

    T* m_Data;
    MemoryLabel m_Label;
    size_t m_Size;
    size_t m_Capacity;
};
