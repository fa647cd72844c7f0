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

// The builder in files and text; DataBuilderJSON.h has the same in JSON values.

// Builds the file the text of a description describes (reports text that is not JSON, and every error in the
// description as "<name>: object '<object>' (<class>): field '<field>': <problem>"). False with `image` empty.
bool BuildSerializedFileFromText(const std::string& text, const std::string& descriptionName,
                                 dynamic_array<uint8_t>& image);
// Reads the description at `descriptionPath` and writes the file to `outputPath`.
bool BuildSerializedFileFromPath(const std::string& descriptionPath, const std::string& outputPath);
// The dump of the serialized file at `path` as the text the dump command prints. False (reported) as the dump fails.
bool DumpSerializedFileToText(const std::string& path, std::string& text);
