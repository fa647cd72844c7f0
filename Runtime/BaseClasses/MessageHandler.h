// The message table (messages numbered in name order), the per-class handler tables, and the class-by-message bit
// matrix that answers with one bit test whether a class handles a message. Built at engine start; read-only after
// InitializeMessageHandlers. Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/MessageIdentifier.h"

class Object;

typedef void (*MessageHandlerFunction)(Object* receiver, int messageIndex, MessageData& data);
typedef bool (*CanHandleMessageFunction)(Object* receiver, int messageIndex, MessageData& data);

struct ClassMessageTable
{
    // Indexed by message index.
    std::vector<MessageHandlerFunction> handlers;
    // Parallel to handlers: the parameter type the class declared (0 = not declared).
    std::vector<int> parameterTypes;
    // Used for every message the class has no own handler for (the script component registers one).
    MessageHandlerFunction allMessagesHandler = nullptr;
    CanHandleMessageFunction canHandleMessage = nullptr;

    MessageHandlerFunction GetHandler(int messageIndex) const
    {
        return messageIndex >= 0 && size_t(messageIndex) < handlers.size() ? handlers[size_t(messageIndex)] : nullptr;
    }
    // The class's handler for the index when it has one, else its all-messages handler.
    void HandleMessage(Object* receiver, int messageIndex, MessageData& data) const;
};

class MessageHandler
{
public:
    // Numbers every registered descriptor not kept out of the table by name order, reports conflicting
    // definitions and stores each descriptor's index.
    void BuildMessageTable();
    // Completes the class tables from the registrations (inheriting from ancestors) and builds the bit matrix.
    void InitializeClasses(std::vector<ClassMessageTable>& registrations);

    // One bit test. False for index -1 and for classes or messages outside the table.
    bool HasMessageCallback(int classID, int messageIndex) const
    {
        if (messageIndex < 0 || messageIndex >= m_MessageCount || classID < 0 || classID >= m_ClassCount)
            return false;
        const size_t bit = size_t(classID) + size_t(m_ClassCount) * size_t(messageIndex);
        return (m_SupportedMessages[bit >> 5] >> (bit & 31)) & 1u;
    }
    // Whether the object (of the class) wants the message: its own handler, or its all-messages handler's answer
    // for messages scripts may receive.
    bool HasMessageCallback(Object* receiver, int classID, int messageIndex) const;
    // Clearing a bit stops delivery of that message to that class.
    void SetMessageSupported(int classID, int messageIndex, bool supported);

    void HandleMessage(Object* receiver, int classID, int messageIndex, MessageData& data) const
    {
        m_ClassTables[size_t(classID)].HandleMessage(receiver, messageIndex, data);
    }

    int GetMessageCount() const { return m_MessageCount; }
    int GetClassCount() const { return m_ClassCount; }
    MessageDescriptor GetMessageByIndex(int index) const { return m_Messages[size_t(index)]; }
    const char* MessageIndexToName(int index) const { return m_Messages[size_t(index)].GetName(); }
    int MessageIndexToParameterType(int index) const { return m_Messages[size_t(index)].GetParameterType(); }
    // -1 for a name that is not in the table.
    int MessageNameToIndex(const std::string& name) const;
    const ClassMessageTable* GetClassTable(int classID) const
    {
        return classID >= 0 && size_t(classID) < m_ClassTables.size() ? &m_ClassTables[size_t(classID)] : nullptr;
    }

private:
    std::vector<uint32_t> m_SupportedMessages;
    std::vector<ClassMessageTable> m_ClassTables;
    int m_ClassCount = 0;
    int m_MessageCount = 0;
    std::vector<MessageDescriptor> m_Messages;
    std::map<std::string, int> m_MessageNameToIndex;
};

// Creates the handler and the registration vector and builds the message table; once, after every class is
// registered.
void CreateMessageHandler();
MessageHandler& GetMessageHandler();
bool HasMessageHandler();
// Completes the class tables and builds the matrix; once, at graphics start, after the post-initialise callbacks.
void InitializeMessageHandlers();
// Frees the handler and the registration vector (the GameObject class's clean-up).
void DestroyMessageHandler();

// Registration by class initialise callbacks, between CreateMessageHandler and InitializeMessageHandlers.
// One handler for one message, with the parameter type the class expects (0 = not checked).
void RegisterMessageHandlerForClass(int classID, const MessageDescriptor& message, MessageHandlerFunction handler,
                                    int parameterType);
// One handler for every message the class has no own handler for, with the query that decides per object.
void RegisterMessageHandlerForClass(int classID, MessageHandlerFunction handler, CanHandleMessageFunction canHandle);

// Calls the object's handler when its class handles the message; nothing otherwise.
void HandleMessageIfSupported(Object* receiver, const MessageDescriptor& message, MessageData& data);
