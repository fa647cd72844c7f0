// dlsym on the handle of the running program.
#include "Platform/Linux/ProgramSymbols.h"

#include <dlfcn.h>

void* LookUpProgramSymbol(const char* name)
{
    static void* program = dlopen(nullptr, RTLD_NOW);
    if (program == nullptr || name == nullptr)
        return nullptr;
    return dlsym(program, name);
}
