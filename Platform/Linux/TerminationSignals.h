// The system's requests to end the program (SIGINT, SIGTERM), turned into a flag that the application's run loop
// reads between frames, so that the engine shuts down in order instead of dying inside a frame.
#pragma once

// Installs the handlers; a second call does nothing.
void InstallTerminationSignalHandlers();
// True once a termination signal has arrived.
bool IsTerminationRequested();
// Tests: raise or clear the flag as a signal would.
void SetTerminationRequested(bool requested);
