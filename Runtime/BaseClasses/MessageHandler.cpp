// Building the message table and the class-by-message matrix, registration of handlers, and dispatch.
#include "Runtime/BaseClasses/MessageHandler.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{
// Main thread, engine start and shut-down only.
MessageHandler* gMessageHandler = nullptr;
// Registrations collected between CreateMessageHandler and InitializeMessageHandlers.
std::vector<ClassMessageTable>* gRegistrations = nullptr;
// Stays -1 until the first registration asks Object for Component's derived classes;
// CreateMessageHandler and DestroyMessageHandler reset it so that lookup runs again.
int gHighestComponentClassID = -1;

// Two null pointers count as equal and a null never equals a string, so two definitions that both
// lack a script parameter name agree.
bool SameText(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// Returns the registration slot for a class, allocating and growing the shared vector on demand; a
// negative class ID gives null and the caller drops the registration.
ClassMessageTable* RegistrationFor(int classID)
{
    if (classID < 0)
        return nullptr;
    if (gRegistrations == nullptr)
        gRegistrations = NewWithObjectLabel<std::vector<ClassMessageTable>>(kMemNewDeleteId);
    if (gHighestComponentClassID < 0)
    {
        std::vector<int> components;
        Object::FindAllDerivedClasses(ClassID(Component), components, false);
        gHighestComponentClassID = components.empty() ? 0 : components.back();
    }
    // The vector covers both the requested class and the last component class returned, e.g.
    // classID 5 with 180 gives 181 slots; it never shrinks here, so earlier registrations stay in
    // place.
    const size_t needed = size_t(std::max(classID, gHighestComponentClassID)) + 1;
    if (gRegistrations->size() < needed)
        gRegistrations->resize(needed);
    return &(*gRegistrations)[size_t(classID)];
}
} // namespace

void ClassMessageTable::HandleMessage(Object* receiver, int messageIndex, MessageData& data) const
{
    // A class's own handler wins over its all-messages handler; with neither, the call does
    // nothing.
    MessageHandlerFunction handler = GetHandler(messageIndex);
    if (handler == nullptr)
        handler = allMessagesHandler;
    if (handler != nullptr)
        handler(receiver, messageIndex, data);
}

void MessageHandler::BuildMessageTable()
{
    m_MessageNameToIndex.clear();
    m_Messages.clear();

    const std::vector<MessageDescriptor*>& registered = MessageDescriptor::GetRegisteredMessages();
    // First definitions by name; later ones are only compared with them.
    std::map<std::string, const MessageDescriptor*> first;
    for (const MessageDescriptor* message : registered)
    {
        // Excluded descriptors never enter the map, so they are neither numbered nor compared with
        // other definitions of the same name.
        if (message->GetOptions() & kMessageExcludedFromTable)
            continue;
        auto found = first.find(message->GetName());
        if (found == first.end())
        {
            first[message->GetName()] = message;
            continue;
        }
        const MessageDescriptor* kept = found->second;
        // A differing parameter type or script parameter name only logs an error; the first
        // definition stays in the table either way.
        if (kept->GetParameterType() != message->GetParameterType() ||
            !SameText(kept->GetScriptParameterName(), message->GetScriptParameterName()))
        {
            ErrorString(std::string("There are conflicting definitions of the message: ") + message->GetName() +
                        ". The parameter of one message has to be the same across all definitions of that message.");
        }
        if (kept->GetOptions() != message->GetOptions())
            ErrorString(std::string("There are conflicting options of the message: ") + message->GetName());
    }

    // std::map orders its keys byte-wise, which is the order of the indexes.
    m_Messages.reserve(first.size());
    for (const auto& entry : first)
    {
        // Among the built-ins alone, "OnCollisionEnter" gets a lower index than
        // "OnCollisionEnter2D", and "OnBecameInvisible" a lower one than "OnBecameVisible".
        m_MessageNameToIndex[entry.first] = int(m_Messages.size());
        // The entry is made by the copy constructor, so the table's descriptors are unregistered
        // and destroying them leaves the registration list alone.
        m_Messages.push_back(*entry.second);
        m_Messages.back().SetIndex(int(m_Messages.size()) - 1);
    }
    m_MessageCount = int(m_Messages.size());

    // Every registered descriptor gets the index of its name, so all definitions sharing a name
    // share one index and excluded ones get -1.
    for (MessageDescriptor* message : registered)
    {
        if (message->GetOptions() & kMessageExcludedFromTable)
        {
            message->SetIndex(-1);
            continue;
        }
        auto it = m_MessageNameToIndex.find(message->GetName());
        message->SetIndex(it != m_MessageNameToIndex.end() ? it->second : -1);
    }
}

