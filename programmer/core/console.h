#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace brivel {

// Where the programmer's messages go. The program's own texts are Windows-1251 and are
// converted here to the terminal's character set, whatever their length; text that comes from
// outside (arguments, file and device names) is already in that character set and passes as it
// is. Progress goes to the output; failures, warnings and refusals to the error stream. The
// passes print only through this.
class Console {
public:
    enum class Stream { kOutput, kError };

    // terminalCharset: an iconv name; "UTF-8" needs no converter.
    explicit Console(std::string terminalCharset = "UTF-8");
    virtual ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void Print(std::string_view cp1251Text) { Put(Stream::kOutput, cp1251Text); }
    // printf-style; the format and any %s text are Windows-1251.
    void Printf(const char* cp1251Format, ...);
    void PrintNative(std::string_view text) { Write(text, Stream::kOutput); }

    void Error(std::string_view cp1251Text) { Put(Stream::kError, cp1251Text); }
    void Errorf(const char* cp1251Format, ...);
    void ErrorNative(std::string_view text);

    // What went to the error stream since the last call, as the terminal got it; utf8, when
    // given, receives the same text in UTF-8 whatever the terminal's character set.
    std::string TakeErrors(std::string* utf8 = nullptr);
    // Text from outside (a file or device name, the system's reason) in UTF-8: converted from
    // the terminal's character set; as it is where that is UTF-8.
    std::string NativeToUtf8(std::string_view text) const;

protected:
    virtual void Write(std::string_view terminalText, Stream stream) = 0;

private:
    void Put(Stream stream, std::string_view cp1251Text);

    std::string m_charset;
    void* m_converter = nullptr;     // iconv_t from UTF-8, when the terminal is not UTF-8
    void* m_fromTerminal = nullptr;  // iconv_t to UTF-8, likewise
    std::string m_errors;
    std::string m_errorsUtf8;
};

// The character set to write to the terminal: the locale's, or UTF-8 where the locale cannot
// show Cyrillic (the C or POSIX locale). Call after setlocale(LC_CTYPE, "").
std::string TerminalCharset();

class StdoutConsole : public Console {
public:
    using Console::Console;

protected:
    // Flushed at once: the progress bar grows within one line, and the error stream's lines
    // come after the output they follow.
    void Write(std::string_view terminalText, Stream stream) override;
};

// Collects the converted text of both streams in the order written, and the error stream's
// alone; for tests and for callers that print it later.
class StringConsole : public Console {
public:
    using Console::Console;
    const std::string& Text() const { return m_text; }
    const std::string& ErrorText() const { return m_errorText; }
    void Clear() {
        m_text.clear();
        m_errorText.clear();
    }

protected:
    void Write(std::string_view terminalText, Stream stream) override {
        m_text.append(terminalText);
        if (stream == Stream::kError) {
            m_errorText.append(terminalText);
        }
    }

private:
    std::string m_text;
    std::string m_errorText;
};

}  // namespace brivel
