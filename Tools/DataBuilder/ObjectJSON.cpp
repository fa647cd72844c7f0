// JSON in and JSON out along type trees (see ObjectJSON.h for the forms).
//
// Sections: node kinds; scalars; JSON out (decoder); JSON in (encoder); merging over defaults; objects; base64.
#include "Tools/DataBuilder/ObjectJSON.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// ---------------------------------------------------------------------------------------------------------------
// Node kinds

enum ScalarKind
{
    // kNotScalar never appears in the table; it only fills a case in DecodeScalar and EncodeScalar
    // so that every enumerator is handled.
    kNotScalar,
    kBool,
    kSigned,
    kUnsigned,
    kFloat,
    kDouble,
};

// One row of the scalar table: the type name as a type tree spells it, how its bytes are read and
// written, and its width in bytes (1, 2, 4 or 8).
struct ScalarType
{
    const char* name;
    ScalarKind kind;
    int size;
};

// Lookup is by exact type name, so any spelling not listed here makes the leaf kUnsupportedNode,
// which is refused with a message rather than read with a guessed width.
const ScalarType kScalarTypes[] = {
    {"bool", kBool, 1},          {"char", kSigned, 1},       {"SInt8", kSigned, 1},   {"UInt8", kUnsigned, 1},
    {"SInt16", kSigned, 2},      {"short", kSigned, 2},      {"UInt16", kUnsigned, 2}, {"int", kSigned, 4},
    {"SInt32", kSigned, 4},      {"unsigned int", kUnsigned, 4}, {"UInt32", kUnsigned, 4}, {"SInt64", kSigned, 8},
    {"UInt64", kUnsigned, 8},    {"float", kFloat, 4},       {"double", kDouble, 8},
};

// Type trees keep their text under their own memory label; JSON keys are plain strings.
std::string NameOf(const TypeTree& node)
{
    return std::string(node.m_Name.data(), node.m_Name.size());
}

std::string TypeOf(const TypeTree& node)
{
    return std::string(node.m_Type.data(), node.m_Type.size());
}

// Only a leaf can be a scalar: a node with children never matches, even when its type name is in
// the table. The search is linear over the fifteen rows.
const ScalarType* FindScalarType(const TypeTree& node)
{
    if (!node.m_Children.empty())
        return nullptr;
    for (const ScalarType& type : kScalarTypes)
    {
        if (node.m_Type == type.name)
            return &type;
    }
    return nullptr;
}

// The kind decides both the JSON form and the byte layout. Decoder, Encoder, MinimumSize and Merge
// all branch on KindOf, so a new kind has to be handled in each of them.
enum NodeKind
{
    kScalarNode,
    kReferenceNode,   // PPtr<Class>: m_FileID, m_PathID
    kStringNode,      // string > Array of char
    kTypelessNode,    // TypelessData array of UInt8
    kArrayNode,       // Array: size, data
    kWrapperNode,     // a node whose one child is an array (vector, map, set...): stands for that array
    kStructNode,      // fields
    kUnsupportedNode, // a leaf of an unknown type
};

// The type must be longer than "PPtr<>" (six characters) so that ReferenceClassName always finds
// at least one character between the brackets. It must also have exactly the two ID children, by
// name. Other PPtr-like shapes fall through to struct handling.
bool IsReference(const TypeTree& node)
{
    return node.m_Type.size() > 6 && node.m_Type.compare(0, 5, "PPtr<") == 0 && node.m_Type.back() == '>' &&
           node.m_Children.size() == 2 && node.m_Children[0]->m_Name == "m_FileID" &&
           node.m_Children[1]->m_Name == "m_PathID";
}

// Order matters. Arrays are tested first because an array node has children yet must not become a
// struct. The string test comes before the wrapper test because a string is also a node with one
// array child. An array node must have exactly its size and data children; any other shape is
// refused as unsupported.
NodeKind KindOf(const TypeTree& node)
{
    if (node.m_IsArray != 0)
    {
        if (node.m_Children.size() != 2)
            return kUnsupportedNode;
        return node.m_Type == "TypelessData" ? kTypelessNode : kArrayNode;
    }
    if (node.m_Children.empty())
        return FindScalarType(node) != nullptr ? kScalarNode : kUnsupportedNode;
    if (IsReference(node))
        return kReferenceNode;
    if (node.m_Children.size() == 1 && node.m_Children[0]->m_IsArray != 0)
    {
        const TypeTree& array = *node.m_Children[0];
        if (node.m_Type == "string" && array.m_Children.size() == 2 && array.m_Children[1]->m_Type == "char")
            return kStringNode;
        return kWrapperNode;
    }
    return kStructNode;
}

