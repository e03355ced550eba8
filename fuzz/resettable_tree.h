// The whole settings tree for fuzz targets, built once: building it costs far more than loading
// and compiling. The controls are the only store of the values, so putting every control back
// as it was gives each input the same tree.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "settings/catalogue.h"
#include "settings/command_listeners.h"
#include "settings/control_factory.h"
#include "settings/editor_control.h"
#include "settings/ini_file.h"
#include "settings/key_map.h"
#include "settings/memory_control.h"
#include "settings/setup_entry.h"

class ResettableTree : public quillon::ControlFactory {
public:
    // The tree as the main window starts with it, or as prepare leaves that: Reset puts it back.
    explicit ResettableTree(const std::function<void(quillon::KeyMap&)>& prepare = {})
        : m_root(quillon::BuildCatalogue(*this, m_listeners)) {
        m_root->RegisterKeys(m_keys);
        if (prepare) {
            prepare(m_keys);
        }
        for (auto& [control, kept] : m_controls) {
            kept = *control;
        }
        m_keptText = quillon::FormatIniFile(m_keys);
    }

    std::unique_ptr<quillon::EditorControl> CreateControl(const quillon::ControlOptions& options,
                                                          int32_t id) override {
        auto control = std::make_unique<quillon::MemoryControl>(options, id);
        m_controls.emplace_back(control.get(), *control);  // the state kept is taken later
        return control;
    }
    const quillon::SystemMetrics& Metrics() const override { return m_inner.Metrics(); }
    std::optional<std::string> AskOpenPath() override { return std::nullopt; }

    void Reset() {
        for (auto& [control, kept] : m_controls) {
            *control = kept;
        }
        // What the INI file shows of the tree must be back as well; formatting the whole tree
        // costs twice the rest of an input, so it is checked on every 64th.
        if (m_resets++ % 64 == 0) {
            FUZZ_CHECK(quillon::FormatIniFile(m_keys) == m_keptText);
        }
    }

    quillon::KeyMap& Keys() { return m_keys; }

private:
    quillon::MemoryControlFactory m_inner;
    std::vector<std::pair<quillon::MemoryControl*, quillon::MemoryControl>> m_controls;
    quillon::CommandListeners m_listeners;
    quillon::KeyMap m_keys;
    std::unique_ptr<quillon::CSetupEntry> m_root;
    std::string m_keptText;
    uint64_t m_resets = 0;
};
