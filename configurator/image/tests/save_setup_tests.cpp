// "Save Setup": the compile order, the size limits, the output file and its failures, over
// scripted areas where sizes matter and over the real areas for a whole site.
#include "image/save_setup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "image/external_area.h"
#include "settings/ini_file.h"
#include "settings/setup_failure.h"
#include "settings/testing/scripted_dialogs.h"
#include "settings/testing/temp_folder.h"
#include "settings/testing/tree_fixture.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ScriptedDialogs;
using testing::TempFolder;
using testing::TreeFixture;
using testing::WriteBytes;

// The too-large messages of the three areas, which tests compare with the texts the dialogs show.
constexpr std::string_view kExternalTooLarge =
    "Область настроек коммуникатора слишком велика. Уменьшите таблицу расписания.";
constexpr std::string_view kMeterTooLarge =
    "Область настроек счетчиков слишком велика. Уменьшите кол-во уникальных паролей.";
constexpr std::string_view kLocalTooLarge =
    "Область локальных настроек коммуникатора слишком велика. Уменьшите таблицу расписания.";

// An area of a chosen size filled with one byte value, or one whose checks fail; it records
// every reading and encoding in a shared log.
class ScriptedArea {
public:
    // Keeps a reference to the fixture's log, so the log must outlive the area.
    ScriptedArea(std::string name, size_t size, uint8_t fill, std::vector<std::string>& log)
        : m_name(std::move(name)), m_size(size), m_fill(fill), m_log(log) {}

    // When set, Read throws a SetupFailure with this text instead of returning an area.
    std::optional<std::string> failure;

    // Logs the read, then either throws or returns the size at once, with an encoder that logs and
    // makes the bytes only when called. The log shows whether a size was refused before encoding.
    CheckedArea Read() {
        m_log.push_back(m_name + " Read");
        if (failure) {
            throw SetupFailure::FromUtf8(*failure);
        }
        // The encoder captures this, so the area must still exist when it runs. The fixture owns
        // the areas in m_scripted for as long as the slots use them.
        return {m_size, [this] {
                    m_log.push_back(m_name + " Encode " + std::to_string(m_size));
                    return std::vector<uint8_t>(m_size, m_fill);
                }};
    }

private:
    std::string m_name;
    size_t m_size;
    uint8_t m_fill;
    std::vector<std::string>& m_log;
};

class SaveSetup : public ::testing::Test {
protected:
    // External, meter and local areas of the given sizes, in the compile order.
    void UseAreas(size_t external, size_t meter, size_t local) {
        // Clears the previous slots, areas and log, so UseAreas can be called several times in one
        // test.
        m_areas.clear();
        m_scripted.clear();
        m_log.clear();
        // Each area gets its own fill byte so that its bytes can be told apart in the output: 0xE0
        // external, 0xC0 meter, 0x10 local.
        Add("external", external, 0xE0, kExternalAreaAddress, kExternalTooLarge);
        Add("meter", meter, 0xC0, kMeterAreaAddress, kMeterTooLarge);
        Add("local", local, 0x10, kLocalAreaAddress, kLocalTooLarge);
    }

    // The index follows the order of UseAreas: 0 external, 1 meter, 2 local.
    ScriptedArea& Area(size_t i) { return *m_scripted[i]; }

    // Runs the command with the fixture's slots instead of the standard ones.
    void Run() { RunSaveSetupCommand(m_tree.Keys(), m_dialogs, m_areas); }

    TreeFixture m_tree;
    ScriptedDialogs m_dialogs;
    TempFolder m_folder;
    std::vector<SetupAreaSlot> m_areas;
    std::vector<std::string> m_log;

private:
    void Add(const char* name, size_t size, uint8_t fill, uint32_t address,
             std::string_view tooLarge) {
        // Areas are held through unique_ptr so their addresses stay fixed as the vector grows.
        // Each slot's lambda keeps a raw pointer to its area.
        m_scripted.push_back(std::make_unique<ScriptedArea>(name, size, fill, m_log));
        ScriptedArea* area = m_scripted.back().get();
        m_areas.push_back({[area](KeyMap&) { return area->Read(); }, address, tooLarge});
    }

