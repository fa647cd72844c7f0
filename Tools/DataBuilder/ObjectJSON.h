// JSON in and JSON out for any engine object: the object's fields by their serialized names, with no per-class code.
//
// Objects reach the transfer framework only through their four transfer hooks, so the conversions walk the type
// tree that the type-tree visitor records for the object and pair it with the bytes of the binary visitors:
//   JSON out: binary write (references as file-local pairs) -> bytes -> walked along the type tree -> JSON
//   JSON in:  JSON -> walked along the type tree -> bytes -> binary read into the object
// Field names, order, alignment and reference types all come from the class's own Transfer routine.
//
// JSON forms, by type-tree node:
//   integers, float, double   numbers (non-finite floats as "NaN", "Infinity", "-Infinity")
//   bool                      true / false
//   string                    a string; bytes that are not UTF-8 as {"base64": "..."}
//   TypelessData              a base64 string
//   arrays (vector, map, set) JSON arrays; map elements and pairs are {"first": ..., "second": ...}
//   PPtr<Class>               whatever the reference namer makes of (m_FileID, m_PathID); null for none
//   other nodes               an object of the node's fields
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class Object;
class TypeTree;

typedef nlohmann::ordered_json OrderedJSON;

// Turns file-local reference pairs into JSON values and back.
class JSONReferenceNames
{
public:
    virtual ~JSONReferenceNames() = default;
    virtual OrderedJSON NameReference(int32_t fileID, int32_t pathID) = 0;
    // `className` is the class the reference field holds ("Object" for any). False with a reason when the value
    // names nothing, or names an object of another class.
    virtual bool ResolveReference(const OrderedJSON& value, const std::string& className, int32_t& fileID,
                                  int32_t& pathID, std::string& error) = 0;
};

// JSON out: the fields of an object whose binary form (written with file references) is `data`.
bool DecodeFieldsToJSON(const TypeTree& root, const uint8_t* data, size_t size, JSONReferenceNames& names,
                        OrderedJSON& fields, std::string& error);
// JSON in: the binary form of the fields. Every field must be given, and nothing else.
bool EncodeFieldsFromJSON(const TypeTree& root, const OrderedJSON& fields, JSONReferenceNames& names,
                          std::vector<uint8_t>& data, std::string& error);
// A description may give only some fields: `given` is laid over `defaults` (objects of nested fields merge, every
// other value replaces). Every given key must name a field.
bool MergeFieldsOverDefaults(const TypeTree& root, const OrderedJSON& defaults, const OrderedJSON& given,
                             OrderedJSON& merged, std::string& error);

// The object's fields as JSON. References go through the object core's file identities (the installed persistent
// object source decides their pairs).
bool ObjectToJSON(Object& object, JSONReferenceNames& names, OrderedJSON& fields, std::string& error);
// Sets the object's fields from JSON (fields not given keep the values the object has now). The object's class
// must read exactly the bytes the fields make.
bool ObjectFromJSON(Object& object, const OrderedJSON& fields, JSONReferenceNames& names, std::string& error);

// Base64 (standard alphabet, padded) for byte runs that are not text.
std::string EncodeBase64(const uint8_t* data, size_t size);
bool DecodeBase64(const std::string& text, std::vector<uint8_t>& out);
