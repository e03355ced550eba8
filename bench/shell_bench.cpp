// The Qt window on the offscreen platform: start-up to the first painted frame with all 6,078
// editor controls, one placement pass that moves nothing, one frame of scrolling a page with
// every branch open (3,807 rows), and the filter box typed into key by key. Peak memory is the
// process's high-water mark.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "settings/setup_entry.h"
#include "shell/control_placer.h"
#include "shell/qt_controls.h"
#include "shell/quillon_dlg.h"
#include "shell/settings_files.h"
#include "shell/settings_tree_view.h"
#include "shell/tree_filter.h"

namespace {

// Counts the paints of one widget.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int Paints() const { return m_paints; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++m_paints;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int m_paints = 0;
};

double PeakMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

double ThreadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void ProcessUntilPainted(const PaintCounter& counter, int paintsBefore) {
    while (counter.Paints() == paintsBefore) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void FirstPaintedFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto window = std::make_unique<quillon::CQuillonDlg>();
        PaintCounter paints(*window->Tree().viewport());
        window->show();
        ProcessUntilPainted(paints, 0);
        state.PauseTiming();
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(FirstPaintedFrame)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

// The window shown with every branch open, scrolled to the middle of the tree.
class ExpandedWindow {
public:
    ExpandedWindow() : m_paints(*m_window.Tree().viewport()) {
        m_window.show();
        if (!QTest::qWaitForWindowExposed(&m_window)) {
            qFatal("the window was never exposed");
        }
        m_window.Tree().expandAll();
        QScrollBar& scroll = *m_window.Tree().verticalScrollBar();
        scroll.setValue(scroll.maximum() / 2);
        QApplication::processEvents();
    }
    quillon::CQuillonDlg& Window() { return m_window; }
    const PaintCounter& Paints() const { return m_paints; }

private:
    quillon::CQuillonDlg m_window;
    PaintCounter m_paints;
};

void PlacementPassNothingMoved(benchmark::State& state) {
    ExpandedWindow expanded;
    quillon::ControlPlacer& placer = expanded.Window().Placer();
    for (auto _ : state) {
        placer.PlaceVisibleRows();
    }
    state.counters["rows_in_view"] = placer.PlacedRowCount();
}
BENCHMARK(PlacementPassNothingMoved)->Unit(benchmark::kMicrosecond);

// Scrolling by a page, placing the controls and painting the frame.
void OnePageScrollFrame(benchmark::State& state) {
    ExpandedWindow expanded;
    QScrollBar& scroll = *expanded.Window().Tree().verticalScrollBar();
    for (auto _ : state) {
        const int paints = expanded.Paints().Paints();
        const int next = scroll.value() + scroll.pageStep();
        scroll.setValue(next > scroll.maximum() ? 0 : next);
        ProcessUntilPainted(expanded.Paints(), paints);
    }
    state.counters["rows"] = scroll.maximum() + scroll.pageStep();
    state.counters["page_rows"] = scroll.pageStep();
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(OnePageScrollFrame)->Unit(benchmark::kMillisecond);

// One keystroke in the filter box: the tree filtered over its 3,807 entries, laid out, the
// controls placed and the frame painted. Each iteration types the query key by key into an
// empty box and clears it again (one keystroke more); the first keystroke of the window's life
// also builds the index and is left out here (FilterFirstKeystroke).
void FilterKeystrokes(benchmark::State& state, const char* utf8Query) {
    quillon::CQuillonDlg window;
    PaintCounter paints(*window.Tree().viewport());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        qFatal("the window was never exposed");
    }
    QLineEdit& box = window.FilterBox();
    box.setText(QStringLiteral("x"));
    box.clear();
    QApplication::processEvents();
    const QString query = QString::fromUtf8(utf8Query);
    // Wall-clock and this thread's CPU time (the machine may be shared), per kind of keystroke.
    struct Times {
        double wall = 0, worstWall = 0, cpu = 0, worstCpu = 0;
        int count = 0;
    };
    Times typing;
    Times clearing;
    const auto keystroke = [&](const QString& text, Times& times) {
        const int before = paints.Paints();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuMilliseconds();
        box.setText(text);
        ProcessUntilPainted(paints, before);
        const double cpu = ThreadCpuMilliseconds() - cpuStart;
        const double wall =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        times.wall += wall;
        times.worstWall = std::max(times.worstWall, wall);
        times.cpu += cpu;
        times.worstCpu = std::max(times.worstCpu, cpu);
        ++times.count;
    };
    for (auto _ : state) {
        for (qsizetype length = 1; length <= query.size(); ++length) {
            keystroke(query.left(length), typing);
        }
        keystroke(QString(), clearing);
    }
    state.counters["type_ms"] = typing.wall / typing.count;
    state.counters["type_worst_ms"] = typing.worstWall;
    state.counters["type_cpu_ms"] = typing.cpu / typing.count;
    state.counters["type_worst_cpu_ms"] = typing.worstCpu;
    state.counters["clear_ms"] = clearing.wall / clearing.count;
    state.counters["clear_cpu_ms"] = clearing.cpu / clearing.count;
    box.setText(query);
    state.counters["matches"] = window.Filter().Matches().count;
}
BENCHMARK_CAPTURE(FilterKeystrokes, path_words, "канал 1 ту 57 пароли")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilterKeystrokes, key, "CH1_M230_57_PASS")->Unit(benchmark::kMillisecond);
// "с" alone opens nearly every branch: the most rows a keystroke lays out.
BENCHMARK_CAPTURE(FilterKeystrokes, broad, "счетчик")->Unit(benchmark::kMillisecond);

// The first keystroke of a window: the index of captions and keys is made then, not at start.
void FilterFirstKeystroke(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<quillon::CQuillonDlg>();
        PaintCounter paints(*window->Tree().viewport());
        window->show();
        ProcessUntilPainted(paints, 0);
        const int before = paints.Paints();
        state.ResumeTiming();
        window->FilterBox().setText(QStringLiteral("т"));
        ProcessUntilPainted(paints, before);
        state.PauseTiming();
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(FilterFirstKeystroke)->Unit(benchmark::kMillisecond)->Iterations(5);

// The check for unsaved edits that runs once the events of an edit are handled: every value
// compared with the one last loaded or saved, here with the widget of every one of the 6,078
// controls made (the tree scrolled through from top to bottom), the most it ever reads.
void UnsavedEditsCheckEveryWidgetMade(benchmark::State& state) {
    ExpandedWindow expanded;
    std::vector<quillon::CSetupEntry*> pending{&expanded.Window().Root()};
    while (!pending.empty()) {
        quillon::CSetupEntry* entry = pending.back();
        pending.pop_back();
        for (size_t i = 0; i < entry->GetControlCount(); ++i) {
            static_cast<quillon::QtControl&>(entry->GetControl(i)).Widget();
        }
        for (quillon::CSetupEntry& child : entry->GetChildren()) {
            pending.push_back(&child);
        }
    }
    const quillon::SettingsFiles& files = expanded.Window().Files();
    for (auto _ : state) {
        benchmark::DoNotOptimize(files.HasUnsavedEdits());
    }
}
BENCHMARK(UnsavedEditsCheckEveryWidgetMade)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