// Strips "PPtr<", the closing ">" and one leading '$', so "PPtr<$Mesh>" gives "Mesh". The result
// is the class name the Encoder passes to ResolveReference.
std::string ReferenceClassName(const TypeTree& node)
{
    std::string name = TypeOf(node).substr(5, node.m_Type.size() - 6);
    if (!name.empty() && name[0] == '$')
        name.erase(0, 1);
    return name;
}

// Paths read like "m_Items[2].m_Name"; top-level fields get no leading dot because the root path
// is empty.
std::string ChildPath(const std::string& path, const std::string& name)
{
    return path.empty() ? name : path + "." + name;
}

std::string ElementPath(const std::string& path, size_t index)
{
    return path + "[" + std::to_string(index) + "]";
}

// An empty path means the problem concerns the whole object, so the "field" prefix is left off.
std::string FieldError(const std::string& path, const std::string& problem)
{
    return path.empty() ? problem : "field '" + path + "': " + problem;
}

// Smallest number of bytes one value of the node takes, so that a count can be checked against what remains.
size_t MinimumSize(const TypeTree& node)
{
    // Scalar widths are exact. A reference is its two 32-bit IDs. Every counted kind takes at
    // least its 4-byte count, since it may hold zero elements. Structs sum their children, and an
    // unsupported leaf adds nothing.
    switch (KindOf(node))
    {
    case kScalarNode:
        return size_t(FindScalarType(node)->size);
    case kReferenceNode:
        return 8;
    case kStringNode:
    case kTypelessNode:
    case kArrayNode:
    case kWrapperNode:
        return 4;
    default:
        break;
    }
    size_t size = 0;
    for (const TypeTree* child : node.m_Children)
        size += MinimumSize(*child);
    return size;
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF): what a JSON text may hold.
bool IsValidUTF8(const std::string& text)
{
    // Lead bytes 80 to C1 and F5 to FF are refused outright. Overlong E0 and F0 forms are caught
    // after the code point is assembled.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end)
    {
        const unsigned char c = *p;
        int extra;
        uint32_t codePoint;
        if (c < 0x80)
        {
            ++p;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF)
        {
            extra = 1;
            codePoint = c & 0x1F;
        }
        else if (c >= 0xE0 && c <= 0xEF)
        {
            extra = 2;
            codePoint = c & 0x0F;
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            extra = 3;
            codePoint = c & 0x07;
        }
        else
        {
            return false;
        }
        // A lead byte needs `extra` continuation bytes after it, so at least extra + 1 bytes must
        // remain. A 3-byte lead with only 2 bytes left has end - p equal to 2 and is refused.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i)
        {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (p[i] & 0x3F);
        }
        // ED A0 80 assembles to U+D800, a surrogate, and is refused. E0 80 80 assembles to 0,
        // which is below 0x800, and is refused as overlong.
        if ((extra == 2 && codePoint < 0x800) || (extra == 3 && (codePoint < 0x10000 || codePoint > 0x10FFFF)) ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Scalars

// The shortest decimal that reads back as the same float, so that 0.1f prints as 0.1.
OrderedJSON FloatToJSON(float value)
{
    // JSON has no NaN or infinity literals, so these become the three strings JSONToDouble accepts
    // back.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same float.
    // Parsing that text as a double stores 0.1 rather than 0.100000001490116..., which the JSON
    // writer prints short and EncodeScalar converts back to the same float.
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    double shortest = 0.0;
    std::from_chars(buffer, result.ptr, shortest);
    return shortest;
}

OrderedJSON DoubleToJSON(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    return value;
}

bool JSONToDouble(const OrderedJSON& value, double& out)
{
    // Any JSON number, integer or fractional, is accepted for a float or double field. The three
    // strings are the forms FloatToJSON and DoubleToJSON write for values JSON cannot hold.
    if (value.is_number())
    {
        out = value.get<double>();
        return true;
    }
    if (value.is_string())
    {
        const std::string& text = value.get_ref<const std::string&>();
        if (text == "NaN")
            out = std::numeric_limits<double>::quiet_NaN();
        else if (text == "Infinity")
            out = std::numeric_limits<double>::infinity();
        else if (text == "-Infinity")
            out = -std::numeric_limits<double>::infinity();
        else
            return false;
        return true;
    }
    return false;
}

const char* JSONTypeName(const OrderedJSON& value)
{
    // Used only in error messages; integers, signed or unsigned, fall to the default "a number".
    switch (value.type())
    {
    case OrderedJSON::value_t::null:
        return "null";
    case OrderedJSON::value_t::boolean:
        return "a boolean";
    case OrderedJSON::value_t::string:
        return "a string";
    case OrderedJSON::value_t::array:
        return "an array";
    case OrderedJSON::value_t::object:
        return "an object";
    case OrderedJSON::value_t::number_float:
        return "a fractional number";
    default:
        return "a number";
    }
}

// ---------------------------------------------------------------------------------------------------------------
// JSON out

class Decoder
{
public:
    // Reads one object's bytes front to back through m_Position, turning each field into JSON,
    // while `names` turns references into their JSON form. m_Error keeps the first failure, which
    // is the innermost one, since outer calls only pass false along.
    Decoder(const uint8_t* data, size_t size, JSONReferenceNames& names) : m_Data(data), m_Size(size), m_Names(names)
    {
    }

    // Fields come out in type tree order, the same order the Encoder writes them. Two children
    // with one name would collide as JSON keys, so the class is refused instead of one value being
    // lost.
    bool DecodeStruct(const TypeTree& node, OrderedJSON& out, const std::string& path)
    {
        out = OrderedJSON::object();
        for (const TypeTree* child : node.m_Children)
        {
            if (out.contains(NameOf(*child)))
                return Fail(FieldError(ChildPath(path, NameOf(*child)), "the class names two fields alike"));
            OrderedJSON value;
            if (!Decode(*child, value, ChildPath(path, NameOf(*child))))
                return false;
            out[NameOf(*child)] = std::move(value);
        }
        return true;
    }

    size_t GetPosition() const { return m_Position; }
    const std::string& GetError() const { return m_Error; }

private:
    // After a node flagged for alignment, the position rounds up to a multiple of 4 (13 becomes
    // 16). The clamp to m_Size keeps m_Position from passing the end, so the m_Size - m_Position
    // checks in Read and ReadCount do not wrap.
    bool Decode(const TypeTree& node, OrderedJSON& out, const std::string& path)
    {
        bool ok = true;
        switch (KindOf(node))
        {
        case kScalarNode:
            ok = DecodeScalar(*FindScalarType(node), out, path);
            break;
        case kReferenceNode:
        {
            int32_t fileID = 0;
            int32_t pathID = 0;
            // A reference is two little-endian 32-bit IDs; the pair goes to `names`, which gives
            // the JSON value stored for it.
            ok = Read(&fileID, 4, path) && Read(&pathID, 4, path);
            if (ok)
                out = m_Names.NameReference(fileID, pathID);
            break;
        }
        case kStringNode:
        {
            std::string text;
            // The character array carries its own alignment flag, separate from the string node's.
            // DecodeBytes applies the array's padding here, and Decode applies the node's padding
            // afterwards.
            ok = DecodeBytes(*node.m_Children[0], text, path);
            if (ok)
                out = IsValidUTF8(text) ? OrderedJSON(text)
                                        : OrderedJSON{{"base64", EncodeBase64(reinterpret_cast<const uint8_t*>(
                                                                                  text.data()),
                                                                              text.size())}};
            break;
        }
        case kTypelessNode:
        {
            std::string bytes;
            // Typeless data has no inner array: the node itself is the counted run, and its
            // alignment is applied at the end of Decode.
            ok = DecodeBytesOfArray(node, bytes, path);
            if (ok)
                out = EncodeBase64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            break;
        }
        case kArrayNode:
            ok = DecodeArray(node, out, path);
            break;
        case kWrapperNode:
            // A wrapper has no JSON shape of its own; its value is its one array child's, at the
            // same path.
            ok = Decode(*node.m_Children[0], out, path);
            break;
        case kStructNode:
            ok = DecodeStruct(node, out, path);
            break;
        case kUnsupportedNode:
            return Fail(FieldError(path, "values of type '" + TypeOf(node) + "' have no JSON form"));
        }
        if (ok && (node.m_MetaFlag & kMetaAlignAfter) != 0)
            m_Position = std::min(m_Size, (m_Position + 3) & ~size_t(3));
        return ok;
    }

    bool DecodeScalar(const ScalarType& type, OrderedJSON& out, const std::string& path)
    {
        // Zeroed to eight bytes so that any width can be copied into a 64-bit value, with the
        // unused high bytes staying zero.
        uint8_t bytes[8] = {};
        if (!Read(bytes, size_t(type.size), path))
            return false;
        switch (type.kind)
        {
        case kBool:
            out = bytes[0] != 0;
            break;
        case kSigned:
        {
            int64_t value = 0;
            // Narrow signed types are sign-extended through the matching integer type. The byte FF
            // gives -1 for SInt8, while in a UInt8 field the same byte gives 255 through the
            // unsigned branch.
            if (type.size == 1)
                value = int8_t(bytes[0]);
            else if (type.size == 2)
                value = int16_t(uint16_t(bytes[0] | (bytes[1] << 8)));
            else if (type.size == 4)
            {
                int32_t v;
                std::memcpy(&v, bytes, 4);
                value = v;
            }
            else
                std::memcpy(&value, bytes, 8);
            out = value;
            break;
        }
        case kUnsigned:
        {
            uint64_t value = 0;
            // Copying into the low bytes of a zeroed uint64_t relies on little-endian order, as
            // the Encoder's Append does.
            std::memcpy(&value, bytes, size_t(type.size));
            out = value;
            break;
        }
        case kFloat:
        {
            float value;
            std::memcpy(&value, bytes, 4);
            out = FloatToJSON(value);
            break;
        }
        case kDouble:
        {
            double value;
            std::memcpy(&value, bytes, 8);
            out = DoubleToJSON(value);
            break;
        }
        case kNotScalar:
            break;
        }
        return true;
    }

    bool ReadCount(const TypeTree& array, int32_t& count, const std::string& path)
    {
        if (!Read(&count, 4, path))
            return false;
        // Each element needs at least MinimumSize bytes, taken as at least 1 so that empty structs
        // do not divide by zero. A bad count is refused before any element is decoded or bytes are
        // copied: with 100 bytes left and 8-byte elements, counts above 12 fail, and so do
        // negative counts.
        const size_t minimum = std::max<size_t>(1, MinimumSize(*array.m_Children[1]));
        if (count < 0 || size_t(count) > (m_Size - m_Position) / minimum)
            return Fail(FieldError(path, FormatString("the element count %d does not fit the data", count)));
        return true;
    }

    // A counted run of single bytes (string characters, typeless data), with the array's own padding.
    bool DecodeBytesOfArray(const TypeTree& array, std::string& bytes, const std::string& path)
    {
        int32_t count = 0;
        if (!ReadCount(array, count, path))
            return false;
        // ReadCount has already proved that `count` bytes remain, since each element takes at
        // least one byte, so this copy stays inside the data.
        bytes.assign(reinterpret_cast<const char*>(m_Data + m_Position), size_t(count));
        m_Position += size_t(count);
        return true;
    }
    bool DecodeBytes(const TypeTree& array, std::string& bytes, const std::string& path)
    {
        if (!DecodeBytesOfArray(array, bytes, path))
            return false;
        if ((array.m_MetaFlag & kMetaAlignAfter) != 0)
            m_Position = std::min(m_Size, (m_Position + 3) & ~size_t(3));
        return true;
    }

    // Elements decode with the array's element node. The first bad element stops the decode, with
    // a path such as "m_List[3]".
    bool DecodeArray(const TypeTree& node, OrderedJSON& out, const std::string& path)
    {
        int32_t count = 0;
        if (!ReadCount(node, count, path))
            return false;
        out = OrderedJSON::array();
        const TypeTree& element = *node.m_Children[1];
        for (int32_t i = 0; i < count; ++i)
        {
            OrderedJSON value;
            if (!Decode(element, value, ElementPath(path, size_t(i))))
                return false;
            out.push_back(std::move(value));
        }
        return true;
    }

    bool Read(void* destination, size_t size, const std::string& path)
    {
        // The check is written as a subtraction so that a large size cannot overflow a sum.
        // m_Position never passes m_Size, so the subtraction itself does not wrap.
        if (size > m_Size - m_Position)
            return Fail(FieldError(path, "the data ends inside this field"));
        std::memcpy(destination, m_Data + m_Position, size);
        m_Position += size;
        return true;
    }

    bool Fail(const std::string& error)
    {
        if (m_Error.empty())
            m_Error = error;
        return false;
    }

    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    JSONReferenceNames& m_Names;
    std::string m_Error;
};

// ---------------------------------------------------------------------------------------------------------------
// JSON in

class Encoder
{
public:
    // Appends a struct's bytes to `out` in type tree order, mirroring Decoder, while `names` turns
    // JSON references back into file and path IDs.
    Encoder(std::vector<uint8_t>& out, JSONReferenceNames& names) : m_Out(out), m_Names(names) {}

    bool EncodeStruct(const TypeTree& node, const OrderedJSON& value, const std::string& path)
    {
        if (!value.is_object())
            return Expected(path, "an object of fields", value);
        // The first pass refuses keys the class does not have, so a misspelt field name is
        // reported rather than silently ignored.
        for (auto it = value.begin(); it != value.end(); ++it)
        {
            bool known = false;
            for (const TypeTree* child : node.m_Children)
                known = known || NameOf(*child) == it.key();
            if (!known)
                return Fail(FieldError(ChildPath(path, it.key()), "no such field in " + TypeOf(node)));
        }
        // The second pass writes in the tree's order, not the JSON key order, and needs every
        // field. ObjectFromJSON supplies the missing ones by merging over the object's current
        // values first.
        for (const TypeTree* child : node.m_Children)
        {
            auto it = value.find(NameOf(*child));
            if (it == value.end())
                return Fail(FieldError(ChildPath(path, NameOf(*child)), "missing"));
            if (!Encode(*child, *it, ChildPath(path, NameOf(*child))))
                return false;
        }
        return true;
    }

    const std::string& GetError() const { return m_Error; }

private:
    bool Encode(const TypeTree& node, const OrderedJSON& value, const std::string& path)
    {
        bool ok = true;
        switch (KindOf(node))
        {
        case kScalarNode:
            ok = EncodeScalar(*FindScalarType(node), value, path);
            break;
        case kReferenceNode:
        {
            int32_t fileID = 0;
            int32_t pathID = 0;
            std::string error;
            // The class name inside PPtr<> goes to ResolveReference with the JSON value, and any
            // error text it returns is reported at this field's path.
            if (!m_Names.ResolveReference(value, ReferenceClassName(node), fileID, pathID, error))
                return Fail(FieldError(path, error));
            Append(&fileID, 4);
            Append(&pathID, 4);
            break;
        }
        case kStringNode:
        {
            std::vector<uint8_t> bytes;
            if (value.is_string())
            {
                const std::string& text = value.get_ref<const std::string&>();
                bytes.assign(text.begin(), text.end());
            }
            else if (!(value.is_object() && value.size() == 1 && value.contains("base64") &&
                       value["base64"].is_string() && DecodeBase64(value["base64"].get<std::string>(), bytes)))
            {
                return Expected(path, "a string or {\"base64\": ...}", value);
            }
            AppendBytes(bytes);
            // Mirrors DecodeBytes: the character array's own padding goes right after the
            // characters, and the string node's padding is added at the end of Encode.
            if ((node.m_Children[0]->m_MetaFlag & kMetaAlignAfter) != 0)
                Align();
            break;
        }
        case kTypelessNode:
        {
            std::vector<uint8_t> bytes;
            if (!value.is_string() || !DecodeBase64(value.get<std::string>(), bytes))
                return Expected(path, "a base64 string", value);
            AppendBytes(bytes);
            break;
        }
        case kArrayNode:
        {
            if (!value.is_array())
                return Expected(path, "an array", value);
            const int32_t count = int32_t(value.size());
            Append(&count, 4);
            for (size_t i = 0; i < value.size(); ++i)
            {
                if (!Encode(*node.m_Children[1], value[i], ElementPath(path, i)))
                    return false;
            }
            break;
        }
        case kWrapperNode:
            ok = Encode(*node.m_Children[0], value, path);
            break;
        case kStructNode:
            ok = EncodeStruct(node, value, path);
            break;
        case kUnsupportedNode:
            return Fail(FieldError(path, "values of type '" + TypeOf(node) + "' have no JSON form"));
        }
        if (ok && (node.m_MetaFlag & kMetaAlignAfter) != 0)
            Align();
        return ok;
    }

    bool EncodeScalar(const ScalarType& type, const OrderedJSON& value, const std::string& path)
    {
        switch (type.kind)
        {
        case kBool:
        {
            if (!value.is_boolean())
                return Expected(path, "true or false", value);
            const uint8_t byte = value.get<bool>() ? 1 : 0;
            Append(&byte, 1);
            return true;
        }
        case kSigned:
        case kUnsigned:
        {
            // Only JSON integers are accepted, so 1.0 is refused for an int field even though its
            // value is whole.
            if (!value.is_number_integer())
                return Expected(path, "an integer", value);
            const int bits = type.size * 8;
            if (type.kind == kSigned)
            {
                // A JSON integer above INT64_MAX is held unsigned and would not survive
                // get<int64_t>, so it is refused first.
                if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
                    return OutOfRange(path, type);
                const int64_t v = value.get<int64_t>();
                // A signed field of `bits` bits holds -2^(bits-1) to 2^(bits-1)-1. SInt16
                // therefore accepts -32768 to 32767 and refuses 32768; 64-bit values need no test.
                if (bits < 64 && (v < -(int64_t(1) << (bits - 1)) || v >= (int64_t(1) << (bits - 1))))
                    return OutOfRange(path, type);
                Append(&v, size_t(type.size));
            }
            else
            {
                // A negative JSON integer is not held unsigned, so -1 is refused for an unsigned
                // field. Parsed non-negative integers and the uint64_t values the Decoder writes
                // both pass.
                if (!value.is_number_unsigned())
                    return OutOfRange(path, type);
                const uint64_t v = value.get<uint64_t>();
                // UInt8 accepts 0 to 255; 256 is not below 1 << 8 and is refused.
                if (bits < 64 && v >= (uint64_t(1) << bits))
                    return OutOfRange(path, type);
                // Append takes the low type.size bytes of v, which on this little-endian layout
                // are the value itself.
                Append(&v, size_t(type.size));
            }
            return true;
        }
        case kFloat:
        case kDouble:
        {
            double v = 0.0;
            if (!JSONToDouble(value, v))
                return Expected(path, "a number", value);
            if (type.kind == kDouble)
            {
                Append(&v, 8);
                return true;
            }
            // The shortest text of the largest float reads back as a double slightly above it, which still rounds
            // to that float: only values that would become infinite are out of range.
            const float f = float(v);
            if (std::isfinite(v) && std::isinf(f))
                return OutOfRange(path, type);
            Append(&f, 4);
            return true;
        }
        case kNotScalar:
            break;
        }
        return false;
    }

    // Little-endian: the low bytes of the value come first on this machine.
    void Append(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Out.insert(m_Out.end(), bytes, bytes + size);
    }
    void AppendBytes(const std::vector<uint8_t>& bytes)
    {
        // A counted byte run is a 32-bit count followed by the bytes, unpadded; callers align
        // afterwards where the tree asks.
        const int32_t count = int32_t(bytes.size());
        Append(&count, 4);
        m_Out.insert(m_Out.end(), bytes.begin(), bytes.end());
    }
    void Align()
    {
        // Pads with zeros up to a multiple of 4 counted from the start of `out`. This matches the
        // Decoder, which also counts its position from the start of the object's bytes.
        while (m_Out.size() % 4 != 0)
            m_Out.push_back(0);
    }

    bool Expected(const std::string& path, const char* what, const OrderedJSON& value)
    {
        return Fail(FieldError(path, std::string("expected ") + what + ", got " + JSONTypeName(value)));
    }
    bool OutOfRange(const std::string& path, const ScalarType& type)
    {
        return Fail(FieldError(path, std::string("the value does not fit a field of type ") + type.name));
    }
    bool Fail(const std::string& error)
    {
        if (m_Error.empty())
            m_Error = error;
        return false;
    }

    std::vector<uint8_t>& m_Out;
    JSONReferenceNames& m_Names;
    std::string m_Error;
};

// ---------------------------------------------------------------------------------------------------------------
// Merging over defaults

bool Merge(const TypeTree& node, const OrderedJSON& defaults, const OrderedJSON& given, OrderedJSON& out,
           const std::string& path, std::string& error)
{
    // Only structs merge field by field. Anything else, arrays included, takes the given value
    // whole, so a given array replaces the default array instead of merging element by element.
    if (KindOf(node) != kStructNode || !given.is_object() || !defaults.is_object())
    {
        out = given;
        return true;
    }
    // Starting from the defaults keeps every field the description leaves out, which is what lets
    // EncodeStruct demand every field.
    out = defaults;
    for (auto it = given.begin(); it != given.end(); ++it)
    {
        const TypeTree* field = nullptr;
        for (const TypeTree* child : node.m_Children)
        {
            if (NameOf(*child) == it.key())
                field = child;
        }
        if (field == nullptr)
        {
            error = FieldError(ChildPath(path, it.key()), "no such field in " + TypeOf(node));
            return false;
        }
        OrderedJSON merged;
        // A field missing from the defaults merges over null, and the first test above then takes
        // the given value unchanged.
        const OrderedJSON& fieldDefault = defaults.contains(it.key()) ? defaults[it.key()] : OrderedJSON();
        if (!Merge(*field, fieldDefault, *it, merged, ChildPath(path, it.key()), error))
            return false;
        out[it.key()] = std::move(merged);
    }
    return true;
}

// One set of options serves writing, reading and type tree generation, so the tree describes
// exactly the bytes the transfers produce and consume.
const uint32_t kJSONTransferOptions = kTransferFileReferences;
} // namespace

// The whole byte range must be consumed, since leftover bytes mean the tree and the data disagree.
// The message gives both counts, e.g. "the fields take 12 of the object's 16 bytes".
bool DecodeFieldsToJSON(const TypeTree& root, const uint8_t* data, size_t size, JSONReferenceNames& names,
                        OrderedJSON& fields, std::string& error)
{
    Decoder decoder(data, size, names);
    if (!decoder.DecodeStruct(root, fields, ""))
    {
        error = decoder.GetError();
        return false;
    }
    if (decoder.GetPosition() != size)
    {
        error = FormatString("the fields take %d of the object's %d bytes", int(decoder.GetPosition()), int(size));
        return false;
    }
    return true;
}

bool EncodeFieldsFromJSON(const TypeTree& root, const OrderedJSON& fields, JSONReferenceNames& names,
                          std::vector<uint8_t>& data, std::string& error)
{
    // The struct's bytes replace `data`; on failure `data` still holds whatever was appended
    // before the error.
    data.clear();
    Encoder encoder(data, names);
    if (!encoder.EncodeStruct(root, fields, ""))
    {
        error = encoder.GetError();
        return false;
    }
    return true;
}

bool MergeFieldsOverDefaults(const TypeTree& root, const OrderedJSON& defaults, const OrderedJSON& given,
                             OrderedJSON& merged, std::string& error)
{
    // The root must be an object here, because Merge would otherwise copy a non-object unchanged
    // and leave the encoder to report it.
    if (!given.is_object())
    {
        error = std::string("expected an object of fields, got ") + JSONTypeName(given);
        return false;
    }
    return Merge(root, defaults, given, merged, "", error);
}

// ---------------------------------------------------------------------------------------------------------------
// Objects

bool ObjectToJSON(Object& object, JSONReferenceNames& names, OrderedJSON& fields, std::string& error)
{
    // The object writes itself with the engine's binary transfer into memory. Its type tree then
    // turns those bytes into JSON, and a writer that does not end exactly at the buffer's end is
    // refused.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(kJSONTransferOptions);
    transfer.GetCachedWriter().InitWrite(sink);
    object.VirtualRedirectTransfer(transfer);
    const size_t position = transfer.GetCachedWriter().GetPosition();
    if (!transfer.GetCachedWriter().CompleteWriting() || position != bytes.size())
    {
        error = "the object could not be written";
        return false;
    }
    TypeTree tree;
    GenerateTypeTree(object, tree, kJSONTransferOptions);
    return DecodeFieldsToJSON(tree, bytes.data(), bytes.size(), names, fields, error);
}

bool ObjectFromJSON(Object& object, const OrderedJSON& fields, JSONReferenceNames& names, std::string& error)
{
    // Setting from JSON is a round trip: current fields become the defaults, the given fields
    // merge over them, the result is encoded, and the object reads those bytes back through its
    // own transfer. Fields the description omits keep whatever the object already holds.
    TypeTree tree;
    GenerateTypeTree(object, tree, kJSONTransferOptions);
    OrderedJSON current;
    if (!ObjectToJSON(object, names, current, error))
        return false;
    OrderedJSON merged;
    if (!MergeFieldsOverDefaults(tree, current, fields, merged, error))
        return false;
    std::vector<uint8_t> bytes;
    if (!EncodeFieldsFromJSON(tree, merged, names, bytes, error))
        return false;

    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(kJSONTransferOptions | kTransferFromSerializedFile);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    object.VirtualRedirectTransfer(transfer);
    // The read must stop exactly at the end of the encoded bytes; a class that reads a different
    // amount than its type tree describes is reported with both counts.
    const size_t end = transfer.GetCachedReader().End();
    if (end != bytes.size())
    {
        error = FormatString("the class read %d of the %d bytes its fields make", int(end), int(bytes.size()));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Base64

namespace
{
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c)
{
    // strchr would find the string's terminating NUL when c is 0 and give index 64, so a NUL
    // character is refused explicitly.
    const char* found = c != 0 ? std::strchr(kBase64Alphabet, c) : nullptr;
    return found != nullptr ? int(found - kBase64Alphabet) : -1;
}
} // namespace

std::string EncodeBase64(const uint8_t* data, size_t size)
{
    std::string out;
    // Four characters for every started group of three bytes, so 5 bytes give 8 characters.
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3)
    {
        const uint32_t b0 = data[i];
        const uint32_t b1 = i + 1 < size ? data[i + 1] : 0;
        const uint32_t b2 = i + 2 < size ? data[i + 2] : 0;
        const uint32_t triple = (b0 << 16) | (b1 << 8) | b2;
        out += kBase64Alphabet[(triple >> 18) & 63];
        out += kBase64Alphabet[(triple >> 12) & 63];
        // Missing bytes are zero in `triple`, and their characters become '='. The two bytes 01 02
        // give the indices 0, 16 and 8, followed by one '='.
        out += i + 1 < size ? kBase64Alphabet[(triple >> 6) & 63] : '=';
        out += i + 2 < size ? kBase64Alphabet[triple & 63] : '=';
    }
    return out;
}

bool DecodeBase64(const std::string& text, std::vector<uint8_t>& out)
{
    out.clear();
    // Only whole 4-character groups are accepted, so unpadded base64 is refused.
    if (text.size() % 4 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 4)
    {
        const bool last = i + 4 == text.size();
        int values[4];
        int padding = 0;
        for (int j = 0; j < 4; ++j)
        {
            const char c = text[i + size_t(j)];
            // '=' counts as padding only in the final group and only in its last two places. Once
            // padding starts, any later character other than '=' fails the decode, and so does '='
            // in an earlier place.
            if (c == '=' && last && j >= 2)
            {
                values[j] = 0;
                ++padding;
                continue;
            }
            if (padding != 0)
                return false;
            values[j] = Base64Value(c);
            if (values[j] < 0)
                return false;
        }
        const uint32_t triple = (uint32_t(values[0]) << 18) | (uint32_t(values[1]) << 12) |
                                (uint32_t(values[2]) << 6) | uint32_t(values[3]);
        out.push_back(uint8_t(triple >> 16));
        // "==" leaves one byte from the group and a single "=" leaves two, dropping the bytes the
        // encoder padded.
        if (padding < 2)
            out.push_back(uint8_t(triple >> 8));
        if (padding < 1)
            out.push_back(uint8_t(triple));
    }
    return true;
}
