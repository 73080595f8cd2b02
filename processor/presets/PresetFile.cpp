/*
 * A thin layer over the state reader. Status comes from one stat call, and parsing is left to
 * StateChunk. readStateXml adds the state-root check on top, and refusalReason reads the file
 * again to turn a refusal into a line for the user.
 */
#include "processor/presets/PresetFile.h"

#include "processor/state/SafeFiles.h"

#include <cerrno>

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
    // The time is split into seconds and nanoseconds. For example, 12 s and 345678901 ns give
    // 12345 ms, and the part below a millisecond is dropped.
    status.modificationTimeMs = static_cast<std::int64_t> (info.st_mtim.tv_sec) * 1000 +
                                static_cast<std::int64_t> (info.st_mtim.tv_nsec) / 1000000;
    return status;
}

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
{
    return StateChunk::parseText (text);
}

std::unique_ptr<juce::XmlElement> readXml (const juce::File& file)
{
    return StateChunk::readFile (file);
}

std::unique_ptr<juce::XmlElement> readStateXml (const juce::File& file, juce::MemoryBlock* checkedBytes)
{
    juce::MemoryBlock bytes;
    auto xml = StateChunk::readFile (file, &bytes);

    // A document that parses but has another root tag is refused too, and checkedBytes is then
    // left untouched.
    if (xml == nullptr || !StateChunk::hasStateRoot (*xml))
        return nullptr;

    // The bytes are handed out only after the root check, so an import never copies bytes that
    // were refused.
    if (checkedBytes != nullptr)
        *checkedBytes = std::move (bytes);

    return xml;
}

juce::String refusalReason (const juce::File& file)
{
    const auto read = SafeFiles::readRegularFile (file, maxBytes);

    switch (read.status)
    {
        case SafeFiles::ReadStatus::missing:
            // When the read gives no error code, ENOENT here (or EIO for an unreadable file)
            // supplies the system's words, so the message is never empty.
            return SafeFiles::systemFailure (read.error != 0 ? read.error : ENOENT).getErrorMessage();
        case SafeFiles::ReadStatus::unreadable:
            return SafeFiles::systemFailure (read.error != 0 ? read.error : EIO).getErrorMessage();
        case SafeFiles::ReadStatus::notRegular:
            return "Not a file.";
        case SafeFiles::ReadStatus::tooLarge:
            // Integer division rounds the limit down to whole megabytes.
            return "Larger than the " + juce::String (maxBytes / (1024 * 1024)) +
                   " MB a preset file may have.";
        case SafeFiles::ReadStatus::ok:
            break;
    }

    // The parse decides only once the file can be read. Any refusal by readStateXml, including a
    // wrong root tag, becomes "Not a preset file.".
    return readStateXml (file) == nullptr ? juce::String ("Not a preset file.") : juce::String();
}
} // namespace PresetFile
