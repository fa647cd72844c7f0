// How each field type is named and visited by the transfer visitors: basic values, strings, containers, pairs, and
// class types that describe themselves with DECLARE_TRANSFER.
//
// A Transfer routine names each field in order; one routine serves every visitor:
//
//     struct Hit
//     {
//         DECLARE_TRANSFER(Hit)
//         Vector3f point; float distance; bool fatal;
//     };
//     template<class TransferFunction> void Hit::Transfer(TransferFunction& transfer)
//     {
//         TRANSFER(point);
//         TRANSFER(distance);
//         transfer.Transfer(fatal, "fatal", kMetaCheckBox);
//         transfer.Align(); // a bool is followed by padding before the next aligned field
//     }
//
// The routine must be visible (usually in the header, or explicitly instantiated) for every visitor it is used with.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/TransferMetaFlags.h"

// Transfers a member under its own name.
#define TRANSFER(field) transfer.Transfer(field, #field)

// For class types transferred as fields. The type name is what type trees record.
#define DECLARE_TRANSFER(TypeName) \
    static const char* GetTypeString() { return #TypeName; } \
    static constexpr bool MightContainPPtr() { return true; } \
    static constexpr bool AllowTransferOptimization() { return false; } \
    template<class TransferFunction> \
    void Transfer(TransferFunction& transfer);

// For class types that hold no references, so the remap visitor can skip them.
#define DECLARE_TRANSFER_NO_PPTR(TypeName) \
    static const char* GetTypeString() { return #TypeName; } \
    static constexpr bool MightContainPPtr() { return false; } \
    static constexpr bool AllowTransferOptimization() { return false; } \
    template<class TransferFunction> \
    void Transfer(TransferFunction& transfer);

// For plain-data types whose memory layout is exactly their serialized layout (only 4-byte scalars, no padding,
// no bools), such as vectors of floats: arrays of them are read and written as one block of bytes.
#define DECLARE_TRANSFER_PLAIN_DATA(TypeName) \
    static const char* GetTypeString() { return #TypeName; } \
    static constexpr bool MightContainPPtr() { return false; } \
    static constexpr bool AllowTransferOptimization() { return true; } \
    template<class TransferFunction> \
    void Transfer(TransferFunction& transfer);

// The default: a class type that declared itself with one of the macros above.
template<class T, class Enable = void>
struct SerializeTraits
{
    static const char* GetTypeString(const void* = nullptr) { return T::GetTypeString(); }
    static constexpr bool MightContainPPtr() { return T::MightContainPPtr(); }
    static constexpr bool AllowTransferOptimization() { return T::AllowTransferOptimization(); }
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// Scalars: 1, 2, 4 or 8 bytes in the machine's (little-endian) order.
template<class T>
struct SerializeTraitsForBasicData
{
    static constexpr bool MightContainPPtr() { return false; }
    // bool is read through a byte so that a damaged file cannot produce a bool that is neither true nor false.
    static constexpr bool AllowTransferOptimization() { return !std::is_same_v<T, bool>; }
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

#define CORVANE_BASIC_SERIALIZE_TRAITS(Type, Name) \
    template<> \
    struct SerializeTraits<Type> : SerializeTraitsForBasicData<Type> \
    { \
        static const char* GetTypeString(const void* = nullptr) { return Name; } \
    };

CORVANE_BASIC_SERIALIZE_TRAITS(char, "char")
CORVANE_BASIC_SERIALIZE_TRAITS(signed char, "SInt8")
CORVANE_BASIC_SERIALIZE_TRAITS(unsigned char, "UInt8")
CORVANE_BASIC_SERIALIZE_TRAITS(short, "SInt16")
CORVANE_BASIC_SERIALIZE_TRAITS(unsigned short, "UInt16")
CORVANE_BASIC_SERIALIZE_TRAITS(int, "int")
CORVANE_BASIC_SERIALIZE_TRAITS(unsigned int, "unsigned int")
CORVANE_BASIC_SERIALIZE_TRAITS(long, "SInt64")
CORVANE_BASIC_SERIALIZE_TRAITS(unsigned long, "UInt64")
CORVANE_BASIC_SERIALIZE_TRAITS(long long, "SInt64")
CORVANE_BASIC_SERIALIZE_TRAITS(unsigned long long, "UInt64")
CORVANE_BASIC_SERIALIZE_TRAITS(float, "float")
CORVANE_BASIC_SERIALIZE_TRAITS(double, "double")
CORVANE_BASIC_SERIALIZE_TRAITS(bool, "bool")
#undef CORVANE_BASIC_SERIALIZE_TRAITS

// Enumerations are stored as an integer of their size: 4-byte enums as "int" (whatever unsigned type the compiler
// picked for a plain enum), smaller ones as their underlying type.
template<class T>
struct SerializeTraits<T, std::enable_if_t<std::is_enum_v<T>>>
{
    typedef std::conditional_t<sizeof(T) == 4, int32_t, std::underlying_type_t<T>> Underlying;
    static const char* GetTypeString(const void* = nullptr) { return SerializeTraits<Underlying>::GetTypeString(); }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        Underlying value = static_cast<Underlying>(data);
        transfer.TransferBasicData(value);
        if constexpr (TransferFunction::IsReading())
            data = static_cast<T>(value);
    }
};

// Whether a container's elements lie in one block that can be read and written as bytes.
template<class T>
struct IsContiguousContainer : std::false_type
{
};
template<class T, class A>
struct IsContiguousContainer<std::vector<T, A>> : std::bool_constant<!std::is_same_v<T, bool>>
{
};
template<class T, size_t Alignment>
struct IsContiguousContainer<dynamic_array<T, Alignment>> : std::true_type
{
};
template<class Tr, class A>
struct IsContiguousContainer<std::basic_string<char, Tr, A>> : std::true_type
{
};

// Arrays whose elements are one block of plain bytes: the binary visitors move them with one copy.
template<class Container>
constexpr bool CanTransferArrayAsBytes()
{
    return IsContiguousContainer<Container>::value &&
           SerializeTraits<typename Container::value_type>::AllowTransferOptimization();
}

// The element type a container is described and read with (map keys lose their const).
template<class T>
struct SerializedElementType
{
    typedef T type;
};
template<class K, class V>
struct SerializedElementType<std::pair<const K, V>>
{
    typedef std::pair<K, V> type;
};

// Sequences: (name, container type) > ("Array", "Array") > "size" and one "data" element; binary form: 4-byte
// element count, then the elements.
template<class Container>
struct SerializeTraitsForArray
{
    typedef typename SerializedElementType<typename Container::value_type>::type element_type;
    static constexpr bool MightContainPPtr() { return SerializeTraits<element_type>::MightContainPPtr(); }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

template<class T, class A>
struct SerializeTraits<std::vector<T, A>> : SerializeTraitsForArray<std::vector<T, A>>
{
    static const char* GetTypeString(const void* = nullptr) { return "vector"; }
};
// Described as "vector": the type tree should not depend on which growable array holds the data.
template<class T, size_t Alignment>
struct SerializeTraits<dynamic_array<T, Alignment>> : SerializeTraitsForArray<dynamic_array<T, Alignment>>
{
    static const char* GetTypeString(const void* = nullptr) { return "vector"; }
};
template<class T, class A>
struct SerializeTraits<std::list<T, A>> : SerializeTraitsForArray<std::list<T, A>>
{
    static const char* GetTypeString(const void* = nullptr) { return "list"; }
};
template<class T, class A>
struct SerializeTraits<std::deque<T, A>> : SerializeTraitsForArray<std::deque<T, A>>
{
    static const char* GetTypeString(const void* = nullptr) { return "deque"; }
};

// Sets and maps: the same form; reading inserts each element as it arrives.
template<class T, class C, class A>
struct SerializeTraits<std::set<T, C, A>> : SerializeTraitsForArray<std::set<T, C, A>>
{
    static const char* GetTypeString(const void* = nullptr) { return "set"; }
    template<class TransferFunction>
    static void Transfer(std::set<T, C, A>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleSet(data);
    }
};
template<class K, class V, class C, class A>
struct SerializeTraits<std::map<K, V, C, A>> : SerializeTraitsForArray<std::map<K, V, C, A>>
{
    static const char* GetTypeString(const void* = nullptr) { return "map"; }
    template<class TransferFunction>
    static void Transfer(std::map<K, V, C, A>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

// Strings: (name, "string") > ("Array", "Array", hidden) > "size", "data" ("char"), then padding to 4.
template<class Tr, class A>
struct SerializeTraits<std::basic_string<char, Tr, A>>
{
    static const char* GetTypeString(const void* = nullptr) { return "string"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    static void Transfer(std::basic_string<char, Tr, A>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kMetaHidden);
        transfer.Align();
    }
};

// Pairs: (name, "pair") > "first", "second".
template<class First, class Second>
struct SerializeTraits<std::pair<First, Second>>
{
    static const char* GetTypeString(const void* = nullptr) { return "pair"; }
    static constexpr bool MightContainPPtr()
    {
        return SerializeTraits<First>::MightContainPPtr() || SerializeTraits<Second>::MightContainPPtr();
    }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// Fills a container with `count` elements taken from resource-image bytes. Growable engine arrays reference the
// image in place (it lives as long as the file that owns it, and a later growth copies); other containers copy.
template<class Container>
inline void AssignFromResourceImage(Container& data, const void* bytes, size_t count)
{
    data.resize(count);
    if (count != 0)
        std::memcpy(data.data(), bytes, count * sizeof(typename Container::value_type));
}
template<class T, size_t Alignment>
inline void AssignFromResourceImage(dynamic_array<T, Alignment>& data, const void* bytes, size_t count)
{
    if (reinterpret_cast<uintptr_t>(bytes) % alignof(T) != 0)
    {
        data.resize_uninitialized(count);
        std::memcpy(data.data(), bytes, count * sizeof(T));
        return;
    }
    T* begin = static_cast<T*>(const_cast<void*>(bytes));
    data.assign_external(begin, begin + count);
}

// Resizes a container for reading `count` elements (contents unspecified until read).
template<class T, class A>
inline void ResizeForRead(std::vector<T, A>& data, size_t count)
{
    data.resize(count);
}
template<class T, size_t Alignment>
inline void ResizeForRead(dynamic_array<T, Alignment>& data, size_t count)
{
    data.resize_uninitialized(count);
}
template<class Tr, class A>
inline void ResizeForRead(std::basic_string<char, Tr, A>& data, size_t count)
{
    data.resize(count);
}

// Object references: type name "PPtr<ClassName>"; each visitor's TransferPPtr handles the pair (m_FileID, m_PathID).
template<class T>
class PPtr;
template<class T>
struct SerializeTraits<PPtr<T>>
{
    static const char* GetTypeString(const void* = nullptr) { return PPtr<T>::GetTypeString(); }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        transfer.TransferPPtr(data);
    }
};

// Cached references hold a pointer or an instance ID; they are stored exactly like the PPtr of their class.
template<class T>
class CachedPtr;
template<class T>
struct SerializeTraits<CachedPtr<T>>
{
    static const char* GetTypeString(const void* = nullptr)
    {
        static const std::string name = std::string("PPtr<") + T::GetClassStringStatic() + ">";
        return name.c_str();
    }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    static void Transfer(CachedPtr<T>& data, TransferFunction& transfer)
    {
        transfer.TransferPPtr(data);
    }
};
