// The data builder program:
//   DataBuilder build <description.json> <output file>   writes the serialized file a description describes
//   DataBuilder dump <serialized file> [<output.json>]    prints a serialized file as a description
// Exit status 0 on success, 1 on any error (reported on standard output through the engine's log).
#include <cstdio>
#include <fstream>
#include <string>

#include "Tools/DataBuilder/BuilderClasses.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: DataBuilder build <description.json> <output file>\n"
                         "       DataBuilder dump <serialized file> [<output.json>]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    RegisterDataBuilderClasses();
    if (command == "build" && argc == 4)
        return BuildSerializedFileFromPath(argv[2], argv[3]) ? 0 : 1;
    if (command == "dump" && (argc == 3 || argc == 4))
    {
        std::string text;
        if (!DumpSerializedFileToText(argv[2], text))
            return 1;
        if (argc == 3)
        {
            std::fwrite(text.data(), 1, text.size(), stdout);
            return 0;
        }
        std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out)
        {
            std::fprintf(stderr, "%s: cannot be written\n", argv[3]);
            return 1;
        }
        return 0;
    }
    return Usage();
}