int MessageHandler::MessageNameToIndex(const std::string& name) const
{
    auto it = m_MessageNameToIndex.find(name);
    return it != m_MessageNameToIndex.end() ? it->second : -1;
}

void MessageHandler::InitializeClasses(std::vector<ClassMessageTable>& registrations)
{
    std::vector<int> classes;
    Object::FindAllDerivedClasses(ClassID(Object), classes, false);
    // The class count is the last class ID returned plus one, or 1 when none is returned; resizing
    // to it adds empty tables or drops trailing ones.
    const int classCount = classes.empty() ? 1 : classes.back() + 1;
    registrations.resize(size_t(classCount));

    // Inherit from ancestors, nearest first, without overwriting what a class registered itself.
    for (int classID : classes)
    {
        ClassMessageTable& table = registrations[size_t(classID)];
        // The whole chain up to but not including Object is walked, so a class gets entries from
        // every ancestor whether or not that ancestor's own table was completed yet.
        for (int ancestor = Object::GetSuperClassID(classID); ancestor != ClassID(Object);
             ancestor = Object::GetSuperClassID(ancestor))
        {
            if (size_t(ancestor) >= registrations.size())
                continue;
            const ClassMessageTable& inherited = registrations[size_t(ancestor)];
            if (table.handlers.size() < inherited.handlers.size())
            {
                table.handlers.resize(inherited.handlers.size(), nullptr);
                table.parameterTypes.resize(inherited.handlers.size(), 0);
            }
            for (size_t m = 0; m < inherited.handlers.size(); ++m)
            {
                if (table.handlers[m] == nullptr && inherited.handlers[m] != nullptr)
                {
                    table.handlers[m] = inherited.handlers[m];
                    table.parameterTypes[m] = inherited.parameterTypes[m];
                }
            }
            if (table.allMessagesHandler == nullptr && inherited.allMessagesHandler != nullptr)
            {
                table.allMessagesHandler = inherited.allMessagesHandler;
                table.canHandleMessage = inherited.canHandleMessage;
            }
        }
    }

    m_ClassTables = registrations;
    m_ClassCount = int(registrations.size());
    // One bit per class and message, rounded up to 32-bit words: 200 classes and 53 messages need
    // 10600 bits, i.e. (10600 + 31) / 32 = 332 words, all clear.
    m_SupportedMessages.assign((size_t(m_ClassCount) * size_t(m_MessageCount) + 31) / 32, 0);

    for (int classID = 0; classID < m_ClassCount; ++classID)
    {
        const ClassMessageTable& table = m_ClassTables[size_t(classID)];
        for (int m = 0; m < m_MessageCount; ++m)
        {
            const MessageDescriptor& message = m_Messages[size_t(m)];
            bool handles = false;
            if (table.GetHandler(m) != nullptr)
            {
                handles = true;
                const int declared = table.parameterTypes[size_t(m)];
                // A declared type of 0 skips the check; otherwise a mismatch logs and leaves the
                // bit clear, e.g. a class declaring kMessageParamInt (100000) for a message of
                // type 0.
                if (declared != 0 && declared != message.GetParameterType())
                {
                    ErrorString(FormatString("The message: %s in the class with classID: %d uses a parameter type "
                                             "that is different from the message's parameter type: %d != %d.",
                                             message.GetName(), classID, declared, message.GetParameterType()));
                    handles = false;
                }
            }
            else if (table.allMessagesHandler != nullptr && (message.GetOptions() & kMessageSendToScripts))
                handles = true;
            // Without an own handler, the bit is set only when the class has an all-messages
            // handler and scripts may receive the message; the per-object answer comes later from
            // canHandleMessage.
            SetMessageSupported(classID, m, handles);
        }
    }
    registrations.clear();
}

bool MessageHandler::HasMessageCallback(Object* receiver, int classID, int messageIndex) const
{
    const ClassMessageTable* table = GetClassTable(classID);
    // Reads the class table rather than the bit matrix; an unknown class or an index outside the
    // table answers false.
    if (table == nullptr || messageIndex < 0 || messageIndex >= m_MessageCount)
        return false;
    if (table->GetHandler(messageIndex) != nullptr)
        return true;
    if (table->allMessagesHandler != nullptr && (m_Messages[size_t(messageIndex)].GetOptions() & kMessageSendToScripts))
    {
        if (table->canHandleMessage == nullptr)
            return false;
        MessageData empty;
        return table->canHandleMessage(receiver, messageIndex, empty);
    }
    return false;
}

