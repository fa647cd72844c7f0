// Which thread is the engine's main thread. Recorded at start-up; the logging and the scripting layer ask it.
#pragma once

// Makes the calling thread the main thread. Static initialisation records the process's first thread already.
void SetCurrentThreadAsMainThread();
bool CurrentThreadIsMainThread();
