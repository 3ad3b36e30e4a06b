#include "files/CheckedXml.h"

#include <gtest/gtest.h>

namespace
{
// Opens all the elements before closing any, so depth is the number of levels: 2 gives
// <a><a></a></a>. A depth of 0 gives an empty string, which has no root.
std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

// Numbers the attributes so that no name occurs twice and the count is the one thing that varies:
// 2 gives <a n0="0" n1="1"/>.
std::string withAttributes (int count)
{
    std::string text = "<a";
    for (int i = 0; i < count; ++i)
        text += " n" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
    return text + "/>";
}

// Printable form of a byte string for failure messages.
std::string escaped (std::string_view bytes)
{
    std::string out;
    for (const auto byte : bytes)
    {
        // The casts matter where char is signed: byte 0xFE would otherwise be the number -2
        // instead of 254.
        if ((unsigned char) byte >= 0x20 && (unsigned char) byte < 0x7f)
            out += byte;
        else
            out += "\\x" + juce::String::toHexString ((unsigned char) byte).paddedLeft ('0', 2).toStdString();
    }
    // The deep and wide documents would flood the log, so the text is cut after 200 characters of
    // escaped output, which may fall inside an escape.
    return out.size() > 200 ? out.substr (0, 200) + "..." : out;
}
} // namespace

TEST (CheckedXml, StrictUtf8)
{
    const std::string_view valid[] {
        "",
        "plain ASCII",
        "\xc3\xa0 la carte",              // U+00E0
        "\xdf\xbf",                       // U+07FF, longest two-byte form
        "\xe0\xa0\x80",                   // U+0800, shortest three-byte form
        "\xed\x9f\xbf",                   // U+D7FF, just below the surrogates
        "\xee\x80\x80",                   // U+E000, just above them
        "\xef\xbf\xbd",                   // U+FFFD
        "\xf0\x90\x80\x80",               // U+10000
        "\xf4\x8f\xbf\xbf",               // U+10FFFF, the last code point
    };

    // Strings with a zero byte need their length spelled out, since a string_view made from a bare
    // literal stops at the first zero and would test a shorter, valid string.
    const std::string_view invalid[] {
        { "\0", 1 },                      // zero byte: the framework's strings end there
        { "ab\0cd", 5 },
        "\xc0 la carte",                  // Latin-1, as in a folder entry's name
        "<Plindo2>\xfe",                  // byte 0xFE never occurs in UTF-8
        "\xff",
        "\x80",                           // continuation byte without a lead
        "\xc3",                           // cut short
        "\xe2\x82",
        "\xf0\x9f\x98",
        "\xc3\x28",                       // lead followed by a non-continuation byte
        "\xc0\x80",                       // overlong forms
        "\xc1\xbf",
        "\xe0\x9f\xbf",
        "\xf0\x8f\xbf\xbf",
        "\xed\xa0\x80",                   // surrogates U+D800, U+DFFF
        "\xed\xbf\xbf",
        "\xf4\x90\x80\x80",               // beyond U+10FFFF
        "\xf5\x80\x80\x80",
        "\xf8\x88\x80\x80\x80",           // five- and six-byte forms
        "\xfc\x84\x80\x80\x80\x80",
    };

    for (const auto bytes : valid)
        EXPECT_TRUE (CheckedXml::isStrictUtf8 (bytes)) << escaped (bytes);

    for (const auto bytes : invalid)
        EXPECT_FALSE (CheckedXml::isStrictUtf8 (bytes)) << escaped (bytes);
}