    std::vector<std::unique_ptr<ScriptedArea>> m_scripted;
};

// Three tiny fixed areas. The file lists them by address, so the meter area at 0x3E800 comes first
// even though it is the second slot.
TEST_F(SaveSetup, WritesTheAreasAsRecordsAtTheirAddressesInAddressOrder) {
    m_areas.clear();
    m_log.clear();
    // Wraps fixed bytes in a reader that returns them with their size, without any logging.
    const auto bytes = [](std::vector<uint8_t> b) {
        return [b](KeyMap&) { return CheckedArea{b.size(), [b] { return b; }}; };
    };
    m_areas.push_back({bytes({0xAA, 0xBB}), kExternalAreaAddress, kExternalTooLarge});
    m_areas.push_back({bytes({1, 2, 3}), kMeterAreaAddress, kMeterTooLarge});
    m_areas.push_back({bytes({0x5A}), kLocalAreaAddress, kLocalTooLarge});
    m_dialogs.Answer(m_folder / "loc_.s19");
    Run();
    EXPECT_TRUE(m_dialogs.Messages().empty());
    // Each line is an S3-style record with ':' in place of 'S': a count, a four-byte address, the
    // data and a checksum. Count 08 covers three data bytes; 08+00+03+E8+00+01+02+03 is 0xF9,
    // whose ones' complement is 06.
    EXPECT_EQ(ReadBytes(m_folder / "loc_.s19"),
              ":3080003E80001020306\r\n"
              ":3070003F000AABBA0\r\n"
              ":3060003F8005AA4\r\n");
}

// For each area in turn, that area is made 2048 or 2049 bytes and the others stay small. 2048 must
// write the file; 2049 must show that area's message, ask for no file, and end the log at that
// area's Read.
TEST_F(SaveSetup, AcceptsEachAreaAtExactly2048BytesAndRefuses2049WithItsMessage) {
    const std::string_view messages[] = {kExternalTooLarge, kMeterTooLarge, kLocalTooLarge};
    for (size_t i = 0; i < 3; ++i) {
        for (size_t size : {size_t{2048}, size_t{2049}}) {
            std::vector<size_t> sizes = {100, 200, 300};
            sizes[i] = size;
            UseAreas(sizes[0], sizes[1], sizes[2]);
            const fs::path out =
                m_folder / ("area" + std::to_string(i) + "_" + std::to_string(size) + ".s19");
            // A fresh dialogs object for each run keeps the messages of earlier runs out of the
            // comparison.
            ScriptedDialogs dialogs;
            dialogs.Answer(out);
            RunSaveSetupCommand(m_tree.Keys(), dialogs, m_areas);
            const std::string what = "area " + std::to_string(i) + " of " + std::to_string(size);
            if (size == 2048) {
                EXPECT_TRUE(dialogs.Messages().empty()) << what;
                EXPECT_TRUE(fs::exists(out)) << what;
                continue;
            }
            EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{std::string(messages[i])})
                << what;
            EXPECT_TRUE(dialogs.Questions().empty()) << what << ": asked for a file";
            EXPECT_FALSE(fs::exists(out)) << what;
            // The area was read and checked completely before its size was refused, and never
            // encoded; later ones never ran.
            const char* const names[] = {"external", "meter", "local"};
            EXPECT_EQ(m_log.back(), std::string(names[i]) + " Read") << what;
        }
    }
}

// A 2048-byte meter area from 0x3E800 ends at 0x3EFFF, directly before the external area at
// 0x3F000.
TEST_F(SaveSetup, AFullMeterAreaRunsOnIntoTheExternalAreaWithoutABreak) {
    UseAreas(70, 2048, 5);
    m_dialogs.Answer(m_folder / "loc_.s19");
    Run();
    const std::string file = ReadBytes(m_folder / "loc_.s19");
    // 64 full records of the meter area, then the external area's 70 bytes from 0x3F000.
    EXPECT_NE(file.find("\r\n:3250003F000E0E0"), std::string::npos);
    // Count 0x0B means six data bytes plus four address bytes and one checksum byte. The external
    // area's 70 bytes form two 32-byte records and this six-byte tail at 0x3F040.
    EXPECT_NE(file.find("\r\n:30B0003F040E0E0E0E0E0E0"), std::string::npos);
    // The local area's 5 bytes fit one record with count 0x0A at 0x3F800.
    EXPECT_NE(file.find("\r\n:30A0003F8001010101010"), std::string::npos);
    // The file starts directly with the first meter record, with nothing before it.
    EXPECT_EQ(file.find(":3"), 0u);
    size_t lines = 0;
    for (char c : file) {
        lines += c == '\n';
    }
    // 64 meter records, 3 external and 1 local, each line ending in a newline.
    EXPECT_EQ(lines, 64u + 3u + 1u);
}

