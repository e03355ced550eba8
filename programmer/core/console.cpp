/*
 * Takes Windows-1251 text, turns it into UTF-8, then into the terminal's charset through iconv
 * with transliteration, and hands the result to Write, which a subclass such as StdoutConsole
 * supplies. Terminals that are UTF-8 or ASCII-only get the UTF-8 unchanged. Error text is kept
 * twice, in terminal form and in UTF-8, until TakeErrors hands both over and empties them;
 * ErrorNative's text is already in the terminal's charset and is only converted back for the UTF-8
 * copy.
 */
#include "core/console.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <utility>
#include <vector>

#include "core/cp1251.h"

namespace brivel {

namespace {

// Only these exact spellings count; any other spelling goes down the iconv path.
bool IsUtf8(std::string_view charset) {
    return charset == "UTF-8" || charset == "utf-8" || charset == "UTF8" || charset == "utf8";
}

// Charsets that have no Cyrillic letters: the console writes UTF-8 in their place.
bool IsAsciiOnly(std::string_view charset) {
    // An empty charset counts as ASCII-only, so the console falls back to UTF-8.
    return charset == "ANSI_X3.4-1968" || charset == "ASCII" || charset == "US-ASCII" ||
           charset == "646" || charset.empty();
}

std::string FormatV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // Measured on a copy because vsnprintf consumes the list it is given; the second pass needs
    // args intact.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A format error or an empty result gives an empty string.
    if (length <= 0) {
        return {};
    }
    // One byte more for the terminator vsnprintf writes, trimmed afterwards.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Text through an iconv converter. Where a character cannot be converted, replacement stands in
// its place and the character's bytes (as many as skip says for its first byte) are passed over.
std::string Convert(iconv_t cd, std::string_view text, std::string_view replacement,
                    size_t (*skip)(unsigned char lead)) {
    std::string in(text);
    std::string out;
    std::vector<char> chunk(256);
    char* at = in.data();  // iconv's input is not const, though it is only read
    size_t inLeft = in.size();
    while (inLeft > 0) {
        char* outPtr = chunk.data();
        size_t outLeft = chunk.size();
        const size_t done = iconv(cd, &at, &inLeft, &outPtr, &outLeft);
        out.append(chunk.data(), outPtr);
        // E2BIG only means the chunk filled; the loop appends it and goes on. Any other error (an
        // invalid or truncated sequence) adds the replacement and skips the character.
        if (done == static_cast<size_t>(-1) && errno != E2BIG) {
            out += replacement;
            // Capped at what is left, so a sequence cut off at the end cannot step past the input.
            const size_t n = std::min(skip(static_cast<unsigned char>(*at)), inLeft);
            at += n;
            inLeft -= n;
        }
    }
    // Resets the converter's state so the next call starts clean, since the same converter serves
    // every call.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return out;
}

}  // namespace

Console::Console(std::string terminalCharset) : m_charset(std::move(terminalCharset)) {
    if (!IsUtf8(m_charset) && !IsAsciiOnly(m_charset)) {
        const std::string target = m_charset + "//TRANSLIT";
        iconv_t cd = iconv_open(target.c_str(), "UTF-8");
        // A converter that cannot be opened stays null: output then goes out as UTF-8 and
        // NativeToUtf8 returns its input unchanged.
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            m_converter = cd;
        }
        iconv_t back = iconv_open("UTF-8", m_charset.c_str());
        if (back != reinterpret_cast<iconv_t>(-1)) {
            m_fromTerminal = back;
        }
    }
}

Console::~Console() {
    if (m_converter != nullptr) {
        iconv_close(static_cast<iconv_t>(m_converter));
    }
    if (m_fromTerminal != nullptr) {
        iconv_close(static_cast<iconv_t>(m_fromTerminal));
    }
}

void Console::Put(Stream stream, std::string_view cp1251Text) {
    std::string utf8 = Cp1251ToUtf8(cp1251Text);
    if (stream == Stream::kError) {
        // Recorded before conversion, so the UTF-8 copy has no question marks standing in for
        // characters.
        m_errorsUtf8 += utf8;
    }
    if (m_converter == nullptr) {
        if (stream == Stream::kError) {
            m_errors += utf8;
        }
        Write(utf8, stream);
        return;
    }
    // A character the terminal cannot show even by transliteration: a question mark.
    const std::string out =
        Convert(static_cast<iconv_t>(m_converter), utf8, "?", [](unsigned char lead) -> size_t {
            // A Windows-1251 character is at most three UTF-8 bytes: a lead below 0x80 is one
            // byte, below 0xE0 two (Cyrillic, e.g. D0 96), otherwise three.
            return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
        });
    if (stream == Stream::kError) {
        m_errors += out;
    }
    Write(out, stream);
}

void Console::Printf(const char* cp1251Format, ...) {
    va_list args;
    va_start(args, cp1251Format);
    const std::string text = FormatV(cp1251Format, args);
    va_end(args);
    Put(Stream::kOutput, text);
}

void Console::Errorf(const char* cp1251Format, ...) {
    va_list args;
    va_start(args, cp1251Format);
    const std::string text = FormatV(cp1251Format, args);
    va_end(args);
    Put(Stream::kError, text);
}

void Console::ErrorNative(std::string_view text) {
    m_errors += text;
    m_errorsUtf8 += NativeToUtf8(text);
    Write(text, Stream::kError);
}

std::string Console::TakeErrors(std::string* utf8) {
    if (utf8 != nullptr) {
        *utf8 = m_errorsUtf8;
    }
    m_errorsUtf8.clear();
    // Hands back the terminal-form errors and leaves both buffers empty.
    return std::exchange(m_errors, std::string());
}

std::string Console::NativeToUtf8(std::string_view text) const {
    if (m_fromTerminal == nullptr) {
        return std::string(text);
    }
    // A byte the terminal's character set does not define: U+FFFD in its place.
    return Convert(static_cast<iconv_t>(m_fromTerminal), text, "\xEF\xBF\xBD",
                   [](unsigned char) -> size_t { return 1; });
}

std::string TerminalCharset() {
    const char* codeset = nl_langinfo(CODESET);
    const std::string charset = codeset != nullptr ? codeset : "";
    // Terminals with no Cyrillic letters, or with no reported charset, are written to in UTF-8.
    if (IsAsciiOnly(charset)) {
        return "UTF-8";
    }
    return charset;
}

void StdoutConsole::Write(std::string_view terminalText, Stream stream) {
    std::FILE* file = stream == Stream::kError ? stderr : stdout;
    std::fwrite(terminalText.data(), 1, terminalText.size(), file);
    // Flushed each time so that output and errors appear in the order they were written.
    std::fflush(file);
}

}  // namespace brivel
