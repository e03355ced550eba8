/*
 * Every text the programmer prints, as constants grouped by the stage of the run that prints them.
 * Plain texts go to Print or Error. Texts with conversions are format strings passed through
 * c_str() to Printf or Errorf, so each conversion must match the arguments of every call site in
 * number, order and type. Texts without a line end are heads or tails joined to native text such
 * as a file name.
 */
#pragma once

#include "core/cp1251.h"

// The programmer's messages, held in Windows-1251 like every Russian text of the program and
// converted to the terminal's character set by the console.
namespace brivel::msg {

// Passes.
inline constexpr auto kClockConfiguring = W1251("Конфигурирование Fclk...\r\n");
// Takes two doubles, the system and clock frequencies, then the register as an int for %02X.
inline constexpr auto kClockLine = W1251("Fsys=%.2fMHz, Fclk=%.2fkHz, clkreg=0x%02X\r\n");
inline constexpr auto kClockWarning =
    W1251("Предупреждение! Значение Fclk выходит за допустимые границы.\r\n");
inline constexpr auto kErasingSectors = W1251("Стираем сектора...\r\n");
// Takes the first and last address of a sector. It has no line end, so a status text follows on
// the same line.
inline constexpr auto kSectorRange = W1251("0x%08X-0x%08X");
// Starts with a tab and has no line end; it follows a sector range.
inline constexpr auto kSectorBlank = W1251("\tчистый");
inline constexpr auto kSectorFailed = W1251("\tошибка\r\n");
// main_flow prints this to end a progress line before a failure message.
inline constexpr auto kLineEnd = W1251("\r\n");
// The leading line end breaks out of a progress bar. It takes the address, then the byte read and
// the byte expected.
inline constexpr auto kCompareMismatch =
    W1251("\r\nОшибка сравнения по адресу 0x%08X прочитано 0x%02X вместо 0x%02X.");
// Takes an int error code and a C string describing it.
inline constexpr auto kOperationFailed = W1251("\r\nОшибка %d - \"%s\".\r\n");

// Command line.
inline constexpr auto kUnknownParameterHead = W1251("Неизвестный параметр \"");
inline constexpr auto kUnknownKeyHead = W1251("Неизвестный ключ \"");
inline constexpr auto kQuoteEnd = W1251("\".\r\n");
// main_flow prints this after a successful parse, before acting on any option.
inline constexpr auto kBanner = W1251("ColdFire EzPort USB programmer v2.0\n");
// main_flow prints this with -h, or when no action was given.
inline constexpr auto kUsage = W1251(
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
    "\r\n");
inline constexpr auto kReadCombined =
    W1251("Ключи -r и -rs нельзя сочетать с ключами -w, -v, -vo и -b.\r\n");
// After "Неизвестный параметр" for an option letter followed by what it does not take.
inline constexpr auto kOptionFormB =
    W1251("Ключ полного стирания пишется без продолжения: -b.\r\n");
inline constexpr auto kOptionFormV = W1251("Ключ проверки пишется как -v или -vo.\r\n");
inline constexpr auto kOptionFormR =
    W1251("Ключ чтения пишется как -r или -rs, имя файла - следующим аргументом.\r\n");
// %c takes the option letter.
inline constexpr auto kOptionFormValue =
    W1251("Значение ключа -%c задается следующим аргументом.\r\n");
inline constexpr auto kLogFileMissing =
    W1251("Имя файла журнала задается следующим аргументом после --log.\r\n");
inline constexpr auto kLogIsRunFileHead =
    W1251("Журнал --log не может быть S-record файлом запуска: \"");
// An unknown option letter beside an action.
inline constexpr auto kRunRefusedHead = W1251("Запуск отменен: аргумент \"");
inline constexpr auto kRunRefusedTail = W1251("\" не распознан, ничего не сделано.\r\n");

// Discovery and opening.
inline constexpr auto kListHeader = W1251("Список программаторов:\r\n");
inline constexpr auto kDashLine = W1251("--------------------------------------------------\r\n");
inline constexpr auto kNoProgrammer = W1251("Не обнаружен программатор!\r\n");
inline constexpr auto kOtherKeysIgnored =
    W1251("Остальные ключи запуска программы проигнорированы!\r\n");
// Printed by Discover when copying the adapter name throws bad_alloc.
inline constexpr auto kNameMemory = W1251("Не удалось выделить память под имя программатора!\r\n");
inline constexpr auto kUsingProgrammer = W1251("Используем программатор:\r\n");
inline constexpr auto kNotConnected = W1251("Программатор не подключен!\r\n");
inline constexpr auto kNoAccess = W1251("Не удается получить доступ к программатору!\r\n");
// Why an adapter could not be opened, where the USB libraries tell it.
inline constexpr auto kAccessDenied = W1251(
    "Нет прав доступа к устройству: установите правило udev для программатора (см. README).\r\n");
inline constexpr auto kDeviceBusy = W1251("Устройство занято другой программой.\r\n");
inline constexpr auto kSimulatorBusy =
    W1251("Имитатор занят: его файл памяти использует другой запуск программы.\r\n");
inline constexpr auto kFirmwareVersion = W1251("Версия ПО программатора - \"%s\".\r\n");

// File check.
inline constexpr auto kCannotOpenFile =
    W1251("Невозможно открыть s-record файл для программирования.\n");
inline constexpr auto kBadFormatHead = W1251("Неверный формат файла \"");
inline constexpr auto kBadFormatTail = W1251("\".");
// What is wrong with the line: after the malformed-file message, on a line of its own.
inline constexpr auto kLineProblem = W1251("Строка %u: %s\r\n");
inline constexpr auto kLineTooLong = W1251("строка длиннее 514 символов.");
inline constexpr auto kLineTooShort = W1251("строка короче записи: нет поля длины.");
inline constexpr auto kLineOddDigits = W1251("нечетное число шестнадцатеричных цифр.");
inline constexpr auto kLineNoStart = W1251("строка не начинается с S или \":\".");
// %u is the position of the bad character in the line.
inline constexpr auto kLineNotHex =
    W1251("символ %u - не шестнадцатеричная цифра (допустимы 0-9 и A-F).");
inline constexpr auto kLineNoBytes = W1251("после поля длины нет ни одного байта.");
// Takes the length field as a byte and the counted bytes as unsigned.
inline constexpr auto kLineCount =
    W1251("поле длины 0x%02X не совпадает с числом байтов в строке (%u).");
// Takes the checksum found, then the one computed.
inline constexpr auto kLineChecksum =
    W1251("неверная контрольная сумма 0x%02X, должна быть 0x%02X.");
// %c is the record type's digit.
inline constexpr auto kLineShortAddress = W1251("записи S%c не хватает байтов адреса.");
// Takes the unsigned line number; the reader's reason is appended after it.
inline constexpr auto kLineUnreadable = W1251("Строка %u: файл не читается: ");
// Has no line end; callers append "\n" themselves.
inline constexpr auto kNotRegularFile = W1251("не обычный файл");
// main_flow passes the address, the first line and the later line.
inline constexpr auto kDuplicateAddress = W1251(
    "Адрес 0x%08X задан в файле дважды: в строках %u и %u.\r\n"
    "Файл с повторяющимися адресами не программируется.\r\n");
inline constexpr auto kS1S2Data = W1251(
    "Файл содержит данные в записях S1 или S2, а программируются только записи S3.\r\n"
    "Преобразуйте файл, например: srec_cat in.srec -o out.s19 -address-length=4\r\n");
inline constexpr auto kNoData = W1251(
    "В файле нет данных в записях S3, программировать нечего.\r\n"
    "Программируются только записи S3; файл можно преобразовать, например: "
    "srec_cat in.srec -o out.s19 -address-length=4\r\n");
// main_flow passes the address and the -f size in KiB.
inline constexpr auto kOutsideFlash =
    W1251("Запись по адресу 0x%08X выходит за пределы флэш-памяти микроконтроллера (%u КБ).\r\n");

// Programming run.
inline constexpr auto kCheckConnection = W1251("Ошибка! Проверьте подключение программатора.\r\n");
// Has no line end, so kOk or kBulkEraseFailed finishes the same line.
inline constexpr auto kBulkErasing = W1251("Стираем весь объем памяти...");
inline constexpr auto kBulkEraseFailed = W1251("Ошибка! \r\n");
inline constexpr auto kOk = W1251("OK\r\n");
// Takes the nonzero code that EraseSectors returned.
inline constexpr auto kSectorEraseFailed = W1251("Ошибка! %d\r\n");
// Takes the byte count as an int; kVerifying below takes the same.
inline constexpr auto kProgramming = W1251("Программируем %d байт.\r\n");
inline constexpr auto kVerifying = W1251("Проверяем %d байт.\r\n");
// Closes a pass line; kPassTime then gives its duration in milliseconds as an int.
inline constexpr auto kPassOk = W1251(" ok...\r\n");
inline constexpr auto kPassTime = W1251("[@ %d ms.]\r\n");

// Reading the flash into a file.
inline constexpr auto kReading = W1251("Читаем %d байт с адреса 0x%08X.\r\n");
// A head, followed by the quoted path and the reason as native text.
inline constexpr auto kCannotWriteFile = W1251("Не удается записать файл ");
inline constexpr auto kFileWrittenHead = W1251("Записан файл \"");

// The run log.
inline constexpr auto kCannotWriteLog = W1251("Не удается записать журнал ");

// A run that a signal ended, and what the flash holds after it.
inline constexpr auto kInterrupted = W1251("Работа прервана сигналом %s.\r\n");
inline constexpr auto kNothingSent =
    W1251("Программатору ничего не отправлено, флэш-память не изменена.\r\n");
inline constexpr auto kFlashUnchanged = W1251("Флэш-память не изменена.\r\n");
inline constexpr auto kBulkErased = W1251("Стерта вся флэш-память.\r\n");
inline constexpr auto kSectorsErased = W1251("Стерты сектора: ");
// Takes the bytes programmed, then the total, both unsigned.
inline constexpr auto kProgrammedOf = W1251("Запрограммировано %u байт из %u.\r\n");
// The head and tail enclose the file name.
inline constexpr auto kFlashLacksFileHead = W1251("Флэш-память не содержит файл \"");
inline constexpr auto kFlashLacksFileTail = W1251("\" целиком.\r\n");
inline constexpr auto kVerifyUnfinished =
    W1251("Файл запрограммирован полностью, проверка не завершена.\r\n");
inline constexpr auto kCompareUnfinished = W1251("Сравнение не завершено.\r\n");
// The head and tail enclose the name of a file that was not written.
inline constexpr auto kFileNotWrittenHead = W1251("Файл \"");
inline constexpr auto kFileNotWrittenTail = W1251("\" не записан.\r\n");

}  // namespace brivel::msg