TEST (CheckedXml, AcceptsWhatOurWritersProduceAndPlainXml)
{
    juce::XmlElement state ("Plindo2");
    // The name mixes two-byte and four-byte characters with the characters XML has to escape, so
    // writing and reading back exercises both encodings.
    state.setAttribute ("presetName", juce::String::fromUTF8 ("Caf\xc3\xa9 <\"&'> \xf0\x9f\x8e\xb9"));
    for (auto* id : { "FlushDepth", "FlushRate" })
    {
        auto* parameter = state.createNewChildElement ("PARAM");
        parameter->setAttribute ("id", id);
        parameter->setAttribute ("value", 0.25);
    }

    const auto fileText = state.toString().toStdString(); // declaration, wrapping, CR LF
    const auto blockText = state.toString (juce::XmlElement::TextFormat().singleLine()).toStdString();

    // Entries differ in one feature each, so a failure names the construct that was refused. The
    // entry with trailing bytes passes despite its unknown entity because checking ends with the
    // root element.
    const std::string documents[] {
        fileText,
        blockText,
        "\xef\xbb\xbf" + fileText, // byte-order mark
        "<a/>",
        "  \r\n<a></a>",
        "<?xml version=\"1.0\"?><!-- note --><a/>",
        "<a b='1' c = \"2\"\t/>",
        "<a>text &amp; &lt;&gt;&quot;&apos; &#65;&#x1F3B9;&#xd;</a>",
        "<a><!-- a <b> in a comment --><![CDATA[<b>&nonsense;</b>]]></a>",
        "<a:b c.d-e_f='x'><_g/></a:b>",
        "<a/>trailing bytes are never parsed: <?p?> &bogus;",
        nested (CheckedXml::maximumNesting),
        withAttributes (CheckedXml::maximumAttributesPerElement),
    };

    for (const auto& text : documents)
    {
        EXPECT_TRUE (CheckedXml::isSafeDocument (text)) << escaped (text);
        EXPECT_NE (CheckedXml::parse (text), nullptr) << escaped (text);
    }

    const auto parsed = CheckedXml::parse (fileText);
    ASSERT_NE (parsed, nullptr);
    // The false keeps attribute order significant, so the parsed tree must match the written one
    // in names, values and order.
    EXPECT_TRUE (parsed->isEquivalentTo (&state, false));
}

TEST (CheckedXml, RefusesWhatTheParserCannotBeTrustedWith)
{
    struct Case
    {
        const char* why;
        std::string text;
    };

    // Each text breaks one rule and is otherwise as plain as possible. The two with embedded zeros
    // pass explicit lengths: 3 + 1 + 4 = 8 bytes for the zero byte case, and 2 + 4 * 2 = 10 for
    // UTF-16 with its mark.
    const Case cases[] {
        // The parser loops for ever on a processing instruction followed by text.
        { "processing instruction in content", "<Plindo2><?p?>x</Plindo2>" },
        { "processing instruction before the root", "<?p?><a/>" },
        { "declaration not first", "<!-- c --><?xml version=\"1.0\"?><a/>" },
        { "not UTF-8", "<Plindo2>\xfe</Plindo2>" },
        { "not UTF-8 in an attribute", "<a n=\"\xc0 la carte\"/>" },
        { "zero byte", std::string ("<a>\0</a>", 8) },
        { "control character", "<a>\x01</a>" },
        { "too deep", nested (CheckedXml::maximumNesting + 1) },
        { "far too deep", nested (30000) },
        { "too many attributes", withAttributes (CheckedXml::maximumAttributesPerElement + 1) },
        { "document type", "<!DOCTYPE a [<!ENTITY e \"<b/>\">]><a>&e;</a>" },
        { "unknown entity", "<a>&e;</a>" },
        { "entity that is markup", "<a>&<b;</a>" },
        { "reference to zero", "<a>&#0;</a>" },
        { "reference to a surrogate", "<a>&#xD800;</a>" },
        { "reference beyond Unicode", "<a b=\"&#x110000;\"/>" },
        { "reference with too many digits", "<a>&#000000065;</a>" },
        { "reference without digits", "<a>&#x;</a>" },
        { "reference without semicolon", "<a>&#65</a>" },
        { "bare ampersand", "<a>fish & chips</a>" },
        { "'<' in an attribute", "<a b=\"<\"/>" },
        { "attribute without quotes", "<a b=1/>" },
        { "attributes not separated", "<a b=\"1\"c=\"2\"/>" },
        { "no root", "  " },
        { "text before the root", "x<a/>" },
        { "unclosed root", "<a><b/>" },
        { "unterminated comment", "<a><!-- </a>" },
        { "unterminated CDATA", "<a><![CDATA[ </a>" },
        { "unterminated attribute", "<a b=\"1/>" },
        { "space after '<'", "< a/>" },
        { "name starting with a digit", "<1a/>" },
        { "non-ASCII name", "<\xc3\xa9/>" },
        { "UTF-16", std::string ("\xff\xfe<\0a\0/\0>\0", 10) },
    };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (CheckedXml::isSafeDocument (c.text)) << c.why;
        EXPECT_EQ (CheckedXml::parse (c.text), nullptr) << c.why;
    }
}
