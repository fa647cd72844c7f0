// The process-wide cursor record: the default cursor from the player settings, the current cursor and a table of
// cursors by texture. Created zeroed on first use, destroyed at engine clean-up. Nothing in this engine draws a
// cursor or fills the table; the record is kept for the settings and for readers to come. Main thread only.
#pragma once

#include <map>

class Object;

class CursorManager
{
public:
    struct Cursor
    {
        int textureInstanceID = 0;
        float hotspotX = 0.0f;
        float hotspotY = 0.0f;
    };

    // Cursors by texture instance ID. The entries own no memory.
    typedef std::map<int, Cursor> CursorMap;

    static CursorManager& Instance();
    // Frees the instance with its table, if there is one; afterwards there is none (a later Instance makes a fresh
    // one). No lock: it runs at shut-down, when nothing else uses the record.
    static void DestroyInstance();
    // The engine's clean-up step: DestroyInstance.
    static void Cleanup();
    static bool HasInstance();

    // A null texture changes nothing; otherwise the default and the current cursor both become (texture, x, y) and
    // the changed flag is set.
    static void SetDefaultCursor(Object* texture, float hotspotX, float hotspotY);

    const Cursor& GetDefaultCursor() const { return m_Default; }
    const Cursor& GetCurrentCursor() const { return m_Current; }
    bool GetChanged() const { return m_Changed; }
    CursorMap& GetCursorMap() { return m_Cursors; }

private:
    CursorMap m_Cursors;
    Cursor m_Default;
    Cursor m_Current;
    bool m_Changed = false;
};
