/*
 * Tests the UTF-8 to UTF-16 converter through its string wrapper and through its pointer-based
 * unit function. It checks exact units for valid input, the dropping of a cut-off tail, the
 * rejection of ill-formed sequences, and the stop position when the target fills. It also checks
 * agreement with Python's strict decoder on random byte strings, which needs python3 on the path.
 */
#include "Runtime/Core/Utilities/UTF8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "Runtime/Core/Utilities/Word.h"

namespace
{
std::vector<uint16_t> Units(const std::string& text, bool* ok = nullptr)
{
    std::vector<uint16_t> units;
    bool result = ConvertUTF8StringToUTF16Array(text, units);
    if (ok)
        *ok = result;
    return units;
}
} // namespace

TEST(UTF8, ConvertsSingleAndSurrogatePairUnits)
{
    EXPECT_EQ(std::vector<uint16_t>{0x41}, Units("A"));
    EXPECT_EQ((std::vector<uint16_t>{0xD83D, 0xDE00}), Units("\xF0\x9F\x98\x80"));
    EXPECT_EQ((std::vector<uint16_t>{0xE9, 0x20AC, 0xFFFF}), Units("\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBF"));
    // The largest code point takes the pair path: minus 0x10000 gives 0xFFFFF, whose upper ten
    // bits 0x3FF plus 0xD800 give 0xDBFF, and whose lower ten bits or 0xDC00 give 0xDFFF.
    EXPECT_EQ((std::vector<uint16_t>{0xDBFF, 0xDFFF}), Units("\xF4\x8F\xBF\xBF"));
}

TEST(UTF8, TruncatedTailIsDroppedButTheRestConverts)
{
    bool ok = false;
    // The lead byte 0xE2 asks for two more bytes but only one remains, so conversion stops with
    // the source exhausted, which the wrapper still reports as success with the units converted so
    // far.
    EXPECT_EQ((std::vector<uint16_t>{'a', 'b'}), Units("ab\xE2\x82", &ok));
    EXPECT_TRUE(ok);
}

TEST(UTF8, IllFormedInputFailsWithNoUnits)
{
    // Even where valid bytes come first, as the 'a' before a bare continuation byte, the converted
    // units are discarded and the result is empty.
    const char* cases[] = {"\xC0\x80", "a\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE0\x9F\xBF",
                           "\xF0\x8F\xBF\xBF", "\xF8\x88\x80\x80\x80", "\xC2\x41", "\xFF\xBF\xBF\xBF\xBF\xBF"};
    for (const char* text : cases)
    {
        bool ok = true;
        EXPECT_TRUE(Units(text, &ok).empty()) << BytesToHexString(text, strlen(text));
        EXPECT_FALSE(ok) << BytesToHexString(text, strlen(text));
    }
}

TEST(UTF8, FullTargetLeavesTheSequenceUnconsumed)
{
    const uint8_t text[] = {'a', 0xF0, 0x9F, 0x98, 0x80};
    uint16_t units[2] = {};
    const uint8_t* source = text;
    uint16_t* target = units;
    // There is room for two units: 'a' fills one, and the four-byte sequence needs a surrogate
    // pair, so the converter stops before consuming it.
    EXPECT_EQ(kUTF8TargetExhausted, ConvertUTF8ToUTF16Units(&source, text + 5, &target, units + 2));
    EXPECT_EQ(text + 1, source);
    EXPECT_EQ(units + 1, target);
}

