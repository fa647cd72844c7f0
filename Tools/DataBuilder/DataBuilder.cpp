// The data builder's two directions: description -> objects -> serialized file, and serialized file -> objects ->
// description. Both go through a session that names the file's objects and the objects of its external files.
#include "Tools/DataBuilder/DataBuilderJSON.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PersistentObjectSource.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/SerializedFile/SerializedFile.h"
#include "Runtime/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace
{
// These are the only keys accepted at each level of a description. CheckKeys refuses any other, so
// a misspelt key fails the build instead of being ignored.
const char* const kTopLevelKeys[] = {"version", "platform", "externals", "objects"};
const char* const kObjectKeys[] = {"name", "class", "pathID", "fields"};
const char* const kExternalKeys[] = {"path", "guid", "type"};

// One object of the file being built or dumped. pathID is its identity inside the file and
// instanceID its identity among live objects. fields points into the description and is set only
// when building, so the description must outlive the session.
struct LocalObject
{
    std::string name;
    int classID = 0;
    int32_t pathID = 0;
    int instanceID = 0;
    Object* object = nullptr;
    const OrderedJSON* fields = nullptr;
};

// The name given to objects that have none: the class name, '#' and the path ID, e.g. "<class>#3".
// A dump prints no names, so a rebuild produces the same names that its references use.
std::string DefaultObjectName(int classID, int32_t pathID)
{
    return Object::ClassIDToString(classID) + "#" + std::to_string(pathID);
}

// The identities of one file while it is built or dumped: its own objects by path ID, and the objects of its
// external files, which exist only as instance IDs standing for (file ID, path ID). Installed as the object core's
// persistent object source for the session's length.
class DataSession : public PersistentObjectSource, public JSONReferenceNames
{
public:
    // The constructor saves the current persistent object source and installs the session in its
    // place. The destructor restores the saved one, so sessions must end in reverse order of
    // creation.
    DataSession() : m_Previous(GetPersistentObjectSource()) { SetPersistentObjectSource(this); }
    // Every object the session created or read is destroyed before the previous source returns, on
    // any return path of its owner.
    ~DataSession() override
    {
        for (LocalObject& local : m_Locals)
        {
            if (local.object != nullptr)
                DestroySingleObject(local.object);
        }
        SetPersistentObjectSource(m_Previous);
    }

    std::vector<LocalObject>& Locals() { return m_Locals; }
    std::vector<FileIdentifier>& Externals() { return m_Externals; }
    const std::map<std::pair<int32_t, int32_t>, int>& ExternalObjects() const { return m_ExternalObjects; }

    // An instance ID no live object has, for a local object of a dumped file or an external object.
    int NewInstanceID()
    {
        while (Object::LookupObjectByInstanceID(m_NextID) != nullptr)
            m_NextID += 2;
        const int id = m_NextID;
        m_NextID += 2;
        return id;
    }

    // Index of the local object (name, path ID or instance ID), -1 when there is none.
    int FindByName(const std::string& name) const
    {
        auto it = m_ByName.find(name);
        return it != m_ByName.end() ? it->second : -1;
    }
    int FindByPathID(int32_t pathID) const
    {
        auto it = m_ByPathID.find(pathID);
        return it != m_ByPathID.end() ? it->second : -1;
    }
    // Rebuilds the three lookup maps from m_Locals. If names or path IDs repeat, the later index
    // wins, which is why ReadObjectList refuses duplicates first. Instance ID 0 means no object
    // yet and is not indexed.
    void Index()
    {
        m_ByName.clear();
        m_ByPathID.clear();
        m_ByInstanceID.clear();
        for (size_t i = 0; i < m_Locals.size(); ++i)
        {
            m_ByName[m_Locals[i].name] = int(i);
            m_ByPathID[m_Locals[i].pathID] = int(i);
            if (m_Locals[i].instanceID != 0)
                m_ByInstanceID[m_Locals[i].instanceID] = int(i);
        }
    }

    // PersistentObjectSource: the session's objects are never loaded from anywhere.
    Object* LoadFromFile(int) override { return nullptr; }
    Object* ReadObjectOnLoadingThread(int) override { return nullptr; }
    bool IsObjectAvailable(int) override { return false; }
    void DetachObjectFromFile(int, int) override {}
    // Turns an instance ID into this file's identifiers. A local object gives file index 0 and its
    // path ID, and an external one gives its recorded (file index, path ID) pair. An unknown ID
    // leaves the identifier default-constructed.
    LocalSerializedObjectIdentifier InstanceIDToLocalIdentifierInFile(int instanceID) override
    {
        LocalSerializedObjectIdentifier identifier;
        auto local = m_ByInstanceID.find(instanceID);
        if (local != m_ByInstanceID.end())
        {
            identifier.localIdentifierInFile = m_Locals[size_t(local->second)].pathID;
            return identifier;
        }
        auto external = m_ExternalByInstanceID.find(instanceID);
        if (external != m_ExternalByInstanceID.end())
        {
            identifier.localSerializedFileIndex = external->second.first;
            identifier.localIdentifierInFile = external->second.second;
        }
        return identifier;
    }
    // Path ID 0 is a null reference. Any other pair is remembered both ways the first time it is
    // met, so the same pair always gives the same instance ID and turning that ID back gives the
    // pair again.
    int LocalIdentifierInFileToInstanceID(const LocalSerializedObjectIdentifier& identifier) override
    {
        if (identifier.localIdentifierInFile == 0)
            return 0;
        if (identifier.localSerializedFileIndex == 0)
        {
            const int index = FindByPathID(identifier.localIdentifierInFile);
            if (index >= 0)
                return m_Locals[size_t(index)].instanceID;
        }
        // Anything else (an external object, or a local path ID the file does not hold) keeps its pair through a
        // stand-in ID, so that the dump can print exactly what the file says.
        const std::pair<int32_t, int32_t> key(identifier.localSerializedFileIndex, identifier.localIdentifierInFile);
        auto it = m_ExternalObjects.find(key);
        if (it != m_ExternalObjects.end())
            return it->second;
        const int id = NewInstanceID();
        m_ExternalObjects[key] = id;
        m_ExternalByInstanceID[id] = key;
        return id;
    }

    // JSONReferenceNames
    OrderedJSON NameReference(int32_t fileID, int32_t pathID) override
    {
        if (fileID == 0 && pathID == 0)
            return nullptr;
        if (fileID == 0)
        {
            const int index = FindByPathID(pathID);
            if (index >= 0)
                return m_Locals[size_t(index)].name;
            return OrderedJSON{{"pathID", pathID}};
        }
        if (fileID > 0 && size_t(fileID) <= m_Externals.size())
            return OrderedJSON{{"file", m_Externals[size_t(fileID) - 1].pathName}, {"pathID", pathID}};
        return OrderedJSON{{"fileID", fileID}, {"pathID", pathID}};
    }
    // Turns a description's reference into (fileID, pathID). A null value gives (0, 0), and a name
    // or a lone pathID finds a local object and checks its class.
    bool ResolveReference(const OrderedJSON& value, const std::string& className, int32_t& fileID, int32_t& pathID,
                          std::string& error) override
    {
        fileID = 0;
        pathID = 0;
        if (value.is_null())
            return true;
        if (value.is_string())
        {
            const int index = FindByName(value.get<std::string>());
            if (index < 0)
            {
                error = "no object is named '" + value.get<std::string>() + "'";
                return false;
            }
            return ResolveLocal(size_t(index), className, fileID, pathID, error);
        }
        if (value.is_object() && value.contains("pathID") && value["pathID"].is_number_integer())
        {
            // The value is read as 64-bit so that anything outside int32 is refused rather than
            // wrapped. Zero is refused because (0, 0) is the null reference.
            const int64_t path = value["pathID"].get<int64_t>();
            if (path == 0 || path < std::numeric_limits<int32_t>::min() || path > std::numeric_limits<int32_t>::max())
            {
                error = "a reference's pathID must be a non-zero 32-bit integer";
                return false;
            }
            if (value.size() == 1)
            {
                const int index = FindByPathID(int32_t(path));
                if (index < 0)
                {
                    error = FormatString("no object of this file has path ID %d", int(path));
                    return false;
                }
                return ResolveLocal(size_t(index), className, fileID, pathID, error);
            }
            // An external reference gets no class check, since only the external file's path is
            // known here. Its fileID is the 1-based position of that path in the externals.
            if (value.size() == 2 && value.contains("file") && value["file"].is_string())
            {
                const std::string file = value["file"].get<std::string>();
                for (size_t i = 0; i < m_Externals.size(); ++i)
                {
                    if (m_Externals[i].pathName == file)
                    {
                        fileID = int32_t(i + 1);
                        pathID = int32_t(path);
                        return true;
                    }
                }
                error = "the file '" + file + "' is not among the description's externals";
                return false;
            }
        }
        error = "a reference is null, an object's name, {\"pathID\": n} or {\"file\": \"path\", \"pathID\": n}";
        return false;
    }

private:
    bool ResolveLocal(size_t index, const std::string& className, int32_t& fileID, int32_t& pathID,
                      std::string& error)
    {
        const LocalObject& local = m_Locals[index];
        // A class name the registry does not know gives a negative ID and skips the check.
        // Otherwise an object of a derived class is accepted, and one of an unrelated class is
        // refused.
        const int expected = Object::StringToClassID(className);
        // A field may only hold objects of its class (or a class derived from it).
        if (expected >= 0 && !Object::ClassDerivesFrom(local.classID, expected))
        {
            error = "'" + local.name + "' is a " + Object::ClassIDToString(local.classID) + ", not a " + className;
            return false;
        }
        fileID = 0;
        pathID = local.pathID;
        return true;
    }

    PersistentObjectSource* m_Previous;
    std::vector<LocalObject> m_Locals;
    std::vector<FileIdentifier> m_Externals;
    std::map<std::string, int> m_ByName;
    std::map<int32_t, int> m_ByPathID;
    std::map<int, int> m_ByInstanceID;
    // Every non-local pair met by LocalIdentifierInFileToInstanceID, with the instance ID given to
    // it. The build passes each entry to the writer.
    std::map<std::pair<int32_t, int32_t>, int> m_ExternalObjects;
    std::map<int, std::pair<int32_t, int32_t>> m_ExternalByInstanceID;
    // Starts at 2; NewInstanceID moves it in steps of 2.
    int m_NextID = 2;
};

// Collects the first error of a build: "<description>: object '<name>' (<class>): <problem>".
class BuildErrors
{
public:
    // Fail logs at once and returns false, so callers return at the first problem and later ones
    // are never reported.
    explicit BuildErrors(const std::string& descriptionName) : m_Name(descriptionName) {}

    bool Fail(const std::string& problem)
    {
        ErrorString(m_Name + ": " + problem);
        return false;
    }
    bool FailObject(const LocalObject& local, const std::string& problem)
    {
        return Fail("object '" + local.name + "' (" + Object::ClassIDToString(local.classID) + "): " + problem);
    }
    bool FailObjectAt(size_t index, const std::string& problem)
    {
        return Fail(FormatString("objects[%d]: ", int(index)) + problem);
    }

private:
    std::string m_Name;
};

// Walks value in its own order and stops at the first key not in keys, reporting it through
// unknown.
bool CheckKeys(const OrderedJSON& value, const char* const* keys, size_t keyCount, std::string& unknown)
{
    for (auto it = value.begin(); it != value.end(); ++it)
    {
        if (std::find_if(keys, keys + keyCount, [&](const char* key) { return it.key() == key; }) == keys + keyCount)
        {
            unknown = it.key();
            return false;
        }
    }
    return true;
}

// The externals key is optional. Each entry needs a string path inside the data folder that no
// earlier entry uses, and may add a 32-hex-digit GUID and a 32-bit type. List order gives the file
// IDs 1, 2 and so on that references use.
bool ReadExternals(const OrderedJSON& description, DataSession& session, BuildErrors& errors)
{
    auto it = description.find("externals");
    if (it == description.end())
        return true;
    if (!it->is_array())
        return errors.Fail("'externals' must be an array");
    for (size_t i = 0; i < it->size(); ++i)
    {
        const OrderedJSON& entry = (*it)[i];
        const std::string where = FormatString("externals[%d]: ", int(i));
        std::string unknown;
        if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string())
            return errors.Fail(where + "an external file is {\"path\": ..., \"guid\": ..., \"type\": ...}");
        if (!CheckKeys(entry, kExternalKeys, std::size(kExternalKeys), unknown))
            return errors.Fail(where + "unknown key '" + unknown + "'");
        FileIdentifier file;
        file.pathName = entry["path"].get<std::string>();
        if (!IsSafeExternalPathName(file.pathName))
            return errors.Fail(where + "'" + file.pathName + "' is not a name inside the data folder");
        for (const FileIdentifier& other : session.Externals())
        {
            if (other.pathName == file.pathName)
                return errors.Fail(where + "'" + file.pathName + "' is listed twice");
        }
        if (entry.contains("guid") &&
            (!entry["guid"].is_string() || !StringToGUID(entry["guid"].get<std::string>(), file.guid)))
            return errors.Fail(where + "'guid' must be 32 hexadecimal digits");
        if (entry.contains("type"))
        {
            // The type is read as 64-bit so that values outside int32 are refused instead of
            // wrapped.
            if (!entry["type"].is_number_integer() || entry["type"].get<int64_t>() < std::numeric_limits<int32_t>::min() ||
                entry["type"].get<int64_t>() > std::numeric_limits<int32_t>::max())
                return errors.Fail(where + "'type' must be a 32-bit integer");
            file.type = int32_t(entry["type"].get<int64_t>());
        }
        session.Externals().push_back(file);
    }
    return true;
}

