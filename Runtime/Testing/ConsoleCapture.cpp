// The process-wide recording behind ConsoleCapture.
#include "Runtime/Testing/ConsoleCapture.h"

#include <cstdarg>
#include <mutex>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{
// Guards the recorded messages: worker threads print while the test thread reads.
std::mutex& Guard()
{
    // A function-local static is built on its first use, so the lock exists before any hook
    // records, whatever order static objects start in.
    static std::mutex guard;
    return guard;
}

std::vector<CapturedMessage>& Recorded()
{
    // One list for the whole process: every capture and every static query share it, and each
    // Start empties it for all of them.
    static std::vector<CapturedMessage> messages;
    return messages;
}

// The hook Start installs; it keeps the console type beside the text, so Messages can tell kinds
// of line apart while Lines drops them.
int Record(int consoleType, const char* format, va_list args)
{
    // Formatted outside the lock: a long message does not hold up other printing threads.
    std::string text = FormatStringV(format, args);
    std::lock_guard<std::mutex> lock(Guard());
    Recorded().push_back({consoleType, std::move(text)});
    return 0;
}

// The hook SilenceConsole installs; nothing is kept, so queries see no lines while it is in place.
int Drop(int, const char*, va_list)
{
    return 0;
}
} // namespace

ConsoleCapture::ConsoleCapture()
{
    Start();
}

ConsoleCapture::~ConsoleCapture()
{
    // Stop sets no hook at all rather than putting back an earlier one, so ending a capture also
    // removes a SilenceConsole hook.
    Stop();
}

void ConsoleCapture::Start()
{
    // Cleared before the hook goes in, so lines from an earlier capture never show in this one's
    // queries.
    Clear();
    SetConsolePrintHook(&Record);
}

void ConsoleCapture::Stop()
{
    SetConsolePrintHook(nullptr);
}

std::vector<CapturedMessage> ConsoleCapture::Messages()
{
    std::lock_guard<std::mutex> lock(Guard());
    // Returns a copy made under the lock, so the caller can iterate it while other threads keep
    // printing.
    return Recorded();
}

std::vector<std::string> ConsoleCapture::Lines()
{
    std::lock_guard<std::mutex> lock(Guard());
    std::vector<std::string> lines;
    lines.reserve(Recorded().size());
    for (const CapturedMessage& message : Recorded())
        lines.push_back(message.text);
    return lines;
}

size_t ConsoleCapture::Size()
{
    std::lock_guard<std::mutex> lock(Guard());
    return Recorded().size();
}

void ConsoleCapture::Clear()
{
    std::lock_guard<std::mutex> lock(Guard());
    Recorded().clear();
}

int ConsoleCapture::Count(const std::string& text)
{
    std::lock_guard<std::mutex> lock(Guard());
    int count = 0;
    for (const CapturedMessage& message : Recorded())
        count += message.text.find(text) != std::string::npos ? 1 : 0;
    return count;
}

bool ConsoleCapture::Contains(const std::string& text)
{
    return Count(text) != 0;
}

std::string ConsoleCapture::Joined()
{
    std::lock_guard<std::mutex> lock(Guard());
    std::string all;
    // No separator is put between lines, so a search across two lines can match their join.
    for (const CapturedMessage& message : Recorded())
        all += message.text;
    return all;
}

std::string ConsoleCapture::First()
{
    std::lock_guard<std::mutex> lock(Guard());
    return Recorded().empty() ? std::string() : Recorded().front().text;
}

void SilenceConsole()
{
    SetConsolePrintHook(&Drop);
}