// Python's decoder is the independent reference: for every input, a strict decode either succeeds with the same
// units, or fails at the position where we report an ill-formed sequence or a sequence cut off by the end.
TEST(UTF8, AgreesWithAnIndependentStrictDecoder)
{
    std::mt19937 random(20261217);
    std::vector<std::string> inputs;
    for (int i = 0; i < 3000; ++i)
    {
        std::string text;
        int length = random() % 12;
        for (int j = 0; j < length; ++j)
        {
            // Each byte position gets an ASCII byte, a lone continuation byte, a whole valid
            // sequence, or a lead byte near a range boundary followed by whatever comes next.
            switch (random() % 4)
            {
                case 0: text += static_cast<char>(random() % 0x80); break;
                case 1: text += static_cast<char>(0x80 + random() % 0x80); break;
                case 2: // a valid sequence of a random code point
                {
                    uint32_t cp = random() % 0x110000;
                    // Surrogate code points are ill-formed in UTF-8, so they are swapped for a
                    // valid one to keep this case valid.
                    if (cp >= 0xD800 && cp <= 0xDFFF)
                        cp = 0xFFFD;
                    if (cp < 0x80) text += static_cast<char>(cp);
                    else if (cp < 0x800) { text += char(0xC0 | (cp >> 6)); text += char(0x80 | (cp & 0x3F)); }
                    else if (cp < 0x10000) { text += char(0xE0 | (cp >> 12)); text += char(0x80 | ((cp >> 6) & 0x3F)); text += char(0x80 | (cp & 0x3F)); }
                    else { text += char(0xF0 | (cp >> 18)); text += char(0x80 | ((cp >> 12) & 0x3F)); text += char(0x80 | ((cp >> 6) & 0x3F)); text += char(0x80 | (cp & 0x3F)); }
                    break;
                }
                default: // boundary lead bytes
                {
                    const uint8_t leads[] = {0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xF8, 0xFC};
                    text += static_cast<char>(leads[random() % sizeof(leads)]);
                }
            }
        }
        inputs.push_back(text);
    }

    char dir[] = "/tmp/corvane-utf8-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    std::string inputPath = std::string(dir) + "/in.txt";
    std::string scriptPath = std::string(dir) + "/decode.py";
    {
        std::ofstream in(inputPath);
        for (const std::string& text : inputs)
            in << BytesToHexString(text.data(), text.size()) << "\n";
        std::ofstream script(scriptPath);
        script << "import sys\n"
                  "for line in open(sys.argv[1]):\n"
                  "    data = bytes.fromhex(line.strip())\n"
                  "    try:\n"
                  "        print('ok', data.decode('utf-8').encode('utf-16-be').hex())\n"
                  "    except UnicodeDecodeError as e:\n"
                  "        print('err', e.start, data[:e.start].decode('utf-8').encode('utf-16-be').hex())\n";
    }
    // The script prints one line per input line: 'ok' with the UTF-16BE hex, or 'err' with the
    // failing byte offset and the hex of the prefix before it.
    FILE* pipe = popen(("python3 " + scriptPath + " " + inputPath).c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    ASSERT_EQ(0, pclose(pipe));

    std::istringstream lines(output);
    for (const std::string& text : inputs)
    {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream fields(line);
        std::string verdict, hex;
        size_t errorAt = 0;
        fields >> verdict;
        if (verdict == "err")
            fields >> errorAt;
        // The hex is the second field for 'ok' and the third for 'err'; an empty decodable prefix
        // leaves it empty.
        fields >> hex;
        std::string expected;
        for (size_t i = 0; i + 4 <= hex.size(); i += 4)
            expected += hex.substr(i, 4);

        // One unit per byte is always enough, since a single unit takes at least one byte and a
        // pair takes four, so the target never runs out. The extra slot keeps the buffer non-empty
        // for empty input.
        std::vector<uint16_t> units(text.size() + 1);
        const uint8_t* source = reinterpret_cast<const uint8_t*>(text.data());
        const uint8_t* end = source + text.size();
        uint16_t* target = units.data();
        UTF8ConversionStatus status = ConvertUTF8ToUTF16Units(&source, end, &target, units.data() + units.size());
        std::string ours;
        for (uint16_t* u = units.data(); u < target; ++u)
            ours += FormatString("%04x", *u);
        size_t stoppedAt = source - reinterpret_cast<const uint8_t*>(text.data());
        const std::string label = BytesToHexString(text.data(), text.size());

        if (verdict == "ok")
        {
            EXPECT_EQ(kUTF8ConversionDone, status) << label;
            EXPECT_EQ(expected, ours) << label;
        }
        else
        {
            // Both statuses are accepted because the converter checks for a sequence cut off by
            // the end before it checks that sequence's bytes, where Python may instead report them
            // as invalid.
            ASSERT_TRUE(status == kUTF8SourceIllegal || status == kUTF8SourceExhausted) << label;
            EXPECT_EQ(errorAt, stoppedAt) << label;
            // "Cut off by the end" only where the lead byte asks for more bytes than remain.
            if (status == kUTF8SourceExhausted)
            {
                const uint8_t lead = static_cast<uint8_t>(text[stoppedAt]);
                const size_t needed = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4
                                                  : lead < 0xFC ? 5 : 6;
                EXPECT_LT(text.size() - stoppedAt, needed) << label;
            }
            EXPECT_EQ(expected, ours) << label;
        }
    }
}