// Fills the session's locals from the objects array, checking classes, path IDs and names. Only
// concrete classes that have a factory in this program are accepted.
bool ReadObjectList(const OrderedJSON& description, DataSession& session, BuildErrors& errors)
{
    auto it = description.find("objects");
    if (it == description.end())
        return true;
    if (!it->is_array())
        return errors.Fail("'objects' must be an array");
    std::map<int32_t, size_t> usedPathIDs;
    std::vector<LocalObject>& locals = session.Locals();
    for (size_t i = 0; i < it->size(); ++i)
    {
        const OrderedJSON& entry = (*it)[i];
        std::string unknown;
        if (!entry.is_object() || !entry.contains("class") || !entry["class"].is_string())
            return errors.FailObjectAt(i, "an object is {\"class\": ..., \"name\": ..., \"pathID\": ..., \"fields\": ...}");
        if (!CheckKeys(entry, kObjectKeys, std::size(kObjectKeys), unknown))
            return errors.FailObjectAt(i, "unknown key '" + unknown + "'");
        LocalObject local;
        const std::string className = entry["class"].get<std::string>();
        local.classID = Object::StringToClassID(className);
        if (local.classID < 0)
            return errors.FailObjectAt(i, "unknown class '" + className + "'");
        const ClassRecord* record = Object::FindClassRecord(local.classID);
        if (record == nullptr || record->factory == nullptr || record->isAbstract)
            return errors.FailObjectAt(i, "the class '" + className + "' is abstract or not part of this program");
        if (entry.contains("pathID"))
        {
            const OrderedJSON& pathID = entry["pathID"];
            // Path IDs must be from 1 to INT32_MAX. Zero is left for objects without a path ID and
            // for the null reference.
            if (!pathID.is_number_integer() || pathID.get<int64_t>() < 1 ||
                pathID.get<int64_t>() > std::numeric_limits<int32_t>::max())
                return errors.FailObjectAt(i, "'pathID' must be an integer from 1 to 2147483647");
            local.pathID = int32_t(pathID.get<int64_t>());
            if (usedPathIDs.count(local.pathID) != 0)
                return errors.FailObjectAt(i, FormatString("the path ID %d is taken", int(local.pathID)));
            usedPathIDs[local.pathID] = i;
        }
        if (entry.contains("name"))
        {
            if (!entry["name"].is_string() || entry["name"].get<std::string>().empty())
                return errors.FailObjectAt(i, "'name' must be a non-empty string");
            local.name = entry["name"].get<std::string>();
        }
        if (entry.contains("fields"))
            local.fields = &entry["fields"];
        locals.push_back(local);
    }
    // Objects without a path ID take the lowest free ones, in description order.
    int32_t next = 1;
    // Example: with path IDs [none, 3, none, 1], the first object without one gets 2 and the
    // second skips 3 to get 4.
    for (LocalObject& local : locals)
    {
        if (local.pathID != 0)
            continue;
        while (usedPathIDs.count(next) != 0)
            ++next;
        local.pathID = next;
        // The new path ID is marked taken so that the next object without one moves past it.
        usedPathIDs[next] = 0;
    }
    // Default names are given only once every path ID is known. A given name equal to another
    // object's default name, such as "<class>#2", also collides.
    std::map<std::string, size_t> names;
    for (size_t i = 0; i < locals.size(); ++i)
    {
        if (locals[i].name.empty())
            locals[i].name = DefaultObjectName(locals[i].classID, locals[i].pathID);
        if (!names.emplace(locals[i].name, i).second)
            return errors.FailObjectAt(i, "two objects are named '" + locals[i].name + "'");
    }
    return true;
}
} // namespace

