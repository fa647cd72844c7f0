// The source of the targets that build the test binaries' precompiled headers; it has no code of its own.
