/*
 * Runs the programmer's whole command-line flow, RunProgrammer, against a fake backend and the
 * FakeTarget, checking what it prints, which adapter calls it makes and in what order, which
 * frames reach the flash, and the RunOutcome and JSON log it leaves. The MainFlow fixture resets
 * the shared target, installs a virtual clock under which every pass takes 0 ms, collects both
 * console streams in a StringConsole, and builds a new fake backend from one BackendScript for
 * each run while recording the adapter name asked for. Test files live in a TempFolder; options,
 * refusals, discovery, file checks, the passes, faults, signals and the log are all driven through
 * Run.
 */
#include "core/main_flow.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/cp1251.h"
#include "core/sha256.h"
#include "core/testing/srec_text.h"
#include "core/testing/temp_folder.h"
#include "core/testing/virtual_clock.h"
#include "fake_backend.h"
#include "fake_target.h"

namespace brivel {
namespace {

using testing::BackendScript;
using testing::Counting;
using testing::FakeTarget;
using testing::MakeFakeBackend;
using testing::S3Records;
using testing::SRecord;
using testing::TempFolder;
using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// The first line of every run that gets past the command-line checks.
const std::string kBanner = "ColdFire EzPort USB programmer v2.0\n";
// Printed after the banner when a run asks for nothing, and alone, on both streams, when a clock
// or flash size cannot be used.
const std::string kUsage =
    "Использование: Brivel [-p[dev_name]] [-t частота] [-b] [-v[o]] [-w имя_файла] \r\n"
    "\t-t частота\tСистемная частота процессора\r\n"
    "\t-b\t\tПолное стирание памяти\r\n"
    "\t-v\t\tПроверка запрограммированных данных\r\n"
    "\t-vo\t\tТолько проверка без программирования\r\n"
    "\t-w имя_файла\tПрограммировать S-record файл\r\n"
    "\t-P\t\tВывести список программаторов\r\n"
    "\t-Pdev_name\tИспользовать программатор dev_name\r\n"
    "\t-f объем\tОбъем флэш-памяти микроконтроллера, КБ (по умолчанию 256)\r\n"
    "\t-r имя_файла\tПрочитать всю флэш-память в S-record файл\r\n"
    "\t-rs имя_файла\tПрочитать области настроек 0x3E800-0x3FFFF в S-record файл\r\n"
    "\t--log имя_файла\tДописать строку о запуске в журнал (JSON)\r\n"
    "\t-h, --help\tВывести эту справку\r\n"
    "\t--version\tВывести версию программы\r\n"
    "\r\n";
// Frames the adapter list printed by -P.
const std::string kDashes = std::string(50, '-') + "\r\n";
// Printed before the passes; with no -t the system clock is 8 MHz. Both clock lines in these tests
// fit Fclk = Fsys / (2 * (clkreg + 1)): 8 MHz / 42 = 190.48 kHz here, 12 MHz / 62 = 193.55 kHz for
// -t 12.
const std::string kClock8 =
    "Конфигурирование Fclk...\r\nFsys=8.00MHz, Fclk=190.48kHz, clkreg=0x14\r\n";
// The name printed is kFtdi's open name, not its list text.
const std::string kUsingFtdi = "Используем программатор:\r\nFTDI_04036010_FT1234\r\n";
// A progress bar: 21 spaces and the closing bracket draw the empty frame, then a carriage return
// goes back to write the opening bracket and the filled cells; kFullBar has all 20 cells filled.
const std::string kBar = std::string(21, ' ') + "]\r[";
const std::string kFullBar = kBar + std::string(20, '|') + "]";
// The list text and the name the adapter is opened by differ; only the second is used to open it.
const ListedAdapter kFtdi = {"FTDI_4036010_FT1234", "FTDI_04036010_FT1234"};
// Discovery lists the USB kind first, finds nothing there by default, then lists the second kind
// and opens kFtdi.
const Lines kFtdiOpened = {"ListUsb", "ListFtdi", "OpenFtdi FTDI_04036010_FT1234"};

// Appends tail to head, for call lists that share an opening such as kFtdiOpened.
Lines Calls(Lines head, const Lines& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

class MainFlow : public ::testing::Test {
protected:
    // The target is one instance shared by all tests, so each test starts from an erased flash
    // with no fault switched on; one adapter of the second kind lets discovery succeed by default.
    void SetUp() override {
        FakeTarget::Instance().Reset();
        m_script.ftdi = {kFtdi};
    }

    static FakeTarget& target() { return FakeTarget::Instance(); }

    // Clears what the last run left, so each check sees this run alone.
    int Run(const std::vector<std::string>& args) {
        m_console.Clear();
        m_script.calls.clear();
        m_factoryNames.clear();
        // Each run gets a new backend over the same script; recording the name asked for shows
        // whether the flow reached the backend at all.
        const BackendFactory factory = [this](const std::string& name) {
            m_factoryNames.push_back(name);
            return MakeFakeBackend(m_script);
        };
        return RunProgrammer(args, factory, m_console, &m_outcome);
    }

    // Both streams in the order written, and the error stream alone.
    const std::string& Output() const { return m_console.Text(); }
    const std::string& Errors() const { return m_console.ErrorText(); }
    // Each call writes a new numbered .s19 file, so one test can hold several files at once.
    std::string WriteFile(const std::string& content) {
        return m_folder.Write("file" + std::to_string(m_files++) + ".s19", content);
    }

    TempFolder m_folder;
    int m_files = 0;
    VirtualClock m_clock;  // no tick step: every pass takes "0 ms"
    // Declared after m_clock, so the clock exists before it is installed and is uninstalled before
    // it is destroyed.
    ScopedClock m_scoped{m_clock};
    StringConsole m_console;
    BackendScript m_script;
    // The names handed to the factory; empty when the run never got as far as the backend.
    Lines m_factoryNames;
    RunOutcome m_outcome;
};

TEST_F(MainFlow, NoArgumentsPrintTheBannerAndTheUsage) {
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(Output(), kBanner + kUsage);
    EXPECT_TRUE(Errors().empty());
    // The usage alone opens no adapter.
    EXPECT_TRUE(m_factoryNames.empty());
}

TEST_F(MainFlow, HelpAndVersionPrintAndDoNothingElse) {
    // A help key wins wherever it stands, and the other keys, -w included, are not acted on.
    for (const char* help : {"--help", "-h"}) {
        EXPECT_EQ(Run({"-b", help, "-w", "x.s19"}), 0) << help;
        EXPECT_EQ(Output(), kBanner + kUsage) << help;
        EXPECT_TRUE(Errors().empty()) << help;
    }
    // --version prints the banner only, without the usage, and ignores -b.
    EXPECT_EQ(Run({"--version", "-b"}), 0);
    EXPECT_EQ(Output(), kBanner);
    EXPECT_TRUE(m_factoryNames.empty());
}

TEST_F(MainFlow, AnUnknownKeyAloneIsReportedAndTheUsageFollows) {
    // An unknown key alone still returns 0: it is reported on both streams, then the banner and
    // the usage follow.
    EXPECT_EQ(Run({"-x"}), 0);
    EXPECT_EQ(Output(), "Неизвестный ключ \"x\".\r\n" + kBanner + kUsage);
    EXPECT_EQ(Errors(), "Неизвестный ключ \"x\".\r\n");
    // Lower-case p is not the device option; a -w without its value asks for nothing.
    EXPECT_EQ(Run({"", "-p", "-Ж", "-w"}), 0);
    EXPECT_EQ(Output(),
              "Неизвестный ключ \"p\".\r\nНеизвестный ключ \"Ж\".\r\n" + kBanner + kUsage);
    EXPECT_TRUE(m_factoryNames.empty());
}

TEST_F(MainFlow, AParameterWithoutADashEndsTheProgramBeforeTheBanner) {
    // An argument without a dash ends the run with -1 before the banner, and the message goes to
    // both streams.
    EXPECT_EQ(Run({"foo"}), -1);
    EXPECT_EQ(Output(), "Неизвестный параметр \"foo\".\r\n");
    EXPECT_EQ(Errors(), Output());
    // A lone dash is refused the same way, even after a valid key.
    EXPECT_EQ(Run({"-b", "-"}), -1);
    EXPECT_EQ(Output(), "Неизвестный параметр \"-\".\r\n");
    // So is a dash followed by a byte that is no letter.
    EXPECT_EQ(Run({"-\xFF"}), -1);
    EXPECT_EQ(Output(), "Неизвестный параметр \"-\xFF\".\r\n");
}

// An option letter with more after it than it takes, or an unknown key beside an action, would
// run something the command did not ask for: refused before the banner, nothing opened.
TEST_F(MainFlow, MistypedOptionsAreRefusedBeforeAnythingIsDone) {
    // The form hints printed after a refused argument, one per option letter that was mistyped.
    const std::string kFormB = "Ключ полного стирания пишется без продолжения: -b.\r\n";
    const std::string kFormV = "Ключ проверки пишется как -v или -vo.\r\n";
    const std::string kFormR =
        "Ключ чтения пишется как -r или -rs, имя файла - следующим аргументом.\r\n";
    // Builders for the expected lines: the hint of a letter whose value is a separate argument, a
    // refused argument with its hint, an unknown key, and the closing line naming the first
    // argument not recognised.
    const auto value = [](char letter) {
        return std::string("Значение ключа -") + letter + " задается следующим аргументом.\r\n";
    };
    const auto refused = [](const std::string& arg, const std::string& form) {
        return "Неизвестный параметр \"" + arg + "\".\r\n" + form;
    };
    const auto key = [](const std::string& letter) {
        return "Неизвестный ключ \"" + letter + "\".\r\n";
    };
    const auto cancelled = [](const std::string& arg) {
        return "Запуск отменен: аргумент \"" + arg + "\" не распознан, ничего не сделано.\r\n";
    };
    struct Case {
        Lines args;
        std::string message;
    };
    // First kind: a known letter written with extra characters is refused at that argument, with
    // its correct form. Second kind: unknown keys beside an action are listed one by one, then the
    // run is cancelled naming the first unrecognised argument; "-help" gives key "h" and
    // "--verify" key "-".
    const Case cases[] = {
        {{"-Psim-usb:f.bin", "-blank-check"}, refused("-blank-check", kFormB)},
        {{"-bv", "-w", "x.s19"}, refused("-bv", kFormB)},
        {{"-vO", "-w", "x.s19"}, refused("-vO", kFormV)},
        {{"-vox", "-w", "x.s19"}, refused("-vox", kFormV)},
        {{"-verify", "-w", "x.s19"}, refused("-verify", kFormV)},
        {{"-wloc_.s19", "-v"}, refused("-wloc_.s19", value('w'))},
        {{"-t12", "-w", "x.s19"}, refused("-t12", value('t'))},
        {{"-f512", "-b"}, refused("-f512", value('f'))},
        {{"-rs-", "x.s19"}, refused("-rs-", kFormR)},
        {{"-w", "x.s19", "-V"}, key("V") + cancelled("-V")},
        {{"-Vo", "-w", "x.s19", "-x"}, key("V") + key("x") + cancelled("-Vo")},
        {{"-t", "12", "-help"}, key("h") + cancelled("-help")},
        {{"--verify", "-w", "x.s19"}, key("-") + cancelled("--verify")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args), -1) << c.args[0];
        // Every line of the refusal on the error stream; nothing else.
        EXPECT_EQ(Output(), c.message) << c.args[0];
        EXPECT_EQ(Errors(), Output()) << c.args[0];
        EXPECT_TRUE(m_factoryNames.empty()) << c.args[0];
    }
    // No case reached the target.
    EXPECT_TRUE(target().log.empty());
}

TEST_F(MainFlow, AClockOrFlashSizeThatCannotBeUsedPrintsTheUsage) {
    // nan, inf, 0 and negative clocks read as numbers but give no divider. A flash size is
    // decimal KiB, a whole number of 2 KiB sectors, at most the 16 MiB a 24-bit address
    // reaches.
    const Lines bad[] = {{"-t", "abc"},   {"-t", "nan"},  {"-t", "inf"},        {"-t", "-inf"},
                         {"-t", "0"},     {"-t", "-8"},   {"-f", "abc"},        {"-f", "0"},
                         {"-f", "257"},   {"-f", "-256"}, {"-f", "0x100"},      {"-f", "512k"},
                         {"-f", "16386"}, {"-f", ""},     {"-f", "99999999999"}};
    // Each bad value, such as 257 (not a whole number of 2 KiB sectors), 16386 (above 16384 KiB),
    // a hex form or a unit suffix, prints only the usage, without the banner, and opens nothing.
    for (const Lines& args : bad) {
        EXPECT_EQ(Run(args), -1) << args[0] << " " << args[1];
        EXPECT_EQ(Output(), kUsage) << args[0] << " " << args[1];
        EXPECT_EQ(Errors(), kUsage) << args[0] << " " << args[1];
        EXPECT_TRUE(m_factoryNames.empty());
    }
    // A -t, -f or -w without a value is ignored; a flash size alone asks for nothing.
    for (const Lines& args : {Lines{"-t"}, Lines{"-f"}, Lines{"-f", "16384"}}) {
        EXPECT_EQ(Run(args), 0) << args[0];
        EXPECT_EQ(Output(), kBanner + kUsage) << args[0];
    }
}

TEST_F(MainFlow, AClockAloneConfiguresTheTargetAndLeaves) {
    // A clock with nothing else still opens the adapter and writes the configuration, and tells
    // the adapter the run does not change the flash.
    EXPECT_EQ(Run({"-t", "12"}), 0);
    EXPECT_EQ(Output(), kBanner + kUsingFtdi +
                            "Конфигурирование Fclk...\r\n"
                            "Fsys=12.00MHz, Fclk=193.55kHz, clkreg=0x1E\r\n");
    // Start follows the open and Close ends the run.
    EXPECT_EQ(m_script.calls, Calls(kFtdiOpened, {"Start", "Close"}));
    EXPECT_EQ(target().log, (Lines{"Enter", "WriteConfig 0x1E", "Leave"}));
    EXPECT_FALSE(m_script.request.changesFlash);
    // The warning of a clock outside the flash's range goes with the failures.
    EXPECT_EQ(Run({"-t", "0.5"}), 0);
    EXPECT_EQ(Errors(), "Предупреждение! Значение Fclk выходит за допустимые границы.\r\n");
}

TEST_F(MainFlow, ListModePrintsEveryAdapterAndFails) {
    // Every listed entry is printed, also one without a name, USB kind first, between the two
    // dashed lines.
    m_script.usb = {{"\"usb:1-4:vid_0438&pid_0f10&mi_02\" - Rev_0102", "usb:1-4"},
                    {"\"usb:1-5:other\" - unknown", ""}};
    m_script.ftdi = {kFtdi, {"FTDI_4036014_FT99", "FTDI_04036014_FT99"}};
    // Listing ends the run with -1, and the other keys, here -w, are reported as ignored.
    EXPECT_EQ(Run({"-P", "-w", "x.s19"}), -1);
    EXPECT_EQ(Output(), kBanner + "Список программаторов:\r\n" + kDashes +
                            "\"usb:1-4:vid_0438&pid_0f10&mi_02\" - Rev_0102\r\n"
                            "\"usb:1-5:other\" - unknown\r\n"
                            "FTDI_4036010_FT1234\r\nFTDI_4036014_FT99\r\n" +
                            kDashes + "Остальные ключи запуска программы проигнорированы!\r\n");
    EXPECT_EQ(Errors(), "Остальные ключи запуска программы проигнорированы!\r\n");
    EXPECT_TRUE(target().log.empty());
}

TEST_F(MainFlow, DiscoveryTakesTheFirstAdapterWithANameKindByKind) {
    // The first USB entry has no name, so the second is taken; only the USB kind has a firmware
    // version to print.
    m_script.usb = {
        {"\"usb:1-5:other\" - unknown", ""},
        {"\"usb:1-4:vid_0438&pid_0f10&mi_02\" - Rev_0102", "usb:1-4:vid_0438&pid_0f10&mi_02"}};
    m_script.version = "01.02";
    EXPECT_EQ(Run({"-v"}), 0);
    EXPECT_EQ(Output(), kBanner +
                            "Используем программатор:\r\nusb:1-4:vid_0438&pid_0f10&mi_02\r\n"
                            "Версия ПО программатора - \"01.02\".\r\n" +
                            kClock8);
    // The FTDI kind is not searched once the USB one has an adapter.
    EXPECT_EQ(m_script.calls,
              (Lines{"ListUsb", "OpenUsb usb:1-4:vid_0438&pid_0f10&mi_02", "Start", "Close"}));
    // The outcome keeps the adapter's open name.
    EXPECT_EQ(m_outcome.adapterName, "usb:1-4:vid_0438&pid_0f10&mi_02");
}

TEST_F(MainFlow, NoAdapterEndsTheRun) {
    m_script.ftdi.clear();
    // With no adapter the run ends at -1, and the keys that asked for work are reported as
    // ignored.
    EXPECT_EQ(Run({"-w", "x.s19"}), -1);
    EXPECT_EQ(Output(), kBanner +
                            "Не обнаружен программатор!\r\n"
                            "Остальные ключи запуска программы проигнорированы!\r\n");
    m_script.ftdi = {kFtdi};
    // A failed listing of the second kind also ends in no adapter.
    m_script.ftdiListOk = false;
    EXPECT_EQ(Run({"-b"}), -1);
    EXPECT_EQ(Output(), kBanner + "Не обнаружен программатор!\r\n");
    EXPECT_EQ(Errors(), "Не обнаружен программатор!\r\n");
}

TEST_F(MainFlow, ANamedAdapterIsOpenedByItsKindAndFailuresSayWhy) {
    // A named adapter skips discovery: its prefix sends it to the one driver that takes it, and a
    // failed open calls neither Start nor Close.
    m_script.openOk = false;
    m_script.failure.notConnected = true;
    EXPECT_EQ(Run({"-PFTDI_04036010_FT9", "-b"}), -1);
    EXPECT_EQ(Output(), kBanner +
                            "Используем программатор:\r\nFTDI_04036010_FT9\r\n"
                            "Программатор не подключен!\r\n");
    EXPECT_EQ(m_script.calls, Lines{"OpenFtdi FTDI_04036010_FT9"});
    // This failure carries a CP1251 text and a native part; both are printed, the native one as
    // given, with its own line end.
    m_script.failure = {
        false, {std::string(W1251("Устройство занято другой программой.\r\n")), "\"flash.bin\""}};
    EXPECT_EQ(Run({"-PFTDI_04036010_FT1234", "-b"}), -1);
    EXPECT_EQ(Output(), kBanner + kUsingFtdi +
                            "Не удается получить доступ к программатору!\r\n"
                            "Устройство занято другой программой.\r\n\"flash.bin\"\n");
    // Everything after the adapter's name went to the error stream.
    EXPECT_EQ(Errors(), Output().substr(kBanner.size() + kUsingFtdi.size()));
    // Any other name is the other kind's; the file is never opened.
    m_script.failure = {};
    EXPECT_EQ(Run({"-Pxyz", "-w", "/no/such/file.s19"}), -1);
    EXPECT_EQ(Output(), kBanner +
                            "Используем программатор:\r\nxyz\r\n"
                            "Не удается получить доступ к программатору!\r\n");
    // The factory was asked for exactly the named adapter.
    EXPECT_EQ(m_factoryNames, Lines{"xyz"});
    EXPECT_EQ(m_script.calls, Lines{"OpenUsb xyz"});
    EXPECT_TRUE(target().log.empty());
}

TEST_F(MainFlow, TheAdapterIsToldWhatTheRunWillDo) {
    // A valid file and a read target in the same folder, reused by every case.
    const std::string file = WriteFile(S3Records(0x100, Counting(4)));
    const std::string out = m_folder.File("out.s19");
    struct Case {
        Lines args;
        bool changesFlash;
        std::string output;
    };
    // changesFlash is set for -w and -b but not for -vo, which overrides both, nor for -v alone;
    // only a read names an output file.
    const Case cases[] = {
        {{"-w", file}, true, ""},
        {{"-b"}, true, ""},
        {{"-vo", "-w", file, "-b"}, false, ""},
        {{"-v"}, false, ""},
        {{"-f", "128", "-rs", out}, false, out},
    };
    for (const Case& c : cases) {
        Run(c.args);
        EXPECT_EQ(m_script.request.changesFlash, c.changesFlash) << c.args[0];
        EXPECT_EQ(m_script.request.outputFile, c.output) << c.args[0];
    }
    // The last case passed -f 128, so the request carries the flash size in KiB.
    EXPECT_EQ(m_script.request.flashKiB, 128u);
}

// A file that cannot be programmed as it is ends the program after the adapter was opened
// and before anything is sent to the target.
TEST_F(MainFlow, TheFileIsCheckedBeforeTheTargetIsTouched) {
    // The suggested conversion, shared by both hints below.
    const std::string kConvert = "srec_cat in.srec -o out.s19 -address-length=4\r\n";
    const std::string kS1S2 =
        "Файл содержит данные в записях S1 или S2, а программируются только записи S3.\r\n"
        "Преобразуйте файл, например: " +
        kConvert;
    const std::string kNoData =
        "В файле нет данных в записях S3, программировать нечего.\r\n"
        "Программируются только записи S3; файл можно преобразовать, например: " +
        kConvert;
    const std::string kMalformed = "Неверный формат файла \"{}\".\r\n";
    struct Case {
        const char* name;
        std::string content;
        Lines options;
        std::string message;  // {} stands for the file's name
    };
    const std::string s3 = S3Records(0x100, Counting(4));  // S3090000010000010203EF
    const Case cases[] = {
        {"checksum",
         s3 + "S30900000200000102030E\r\n",
         {},
         kMalformed + "Строка 2: неверная контрольная сумма 0x0E, должна быть 0xEE.\r\n"},
        {"count",
         s3 + "S30800000200000102030E\r\n",
         {},
         kMalformed + "Строка 2: поле длины 0x08 не совпадает с числом байтов в строке (9).\r\n"},
        {"lower-case digit",
         "\r\n" + s3 + "S30900000100deadbeefae\r\n",
         {},
         kMalformed +
             "Строка 3: символ 13 - не шестнадцатеричная цифра (допустимы 0-9 и A-F).\r\n"},
        {"odd digits",
         s3 + "S309000001000001020\r\n",
         {},
         kMalformed + "Строка 2: нечетное число шестнадцатеричных цифр.\r\n"},
        {"short line",
         "S1\n",
         {},
         kMalformed + "Строка 1: строка короче записи: нет поля длины.\r\n"},
        {"no bytes",
         "S100\n",
         {},
         kMalformed + "Строка 1: после поля длины нет ни одного байта.\r\n"},
        {"not a record",
         s3 + "REM:1234\r\n",
         {},
         kMalformed + "Строка 2: строка не начинается с S или \":\".\r\n"},
        {"too long",
         s3 + "S3" + std::string(514, '0') + "\r\n",
         {},
         kMalformed + "Строка 2: строка длиннее 514 символов.\r\n"},
        {"address cut short",
         "S2030000FC\r\n",
         {},
         kMalformed + "Строка 1: записи S2 не хватает байтов адреса.\r\n"},
        {"S1 data", SRecord('1', 0x1000, Counting(16)), {}, kS1S2},
        {"S2 data among S3", s3 + SRecord('2', 0x21000, Counting(16)), {}, kS1S2},
        {"no data record",
         SRecord('0', 0, {'H'}) + SRecord('3', 0x100, {}) + "S9030000FC\r\n",
         {},
         kNoData},
        {"empty file", "", {}, kNoData},
        {"past the flash",
         S3Records(0x3FFF0, Counting(17)),
         {},
         "Запись по адресу 0x0003FFF0 выходит за пределы флэш-памяти микроконтроллера "
         "(256 КБ).\r\n"},
        // The first record outside is named, not the first in the file.
        {"address cut to 24 bits",
         s3 + S3Records(0x20000000, {1}) + S3Records(0x01000000, {2}),
         {},
         "Запись по адресу 0x20000000 выходит за пределы флэш-памяти микроконтроллера "
         "(256 КБ).\r\n"},
        {"past a larger flash",
         S3Records(0x7FFFF, Counting(2)),
         {"-f", "512"},
         "Запись по адресу 0x0007FFFF выходит за пределы флэш-памяти микроконтроллера "
         "(512 КБ).\r\n"},
        // The same bytes twice: the first address given again, with both lines.
        {"a byte given twice",
         SRecord('0', 0, {'H'}) + S3Records(0x1000, Bytes(32, 0xAA)) +
             S3Records(0x2000, Counting(8)) + S3Records(0x1010, Bytes(32, 0x55)),
         {},
         "Адрес 0x00001010 задан в файле дважды: в строках 2 и 4.\r\n"
         "Файл с повторяющимися адресами не программируется.\r\n"},
        {"overlapping the start of an earlier record",
         S3Records(0x1008, Counting(16)) + S3Records(0x1000, Counting(9)),
         {},
         "Адрес 0x00001008 задан в файле дважды: в строках 1 и 2.\r\n"
         "Файл с повторяющимися адресами не программируется.\r\n"},
    };
    for (const Case& c : cases) {
        const std::string file = WriteFile(c.content);
        Lines args = c.options;
        // Each case also asks for a verify, and must still stop with the adapter opened and closed
        // but never started.
        args.insert(args.end(), {"-w", file, "-v"});
        EXPECT_EQ(Run(args), -1) << c.name;
        std::string message = c.message;
        // The file's name is only known at run time, so the {} placeholder is filled in here.
        if (const std::size_t at = message.find("{}"); at != std::string::npos) {
            message.replace(at, 2, file);
        }
        EXPECT_EQ(Output(), kBanner + kUsingFtdi + message) << c.name;
        EXPECT_EQ(Errors(), message) << c.name;
        EXPECT_EQ(m_script.calls, Calls(kFtdiOpened, {"Close"})) << c.name;
        EXPECT_TRUE(target().log.empty()) << c.name;
    }
}

TEST_F(MainFlow, RecordsThatMeetWithoutOverlapAreProgrammed) {
    // Each record begins where the last one ended, also out of order.
    const std::string file =
        WriteFile(S3Records(0x1010, Counting(16, 16)) + S3Records(0x1000, Counting(16)) +
                  S3Records(0x1020, Counting(16, 32)));
    // Output is streamed on failure to show the reason.
    EXPECT_EQ(Run({"-w", file, "-v"}), 0) << Output();
    EXPECT_EQ(Bytes(target().flash.begin() + 0x1000, target().flash.begin() + 0x1030),
              Counting(48));
}

// Anything but a regular file is refused by name before an adapter is even looked for: a FIFO
// without a writer would hold the run for ever.
TEST_F(MainFlow, OnlyARegularFileIsReadOrWritten) {
    const std::string fifo = m_folder.File("fifo.s19");
    // Made with owner-only access inside the temp folder; the assertion stops the test if it
    // cannot be created.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string kCannotOpen = "Невозможно открыть s-record файл для программирования.\n";
    const std::string kNotRegular = "\": не обычный файл\n";
    // A FIFO, a device and a directory are all refused by name, for -w and -r alike, and no
    // adapter call is made.
    for (const std::string& path : {fifo, std::string("/dev/null"), m_folder.Path()}) {
        EXPECT_EQ(Run({"-w", path, "-v"}), -1) << path;
        EXPECT_EQ(Output(), kBanner + kCannotOpen + "\"" + path + kNotRegular) << path;
        EXPECT_TRUE(m_script.calls.empty()) << path;
        EXPECT_EQ(Run({"-r", path}), -1) << path;
        EXPECT_EQ(Output(), kBanner + "Не удается записать файл \"" + path + kNotRegular) << path;
        EXPECT_TRUE(m_script.calls.empty()) << path;
    }
    // A file that does not open gives the system's reason, after the adapter was opened.
    EXPECT_EQ(Run({"-w", "/no/such/file.s19"}), -1);
    EXPECT_EQ(Output(), kBanner + kUsingFtdi + kCannotOpen +
                            "\"/no/such/file.s19\": No such file or directory\n");
    EXPECT_TRUE(target().log.empty());
}

TEST_F(MainFlow, ALargerFlashTakesDataPastTheDefaultPart) {
    // 0x3FFF0 + 16 ends at 0x40000, the end of 256 KiB, where the next record starts: with -f 512
    // both are inside and go out as two Program frames.
    const std::string file = WriteFile(S3Records(0x3FFF0, Counting(16)) +
                                       S3Records(0x40000, Counting(16)) + SRecord('7', 0, {}));
    EXPECT_EQ(Run({"-f", "512", "-w", file}), 0) << Output();
    EXPECT_EQ(target().LogOf("Program"), (Lines{"Program 0x0003FFF0 16", "Program 0x00040000 16"}));
    // The default part takes the last 16 bytes of its 256 KiB and not one more.
    const std::string edge = WriteFile(S3Records(0x3FFF0, Counting(16)));
    EXPECT_EQ(Run({"-w", edge}), 0) << Output();
}

TEST_F(MainFlow, ProgramsAndVerifiesAFile) {
    // 300 bytes at 0x3E800 and 40 at 0x3F000 make the 340 bytes programmed; the header and the S7
    // record carry no data.
    const std::string file =
        WriteFile(SRecord('0', 0, {'H', 'D', 'R'}) + S3Records(0x3E800, Counting(300)) +
                  S3Records(0x3F000, Counting(40, 7)) + SRecord('7', 0, {}));
    // One zero in sector 0x3F000 makes it need an erase, while sector 0x3E800 stays blank and is
    // reported clean instead of erased.
    target().flash[0x3F010] = 0x00;  // sector 0x3F000 holds old data
    EXPECT_EQ(Run({"-w", file, "-v"}), 0);
    EXPECT_EQ(Output(), kBanner + kUsingFtdi + kClock8 +
                            "Стираем сектора...\r\n"
                            "0x0003E800-0x0003EFFF\tчистый\r\n"
                            "0x0003F000-0x0003F7FF\r\n"
                            "Программируем 340 байт.\r\n" +
                            kBar + "||||||||||||||||||||]" + " ok...\r\n[@ 0 ms.]\r\n" +
                            "Проверяем 340 байт.\r\n" + kFullBar + " ok...\r\n[@ 0 ms.]\r\n");
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(std::vector<uint8_t>(target().flash.begin() + 0x3E800,
                                   target().flash.begin() + 0x3E800 + 300),
              Counting(300));
    // The file's 40 bytes replaced the zero at 0x3F010, which only an erase could undo since
    // programming only clears bits; the byte after them stays 0xFF.
    EXPECT_EQ(std::vector<uint8_t>(target().flash.begin() + 0x3F000,
                                   target().flash.begin() + 0x3F000 + 41),
              [] {
                  std::vector<uint8_t> v = Counting(40, 7);
                  v.push_back(0xFF);
                  return v;
              }());
    EXPECT_EQ(target().log.front(), "Enter");
    EXPECT_EQ(target().log.back(), "Leave");
    EXPECT_EQ(m_script.calls, Calls(kFtdiOpened, {"Start", "Close"}));
    // What the run did, in one place.
    EXPECT_EQ(m_outcome.status, 0);
    EXPECT_EQ(m_outcome.fileName, file);
    EXPECT_EQ(m_outcome.dataBytes, 340u);
    EXPECT_EQ(m_outcome.passes, (Lines{"erase", "program", "verify"}));
    // Only the sector that held old data was erased.
    EXPECT_EQ(m_outcome.flash.erasedSectors, std::vector<uint32_t>{0x3F000});
    EXPECT_EQ(m_outcome.flash.programmedBytes, 340u);
    EXPECT_EQ(m_outcome.verifiedBytes, 340u);
    EXPECT_TRUE(m_outcome.message.empty());
}

TEST_F(MainFlow, VerifyOnlyNeitherErasesNorPrograms) {
    const std::string file = WriteFile(S3Records(0x1000, Counting(100)));
    // The flash already holds the file's bytes, so the compare passes without programming.
    std::copy_n(Counting(100).begin(), 100, target().flash.begin() + 0x1000);
    // -vo overrides both -b and -w: only the verify pass runs.
    EXPECT_EQ(Run({"-vo", "-w", file, "-b"}), 0);
    EXPECT_EQ(Output(), kBanner + kUsingFtdi + kClock8 + "Проверяем 100 байт.\r\n" + kFullBar +
                            " ok...\r\n[@ 0 ms.]\r\n");
    EXPECT_TRUE(target().LogOf("Program").empty());
    EXPECT_TRUE(target().LogOf("SectorErase").empty());
    EXPECT_TRUE(target().LogOf("BulkErase").empty());
}

TEST_F(MainFlow, BulkEraseReplacesTheSectorPass) {
    const std::string file = WriteFile(S3Records(0x0, Counting(8)));
    // A byte outside the file's data that only a bulk erase would clear.
    target().flash[0x20000] = 0;
    EXPECT_EQ(Run({"-b", "-w", file}), 0);
    EXPECT_EQ(Output(), kBanner + kUsingFtdi + kClock8 + "Стираем весь объем памяти...OK\r\n" +
                            "Программируем 8 байт.\r\n" + kFullBar + " ok...\r\n[@ 0 ms.]\r\n");
    EXPECT_EQ(target().flash[0x20000], 0xFF);
    // Two configuration writes are expected in this run.
    EXPECT_EQ(target().LogOf("WriteConfig").size(), 2u);
}

// Faults end the run with its message and -1, leave EzPort mode, close the adapter and never
// print a pass as done.
struct FaultCase {
    const char* name;
    std::vector<std::string> options;
    // Switches a fault on in the freshly reset target before the run.
    void (*inject)(FakeTarget&);
    std::string tail;  // output after the clock lines
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

class MainFlowFault : public MainFlow, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(MainFlowFault, EndsTheRunWithItsMessage) {
    const FaultCase& c = GetParam();
    m_clock.SetTickStep(1);  // lets a poll against a stuck target reach its time-out
    // 64 bytes in sector 0x800, the same file for every fault.
    const std::string file = WriteFile(S3Records(0x800, Counting(64)));
    c.inject(target());
    std::vector<std::string> args = c.options;
    args.push_back("-w");
    args.push_back(file);
    EXPECT_EQ(Run(args), -1);
    EXPECT_EQ(Output(), kBanner + kUsingFtdi + kClock8 + c.tail);
    // Whatever failed, EzPort mode was left and the adapter closed, as the last frame and the last
    // call.
    EXPECT_EQ(target().log.back(), "Leave");
    EXPECT_EQ(m_script.calls.back(), "Close");
    EXPECT_EQ(Output().find(" ok..."), std::string::npos);
    EXPECT_FALSE(Errors().empty());
    // The outcome's message is exactly the text of the error stream.
    EXPECT_EQ(m_outcome.message, Errors());
    EXPECT_EQ(m_outcome.status, -1);
}

// The shared beginning of the program-pass faults: sector 0x800 is blank after Reset, so it is
// reported clean and programming starts.
const std::string kProgramming =
    "Стираем сектора...\r\n0x00000800-0x00000FFF\tчистый\r\n"
    "Программируем 64 байт.\r\n" +
    kBar;

INSTANTIATE_TEST_SUITE_P(
    Faults, MainFlowFault,
    ::testing::Values(
        FaultCase{"NothingAnswers",
                  {},
                  [](FakeTarget& t) { t.noAnswer = true; },
                  "Ошибка! Проверьте подключение программатора.\r\n\r\n"},
        FaultCase{"StuckBusyInProgramming",
                  {},
                  [](FakeTarget& t) { t.stuckBusy = true; },
                  kProgramming + "\r\nОшибка 2 - \"Тайм-аут выполнения операции\".\r\n\r\n\r\n"},
        FaultCase{"StuckBusyInSectorErase",
                  {},
                  [](FakeTarget& t) {
                      t.stuckBusy = true;
                      // A zero in the sector makes it need an erase, so the stuck erase is
                      // actually sent.
                      t.flash[0x800] = 0;
                  },
                  "Стираем сектора...\r\n0x00000800-0x00000FFF\tошибка\r\nОшибка! 2\r\n\r\n"},
        FaultCase{"StuckBusyInBulkErase",
                  {"-b"},
                  [](FakeTarget& t) { t.stuckBusy = true; },
                  "Стираем весь объем памяти...Ошибка! \r\n\r\n"},
        FaultCase{
            "WriteErrorFlag",
            {},
            [](FakeTarget& t) { t.writeError = true; },
            kProgramming + "\r\nОшибка 3 - \"Ошибка записи( установлен флаг WEF )\".\r\n\r\n\r\n"},
        FaultCase{
            "FailingRead",
            {"-vo"},
            [](FakeTarget& t) { t.failReadFrom = 0; },
            "Проверяем 64 байт.\r\n" + kBar + "\r\nОшибка 1 - \"Ошибка интерфейса\".\r\n\r\n"},
        FaultCase{"VerifyMismatch",
                  {"-vo"},
                  [](FakeTarget& t) {
                      for (uint32_t i = 0; i < 64; ++i) {
                          t.flash[0x800 + i] = static_cast<uint8_t>(i);
                      }
                      // The flash holds the file's bytes but for 0x802, the only mismatch,
                      // reported with the value read and the one expected.
                      t.flash[0x802] = 0x12;
                  },
                  "Проверяем 64 байт.\r\n" + kBar +
                      "\r\nОшибка сравнения по адресу 0x00000802 прочитано 0x12 вместо "
                      "0x02.\r\n"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// A signal ends the run after the operation in progress, through the failure path, with what
// the flash now holds: erased sectors as ranges, the bytes programmed.
TEST_F(MainFlow, ASignalEndsTheRunAndSaysWhatTheFlashHolds) {
    // 40 + 64 + 2100 = 2204 bytes in three records; 2100 is 0x834, so the last record runs from
    // 0x1000 to 0x1833 across sectors 0x1000 and 0x1800.
    const std::string file =
        WriteFile(S3Records(0x3F000, Counting(40)) + S3Records(0x800, Counting(64)) +
                  S3Records(0x1000, Counting(2100)));
    // Every sector holds zeros, so each one with data has to be erased.
    std::fill(target().flash.begin(), target().flash.end(), 0x00);
    target().afterStep = [](const std::string& step) {
        // 0x1800 is the last sector erased, so the signal falls before any programming and 0 bytes
        // are reported; the erased sectors print merged into ranges in address order.
        if (step == "SectorErase 0x00001800") {
            ::raise(SIGTERM);
        }
    };
    EXPECT_EQ(Run({"-w", file, "-v"}), -1);
    EXPECT_EQ(Errors(),
              "\r\n\r\nРабота прервана сигналом SIGTERM.\r\n"
              "Стерты сектора: 0x00000800-0x00001FFF, 0x0003F000-0x0003F7FF.\r\n"
              "Запрограммировано 0 байт из 2204.\r\n"
              "Флэш-память не содержит файл \"" +
                  file + "\" целиком.\r\n");
    // The sector being erased was finished; no other frame followed but Leave.
    EXPECT_EQ(target().log.back(), "Leave");
    EXPECT_EQ(target().log[target().log.size() - 2], "SectorErase 0x00001800");
    EXPECT_EQ(m_script.calls.back(), "Close");
    EXPECT_EQ(m_outcome.signal, SIGTERM);
    EXPECT_EQ(m_outcome.message, Errors());

    // In the program pass over blank sectors: the block in progress is counted, nothing was
    // erased.
    target().Reset();
    // After Reset the flash is blank, so no sector is erased and the signal falls in the program
    // pass.
    uint32_t programs = 0;
    target().afterStep = [&programs](const std::string& step) {
        // The expected 360 is 40 + 64 + 256, the bytes of the first three Program frames.
        if (step.starts_with("Program") && ++programs == 3) {
            ::raise(SIGINT);
        }
    };
    EXPECT_EQ(Run({"-w", file}), -1);
    EXPECT_EQ(Errors(),
              "\r\n\r\nРабота прервана сигналом SIGINT.\r\n"
              "Запрограммировано 360 байт из 2204.\r\n"
              "Флэш-память не содержит файл \"" +
                  file + "\" целиком.\r\n");
    EXPECT_EQ(target().LogOf("Program").size(), 3u);
}

TEST_F(MainFlow, AResultTheAdapterCouldNotKeepFailsTheRun) {
    // The adapter cannot keep its result on close; the run fails after the erase had reported OK.
    m_script.closeOk = false;
    m_script.closeError = {std::string(W1251("Не удается сохранить ")),
                           "\"flash.bin\": Input/output error"};
    EXPECT_EQ(Run({"-b"}), -1);
    EXPECT_EQ(Output(), kBanner + kUsingFtdi + kClock8 + "Стираем весь объем памяти...OK\r\n" +
                            "Не удается сохранить \"flash.bin\": Input/output error\n");
}

std::string Text(const std::string& path) {
    // Reads the whole file as bytes into a string for exact comparison.
    const std::vector<uint8_t> bytes = testing::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(MainFlow, ReadingIsNeverMixedWithWritingOrComparing) {
    const std::string kRefused = "Ключи -r и -rs нельзя сочетать с ключами -w, -v, -vo и -b.\r\n";
    // Each mix of a read key with -w, -v, -vo or -b is refused with one line, before the banner
    // and before any adapter is made.
    const Lines mixed[] = {{"-r", "out.s19", "-w", "in.s19"},
                           {"-rs", "out.s19", "-v"},
                           {"-vo", "-r", "out.s19"},
                           {"-b", "-rs", "out.s19", "-P"}};
    for (const Lines& args : mixed) {
        EXPECT_EQ(Run(args), -1) << args[0] << " " << args[1];
        EXPECT_EQ(Output(), kRefused) << args[0] << " " << args[1];
        EXPECT_TRUE(m_factoryNames.empty());
    }
    // Like -w, a -r without a file name asks for nothing.
    EXPECT_EQ(Run({"-rs"}), 0);
    EXPECT_EQ(Output(), kBanner + kUsage);
    // No output file was created.
    EXPECT_TRUE(m_folder.Names().empty());
}

TEST_F(MainFlow, ReadsInBlocksOfTheAdaptersLongestReadAndWritesNothingToTheFlash) {
    for (uint32_t i = 0; i < FakeTarget::kFlashSize; ++i) {
        // A pattern that changes from byte to byte and again every 512 bytes, so a misplaced or
        // shifted read shows.
        target().flash[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    }
    // A copy to prove the read left the flash as it was.
    const std::vector<uint8_t> flash = target().flash;
    const std::string out = m_folder.File("setup.s19");
    m_script.longestRead = 4096;
    EXPECT_EQ(Run({"-rs", out}), 0);
    // 0x3E800 to 0x3FFFF is 6144 bytes, read as one 4096-byte block and the remaining 2048.
    EXPECT_EQ(Output(), kBanner + kUsingFtdi + "Читаем 6144 байт с адреса 0x0003E800.\r\n" +
                            kFullBar + " ok...\r\n[@ 0 ms.]\r\nЗаписан файл \"" + out + "\".\r\n");
    EXPECT_EQ(target().log,
              (Lines{"Enter", "Read 0x0003E800 4096", "Read 0x0003F800 2048", "Leave"}));
    EXPECT_EQ(target().writeEnables, 0u);
    EXPECT_TRUE(target().flash == flash);
    EXPECT_EQ(m_script.calls, Calls(kFtdiOpened, {"Start", "Close"}));
    EXPECT_EQ(m_outcome.passes, Lines{"read"});
    const std::string text = Text(out);
    // The header line's 30 characters plus CRLF, then the first data line's 80: "S325", where 0x25
    // = 37 counts 4 address bytes, 32 data bytes and the checksum, then 8 address digits, 64 data
    // digits, 2 checksum digits and CRLF.
    EXPECT_EQ(text.substr(0, 32 + 80),
              "S00D000062726976656C202D72733C\r\n"
              "S3250003E800F4FB020910171E252C333A41484F565D646B727980878E959CA3AAB1B8BFC6CDDF"
              "\r\n");
    // One header, 6144 / 32 = 192 data lines and one S7 end line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 192 + 1);
    EXPECT_TRUE(text.ends_with("\r\nS70500000000FA\r\n"));
    // What was read is what -w would program: it compares equal with the flash.
    EXPECT_EQ(Run({"-vo", "-w", out}), 0) << Output();
    EXPECT_NE(Output().find("Проверяем 6144 байт.\r\n"), std::string::npos) << Output();

    // The whole flash, here of a larger part: the fake's 256 KiB repeat.
    target().log.clear();
    target().writeEnables = 0;  // the compare run configured the clock
    // 512 KiB in 4096-byte reads is 128 reads, the last from 0x7F000.
    EXPECT_EQ(Run({"-f", "512", "-r", out}), 0) << Output();
    EXPECT_NE(Output().find("Читаем 524288 байт с адреса 0x00000000.\r\n"), std::string::npos);
    const Lines reads = target().LogOf("Read");
    ASSERT_EQ(reads.size(), 128u);
    EXPECT_EQ(reads.back(), "Read 0x0007F000 4096");
    EXPECT_EQ(target().writeEnables, 0u);
    // Only the output file is in the folder, so the read left nothing else behind.
    EXPECT_EQ(m_folder.Names(), Lines{"setup.s19"});
}

TEST_F(MainFlow, AReadThatFailsKeepsTheOldFileAndLeavesNothingBehind) {
    struct Case {
        const char* name;
        void (*fault)(FakeTarget&);
        std::string tail;  // the output after the banner and the adapter's name
        Lines log;
    };
    const std::string kReading = "Читаем 6144 байт с адреса 0x0003E800.\r\n";
    const Case cases[] = {
        {"nothing answers",
         [](FakeTarget& t) { t.noAnswer = true; },
         "Ошибка! Проверьте подключение программатора.\r\n\r\n",
         {"Enter", "Leave"}},
        {"second read fails",
         [](FakeTarget& t) { t.failReadFrom = 1; },
         kReading + kBar + std::string(13, '|') + "\r\nОшибка 1 - \"Ошибка интерфейса\".\r\n\r\n",
         {"Enter", "Read 0x0003E800 4096", "Read 0x0003F800 2048", "Leave"}},
    };
    // An existing output file whose contents must survive every failed read.
    const std::string out = m_folder.Write("setup.s19", std::string("old contents"));
    for (const Case& c : cases) {
        target().Reset();
        c.fault(target());
        EXPECT_EQ(Run({"-rs", out}), -1) << c.name;
        EXPECT_EQ(Output(), kBanner + kUsingFtdi + c.tail) << c.name;
        EXPECT_EQ(target().log, c.log) << c.name;
        // The old contents are kept and no other file remains beside it.
        EXPECT_EQ(Text(out), "old contents") << c.name;
        EXPECT_EQ(m_folder.Names(), Lines{"setup.s19"}) << c.name;
    }
    // A file that cannot be written is found before the target is touched.
    target().Reset();
    // A path whose folder does not exist.
    const std::string nowhere = m_folder.File("no-such-folder/setup.s19");
    EXPECT_EQ(Run({"-r", nowhere}), -1);
    EXPECT_EQ(Output(), kBanner + kUsingFtdi + "Не удается записать файл \"" + nowhere +
                            "\": No such file or directory\n");
    EXPECT_TRUE(target().log.empty());
    // The adapter was opened and closed but never started.
    EXPECT_EQ(m_script.calls, Calls(kFtdiOpened, {"Close"}));
}

// SHA-256 of a byte string in hex, the form the log records.
std::string Sha256Of(const std::string& bytes) {
    Sha256 digest;
    digest.Update(bytes);
    return digest.FinishHex();
}

// The lines of the log, each without its time, which must be the run's start in UTC.
Lines LogLinesAfterTime(const std::string& path) {
    // The time must come first, with milliseconds and a trailing Z.
    const std::regex time(R"(^\{"time":"(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)\.\d{3}Z",)");
    Lines lines;
    std::string text = Text(path);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without its line end: " << text.substr(at);
            break;
        }
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        std::smatch match;
        if (!std::regex_search(line, match, time)) {
            ADD_FAILURE() << "no time at the start: " << line;
            continue;
        }
        std::tm utc{};
        utc.tm_year = std::stoi(match[1]) - 1900;
        utc.tm_mon = std::stoi(match[2]) - 1;
        utc.tm_mday = std::stoi(match[3]);
        utc.tm_hour = std::stoi(match[4]);
        utc.tm_min = std::stoi(match[5]);
        utc.tm_sec = std::stoi(match[6]);
        const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        // The time must lie within a minute of now, read as UTC through timegm.
        EXPECT_LT(std::abs(static_cast<long>(now - ::timegm(&utc))), 60L) << line;
        // The rest of the line, from the field after the time, is what the cases compare.
        lines.push_back(line.substr(match.length()));
    }
    return lines;
}

// One line for every run, also a refused or failed one: what it used, what it did and how it
// ended. The usage, the version and the list of adapters run nothing and write none.
TEST_F(MainFlow, EveryRunAppendsOneLineToTheLog) {
    const std::string good = S3Records(0x800, Counting(64));
    const std::string file = WriteFile(good);
    const std::string other = WriteFile(S3Records(0x800, Counting(64, 0x80)));
    // The bytes after the refused line are the file's too.
    const std::string bad = S3Records(0x800, Counting(4)) + "S30900000200000102030E\r\n" +
                            S3Records(0x900, Counting(4));
    const std::string malformed = WriteFile(bad);
    const std::string out = m_folder.File("setup.s19");
    const std::string kFtdiAdapter = "\"adapter\":\"FTDI_04036010_FT1234\",";
    struct Case {
        const char* name;
        Lines args;
        void (*prepare)(BackendScript&);
        int status;
        std::string line;  // after the time; "" for none
    };
    const auto json = [](const std::string& path) { return "\"" + path + "\""; };
    // Run's -1 is logged as status 255. The compare case fails on the first byte, where the erased
    // flash holds 0xFF and the file 0x80. The interrupted case still logs all 64 bytes programmed,
    // since the signal comes after the Program frame is done, and the verify left undone.
    const Case cases[] = {
        {"completed",
         {"-w", file, "-v"},
         nullptr,
         0,
         kFtdiAdapter + "\"file\":" + json(file) + ",\"sha256\":\"" + Sha256Of(good) +
             "\",\"bytes\":64,\"passes\":[\"erase\",\"program\",\"verify\"],\"result\":\"ok\","
             "\"status\":0,\"duration_ms\":0}"},
        {"compare failed",
         {"-vo", "-w", other},
         nullptr,
         -1,
         kFtdiAdapter + "\"file\":" + json(other) + ",\"sha256\":\"" + Sha256Of(Text(other)) +
             "\",\"bytes\":64,\"passes\":[\"verify\"],\"result\":\"Ошибка сравнения по адресу "
             "0x00000800 прочитано 0xFF вместо 0x80.\",\"status\":255,\"duration_ms\":0}"},
        {"interrupted",
         {"-w", other, "-v"},
         [](BackendScript&) {
             // Set in prepare, which runs after Reset and before the run.
             target().afterStep = [](const std::string& step) {
                 if (step.starts_with("Program")) {
                     ::raise(SIGTERM);
                 }
             };
         },
         -1,
         kFtdiAdapter + "\"file\":" + json(other) + ",\"sha256\":\"" + Sha256Of(Text(other)) +
             "\",\"bytes\":64,\"passes\":[\"erase\",\"program\",\"verify\"],\"result\":\"Работа "
             "прервана "
             "сигналом SIGTERM.\\nЗапрограммировано "
             "64 байт из 64.\\nФайл запрограммирован полностью, проверка не завершена.\","
             "\"status\":255,\"duration_ms\":0}"},
        {"malformed file",
         {"-w", malformed},
         nullptr,
         -1,
         kFtdiAdapter + "\"file\":" + json(malformed) + ",\"sha256\":\"" + Sha256Of(bad) +
             "\",\"bytes\":0,\"passes\":[],\"result\":\"Неверный формат файла \\\"" + malformed +
             "\\\".\\nСтрока 2: неверная контрольная сумма 0x0E, должна быть 0xEE.\","
             "\"status\":255,\"duration_ms\":0}"},
        {"read",
         {"-rs", out},
         nullptr,
         0,
         kFtdiAdapter + "\"file\":" + json(out) +
             ",\"sha256\":\"{out}\",\"bytes\":6144,"
             "\"passes\":[\"read\"],\"result\":\"ok\",\"status\":0,\"duration_ms\":0}"},
        {"clock only",
         {"-t", "12"},
         nullptr,
         0,
         kFtdiAdapter + "\"file\":null,\"sha256\":null,\"bytes\":0,\"passes\":[],\"result\":"
                        "\"ok\",\"status\":0,\"duration_ms\":0}"},
        {"no adapter",
         {"-w", file},
         [](BackendScript& script) { script.ftdi.clear(); },
         -1,
         "\"adapter\":null,\"file\":" + json(file) +
             ",\"sha256\":null,\"bytes\":0,\"passes\":[],\"result\":\"Не обнаружен "
             "программатор!\\nОстальные ключи запуска программы проигнорированы!\","
             "\"status\":255,\"duration_ms\":0}"},
        // The log is named after the argument the refusal stops at.
        {"refused command line",
         {"-vO", "-w", file},
         nullptr,
         -1,
         "\"adapter\":null,\"file\":null,\"sha256\":null,\"bytes\":0,\"passes\":[],\"result\":"
         "\"Неизвестный параметр \\\"-vO\\\".\\nКлюч проверки пишется как -v или -vo.\","
         "\"status\":255,\"duration_ms\":0}"},
        {"usage", {}, nullptr, 0, ""},
        {"help", {"-w", file, "-h"}, nullptr, 0, ""},
        {"version", {"--version"}, nullptr, 0, ""},
        {"list", {"-P"}, nullptr, -1, ""},
    };
    for (const Case& c : cases) {
        target().Reset();
        m_script.ftdi = {kFtdi};
        if (c.prepare != nullptr) {
            c.prepare(m_script);
        }
        // Each case writes its own log, so a case that must write none can check that its file
        // does not exist.
        const std::string log = m_folder.File(std::string(c.name) + ".jsonl");
        Lines args = c.args;
        // --log goes last, after the case's own arguments.
        args.insert(args.end(), {"--log", log});
        EXPECT_EQ(Run(args), c.status) << c.name << "\n" << Output();
        if (c.line.empty()) {
            EXPECT_FALSE(std::filesystem::exists(log)) << c.name;
            continue;
        }
        std::string line = c.line;
        // The read's output exists only after the run, so its hash replaces the placeholder here.
        if (const std::size_t at = line.find("{out}"); at != std::string::npos) {
            line.replace(at, 5, Sha256Of(Text(out)));
        }
        EXPECT_EQ(LogLinesAfterTime(log), Lines{line}) << c.name;
    }
}

// After the run, never in its place: a log that cannot be written is reported with its path and
// the system's reason, and turns a completed run into a failure, so that no script takes an
// unrecorded run for a recorded one.
TEST_F(MainFlow, ALogThatCannotBeWrittenFailsTheRunAfterIt) {
    const std::string file = WriteFile(S3Records(0x800, Counting(64)));
    const std::string kDone = " ok...\r\n[@ 0 ms.]\r\n";
    // The log path is a directory: the run itself programs and verifies, then fails on writing the
    // log.
    EXPECT_EQ(Run({"-w", file, "-v", "--log", m_folder.Path()}), -1);
    EXPECT_TRUE(Output().find(kDone + "Проверяем") != std::string::npos) << Output();
    EXPECT_EQ(Errors(), "Не удается записать журнал \"" + m_folder.Path() + "\": Is a directory\n");
    EXPECT_EQ(m_outcome.status, -1);
    EXPECT_EQ(m_outcome.message, Errors());
    // The flash shows the programming took place before the log failed.
    EXPECT_EQ(Bytes(target().flash.begin() + 0x800, target().flash.begin() + 0x840), Counting(64));

    const std::string nowhere = m_folder.File("no/such/runs.jsonl");
    EXPECT_EQ(Run({"-b", "--log", nowhere}), -1);
    EXPECT_TRUE(Errors().ends_with("Не удается записать журнал \"" + nowhere +
                                   "\": No such file or directory\n"))
        << Errors();

    // Without its file --log is refused before anything is done: the log would be missed
    // only later.
    EXPECT_EQ(Run({"-w", file, "-v", "--log"}), -1);
    EXPECT_EQ(Output(), "Имя файла журнала задается следующим аргументом после --log.\r\n");
    EXPECT_TRUE(m_factoryNames.empty());
    // Its value is the next argument, whatever that holds.
    EXPECT_EQ(Run({"--log", "-v"}), 0);
    EXPECT_EQ(Output(), kBanner + kUsage);

    // Nor is it the file the run programs or writes, by any spelling: a line appended there
    // would spoil it.
    const std::string kSame = "Журнал --log не может быть S-record файлом запуска: \"";
    const std::string before = Text(file);
    EXPECT_EQ(Run({"-w", file, "-v", "--log", file}), -1);
    EXPECT_EQ(Output(), kSame + file + "\".\r\n");
    const std::string out = m_folder.File("setup.s19");
    // The same output path spelled with "/./" is still recognised as the same file.
    const std::string spelled = m_folder.Path() + "/./setup.s19";
    EXPECT_EQ(Run({"--log", spelled, "-rs", out}), -1);
    EXPECT_EQ(Output(), kSame + spelled + "\".\r\n");
    EXPECT_TRUE(m_factoryNames.empty());
    EXPECT_EQ(Text(file), before);
    // The input was not touched and the output not created.
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace brivel