// The steps run in order: check the top-level keys, read the externals and objects, create every
// object, index them, fill the fields, then pass externals, objects and external pairs to the
// writer. image is emptied first.
bool BuildSerializedFile(const OrderedJSON& description, const std::string& descriptionName,
                         dynamic_array<uint8_t>& image)
{
    image.clear();
    BuildErrors errors(descriptionName);
    if (!description.is_object())
        return errors.Fail("a description is a JSON object");
    std::string unknown;
    if (!CheckKeys(description, kTopLevelKeys, std::size(kTopLevelKeys), unknown))
        return errors.Fail("unknown key '" + unknown + "'");

    SerializedFileWriter writer;
    if (description.contains("version"))
    {
        if (!description["version"].is_string())
            return errors.Fail("'version' must be a string");
        writer.SetEngineVersion(description["version"].get<std::string>());
    }
    if (description.contains("platform"))
    {
        const OrderedJSON& platform = description["platform"];
        // The platform is read as 64-bit so that values outside int32 are refused instead of
        // wrapped.
        if (!platform.is_number_integer() || platform.get<int64_t>() < std::numeric_limits<int32_t>::min() ||
            platform.get<int64_t>() > std::numeric_limits<int32_t>::max())
            return errors.Fail("'platform' must be a 32-bit integer");
        writer.SetTargetPlatform(int32_t(platform.get<int64_t>()));
    }

    // The session stays installed as the persistent object source until this function returns, and
    // its destructor destroys the objects created below.
    DataSession session;
    if (!ReadExternals(description, session, errors) || !ReadObjectList(description, session, errors))
        return false;

    // Every object exists before any field is set, so references can name objects further down the list.
    for (LocalObject& local : session.Locals())
    {
        local.object = Object::CreateObjectOfClass(local.classID, 0, kMemBaseObject, kCreateDefault);
        if (local.object == nullptr)
            return errors.FailObject(local, "the class could not produce an object");
        // Each object starts from its class defaults, so fields the description leaves out keep
        // those values.
        local.object->ResetToDefaults();
        local.instanceID = local.object->GetInstanceID();
    }
    // Indexing waits until now because instance IDs exist only after creation.
    session.Index();

    for (LocalObject& local : session.Locals())
    {
        std::string error;
        // Objects without "fields" keep their defaults. The first object whose fields fail ends
        // the build with that object's name and class in the message.
        if (local.fields != nullptr && !ObjectFromJSON(*local.object, *local.fields, session, error))
            return errors.FailObject(local, error);
    }

    // Externals are added in description order, the order whose 1-based positions ResolveReference
    // gave out as file IDs.
    for (const FileIdentifier& file : session.Externals())
    {
        if (writer.AddExternal(file) < 0)
            return false;
    }
    for (LocalObject& local : session.Locals())
    {
        if (!writer.AddObject(*local.object, local.pathID))
            return false;
    }
    // Each (file index, path ID) pair that the session gave an instance ID is declared to the
    // writer along with that ID.
    for (const auto& entry : session.ExternalObjects())
    {
        if (!writer.AddExternalObject(entry.second, entry.first.first, entry.first.second))
            return false;
    }
    return writer.WriteToMemory(image);
}

