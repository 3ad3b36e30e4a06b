#include "files/CheckedXml.h"

#include <filesystem>

namespace CheckedXml
{
namespace
{
constexpr std::string_view byteOrderMark { "\xEF\xBB\xBF" };

bool isContinuationByte (unsigned char byte) noexcept
{
    return (byte & 0xc0) == 0x80;
}

bool isAsciiLetter (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isUnicodeScalar (juce::uint32 codePoint) noexcept
{
    return codePoint <= 0x10ffff && (codePoint < 0xd800 || codePoint > 0xdfff);
}

// Reads the structure of a document whose bytes are already known to be strict UTF-8.
// Everything that matters to the structure is ASCII, so it works byte by byte. It accepts
// a subset of what the framework's parser accepts, and reads that subset the way the
// parser does, so the nesting it counts is the nesting the parser will recurse through.
class Scanner
{
public:
    explicit Scanner (std::string_view textToScan) noexcept : text (textToScan) {}

    bool isSafeDocument() noexcept
    {
        skip (byteOrderMark);
        skipWhiteSpace();

        if (startsWith ("<?xml") && (isWhiteSpace (peek (5)) || peek (5) == '?'))
            if (! skipPast ("?>"))
                return false;

        for (;;)
        {
            skipWhiteSpace();

            if (! skip ("<!--"))
                break;

            if (! skipPast ("-->"))
                return false;
        }

        if (peek() != '<')
            return false;

        int depth = 0;

        if (! startTag (depth))
            return false;

        while (depth > 0)
        {
            if (atEnd())
                return false;

            const auto c = peek();

            if (c == '&')
            {
                if (! reference())
                    return false;
            }
            else if (c != '<')
            {
                ++position;
            }
            else if (skip ("<!--"))
            {
                if (! skipPast ("-->"))
                    return false;
            }
            else if (skip ("<![CDATA["))
            {
                if (! skipPast ("]]>"))
                    return false;
            }
            else if (skip ("</"))
            {
                if (! name())
                    return false;

                skipWhiteSpace();

                if (! skip (">"))
                    return false;

                --depth;
            }
            else if (! startTag (depth))
            {
                return false;
            }
        }

        return true;
    }

private:
    std::string_view text;
    size_t position = 0;

    bool atEnd() const noexcept { return position >= text.size(); }

    char peek (size_t ahead = 0) const noexcept
    {
        return position + ahead < text.size() ? text[position + ahead] : '\0';
    }

    bool startsWith (std::string_view prefix) const noexcept
    {
        return text.substr (position, prefix.size()) == prefix;
    }

    bool skip (std::string_view prefix) noexcept
    {
        if (! startsWith (prefix))
            return false;

        position += prefix.size();
        return true;
    }

    bool skipPast (std::string_view terminator) noexcept
    {
        const auto found = text.find (terminator, position);

        if (found == std::string_view::npos)
            return false;

        position = found + terminator.size();
        return true;
    }

    static bool isWhiteSpace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    bool skipWhiteSpace() noexcept
    {
        const auto start = position;

        while (isWhiteSpace (peek()))
            ++position;

        return position != start;
    }

    // ASCII names only; the parser decides what else counts as a letter by the locale.
    bool name() noexcept
    {
        const auto first = peek();

        if (! (isAsciiLetter (first) || first == '_' || first == ':'))
            return false;

        ++position;

        for (auto c = peek(); isAsciiLetter (c) || isAsciiDigit (c) || c == '_' || c == ':' || c == '.' || c == '-'; c = peek())
            ++position;

        return true;
    }

    // At '<': the element's name and attributes, then "/>" or ">" (one level deeper).
    bool startTag (int& depth) noexcept
    {
        ++position;

        if (! name())
            return false;

        for (int attributes = 0;; ++attributes)
        {
            const auto separated = skipWhiteSpace();

            if (skip ("/>"))
                return true;

            if (skip (">"))
                return ++depth <= maximumNesting;

            if (! separated || attributes == maximumAttributesPerElement || ! name())
                return false;

            skipWhiteSpace();

            if (! skip ("="))
                return false;

            skipWhiteSpace();

            if (! quotedValue())
                return false;
        }
    }

    bool quotedValue() noexcept
    {
        const auto quote = peek();

        if (quote != '"' && quote != '\'')
            return false;

        ++position;

        for (;;)
        {
            if (atEnd())
                return false;

            const auto c = peek();

            if (c == quote)
            {
                ++position;
                return true;
            }

            if (c == '<')
                return false;

            if (c == '&')
            {
                if (! reference())
                    return false;
            }
            else
            {
                ++position;
            }
        }
    }

    // At '&': one of the five predefined entities, or a character reference to a Unicode
    // scalar value other than zero. The parser would take any other name as text, and one
    // starting with '<' as markup to parse.
    bool reference() noexcept
    {
        for (auto entity : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
            if (skip (entity))
                return true;

        if (! skip ("&#"))
            return false;

        const auto hexadecimal = skip ("x");
        const auto base = hexadecimal ? 16u : 10u;
        constexpr int maximumDigits = 8;
        juce::uint32 codePoint = 0;
        int digits = 0;

        for (;; ++position)
        {
            const auto value = hexadecimal ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) peek())
                                           : (isAsciiDigit (peek()) ? peek() - '0' : -1);

            if (value < 0)
                break;

            if (++digits > maximumDigits)
                return false;

            codePoint = codePoint * base + (juce::uint32) value;
        }

        return digits > 0 && skip (";") && codePoint != 0 && isUnicodeScalar (codePoint);
    }
};

bool hasOnlyXmlControlCharacters (std::string_view bytes) noexcept
{
    for (const auto byte : bytes)
        if ((unsigned char) byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            return false;

    return true;
}
} // namespace

bool isStrictUtf8 (std::string_view bytes) noexcept
{
    const auto* data = reinterpret_cast<const unsigned char*> (bytes.data());
    const auto size = bytes.size();

    for (size_t i = 0; i < size;)
    {
        const auto lead = data[i];

        if (lead == 0)
            return false;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        if (lead < 0xc2 || lead > 0xf4) // continuation bytes, overlong two-byte forms, beyond U+10FFFF
            return false;

        // The lead byte gives the length and the smallest value that length may encode.
        static constexpr juce::uint32 smallestValue[] { 0, 0x80, 0x800, 0x10000 };
        const size_t extraBytes = lead >= 0xf0 ? 3 : (lead >= 0xe0 ? 2 : 1);
        auto codePoint = (juce::uint32) (lead & (0x3fu >> extraBytes));

        if (size - i <= extraBytes)
            return false;

        for (size_t k = 1; k <= extraBytes; ++k)
        {
            if (! isContinuationByte (data[i + k]))
                return false;

            codePoint = (codePoint << 6) | (data[i + k] & 0x3fu);
        }

        if (codePoint < smallestValue[extraBytes] || ! isUnicodeScalar (codePoint))
            return false;

        i += extraBytes + 1;
    }

    return true;
}

bool isSafeDocument (std::string_view bytes) noexcept
{
    return isStrictUtf8 (bytes) && hasOnlyXmlControlCharacters (bytes) && Scanner (bytes).isSafeDocument();
}

std::unique_ptr<juce::XmlElement> parse (std::string_view bytes)
{
    if (bytes.size() > (size_t) std::numeric_limits<int>::max() || ! isSafeDocument (bytes))
        return {};

    if (bytes.substr (0, byteOrderMark.size()) == byteOrderMark)
        bytes.remove_prefix (byteOrderMark.size());

    juce::XmlDocument document (juce::String::fromUTF8 (bytes.data(), (int) bytes.size()));
    return document.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, size_t maximumBytes)
{
    std::error_code error;

    if (! std::filesystem::is_regular_file (std::filesystem::u8path (file.getFullPathName().toStdString()), error))
        return {};

    juce::FileInputStream in (file);
    juce::MemoryBlock bytes;

    if (! in.openedOk() || in.readIntoMemoryBlock (bytes, (ssize_t) maximumBytes + 1) > maximumBytes)
        return {};

    return parse ({ static_cast<const char*> (bytes.getData()), bytes.getSize() });
}
} // namespace CheckedXml
