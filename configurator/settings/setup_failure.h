#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace quillon {

// The one failure a configurator command raises: it ends the command, which shows the message.
class SetupFailure : public std::exception {
public:
    // The message is Windows-1251 bytes.
    explicit SetupFailure(std::string cp1251Message);

    // Builds the failure from a UTF-8 source literal.
    static SetupFailure FromUtf8(std::string_view utf8Message);

    // The key of the setting the failure is about, so that a window can lead the user to it
    // (throw SetupFailure::FromUtf8("...").WithKey(key)).
    SetupFailure& WithKey(std::string key) {
        m_key = std::move(key);
        return *this;
    }
    // What the message cannot say itself, shown on a line after it: the file's path and the
    // system's reason, in the terminal's (the file system's) character set, not Windows-1251.
    SetupFailure& WithDetail(std::string nativeDetail) {
        m_detail = std::move(nativeDetail);
        return *this;
    }

    const std::string& Message() const noexcept { return m_message; }
    // "" when the failure is about no single setting.
    const std::string& Key() const noexcept { return m_key; }
    // "" when there is nothing to add.
    const std::string& Detail() const noexcept { return m_detail; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
    std::string m_key;
    std::string m_detail;
};

}  // namespace quillon