bool BuildSerializedFileFromText(const std::string& text, const std::string& descriptionName,
                                 dynamic_array<uint8_t>& image)
{
    image.clear();
    // Parsing without exceptions gives a discarded value on bad text instead of throwing.
    OrderedJSON description = OrderedJSON::parse(text, nullptr, false);
    if (description.is_discarded())
    {
        // Parse again only to learn where the text goes wrong; the exception stays inside this function.
        std::string where = "the text is not JSON";
        try
        {
            const OrderedJSON again = OrderedJSON::parse(text);
            where = again.is_discarded() ? where : std::string("the text is not JSON");
        }
        catch (const OrderedJSON::exception& e)
        {
            where = e.what();
        }
        // The exception's message, when there is one, becomes the logged reason after the
        // description's name.
        ErrorString(descriptionName + ": " + where);
        return false;
    }
    return BuildSerializedFile(description, descriptionName, image);
}

bool BuildSerializedFileFromPath(const std::string& descriptionPath, const std::string& outputPath)
{
    // The description is read as raw bytes, and the output file is opened only after the build
    // succeeds.
    std::ifstream in(descriptionPath, std::ios::binary);
    if (!in)
    {
        ErrorString(descriptionPath + ": cannot be read");
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    dynamic_array<uint8_t> image(kMemTempAlloc);
    if (!BuildSerializedFileFromText(text.str(), descriptionPath, image))
        return false;
    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    out.close();
    // The stream state is checked after close, so a failure to open, write or close is reported as
    // one error.
    if (!out)
    {
        ErrorString(outputPath + ": cannot be written");
        return false;
    }
    return true;
}

namespace
{
// Reads every live object of an open file into a session, turns each into a description entry and
// checks the size of each by writing it again. The description is built up on the way, so on
// failure it may hold part of a dump.
bool DumpOpenFile(SerializedFile& file, const std::string& name, OrderedJSON& description)
{
    BuildErrors errors(name);
    // The engine never reads object data of big-endian files; a dump of them would show defaults, not the file.
    if (file.GetEndianness() != 0 && !file.GetObjectTable().empty())
        return errors.Fail("the objects of big-endian files are not read by this engine");
    DataSession session;
    session.Externals() = file.GetExternalRefs();
    // Destroyed entries are skipped. Any other entry whose class is unknown, abstract or has no
    // factory ends the dump.
    for (const SerializedObjectInfo& info : file.GetObjectTable())
    {
        if (info.isDestroyed != 0)
            continue;
        LocalObject local;
        local.classID = info.classID;
        local.pathID = info.pathID;
        const ClassRecord* record = Object::FindClassRecord(info.classID);
        if (record == nullptr || record->factory == nullptr || record->isAbstract)
            return errors.Fail(FormatString("the object with path ID %d is of class %d, which is not part of this "
                                            "program",
                                            int(info.pathID), int(info.classID)));
        local.name = DefaultObjectName(local.classID, local.pathID);
        // Each object gets an instance ID before any is read, so references between objects
        // resolve to these IDs whatever their order in the table.
        local.instanceID = session.NewInstanceID();
        session.Locals().push_back(local);
    }
    session.Index();

    for (LocalObject& local : session.Locals())
    {
        file.ReadObject(local.pathID, local.instanceID, false, false, local.object);
        if (local.object == nullptr)
            return errors.FailObject(local, "could not be read");
    }

    description = OrderedJSON::object();
    // Version and platform are written only when they differ from this engine's values. Type 0 and
    // an invalid GUID are likewise left out of externals.
    if (file.GetEngineVersion() != kSerializedFileEngineVersion)
        description["version"] = file.GetEngineVersion();
    if (file.GetTargetPlatform() != kSerializedFileTargetPlatform)
        description["platform"] = file.GetTargetPlatform();
    if (!file.GetExternalRefs().empty())
    {
        OrderedJSON externals = OrderedJSON::array();
        for (const FileIdentifier& external : file.GetExternalRefs())
        {
            OrderedJSON entry = {{"path", external.pathName}};
            if (external.guid.IsValid())
                entry["guid"] = GUIDToString(external.guid);
            if (external.type != 0)
                entry["type"] = external.type;
            externals.push_back(std::move(entry));
        }
        description["externals"] = std::move(externals);
    }
    OrderedJSON objects = OrderedJSON::array();
    for (LocalObject& local : session.Locals())
    {
        OrderedJSON fields;
        std::string error;
        if (!ObjectToJSON(*local.object, session, fields, error))
            return errors.FailObject(local, error);
        // Entries carry class, pathID and fields but no name. References in the fields use the
        // default names, which the build regenerates from class and path ID.
        OrderedJSON entry;
        entry["class"] = Object::ClassIDToString(local.classID);
        entry["pathID"] = local.pathID;
        entry["fields"] = std::move(fields);
        objects.push_back(std::move(entry));
    }
    description["objects"] = std::move(objects);

    // What the classes read must be what the file holds: write each object back and compare the sizes.
    for (const SerializedObjectInfo& info : file.GetObjectTable())
    {
        const int index = session.FindByPathID(info.pathID);
        if (index < 0)
            continue;
        const LocalObject& local = session.Locals()[size_t(index)];
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteObjectToVector(*local.object, &bytes, kTransferFileReferences);
        if (bytes.size() != info.byteSize)
            return errors.FailObject(local, FormatString("its class writes %d bytes where the file holds %d",
                                                         int(bytes.size()), int(info.byteSize)));
    }
    return true;
}
} // namespace

bool DumpSerializedFileImage(const uint8_t* data, size_t size, const std::string& name, OrderedJSON& description)
{
    // Memory files are held as blocks of the memory-file block size.
    std::vector<uint8_t*> blocks;
    // The pointers point into data at every block-size step without copying, so data must outlive
    // file. The last block may be shorter, and size gives the true length.
    for (size_t offset = 0; offset < size; offset += kSerializedFileMemoryBlockSize)
        blocks.push_back(const_cast<uint8_t*>(data) + offset);
    SerializedFile file;
    // An empty image passes a null block list.
    if (!file.InitializeMemoryBlocks(name, blocks.empty() ? nullptr : blocks.data(), size, 0, 0))
    {
        ErrorString(name + ": not a serialized file this engine reads");
        return false;
    }
    return DumpOpenFile(file, name, description);
}

bool DumpSerializedFileFromPath(const std::string& path, OrderedJSON& description)
{
    SerializedFile file;
    if (!file.InitializeRead(path, ResourceImageGroup(), kSerializedFileCacheBlockSize, 2, 0))
    {
        ErrorString(path + ": not a serialized file this engine reads");
        return false;
    }
    return DumpOpenFile(file, path, description);
}

namespace
{
// Short arrays and records (vectors, colours, references) stay on one line; longer ones take a line per entry.
const size_t kLineWidth = 100;

std::string Compact(const OrderedJSON& value)
{
    // The dump is done without indentation. Invalid UTF-8 is replaced instead of throwing.
    std::string text = value.dump(-1, ' ', false, OrderedJSON::error_handler_t::replace);
    // One space after each separator outside strings, as a person would write it.
    std::string spaced;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        spaced += c;
        if (inString)
        {
            // A backslash copies the next character too, so an escaped quote does not end the
            // string. Commas and colons inside strings get no space. For example, {"a":[1,2]}
            // becomes {"a": [1, 2]}.
            if (c == '\\' && i + 1 < text.size())
                spaced += text[++i];
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == ',' || c == ':')
            spaced += ' ';
    }
    return spaced;
}

void AppendText(std::string& out, const OrderedJSON& value, size_t indent)
{
    const std::string compact = Compact(value);
    // Scalars and empty containers always stay compact, even past the width. A structured value
    // stays on one line when its indent plus compact length is at most 100. For example, a
    // 90-character array at indent 8 fits, and at indent 12 it is split.
    if (!value.is_structured() || value.empty() || indent + compact.size() <= kLineWidth)
    {
        out += compact;
        return;
    }
    const std::string inner(indent + 2, ' ');
    out += value.is_object() ? "{\n" : "[\n";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it)
    {
        if (!first)
            out += ",\n";
        first = false;
        out += inner;
        if (value.is_object())
            out += OrderedJSON(it.key()).dump(-1, ' ', false, OrderedJSON::error_handler_t::replace) + ": ";
        AppendText(out, it.value(), indent + 2);
    }
    // The closing bracket returns to the parent's indent, and entries sit two spaces deeper.
    out += "\n" + std::string(indent, ' ') + (value.is_object() ? "}" : "]");
}
} // namespace

std::string DescriptionToText(const OrderedJSON& description)
{
    std::string out;
    AppendText(out, description, 0);
    // The text always ends with one newline.
    return out + "\n";
}

bool DumpSerializedFileToText(const std::string& path, std::string& text)
{
    OrderedJSON description;
    if (!DumpSerializedFileFromPath(path, description))
        return false;
    text = DescriptionToText(description);
    return true;
}
