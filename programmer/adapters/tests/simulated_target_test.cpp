// What an operator's own hands can do to a unit, over both simulated targets: every command
// line here is refused, with its message and exit status -1, and the flash file is byte for
// byte what it was. Also the simulated target's hold on its flash file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "adapters/backends.h"
#include "adapters/ezport_flash.h"
#include "core/console.h"
#include "core/main_flow.h"
#include "core/testing/srec_text.h"
#include "core/testing/temp_folder.h"
#include "core/testing/virtual_clock.h"

namespace brivel {
namespace {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;
using testing::Counting;
using testing::ReadFileBytes;
using testing::S3Records;
using testing::TempFolder;

enum class Transport { kFtdi, kUsb };

// Gives the suffix that the instantiation at the end of the file adds to each test name, so the
// cases run as SimulatedTarget/FTDI and SimulatedTarget/USB.
const char* Name(Transport transport) {
    return transport == Transport::kFtdi ? "FTDI" : "USB";
}

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter
// in failure messages.
void PrintTo(Transport transport, std::ostream* out) {
    *out << Name(transport);
}

// Old code, a setup area and erased flash: any erase or program shows.
Bytes FlashBefore() {
    // Starts fully erased, so an erase of the untouched range changes nothing and only a program
    // there would show.
    Bytes flash(EzPortFlash::kSize, 0xFF);
    // The first 0x3000 bytes (12 KiB) hold a non-erased value, so a bulk erase that slipped
    // through would turn them to 0xFF.
    std::fill(flash.begin(), flash.begin() + 0x3000, 0x5A);
    // Zeroes 0x3E800 up to 0x3F000, 0x800 bytes (2 KiB) at the start of the setup areas; any erase
    // there reads back as 0xFF.
    std::fill(flash.begin() + 0x3E800, flash.begin() + 0x3F000, 0x00);
    return flash;
}

class SimulatedTarget : public ::testing::TestWithParam<Transport> {
protected:
    void SetUp() override {
        m_clock.SetTickStep(1);
        // Each test writes a fresh file in SetUp, so every case starts from FlashBefore() and can
        // compare against it.
        m_flash = m_folder.Write("flash.bin", FlashBefore());
        m_device =
            std::string(GetParam() == Transport::kFtdi ? "-Psim-ftdi:" : "-Psim-usb:") + m_flash;
    }

    // Clearing the console first keeps Text() and ErrorText() to this one run. The factory builds
    // the backend from the -P name, so the transport comes only from m_device.
    int Run(const Lines& args) {
        m_console.Clear();
        const BackendFactory factory = [](const std::string& name) {
            return MakeSimulatedBackend(name);
        };
        return RunProgrammer(args, factory, m_console);
    }

