// Implementation of a test stand-in for an engine class whose code is written elsewhere: the class record, the
// serialization entry points and a Transfer of the base's fields followed by `FIELDS` (TRANSFER statements, or
// nothing). The stand-in's declaration uses REGISTER_DERIVED_CLASS and DECLARE_OBJECT_SERIALIZE as usual.
#pragma once

#define IMPLEMENT_STAND_IN_CLASS(NAME, FIELDS) \
    IMPLEMENT_CLASS(NAME) \
    IMPLEMENT_OBJECT_SERIALIZE(NAME) \
    template<class TransferFunction> \
    void NAME::Transfer(TransferFunction& transfer) \
    { \
        Super::Transfer(transfer); \
        FIELDS \
    }
