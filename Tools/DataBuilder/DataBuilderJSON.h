// The data builder's interface in JSON values: build from a parsed description, dump to one, and the dump's text
// form. Callers that only need files and text use DataBuilder.h, which keeps the JSON header out of their units.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Containers/dynamic_array.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/ObjectJSON.h"

// Builds the file an already parsed description describes. `descriptionName` names the description in messages.
// On an error in the description reports "<name>: object '<object>' (<class>): field '<field>': <problem>" (the
// parts that apply) and returns false with `image` empty.
bool BuildSerializedFile(const OrderedJSON& description, const std::string& descriptionName,
                         dynamic_array<uint8_t>& image);

// The description of the serialized file in memory (`name` names it in messages), in the form the builder reads:
// every object with its class, path ID and all its fields. False (reported) for a file that does not open or an
// object that cannot be read back exactly.
bool DumpSerializedFileImage(const uint8_t* data, size_t size, const std::string& name, OrderedJSON& description);
bool DumpSerializedFileFromPath(const std::string& path, OrderedJSON& description);

// The text the dump command prints: two-space indentation, arrays and records that fit on one line kept on one line,
// a newline at the end.
std::string DescriptionToText(const OrderedJSON& description);
