// The external area's UART configuration record: speed, data bits, stop bits and parity of both
// exchange channels' serial lines.
#include <array>
#include <string_view>

#include "image/external_area.h"
#include "settings/setting_keys.h"
#include "settings/setup_entry.h"
#include "settings/setup_failure.h"

namespace quillon {

namespace {

struct UartField {
    ExchangeItem item;
    std::string_view message;
};

// The settings of one line in the order they are checked (speed, data bits, stop bits, parity),
// with the message of an empty list. These texts have no blank before the quotation mark.
constexpr UartField kFields[] = {
    {ExchangeItem::kUartSpeed, "Неправильное поле\"Настройки UART -> Скорость\""},
    {ExchangeItem::kUartDataBits,
     "Неправильное поле\"Настройки UART -> Количество бит для кодирования символа\""},
    {ExchangeItem::kUartStopBits,
     "Неправильное поле\"Настройки UART -> Длительность стопового бита\""},
    {ExchangeItem::kUartParity,
     "Неправильное поле\"Настройки UART -> Использование бита чётности\""},
};

}  // namespace

format::UartValue ReadUart(const KeyMap& keys) {
    format::UartValue uart;
    for (int c = 0; c < format::kExchangeChannelCount; ++c) {
        std::array<int, std::size(kFields)> selections{};
        for (size_t f = 0; f < std::size(kFields); ++f) {
            const CSetupEntry& entry = keys.Get(ExchangeChannelKey(c, kFields[f].item));
            if (!entry.IsValid()) {
                throw SetupFailure::FromUtf8(kFields[f].message).WithKey(entry.GetKey());
            }
            selections[f] = entry.GetSelection();
        }
        format::UartLine& line = uart.lines[static_cast<size_t>(c)];
        line.speed = format::UartSpeedOf(selections[0]);
        line.dataBits = format::UartDataBitsOf(selections[1]);
        line.stopBits = static_cast<uint8_t>(selections[2]);
        line.parity = static_cast<uint8_t>(selections[3]);
    }
    return uart;
}

}  // namespace quillon
