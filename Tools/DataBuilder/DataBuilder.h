// The data builder: JSON descriptions of objects in, serialized files out, through the engine's own classes and
// write path; and the dump that prints a serialized file as the same JSON. The description's form is explained in
// README.md beside this file.
//
// Main thread only: while it works the builder installs itself as the object core's persistent object source.
// Every class registered with the engine (and built into the program) can be built and dumped.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Containers/dynamic_array.h"
#include "Tools/DataBuilder/ObjectJSON.h"

// Builds the file an already parsed description describes. `descriptionName` names the description in messages.
// On an error in the description reports "<name>: object '<object>' (<class>): field '<field>': <problem>" (the
// parts that apply) and returns false with `image` empty.
bool BuildSerializedFile(const OrderedJSON& description, const std::string& descriptionName,
                         dynamic_array<uint8_t>& image);
// The same from the text of a description (reports text that is not JSON).
bool BuildSerializedFileFromText(const std::string& text, const std::string& descriptionName,
                                 dynamic_array<uint8_t>& image);
// Reads the description at `descriptionPath` and writes the file to `outputPath`.
bool BuildSerializedFileFromPath(const std::string& descriptionPath, const std::string& outputPath);

// The description of the serialized file in memory (`name` names it in messages), in the form the builder reads:
// every object with its class, path ID and all its fields. False (reported) for a file that does not open or an
// object that cannot be read back exactly.
bool DumpSerializedFileImage(const uint8_t* data, size_t size, const std::string& name, OrderedJSON& description);
bool DumpSerializedFileFromPath(const std::string& path, OrderedJSON& description);

// The text the dump command prints: two-space indentation, arrays and records that fit on one line kept on one line,
// a newline at the end.
std::string DescriptionToText(const OrderedJSON& description);
