#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string_view>

// The framework's XML parser trusts its input. Bytes that are not UTF-8 make its strings
// read and write past their buffers, a processing instruction followed by text inside an
// element makes it loop for ever, it recurses once per nesting level, and a document type
// declaration brings entity expansion along. Every byte that comes from outside (a host's
// saved state, a preset file) passes through here, and only documents made of the plain
// XML our own writer produces reach the parser.
namespace CheckedXml
{
// Our documents nest three levels (the drawn curve's points). The parser spends stack on
// each level, on whatever thread and stack size the host gives us.
inline constexpr int maximumNesting = 16;

// Our elements carry at most three attributes. The framework's trees and its XML writer look
// attributes up one by one, so a huge count would make every later save crawl.
inline constexpr int maximumAttributesPerElement = 64;

// UTF-8 in its strict form: shortest encodings only, no surrogates, nothing beyond
// U+10FFFF, and no zero byte (the framework's strings end at one).
bool isStrictUtf8 (std::string_view bytes) noexcept;

// Whether the bytes are one XML element the parser reads safely: strict UTF-8 without
// control characters other than tab, line feed and carriage return; an optional
// byte-order mark, XML declaration, comments and white space before the root element;
// elements nested at most maximumNesting deep with at most maximumAttributesPerElement
// attributes each; comments and CDATA sections in content; references only to the five
// predefined entities or to characters other than U+0000. No processing instructions
// and no document type. What follows the root element is never parsed and not checked
// beyond its encoding.
bool isSafeDocument (std::string_view bytes) noexcept;

// The root element of the document, or nullptr when the bytes fail isSafeDocument or
// do not parse.
std::unique_ptr<juce::XmlElement> parse (std::string_view bytes);

// The root element of a file's document, read with parse(); nullptr unless the file is a
// regular file (opening a named pipe would wait for a writer) of at most `maximumBytes`.
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, size_t maximumBytes);
} // namespace CheckedXml
