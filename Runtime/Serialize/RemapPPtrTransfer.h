// The reference-remap visitor: visits only the object references of a Transfer routine and hands each instance ID
// to a functor, optionally storing the functor's answer back into the reference.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Serialize/TransferBase.h"

// Maps one instance ID; `metaFlags` are the remap visitor's current meta flags (the field's and its parents').
class GenerateIDFunctor
{
public:
    virtual int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};

class RemapPPtrTransfer : public TransferBase
{
public:
    // With `readPPtrs` (write-back) on, each mapped ID is stored back into its reference.
    RemapPPtrTransfer(uint32_t options, bool readPPtrs);

    static constexpr bool IsRemapPPtrTransfer() { return true; }

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_GenerateIDFunctor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_GenerateIDFunctor; }
    bool IsReadingPPtr() const { return m_ReadPPtrs; }

    // The top of the stack is (previous top | flags) and becomes current.
    void PushMetaFlag(TransferMetaFlags flags);
    void PopMetaFlag();
    TransferMetaFlags GetMetaFlags() const { return m_CachedMetaMaskStackTop; }

    template<class T>
    void Transfer(T& data, const char*, TransferMetaFlags metaFlags = kMetaNone)
    {
        if constexpr (SerializeTraits<T>::MightContainPPtr())
        {
            if (metaFlags != 0)
                PushMetaFlag(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            if (metaFlags != 0)
                PopMetaFlag();
        }
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char*, TransferMetaFlags metaFlags = kMetaNone)
    {
        Transfer(data, name, metaFlags);
    }

    template<class T>
    void TransferBasicData(T&)
    {
    }

    template<class T>
    void TransferSTLStyleArray(T& data, TransferMetaFlags = kMetaNone)
    {
        if constexpr (SerializeTraits<typename T::value_type>::MightContainPPtr())
        {
            for (auto& element : data)
                Transfer(element, "data");
        }
    }
    template<class T>
    void TransferSTLStyleSet(T& data, TransferMetaFlags = kMetaNone)
    {
        typedef typename T::value_type Element;
        if constexpr (SerializeTraits<Element>::MightContainPPtr())
        {
            // Elements of a set are its keys: remapped copies are re-inserted rather than changed in place.
            T remapped;
            for (const Element& element : data)
            {
                Element copy = element;
                Transfer(copy, "data");
                remapped.insert(std::move(copy));
            }
            if (m_ReadPPtrs)
                data.swap(remapped);
        }
    }
    template<class T>
    void TransferSTLStyleMap(T& data, TransferMetaFlags = kMetaNone)
    {
        typedef typename T::key_type Key;
        typedef typename T::mapped_type Value;
        if constexpr (SerializeTraits<Key>::MightContainPPtr())
        {
            T remapped;
            for (auto& element : data)
            {
                Key key = element.first;
                Transfer(key, "first");
                Transfer(element.second, "second");
                remapped.emplace(std::move(key), std::move(element.second));
            }
            if (m_ReadPPtrs)
                data.swap(remapped);
        }
        else if constexpr (SerializeTraits<Value>::MightContainPPtr())
        {
            for (auto& element : data)
                Transfer(element.second, "second");
        }
    }

    template<class PPtrType>
    void TransferPPtr(PPtrType& reference)
    {
        if (m_GenerateIDFunctor == nullptr)
            return;
        const int remapped = m_GenerateIDFunctor->GenerateInstanceID(reference.GetInstanceID(), m_CachedMetaMaskStackTop);
        if (m_ReadPPtrs)
            reference.SetInstanceID(remapped);
    }

    void TransferTypeless(uint32_t*, const char*, TransferMetaFlags = kMetaNone) {}
    void TransferTypelessData(uint32_t, void*, int = 0) {}
    void Align() {}

private:
    GenerateIDFunctor* m_GenerateIDFunctor = nullptr;
    std::vector<TransferMetaFlags> m_MetaMaskStack;
    TransferMetaFlags m_CachedMetaMaskStackTop = 0;
    bool m_ReadPPtrs;
};
