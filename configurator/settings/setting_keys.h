// The keys of the settings that repeat: per communication channel of a module, per exchange
// channel, per meter type and per meter. Every such key is made here, from typed parts, so that a
// misspelt one cannot be put together elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

// The two modules whose communication channels the local and the external area describe.
enum class Module : uint8_t { kLocal, kExternal };
enum class LinkChannel : uint8_t { kMain, kReserve };
enum class ChannelItem : uint8_t { kType, kSys, kSrv, kTry, kApn, kIp, kGate, kMask };

// "LOC", "EXT".
std::string_view ModulePrefix(Module module);
// "SYS", "SRV", "TRY", "APN", "IP", "GATE", "MASK" (and "TYPE"): also the field's name in the
// messages about it.
std::string_view ItemName(ChannelItem item);

// "LOC_GID".
std::string GidKey(Module module);
// "LOC_MAIN_CHAN_SYS", "EXT_RSV_CHAN_TYPE".
std::string ChannelKey(Module module, LinkChannel channel, ChannelItem item);

enum class ExchangeItem : uint8_t { kGroup, kUartSpeed, kUartDataBits, kUartStopBits, kUartParity };

// "CH0_GROUP", "CH1_UART_SPEED".
std::string ExchangeChannelKey(int channel, ExchangeItem item);
// "CH1_MS744": the heading of a meter type's meters on an exchange channel.
std::string MeterTypeKey(int channel, int meterType);
// "CH0_M230_NUM".
std::string MeterCountKey(int channel, int meterType);

enum class MeterItem : uint8_t { kAddress, kPasswords, kAutoCorrection, kPoll, kStatistics };

// "NA", "PASS", "AUTO_CORR", "POLL", "STAT": the key of the meter node's address entry and of
// its children in the catalogue.
constexpr std::string_view ItemName(MeterItem item) {
    constexpr std::array<std::string_view, 5> kNames = {"NA", "PASS", "AUTO_CORR", "POLL", "STAT"};
    return kNames[static_cast<size_t>(item)];
}

// "CH1_SEB_5": meter number 5 of type SEB on channel 1; its INI section and the stem of its keys.
std::string MeterName(int channel, int meterType, int number);
// "CH1_SEB_5_NA".
std::string MeterKey(int channel, int meterType, int number, MeterItem item);
// The same for the item a catalogue row names, ItemName of a MeterItem.
std::string MeterKey(int channel, int meterType, int number, std::string_view item);
// "CH0_M230_4_PASS2": password box 1 (from 0) of a meter, as the INI files and --set name it.
std::string PasswordBoxKey(int channel, int meterType, int number, int box);

}  // namespace quillon
