// The user's dialogs answered from a script, recording what was asked and shown.
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/cp1251.h"
#include "settings/user_dialogs.h"

namespace quillon::testing {

class ScriptedDialogs final : public UserDialogs {
public:
    // Queues the answer to the next file question; none stands for cancel. Once the script is
    // used up, every question is cancelled.
    void Answer(std::optional<std::filesystem::path> path) { m_answers.push_back(std::move(path)); }
    // Queues the answer to the next question whether to save the edits; once these are used
    // up, every such question is cancelled.
    void AnswerSaveChanges(SaveAnswer answer) { m_saveAnswers.push_back(answer); }

    using UserDialogs::ShowMessage;
    void ShowMessage(std::string_view cp1251Message, std::string_view nativeDetail) override {
        m_messages.push_back(FromCp1251(cp1251Message));
        m_details.emplace_back(nativeDetail);
    }
    void ShowNote(std::string_view utf8Note) override { m_notes.emplace_back(utf8Note); }
    SaveAnswer AskSaveChanges() override {
        m_questions.emplace_back("changes");
        if (m_saveAnswers.empty()) {
            return SaveAnswer::kCancel;
        }
        const SaveAnswer answer = m_saveAnswers.front();
        m_saveAnswers.pop_front();
        return answer;
    }
    void ShowFailure(const SetupFailure& failure) override {
        m_failureKeys.push_back(failure.Key());
        ShowMessage(failure.Message(), failure.Detail());
    }
    std::optional<std::filesystem::path> AskSavePath(const FileQuestion& question) override {
        return Ask(question, "save");
    }
    std::optional<std::filesystem::path> AskOpenPath(const FileQuestion& question) override {
        return Ask(question, "open");
    }

    // The messages shown, as UTF-8, and the detail line of each ("" for none).
    const std::vector<std::string>& Messages() const { return m_messages; }
    const std::vector<std::string>& Details() const { return m_details; }
    const std::vector<std::string>& Notes() const { return m_notes; }
    // The setting each failure shown was about, "" for none.
    const std::vector<std::string>& FailureKeys() const { return m_failureKeys; }
    // "save", "open" or "changes" for every question, in order.
    const std::vector<std::string>& Questions() const { return m_questions; }
    const std::filesystem::path& LastInitialPath() const { return m_lastInitialPath; }
    std::vector<std::string> LastFilters() const { return m_lastFilters; }
    FileKind LastKind() const { return m_lastKind; }
    const std::string& LastDefaultSuffix() const { return m_lastSuffix; }
    const std::string& LastTitle() const { return m_lastTitle; }

private:
    std::optional<std::filesystem::path> Ask(const FileQuestion& question, const char* kind) {
        m_questions.emplace_back(kind);
        m_lastInitialPath = question.initialPath;
        m_lastKind = question.kind;
        m_lastSuffix = question.defaultSuffix;
        m_lastTitle = question.title;
        m_lastFilters.clear();
        for (const FileFilter& filter : question.filters) {
            m_lastFilters.push_back(std::string(filter.label) + "|" + std::string(filter.pattern));
        }
        if (m_answers.empty()) {
            return std::nullopt;
        }
        auto answer = std::move(m_answers.front());
        m_answers.pop_front();
        return answer;
    }

    std::deque<std::optional<std::filesystem::path>> m_answers;
    std::deque<SaveAnswer> m_saveAnswers;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_details;
    std::vector<std::string> m_notes;
    std::vector<std::string> m_failureKeys;
    FileKind m_lastKind = FileKind::kAny;
    std::string m_lastSuffix;
    std::string m_lastTitle;
    std::vector<std::string> m_questions;
    std::filesystem::path m_lastInitialPath;
    std::vector<std::string> m_lastFilters;
};

}  // namespace quillon::testing
