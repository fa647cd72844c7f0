// The process-wide cursor record: the default cursor from the player settings and the current cursor. Created
// zeroed on first use, deleted at engine clean-up. Nothing in this engine draws a cursor; the record is kept for
// the settings and for readers to come. Main thread only.
#pragma once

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

    static CursorManager& Instance();
    static void Cleanup();

    // A null texture changes nothing; otherwise the default and the current cursor both become (texture, x, y) and
    // the changed flag is set.
    static void SetDefaultCursor(Object* texture, float hotspotX, float hotspotY);

    const Cursor& GetDefaultCursor() const { return m_Default; }
    const Cursor& GetCurrentCursor() const { return m_Current; }
    bool GetChanged() const { return m_Changed; }

private:
    Cursor m_Default;
    Cursor m_Current;
    bool m_Changed = false;
};
