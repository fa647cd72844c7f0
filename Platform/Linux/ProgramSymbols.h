// Symbols of the running program and the libraries it has loaded, looked up by name through the dynamic linker.
#pragma once

// The address of the named symbol in the running process, or null. The program's handle is opened once and kept.
void* LookUpProgramSymbol(const char* name);
