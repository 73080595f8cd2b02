#include "processor/state/StateChunk.h"

#include "processor/state/SafeFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <sys/stat.h>

namespace
{
constexpr char magic[4] = {'V', 'C', '2', '!'};

struct MarkupScan
{
    int nestingBound = 0;        // an upper bound of the element nesting the parser would reach
    bool declaresMarkup = false; // a "<!" that opens neither a comment nor CDATA, anywhere
};

// One pass over the text, skipping comments, processing instructions and CDATA as the
// framework's recursive parser skips them. Any other "<!" ("<!DOCTYPE", "<!ENTITY" and their kin,
// before the root or after it) is a markup declaration. Anything that is not clearly a
// self-closing or closing tag counts as an opening, so the nesting bound never falls below the
// parser's depth.
MarkupScan scanMarkup (const juce::String& text)
{
    MarkupScan scan;
    auto p = text.getCharPointer();
    int depth = 0, deepest = 0;

    const auto skipPast = [&p] (const char* terminator) -> bool
    {
        const auto at = p.indexOf (juce::CharPointer_ASCII (terminator));

        if (at < 0)
            return false;

        p += at + (int)std::strlen (terminator);
        return true;
    };

    while (!p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (p.compareUpTo (juce::CharPointer_ASCII ("<!--"), 4) == 0)
        {
            p += 4;
            if (!skipPast ("-->"))
                break;
        }
        else if (p[1] == '?')
        {
            p += 2;
            if (!skipPast ("?>"))
                break;
        }
        else if (p.compareUpTo (juce::CharPointer_ASCII ("<![CDATA["), 9) == 0)
        {
            p += 9;
            if (!skipPast ("]]>"))
                break;
        }
        else if (p[1] == '!')
        {
            scan.declaresMarkup = true;
            break;
        }
        else if (p[1] == '/')
        {
            depth = juce::jmax (0, depth - 1);
            p += 2;
            if (!skipPast (">"))
                break;
        }
        else
        {
            // A start tag: runs to '>' (an opening) or "/>" (self-closing). Quoted attribute values
            // are skipped, but a '<' always starts a new tag and the current one counts as opened.
            ++p;
            bool selfClosing = false;
            juce::juce_wchar quote = 0;

            for (; !p.isEmpty() && *p != '<'; ++p)
            {
                const auto c = *p;

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '/' && p[1] == '>')
                {
                    selfClosing = true;
                    p += 2;
                    break;
                }
                else if (c == '>')
                {
                    ++p;
                    break;
                }
            }

            if (!selfClosing)
                deepest = juce::jmax (deepest, ++depth);
        }
    }

    scan.nestingBound = deepest;
    return scan;
}
} // namespace

namespace StateChunk
{
void write (const juce::XmlElement& xml, juce::MemoryBlock& dest)
{
    juce::AudioProcessor::copyXmlToBinary (xml, dest);
}

std::unique_ptr<juce::XmlElement> parseText (const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > (size_t)maxTextBytes)
        return {};

    const auto scan = scanMarkup (text);

    if (scan.declaresMarkup || scan.nestingBound > maxNestingDepth)
        return {};

    return juce::XmlDocument (text).getDocumentElement();
}

std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < minimumChunkBytes || std::memcmp (data, magic, sizeof (magic)) != 0)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    const auto declaredLength = (std::int32_t)juce::ByteOrder::littleEndianInt (bytes + 4);

    if (declaredLength < 1)
        return {};

    auto length = juce::jmin (declaredLength, sizeInBytes - headerBytes);

    if (length > maxTextBytes)
        return {};

    const auto* text = bytes + headerBytes;

    if (const auto* end = static_cast<const char*> (std::memchr (text, 0, (size_t)length)))
        length = (int)(end - text);

    if (length == 0 || !juce::CharPointer_UTF8::isValidString (text, length))
        return {};

    auto xml = parseText (juce::String::fromUTF8 (text, length));

    if (xml == nullptr || !hasStateRoot (*xml))
        return {};

    return xml;
}

std::unique_ptr<juce::XmlElement> readFile (const juce::File& file, juce::MemoryBlock* checkedBytes)
{
    // Opened without blocking and checked on the open descriptor: a pipe or device is refused at
    // once, and the file checked is the file read.
    auto read = SafeFiles::readRegularFile (file, maxTextBytes);
    const auto& content = read.bytes;

    if (read.status != SafeFiles::ReadStatus::ok || content.isEmpty()) // an empty block has no data pointer
        return {};

    const auto* text = static_cast<const char*> (content.getData());
    auto length = (int)content.getSize();

    if (length >= 3 && std::memcmp (text, "\xEF\xBB\xBF", 3) == 0) // a byte-order mark
    {
        text += 3;
        length -= 3;
    }

    if (const auto* end = static_cast<const char*> (std::memchr (text, 0, (size_t)length)))
        length = (int)(end - text);

    if (length == 0 || !juce::CharPointer_UTF8::isValidString (text, length))
        return {};

    auto xml = parseText (juce::String::fromUTF8 (text, length));

    if (xml != nullptr && checkedBytes != nullptr)
        *checkedBytes = content;

    return xml;
}

bool hasStateRoot (const juce::XmlElement& xml)
{
    return xml.getTagName().equalsIgnoreCase (rootType);
}
} // namespace StateChunk
