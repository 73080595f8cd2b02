#include "processor/presets/PresetFile.h"

#include <sys/stat.h>

namespace PresetFile
{
Status readStatus (const juce::File& file)
{
    Status status;
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return status;

    struct stat info;

    if (::stat (path.toRawUTF8(), &info) != 0)
        return status;

    status.exists = true;
    status.isRegularFile = S_ISREG (info.st_mode);
    status.sizeBytes = static_cast<std::int64_t> (info.st_size);
    status.modificationTimeMs = static_cast<std::int64_t> (info.st_mtim.tv_sec) * 1000 +
                                static_cast<std::int64_t> (info.st_mtim.tv_nsec) / 1000000;
    return status;
}

namespace
{
// True when the text before the root element holds a markup declaration ("<!DOCTYPE",
// "<!ENTITY" and their kin); the XML declaration, processing instructions and comments are
// allowed there. Declarations can only stand before the root element, so the rest is not searched.
bool prologDeclaresMarkup (const juce::String& text)
{
    auto p = text.getCharPointer();

    for (;;)
    {
        p = p.findEndOfWhitespace();

        if (*p != '<' || (p[1] != '!' && p[1] != '?'))
            return false;

        // Skipped as the parser skips them: the end is searched after the opening characters.
        if (p[1] == '?')
        {
            p += 2;
            const auto end = p.indexOf (juce::CharPointer_UTF8 ("?>"));

            if (end < 0)
                return false;

            p += end + 2;
        }
        else if (p[2] == '-' && p[3] == '-')
        {
            p += 4;
            const auto end = p.indexOf (juce::CharPointer_UTF8 ("-->"));

            if (end < 0)
                return false;

            p += end + 3;
        }
        else
        {
            return true;
        }
    }
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
{
    // The parser would read a document type's entity declarations and could fetch the files they
    // name; a preset never needs either, so such a document is refused as a whole.
    if (prologDeclaresMarkup (text))
        return nullptr;

    juce::XmlDocument document (text);
    return document.getDocumentElement (false);
}

std::unique_ptr<juce::XmlElement> readXml (const juce::File& file)
{
    const auto status = readStatus (file);

    if (!status.isRegularFile || status.sizeBytes > maxBytes)
        return nullptr;

    juce::FileInputStream stream (file);

    if (!stream.openedOk())
        return nullptr;

    // The file may have grown since its status was read: read one byte past the cap to notice.
    juce::MemoryBlock data;
    stream.readIntoMemoryBlock (data, static_cast<::ssize_t> (maxBytes + 1));

    if (static_cast<std::int64_t> (data.getSize()) > maxBytes || data.isEmpty())
        return nullptr;

    return parseXmlText (
        juce::String::createStringFromData (data.getData(), static_cast<int> (data.getSize())));
}

std::unique_ptr<juce::XmlElement> readStateXml (const juce::File& file)
{
    auto xml = readXml (file);

    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (stateRootTag))
        return nullptr;

    return xml;
}
} // namespace PresetFile
