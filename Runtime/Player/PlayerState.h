// What the start-up and shut-down units of the player share and no one else calls.
#pragma once

// The pause state set without messages or audio change (shut-down).
void SetPlayerPauseDirectly(int state);
// The screen manager's cursor counts as outside the window and cursor locking is off (pause and quit).
void ResetCursorState();
// CleanupEngine has undone the graphics start: the next engine start runs it again.
void MarkEngineGraphicsCleanedUp();
