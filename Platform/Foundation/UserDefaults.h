// Stand-in for the platform's standard user defaults: typed values under text keys, kept in memory and written
// to one file on Synchronize. The file is replaced atomically, so a crash during a write leaves either the old or
// the new contents, never a mix. Keys and strings are byte strings: text that is not valid UTF-8 is stored and
// returned unchanged.
//
// Threads: any thread may use a store. m_Mutex guards the values and the path; m_WriteMutex orders whole writes,
// so that of two Synchronize calls the later snapshot is always the one left on disk.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class UserDefaults
{
public:
    // A stored value keeps the type code its setter gave it, as the platform's numbers do: "q" for integers,
    // "f" for floats, "d" for doubles; strings have no type code.
    struct Value
    {
        enum Kind
        {
            kNumber,
            kString,
        };
        Kind kind = kString;
        std::string typeCode; // numbers only
        int64_t integer = 0;  // numbers with an integer type code
        double real = 0.0;    // numbers with "f" or "d"
        std::string text;     // strings
    };

    // The process-wide store. Its file is set once at start-up (SetStandardPath); until then it lives in memory.
    static UserDefaults& Standard();
    static void SetStandardPath(const std::string& path);

    explicit UserDefaults(const std::string& path = std::string());

    // Reads the file named at construction; an absent file is an empty store. An unreadable file is reported and
    // leaves the store as it was. A damaged file is reported, moved aside to "<path>.damaged" (so that the next
    // write does not destroy what may still be recovered by hand) and leaves the store as it was. Temporary files
    // left beside the store's file by writers that died mid-write are removed.
    bool Load();
    // Writes every value to a temporary file beside the store's file, flushes it to disk and renames it over the
    // old one. Returns false (and reports) when any step fails; the old file is then unchanged.
    bool Synchronize();

    void SetInteger(const std::string& key, int64_t value);
    void SetFloat(const std::string& key, float value);
    void SetDouble(const std::string& key, double value);
    void SetString(const std::string& key, const std::string& value);
    // False when nothing is stored under the key.
    bool ValueForKey(const std::string& key, Value& out) const;
    void RemoveObjectForKey(const std::string& key);
    // The keys of every stored value, in key order.
    std::vector<std::string> Keys() const;

    const std::string& Path() const { return m_Path; }
    void SetPath(const std::string& path);

    // The serialized form, exposed for tests of the format.
    std::string Serialize() const;
    bool Deserialize(const std::string& data, std::string& error);

private:
    void Store(const std::string& key, const Value& value);
    void SetReal(const std::string& key, const char* typeCode, double value);

    std::string m_Path;
    // Guards m_Values and m_Path: the platform's defaults may be used from any thread.
    mutable std::mutex m_Mutex;
    // Held for a whole Synchronize (snapshot, write, rename); taken before m_Mutex, never inside it.
    std::mutex m_WriteMutex;
    std::map<std::string, Value> m_Values;
};