// 70000 bytes cannot be framed. The log shows the external area encoded, then the meter area read
// but never encoded, and the local area never read.
TEST_F(SaveSetup, RefusesAnAreaTooLargeToFrameWithoutEncodingIt) {
    UseAreas(100, 70000, 100);
    Run();
    EXPECT_EQ(m_dialogs.Messages(), std::vector<std::string>{std::string(kMeterTooLarge)});
    EXPECT_EQ(m_log,
              (std::vector<std::string>{"external Read", "external Encode 100", "meter Read"}));
    EXPECT_TRUE(m_dialogs.Questions().empty());
}

// Three runs. A settings failure in the first area hides the second's. A size fault in the first
// area stops before the second is read. With the first area fine, the second's failure follows its
// read, and no file is asked for or written.
TEST_F(SaveSetup, ShowsOnlyTheFirstFailureInCompileOrder) {
    UseAreas(100, 100, 100);
    Area(0).failure = "Неправильное поле \"GID\"";
    Area(1).failure = "ошибка счетчиков";
    Run();
    EXPECT_EQ(m_dialogs.Messages(), std::vector<std::string>{"Неправильное поле \"GID\""});
    EXPECT_EQ(m_log, std::vector<std::string>{"external Read"});

    UseAreas(3000, 100, 100);
    Area(1).failure = "ошибка счетчиков";
    Run();
    // Earlier messages stay in the list, so back() gives this run's message.
    EXPECT_EQ(m_dialogs.Messages().back(), kExternalTooLarge);
    EXPECT_EQ(m_log, std::vector<std::string>{"external Read"});

    UseAreas(100, 100, 100);
    Area(1).failure = "ошибка счетчиков";
    Run();
    EXPECT_EQ(m_dialogs.Messages().back(), "ошибка счетчиков");
    EXPECT_EQ(m_log.back(), "meter Read");
    EXPECT_TRUE(m_dialogs.Questions().empty());
    EXPECT_TRUE(m_folder.Names().empty());
}

// No answer is scripted, so the save dialog yields no path and nothing is written. The checks
// cover only the proposal and the filters.
TEST_F(SaveSetup, ProposesLoc_s19InTheCurrentFolderAndWritesNothingWhenCancelled) {
    UseAreas(100, 100, 100);
    const fs::path before = fs::current_path();
    // The current folder is switched only around Run and is restored before the checks.
    fs::current_path(m_folder.Path());
    Run();
    fs::current_path(before);
    EXPECT_EQ(m_dialogs.Questions(), std::vector<std::string>{"save"});
    EXPECT_EQ(m_dialogs.LastInitialPath(), m_folder.Path() / "loc_.s19");
    EXPECT_EQ(m_dialogs.LastFilters(),
              (std::vector<std::string>{"S-Record files (*.s19)|*.s19", "All Files (*.*)|*.*"}));
    EXPECT_TRUE(m_dialogs.Messages().empty());
    EXPECT_TRUE(m_folder.Names().empty());
}

// Six names of 60 characters make a path above 360 characters, and the proposed path must hold all
// of it.
TEST_F(SaveSetup, ProposesTheWholeCurrentFolderHoweverLong) {
    fs::path deep = m_folder.Path();
    for (int i = 0; i < 6; ++i) {
        deep /= std::string(60, static_cast<char>('a' + i));
    }
    fs::create_directories(deep);
    ASSERT_GT(deep.string().size(), 360u);
    const fs::path before = fs::current_path();
    fs::current_path(deep);
    const fs::path proposed = DefaultSetupPath();
    fs::current_path(before);
    EXPECT_EQ(proposed, deep / "loc_.s19");
}

