#include "ui/controls/look/KnobCalibration.h"

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KnobCalibration
{
namespace
{
bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

// Length of the numeric prefix of text starting at `start`, or 0 when it holds no digit.
int numericPrefixEnd (const juce::String& text, int start)
{
    const int length = text.length();
    int i = start;

    if (i < length && (text[i] == '+' || text[i] == '-'))
        ++i;

    int digits = 0;
    while (i < length && isDigit (text[i]))
        ++i, ++digits;

    if (i < length && text[i] == '.')
    {
        ++i;
        while (i < length && isDigit (text[i]))
            ++i, ++digits;
    }

    if (digits == 0)
        return start;

    // An exponent counts only when at least one digit follows its marker and optional sign.
    if (i < length && (text[i] == 'e' || text[i] == 'E'))
    {
        int j = i + 1;
        if (j < length && (text[j] == '+' || text[j] == '-'))
            ++j;

        if (j < length && isDigit (text[j]))
        {
            while (j < length && isDigit (text[j]))
                ++j;
            i = j;
        }
    }

    return i;
}

juce::StringArray splitLines (const juce::String& text)
{
    juce::StringArray lines;
    auto p = text.getCharPointer();
    juce::String::CharPointerType lineStart = p;
    int lineLength = 0;

    for (;;)
    {
        const auto c = p.getAndAdvance();

        if (c == 0 || c == '\n' || c == '\r')
        {
            lines.add (juce::String (lineStart, (size_t)lineLength));

            if (c == 0)
                break;

            if (c == '\r' && *p == '\n')
                ++p;

            lineStart = p;
            lineLength = 0;
            continue;
        }

        ++lineLength;
    }

    return lines;
}
} // namespace

float readNumber (const juce::String& token)
{
    int start = 0;
    while (start < token.length() && juce::CharacterFunctions::isWhitespace (token[start]))
        ++start;

    const int end = numericPrefixEnd (token, start);
    if (end == start)
        return 0.0f;

    const auto value = static_cast<float> (token.substring (start, end).getDoubleValue());
    return std::isfinite (value) ? value : 0.0f;
}

Map parse (const juce::String& text)
{
    Map map;

    for (auto line : splitLines (text))
    {
        const int hash = line.indexOfChar ('#');
        if (hash >= 0)
            line = line.substring (0, hash);

        line = line.trim();

        const int equals = line.indexOfChar ('=');
        if (equals <= 0)
            continue;

        const auto values = line.substring (equals + 1);
        if (values.isEmpty())
            continue;

        const auto items = juce::StringArray::fromTokens (values, ",", {});
        const float x = readNumber (items[0]);
        const float y = items.size() > 1 ? readNumber (items[1]) : 0.0f;

        map[line.substring (0, equals).trim()] = {x, y};
    }

    return map;
}

juce::String loadText (const juce::String& path)
{
    if (path.isEmpty() || !juce::File::isAbsolutePath (path))
        return {};

    // Opened without blocking and checked on the open descriptor, so a pipe or device put at the
    // path is refused rather than read, and nothing can swap the file between check and read.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {};

    juce::MemoryBlock bytes;
    struct stat info
    {
    };

    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= maxFileBytes)
    {
        // Read at most one byte beyond the limit, in case the file grew since fstat.
        bytes.setSize ((size_t)maxFileBytes + 1);
        size_t total = 0;

        while (total < bytes.getSize())
        {
            const auto got =
                ::read (fd, static_cast<char*> (bytes.getData()) + total, bytes.getSize() - total);
            if (got <= 0)
                break;
            total += (size_t)got;
        }

        bytes.setSize (total > (size_t)maxFileBytes ? 0 : total);
    }

    ::close (fd);

    if (bytes.isEmpty())
        return {};

    juce::MemoryInputStream stream (bytes, false);
    return stream.readEntireStreamAsString();
}

std::optional<juce::Point<float>> lookUp (const Map& map, const juce::String& componentID)
{
    if (map.empty() || componentID.isEmpty())
        return std::nullopt;

    const auto found = map.find (componentID);
    if (found == map.end())
        return std::nullopt;

    return found->second;
}
} // namespace KnobCalibration