    TempFolder m_folder;
    VirtualClock m_clock;
    ScopedClock m_scope{m_clock};
    StringConsole m_console{"UTF-8"};
    std::string m_flash;
    std::string m_device;
};

TEST_P(SimulatedTarget, MisusedCommandLinesChangeNothing) {
    // A valid image inside the setup areas, so the refusal in the cases that use it can only come
    // from the options around it.
    const std::string image = m_folder.Write("loc_.s19", S3Records(0x3E800, Counting(600)));
    // Both files put a record at 0x1000, so the second record in the file repeats the address of
    // the first, which is what the expected message names.
    const std::string twice = m_folder.Write(
        "twice.s19", S3Records(0x1000, Bytes(32, 0xAA)) + S3Records(0x1000, Bytes(32, 0x55)));
    const std::string broken =
        m_folder.Write("broken.s19", S3Records(0x3E800, Counting(64)) + "S3090000\r\n");
    // 0x40000 is 256 KiB, the first address past the flash.
    const std::string outside = m_folder.Write("outside.s19", S3Records(0x40000, Counting(8)));
    const std::string fifo = m_folder.File("fifo.s19");
    // Opening a FIFO for reading would block, so this case also checks that the file type is
    // refused before any open.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = m_folder.File("folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    struct Case {
        Lines args;  // after -P
        std::string message;
    };
    const Case cases[] = {
        {{"-blank-check"}, "Неизвестный параметр \"-blank-check\".\r\n"},
        {{"-vO", "-w", image}, "Неизвестный параметр \"-vO\".\r\n"},
        {{"-vox", "-w", image}, "Неизвестный параметр \"-vox\".\r\n"},
        {{"-w", image, "-V"}, "Запуск отменен: аргумент \"-V\" не распознан"},
        {{"-wloc_.s19", "-v"}, "Неизвестный параметр \"-wloc_.s19\".\r\n"},
        {{"-bv", "-w", image}, "Неизвестный параметр \"-bv\".\r\n"},
        {{"-t", "nan", "-b"}, "\t-t частота\tСистемная частота процессора\r\n"},
        {{"-b", "-r", m_folder.File("out.s19")}, "Ключи -r и -rs нельзя сочетать"},
        {{"-w", twice, "-b"}, "Адрес 0x00001000 задан в файле дважды: в строках 1 и 2.\r\n"},
        {{"-w", broken, "-b"},
         "Строка 3: поле длины 0x09 не совпадает с числом байтов в строке (2).\r\n"},
        {{"-b", "-w", outside}, "Запись по адресу 0x00040000 выходит за пределы"},
        {{"-w", fifo, "-b"}, "\"" + fifo + "\": не обычный файл\n"},
        {{"-w", folder, "-v"}, "\"" + folder + "\": не обычный файл\n"},
        {{"-w", m_folder.File("missing.s19"), "-b"}, "No such file or directory"},
        {{"-rs", m_flash}, "Файл для чтения - это файл памяти имитатора"},
        {{"-r", folder}, "\"" + folder + "\": не обычный файл\n"},
        {{"-f", "512", "-b"},
         "Имитатор моделирует микроконтроллер с флэш-памятью 256 КБ, "
         "ключ -f задает 512 КБ.\r\n"},
    };
    // Taken once before the loop: no case may add a file (an output or a temporary one) or remove
    // one.
    const Lines files = m_folder.Names();
    for (const Case& c : cases) {
        Lines args = {m_device};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(Run(args), -1) << c.args[0];
        EXPECT_NE(m_console.ErrorText().find(c.message), std::string::npos) << c.args[0] << "\n"
                                                                            << m_console.Text();
        EXPECT_EQ(m_console.Text().find("Fclk"), std::string::npos) << c.args[0];
        // Checked after every case rather than once at the end, so a failure names the case that
        // changed the flash.
        EXPECT_TRUE(ReadFileBytes(m_flash) == FlashBefore()) << c.args[0];
        EXPECT_EQ(m_folder.Names(), files) << c.args[0];
    }
}

// A run holds its target from opening to the end, as a device is claimed: a second run on the
// same flash file is refused and sends nothing.
// A FIFO named as the flash file is refused at once, also to a run that only reads.
TEST_P(SimulatedTarget, AFlashFileThatIsAFifoIsRefusedWithoutWaiting) {
    const std::string fifo = m_folder.File("flash.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string device =
        std::string(GetParam() == Transport::kFtdi ? "-Psim-ftdi:" : "-Psim-usb:") + fifo;
    // Only reads, so the refusal must come from the file type, not from the write path.
    EXPECT_EQ(Run({device, "-rs", m_folder.File("out.s19")}), -1);
    EXPECT_NE(m_console.ErrorText().find("Файл памяти имитатора - не обычный файл: \"" + fifo),
              std::string::npos)
        << m_console.Text();
}

TEST_P(SimulatedTarget, AFlashFileThatAnotherRunHoldsIsRefused) {
    const std::string image = m_folder.Write("loc_.s19", S3Records(0x3E800, Counting(600)));
    // Stands in for another run by holding an exclusive lock on the flash file itself. LOCK_NB
    // makes the assertion fail at once rather than wait if the lock cannot be taken.
    const int held = ::open(m_flash.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // A write with verify, a verify-only run and a setup read must each be refused with exactly
    // the same text, compared in full.
    for (const Lines& options : {Lines{"-w", image, "-v"}, Lines{"-vo", "-w", image},
                                 Lines{"-rs", m_folder.File("out.s19")}}) {
        Lines args = {m_device};
        args.insert(args.end(), options.begin(), options.end());
        EXPECT_EQ(Run(args), -1) << options[0];
        EXPECT_EQ(m_console.ErrorText(),
                  "Не удается получить доступ к программатору!\r\n"
                  "Имитатор занят: его файл памяти использует другой запуск программы.\r\n\"" +
                      m_flash + "\"\n")
            << options[0];
    }
    ::close(held);
    // Checked after the lock is let go, so none of the three refused runs touched the flash.
    EXPECT_TRUE(ReadFileBytes(m_flash) == FlashBefore());
    // Once it is let go, the next run has it.
    EXPECT_EQ(Run({m_device, "-w", image, "-v"}), 0) << m_console.Text();
}

// Every test here runs once per transport, over the same FlashBefore() file.
INSTANTIATE_TEST_SUITE_P(Transports, SimulatedTarget,
                         ::testing::Values(Transport::kFtdi, Transport::kUsb),
                         [](const auto& info) { return std::string(Name(info.param)); });

}  // namespace
}  // namespace brivel