// Opening a file in a missing folder gives a message with the full path, and no file or folder is
// created.
TEST_F(SaveSetup, AFolderThatCannotBeWrittenGivesTheMessageWithThePathAndTouchesNothing) {
    UseAreas(100, 100, 100);
    const fs::path missing = m_folder / "нет такой папки" / "loc_.s19";
    m_dialogs.Answer(missing);
    Run();
    EXPECT_EQ(m_dialogs.Messages(),
              std::vector<std::string>{"Не удается открыть файл " + missing.string() + "."});
    EXPECT_TRUE(m_folder.Names().empty());

    if (testing::RunsAsRoot()) {
        return;  // permission bits do not stop root
    }
    fs::create_directory(m_folder / "locked");
    // The folder can be read and entered but not written, so creating a file in it fails.
    fs::permissions(m_folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    m_dialogs.Answer(m_folder / "locked" / "loc_.s19");
    Run();
    EXPECT_EQ(m_dialogs.Messages().back(),
              "Не удается открыть файл " + (m_folder / "locked" / "loc_.s19").string() + ".");
    EXPECT_TRUE(fs::is_empty(m_folder / "locked"));
}

// Limits the size of any file this process writes, so that a write fails part way even for
// root; SIGXFSZ is ignored so that the write reports EFBIG instead of ending the process.
class FileSizeLimit {
public:
    // Saves the current limit and the SIGXFSZ handler, ignores the signal, then lowers only the
    // soft limit to the given byte count.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the saved limit and handler when the object leaves scope.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    sighandler_t m_handler;
};

// Three 1000-byte areas make a file well over 512 bytes, so the write fails part way. The old
// one-line file must stay as it was, and no other file may be left beside it.
TEST_F(SaveSetup, AWriteThatFailsPartWayLeavesTheExistingFileAsItWas) {
    UseAreas(1000, 1000, 1000);
    const fs::path out = m_folder / "loc_.s19";
    WriteBytes(out, ":3080003E80001020306\r\n");
    m_dialogs.Answer(out);
    {
        // The limit holds only inside this block, so the checks below can read the file.
        const FileSizeLimit limit(512);
        Run();
    }
    EXPECT_EQ(m_dialogs.Messages(),
              std::vector<std::string>{"Не удается открыть файл " + out.string() + "."});
    EXPECT_EQ(ReadBytes(out), ":3080003E80001020306\r\n");
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"loc_.s19"});

    // A settings failure never reaches the file either.
    UseAreas(100, 100, 100);
    // A failure in the local area, the last one compiled, still stops before the file is touched.
    Area(2).failure = "ошибка";
    m_dialogs.Answer(out);
    Run();
    EXPECT_EQ(ReadBytes(out), ":3080003E80001020306\r\n");
}

// The standard slots come in compile order (external, meter, local), while the file orders the
// areas by address.
TEST(StandardSetupAreas, CompilesExternalThenMeterThenLocalWithTheirAddressesAndMessages) {
    const std::vector<SetupAreaSlot> areas = StandardSetupAreas();
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(areas[0].address, 0x3F000u);
    EXPECT_EQ(areas[0].tooLarge, kExternalTooLarge);
    EXPECT_EQ(areas[1].address, 0x3E800u);
    EXPECT_EQ(areas[1].tooLarge, kMeterTooLarge);
    EXPECT_EQ(areas[2].address, 0x3F800u);
    EXPECT_EQ(areas[2].tooLarge, kLocalTooLarge);
}

// The example site of examples/, whose schedule file is named relative to the repository.
class SiteSetup : public ::testing::Test {
protected:
    // Works from QB_SOURCE_DIR so the schedule file named in site.ini is found. TearDown returns
    // to the folder saved here.
    void SetUp() override {
        m_before = fs::current_path();
        fs::current_path(QB_SOURCE_DIR);
        LoadIniFile("examples/site.ini", m_tree.Keys());
    }
    void TearDown() override { fs::current_path(m_before); }