void MessageHandler::SetMessageSupported(int classID, int messageIndex, bool supported)
{
    if (messageIndex < 0 || messageIndex >= m_MessageCount || classID < 0 || classID >= m_ClassCount)
        return;
    // The classes of one message are adjacent: with 200 classes, message 3 and class 10 give bit
    // 610, which is word 19, bit 2.
    const size_t bit = size_t(classID) + size_t(m_ClassCount) * size_t(messageIndex);
    if (supported)
        m_SupportedMessages[bit >> 5] |= 1u << (bit & 31);
    else
        m_SupportedMessages[bit >> 5] &= ~(1u << (bit & 31));
}

void CreateMessageHandler()
{
    RegisterBuiltinMessages();
    if (gMessageHandler == nullptr)
        gMessageHandler = NewWithObjectLabel<MessageHandler>(kMemNewDeleteId);
    if (gRegistrations == nullptr)
        gRegistrations = NewWithObjectLabel<std::vector<ClassMessageTable>>(kMemNewDeleteId);
    gHighestComponentClassID = -1;
    // Building here numbers every descriptor before any class registers, which
    // RegisterMessageHandlerForClass needs because it drops messages whose index is still -1.
    gMessageHandler->BuildMessageTable();
}

MessageHandler& GetMessageHandler()
{
    if (gMessageHandler == nullptr)
        CreateMessageHandler();
    return *gMessageHandler;
}

bool HasMessageHandler()
{
    return gMessageHandler != nullptr;
}

void InitializeMessageHandlers()
{
    MessageHandler& handler = GetMessageHandler();
    // When no class registered anything, an empty vector still lets InitializeClasses size the
    // tables from the class list and clear every bit.
    if (gRegistrations == nullptr)
        gRegistrations = NewWithObjectLabel<std::vector<ClassMessageTable>>(kMemNewDeleteId);
    handler.InitializeClasses(*gRegistrations);
}

void DestroyMessageHandler()
{
    DeleteWithObjectLabel(gMessageHandler, kMemNewDeleteId);
    gMessageHandler = nullptr;
    DeleteWithObjectLabel(gRegistrations, kMemNewDeleteId);
    gRegistrations = nullptr;
    gHighestComponentClassID = -1;
}

void RegisterMessageHandlerForClass(int classID, const MessageDescriptor& message, MessageHandlerFunction handler,
                                    int parameterType)
{
    const int index = message.GetIndex();
    // Messages kept out of the table (or not numbered yet) reach no class.
    if (index < 0)
        return;
    ClassMessageTable* table = RegistrationFor(classID);
    if (table == nullptr)
        return;
    // Both parallel vectors grow just enough for the index, e.g. index 7 on an empty table gives 8
    // entries, null handlers and type 0 elsewhere; a repeat registration overwrites.
    if (table->handlers.size() <= size_t(index))
    {
        table->handlers.resize(size_t(index) + 1, nullptr);
        table->parameterTypes.resize(size_t(index) + 1, 0);
    }
    table->handlers[size_t(index)] = handler;
    table->parameterTypes[size_t(index)] = parameterType;
}

void RegisterMessageHandlerForClass(int classID, MessageHandlerFunction handler, CanHandleMessageFunction canHandle)
{
    ClassMessageTable* table = RegistrationFor(classID);
    if (table == nullptr)
        return;
    // Replaces any earlier pair for the class; with a null query, HasMessageCallback with a
    // receiver answers false for messages lacking an own handler.
    table->allMessagesHandler = handler;
    table->canHandleMessage = canHandle;
}

void HandleMessageIfSupported(Object* receiver, const MessageDescriptor& message, MessageData& data)
{
    if (receiver == nullptr || gMessageHandler == nullptr)
        return;
    const int classID = receiver->GetClassID();
    // The bit test uses the descriptor's index, so a message kept out of the table (index -1) or a
    // class beyond the matrix never reaches a handler.
    if (gMessageHandler->HasMessageCallback(classID, message.GetIndex()))
        gMessageHandler->HandleMessage(receiver, classID, message.GetIndex(), data);
}