    // Runs a shell command and returns its output with stderr merged in. status gets pclose's
    // result, or -1 when popen fails.
    static std::string Run(const std::string& command, int& status) {
        std::string output;
        FILE* pipe = popen((command + " 2>&1").c_str(), "r");
        char chunk[256];
        size_t count;
        while (pipe != nullptr && (count = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
            output.append(chunk, count);
        }
        status = pipe == nullptr ? -1 : pclose(pipe);
        return output;
    }

    TreeFixture m_tree;
    TempFolder m_folder;
    ScriptedDialogs m_dialogs;
    fs::path m_before;
};

// Compiles the example site, reads the records back into bytes by address, and checks each area's
// header and extent against the external tool's report.
TEST_F(SiteSetup, CompilesIntoAFileThatSRecordReadsAtTheThreeAddresses) {
    m_dialogs.Answer(m_folder / "loc_.s19");
    RunSaveSetupCommand(m_tree.Keys(), m_dialogs);
    ASSERT_EQ(m_dialogs.Messages(), std::vector<std::string>{});
    const std::string file = ReadBytes(m_folder / "loc_.s19");

    // The bytes of the file by address, read back from its records.
    std::map<uint32_t, uint8_t> bytes;
    std::istringstream lines(file);
    std::string line;
    while (std::getline(lines, line)) {
        ASSERT_EQ(line.substr(0, 2), ":3");
        ASSERT_EQ(line.back(), '\r');
        // The count byte also covers four address bytes and one checksum byte, so the number of
        // data bytes is the count minus 5. Data starts at character 12.
        const size_t count = std::stoul(line.substr(2, 2), nullptr, 16) - 5;
        const auto address = static_cast<uint32_t>(std::stoul(line.substr(4, 8), nullptr, 16));
        for (uint32_t i = 0; i < count; ++i) {
            bytes[address + i] =
                static_cast<uint8_t>(std::stoul(line.substr(12 + 2 * i, 2), nullptr, 16));
        }
    }
    // Replacing the ':' that opens each line with 'S' makes standard S3 records that the external
    // tool can read.
    std::string marked = file;
    for (size_t i = 0; i < marked.size(); ++i) {
        if (marked[i] == ':' && (i == 0 || marked[i - 1] == '\n')) {
            marked[i] = 'S';
        }
    }
    WriteBytes(m_folder / "marked.s19", marked);
    int status = 0;
    const std::string info =
        Run(std::string(QB_SREC_INFO) + " '" + (m_folder / "marked.s19").string() + "'", status);
    EXPECT_EQ(status, 0) << info;

    // Each area begins with the signature and its 16-bit total, and SRecord finds exactly that
    // many bytes there.
    for (const uint32_t base : {kMeterAreaAddress, kExternalAreaAddress, kLocalAreaAddress}) {
        const std::vector<uint8_t> signature = {0xAF, 0xEB, 0x8A, 0x8E, 0xDE, 0x10, 0x44, 0xE1,
                                                0xA3, 0x50, 0xC7, 0x5A, 0xA0, 0x5D, 0x52, 0xAA};
        for (uint32_t i = 0; i < signature.size(); ++i) {
            ASSERT_EQ(bytes[base + i], signature[i]) << std::hex << base;
        }
        // A big-endian 16-bit total taken from bytes 16 and 17, just after the 16-byte signature.
        const uint32_t total = uint32_t{bytes[base + 16]} << 8 | bytes[base + 17];
        EXPECT_LE(total, 2048u);
        char range[32];
        // The tool prints ranges as six hex digits: for example, base 0x3E800 with a total of
        // 0x100 gives "03E800 - 03E8FF".
        std::snprintf(range, sizeof range, "%06X - %06X", base, base + total - 1);
        EXPECT_NE(info.find(range), std::string::npos) << range << " in\n" << info;
    }
    // The number of distinct addresses equals the three totals added together, so the areas
    // neither overlap nor hold bytes beyond their totals.
    EXPECT_EQ(bytes.size(),
              bytes[kMeterAreaAddress + 17] + 256u * bytes[kMeterAreaAddress + 16] +
                  bytes[kExternalAreaAddress + 17] + 256u * bytes[kExternalAreaAddress + 16] +
                  bytes[kLocalAreaAddress + 17] + 256u * bytes[kLocalAreaAddress + 16]);
}

// Sizes a schedule so the external area comes to exactly 2048 bytes, then tries one byte more.
TEST_F(SiteSetup, AScheduleFileThatMakesTheExternalAreaTooLargeIsReportedAsSuch) {
    const size_t siteSize = format::EncodedSize(ReadExternalArea(m_tree.Keys()));
    const size_t scheduleSize = fs::file_size("examples/schedule.bin");
    // For example, a site of 1900 bytes with a 100-byte schedule gives fits = 248, which adds 148
    // bytes and brings the area to 2048.
    const size_t fits = scheduleSize + (2048 - siteSize);

    WriteBytes(m_folder / "fits.bin", std::string(fits, '\x5A'));
    m_tree.Set("TIME_TABLE", (m_folder / "fits.bin").string());
    ASSERT_EQ(format::EncodedSize(ReadExternalArea(m_tree.Keys())), 2048u)
        << "the schedule does not add 1:1";
    m_dialogs.Answer(m_folder / "fits.s19");
    RunSaveSetupCommand(m_tree.Keys(), m_dialogs);
    EXPECT_EQ(m_dialogs.Messages(), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(m_folder / "fits.s19"));

    WriteBytes(m_folder / "big.bin", std::string(fits + 1, '\x5A'));
    m_tree.Set("TIME_TABLE", (m_folder / "big.bin").string());
    m_dialogs.Answer(m_folder / "big.s19");
    RunSaveSetupCommand(m_tree.Keys(), m_dialogs);
    EXPECT_EQ(m_dialogs.Messages(), std::vector<std::string>{std::string(kExternalTooLarge)});
    EXPECT_FALSE(fs::exists(m_folder / "big.s19"));
}

// An area too large for its 16-bit total is not encoded, yet every check of its settings comes
// first: an empty TIME_TABLE gives the open message, not the size message.
TEST_F(SiteSetup, AnAreaTooLargeToFrameReportsTheChecksOfItsSettingsFirst) {
    // 65600 bytes exceed the 65535 that a 16-bit total can hold.
    m_tree.Set("EXT_MAIN_CHAN_SYS", std::string(65600, 's'));
    m_dialogs.Answer(m_folder / "big.s19");
    RunSaveSetupCommand(m_tree.Keys(), m_dialogs);
    EXPECT_EQ(m_dialogs.Messages(), std::vector<std::string>{std::string(kExternalTooLarge)});

    m_tree.Set("TIME_TABLE", "");
    // The same dialogs object keeps the first run's message, hence back().
    RunSaveSetupCommand(m_tree.Keys(), m_dialogs);
    EXPECT_EQ(m_dialogs.Messages().back(), "Не удается открыть файл с таблицей расписания.");
    EXPECT_TRUE(m_dialogs.Questions().empty());
    EXPECT_TRUE(m_folder.Names().empty());
}

// change edits a freshly loaded site tree and may use the temp folder for any files it needs.
struct NamedFailure {
    const char* what;
    std::function<void(TreeFixture&, const TempFolder&)> change;
    const char* message;
    const char* key;  // the setting the window leads to
};

// Each check of the areas over one setting of the example site names that setting: a password
// box by its own key, a sum of counts by the channel's first count, a schedule too large or
// unreadable by TIME_TABLE.
TEST_F(SiteSetup, EveryFailureOverASettingNamesIt) {
    // Some keys differ from the changed setting: a count sum names CH0_M230_NUM though CH0_SEB_NUM
    // changed, and a bad value in box index 2 names CH0_M230_2_PASS3.
    const NamedFailure cases[] = {
        {"ext GID", [](auto& t, auto&) { t.Set("EXT_GID", "0x10000"); },
         "Неправильное поле \"GID\"", "EXT_GID"},
        {"loc GID", [](auto& t, auto&) { t.Set("LOC_GID", "0x10000"); },
         "Неправильное поле \"GID\"", "LOC_GID"},
        {"channel type", [](auto& t, auto&) { t.Select("EXT_MAIN_CHAN_TYPE", -1); },
         "Неправильное поле \"Тип канала\".", "EXT_MAIN_CHAN_TYPE"},
        {"APN", [](auto& t, auto&) { t.Set("LOC_RSV_CHAN_APN", ""); }, "Неправильное поле \"APN\"",
         "LOC_RSV_CHAN_APN"},
        {"SRV", [](auto& t, auto&) { t.Set("EXT_MAIN_CHAN_SRV", ""); }, "Неправильное поле \"SRV\"",
         "EXT_MAIN_CHAN_SRV"},
        {"group", [](auto& t, auto&) { t.Select("CH1_GROUP", -1); },
         "Неправильное поле \"Группа устройств\".", "CH1_GROUP"},
        {"count", [](auto& t, auto&) { t.Set("CH1_MS744_NUM", "x"); },
         "Задано не допустимое кол-во устройств для канала 1.", "CH1_MS744_NUM"},
        {"count beyond the nodes", [](auto& t, auto&) { t.Set("CH1_MS744_NUM", "33"); },
         "Задано не допустимое кол-во устройств для канала 1.", "CH1_MS744_NUM"},
        {"sum", [](auto& t, auto&) { t.Set("CH0_SEB_NUM", "126"); },
         "Кол-во устройств для канала 0 превышает 128.", "CH0_M230_NUM"},
        {"UART", [](auto& t, auto&) { t.Select("CH0_UART_PARITY_BIT", -1); },
         "Неправильное поле\"Настройки UART -> Использование бита чётности\"",
         "CH0_UART_PARITY_BIT"},
        {"schedule", [](auto& t, auto& f) { t.Set("TIME_TABLE", (f / "none.bin").string()); },
         "Не удается открыть файл с таблицей расписания.", "TIME_TABLE"},
        {"schedule too large",
         [](auto& t, auto& f) {
             WriteBytes(f / "big.bin", std::string(2048, 'x'));
             t.Set("TIME_TABLE", (f / "big.bin").string());
         },
         "Область настроек коммуникатора слишком велика. Уменьшите таблицу расписания.",
         "TIME_TABLE"},
        {"empty password box", [](auto& t, auto&) { t.SetPassword("CH0_M230_2_PASS", 1, ""); },
         "Не задан пароль для CH0_M230_2_PASS", "CH0_M230_2_PASS"},
        {"password value", [](auto& t, auto&) { t.SetPassword("CH0_M230_2_PASS", 2, "1,2"); },
         "Неверное значение пароля 1,2 для типа счетчика M230", "CH0_M230_2_PASS3"},
        {"address", [](auto& t, auto&) { t.Set("CH0_M230_3_NA", ""); },
         "Неправильный сетевой адрес для узла CH0_M230_3.", "CH0_M230_3_NA"},
        {"address twice", [](auto& t, auto&) { t.Set("CH0_SEB_1_NA", "3"); },
         "Повторяющийся адрес для канала 0", "CH0_SEB_1_NA"},
        {"time server channel", [](auto& t, auto&) { t.Select("TS_CHAN", -1); },
         "Не задан канал подключения сервера времени.", "TS_CHAN"},
        {"time server type", [](auto& t, auto&) { t.Select("TS_TYPE", 3); },
         "Не задана конфигурация канала, соответствующая типу сервера времени.", "TS_TYPE"},
        {"time server address", [](auto& t, auto&) { t.Set("TS_ADDR", ""); },
         "Неправильный адрес сервера времени.", "TS_ADDR"},
        {"time server password", [](auto& t, auto&) { t.Set("TS_PASS", "1,2"); },
         "Неправильный пароль сервера времени.", "TS_PASS"},
    };
    // Each case loads its own tree, so no change carries over to the next.
    for (const NamedFailure& c : cases) {
        SCOPED_TRACE(c.what);
        TreeFixture tree;
        LoadIniFile("examples/site.ini", tree.Keys());
        c.change(tree, m_folder);
        std::vector<SetupAreaSlot> areas = StandardSetupAreas();
        try {
            // CompileSetup is called directly so that the SetupFailure can be caught and its key
            // read.
            CompileSetup(tree.Keys(), areas);
            ADD_FAILURE() << "compiled";
        } catch (const SetupFailure& failure) {
            // The message is converted with FromCp1251 before it is compared with the test's
            // texts.
            EXPECT_EQ(FromCp1251(failure.Message()), c.message);
            EXPECT_EQ(failure.Key(), c.key);
        }
    }
}

}  // namespace
}  // namespace quillon
