/*
 * Describes the INI file as constant tables: four named sections whose key lists map to tree
 * entries, and, for each meter type, the lines of its per-meter sections. The section key lists
 * follow the row order of catalogue_tables.cpp. Each file key, after entryPrefix, must equal an
 * entry key there, or the writer finds no entry and leaves the key out. The accessors return spans
 * over these static arrays, which stay valid for the whole run.
 */
#include "settings/ini_layout.h"

#include <array>

#include "settings/meter_types.h"

namespace quillon {
namespace {

// The array size must equal the number of keys: more keys fail to compile, while fewer leave empty
// views at the end.
constexpr std::array<std::string_view, 17> kLocalKeys = {
    "LOC_GID",           "LOC_MAIN_CHAN_TYPE", "LOC_MAIN_CHAN_SYS",  "LOC_MAIN_CHAN_SRV",
    "LOC_MAIN_CHAN_TRY", "LOC_MAIN_CHAN_IP",   "LOC_MAIN_CHAN_GATE", "LOC_MAIN_CHAN_MASK",
    "LOC_MAIN_CHAN_APN", "LOC_RSV_CHAN_TYPE",  "LOC_RSV_CHAN_SYS",   "LOC_RSV_CHAN_SRV",
    "LOC_RSV_CHAN_TRY",  "LOC_RSV_CHAN_IP",    "LOC_RSV_CHAN_GATE",  "LOC_RSV_CHAN_MASK",
    "LOC_RSV_CHAN_APN",
};

// Besides the EXT_ channel keys, EXT_SETUP carries the journal and system checks, TIME_TABLE, and
// both exchange channels' keys, in the tree's order.
constexpr std::array<std::string_view, 66> kExternalKeys = {
    "EXT_GID",
    "EXT_MAIN_CHAN_TYPE",
    "EXT_MAIN_CHAN_SYS",
    "EXT_MAIN_CHAN_SRV",
    "EXT_MAIN_CHAN_TRY",
    "EXT_MAIN_CHAN_IP",
    "EXT_MAIN_CHAN_GATE",
    "EXT_MAIN_CHAN_MASK",
    "EXT_MAIN_CHAN_APN",
    "EXT_RSV_CHAN_TYPE",
    "EXT_RSV_CHAN_SYS",
    "EXT_RSV_CHAN_SRV",
    "EXT_RSV_CHAN_TRY",
    "EXT_RSV_CHAN_IP",
    "EXT_RSV_CHAN_GATE",
    "EXT_RSV_CHAN_MASK",
    "EXT_RSV_CHAN_APN",
    "EVR_REC",
    "EVR_COOKIE",
    "EVR_LAST",
    "BBLOG_COD_COLD_RESET",
    "BBLOG_COD_HOT_REST",
    "BBLOG_COD_SW_RESET",
    "BBLOG_COD_BAT_FAIL",
    "BBLOG_COD_CFG_CHANGED",
    "BBLOG_COD_LOG_FORMAT",
    "BBLOG_COD_ALARM",
    "BBLOG_COD_CONN_CHANGED",
    "BBLOG_COD_GATE_TSYNC",
    "BBLOG_COD_TIME_CORRECT",
    "BBLOG_COD_TIME_SET",
    "BBLOG_COD_MERC_LINK_CHNG",
    "BBLOG_EV_TIME_SET_RLT",
    "BBLOG_COD_TIME_SET_RLT",
    "BBLOG_EV_TIME_COR_RLT",
    "BBLOG_COD_TIME_COR_RLT",
    "BBLOG_EV_TIME_NOT_ADEQ",
    "BBLOG_COD_TIME_NOT_ADEQ",
    "EXT_SYSLOG",
    "EXT_TCORR",
    "TIME_TABLE",
    "CH0_GROUP",
    "CH0_M230_NUM",
    "CH0_SEB_NUM",
    "CH0_SET_NUM",
    "CH0_M200_NUM",
    "CH0_M601_NUM",
    "CH0_CE102_NUM",
    "CH0_CE303_NUM",
    "CH0_UART_SPEED",
    "CH0_UART_BIT_PER_SYMBOL",
    "CH0_UART_STOP_BIT_DURATION",
    "CH0_UART_PARITY_BIT",
    "CH1_GROUP",
    "CH1_M230_NUM",
    "CH1_SEB_NUM",
    "CH1_SET_NUM",
    "CH1_M200_NUM",
    "CH1_MS744_NUM",
    "CH1_M601_NUM",
    "CH1_CE102_NUM",
    "CH1_CE303_NUM",
    "CH1_UART_SPEED",
    "CH1_UART_BIT_PER_SYMBOL",
    "CH1_UART_STOP_BIT_DURATION",
    "CH1_UART_PARITY_BIT",
};

// The interface speed CH1_MS744_BAUD is not in the file.
constexpr std::array<std::string_view, 3> kMs744JournalKeys = {"REC", "COOKIE", "LAST"};

// The time-server password is a text entry, so it is one key of its own.
constexpr std::array<std::string_view, 4> kTimeServerKeys = {"TS_CHAN", "TS_TYPE", "TS_ADDR",
                                                             "TS_PASS"};

// For example, the file key REC in CH1_MS744 stands for the entry CH1_MS744_REC. The other
// sections use the file key unchanged.
constexpr std::array<ProfileSection, 4> kProfileSections = {{
    {"LOC_SETUP", "", kLocalKeys},
    {"EXT_SETUP", "", kExternalKeys},
    {"CH1_MS744", "CH1_MS744_", kMs744JournalKeys},
    {"TIME_SERVER", "", kTimeServerKeys},
}};

// The lines of the Меркурий-230, СЭБ and СЭТ sections: the address, the automatic-correction check
// and three password boxes.
constexpr std::array<MeterLine, 5> kTariffLines = {{
    {"NA", MeterItem::kAddress, MeterValue::kText},
    {"AUTO_CORR", MeterItem::kAutoCorrection, MeterValue::kCheck},
    {"PASS1", MeterItem::kPasswords, MeterValue::kFirstBox},
    {"PASS2", MeterItem::kPasswords, MeterValue::kSecondBox},
    {"PASS3", MeterItem::kPasswords, MeterValue::kThirdBox},
}};

// CE102 and CE303 sections have no AUTO_CORR line.
constexpr std::array<MeterLine, 4> kPasswordLines = {{
    {"NA", MeterItem::kAddress, MeterValue::kText},
    {"PASS1", MeterItem::kPasswords, MeterValue::kFirstBox},
    {"PASS2", MeterItem::kPasswords, MeterValue::kSecondBox},
    {"PASS3", MeterItem::kPasswords, MeterValue::kThirdBox},
}};

constexpr std::array<MeterLine, 1> kAddressLines = {
    {{"NA", MeterItem::kAddress, MeterValue::kText}}};

// MS744 sections hold the address and two checks, with no passwords.
constexpr std::array<MeterLine, 3> kMs744Lines = {{
    {"NA", MeterItem::kAddress, MeterValue::kText},
    {"POLL", MeterItem::kPoll, MeterValue::kCheck},
    {"STAT", MeterItem::kStatistics, MeterValue::kCheck},
}};

// Every type but MS744 has up to 128 meters per channel; a number whose address entry the tree
// lacks (MULTICAL601 has one) gets no section.
constexpr int kLastMeterNumber = 128;
// MS744 sections are looked up only for numbers 1 to 32.
constexpr int kLastMs744Number = 32;

// Each channel walks all seven types in this order, with up to 128 address lookups per type.
// Numbers without an address entry produce no section.
constexpr std::array<MeterSections, 7> kChannelMeterSections = {{
    {kMeterM230, kLastMeterNumber, kTariffLines},
    {kMeterSeb, kLastMeterNumber, kTariffLines},
    {kMeterSet, kLastMeterNumber, kTariffLines},
    {kMeterM200, kLastMeterNumber, kAddressLines},
    {kMeterM601, kLastMeterNumber, kAddressLines},
    {kMeterCe102, kLastMeterNumber, kPasswordLines},
    {kMeterCe303, kLastMeterNumber, kPasswordLines},
}};

// Kept apart from the channel list because only channel 1 has MS744 meters, and their sections are
// written after both channels.
constexpr MeterSections kMs744Sections = {kMeterMs744, kLastMs744Number, kMs744Lines};

}  // namespace

std::span<const ProfileSection> ProfileSections() {
    return kProfileSections;
}

std::span<const MeterSections> ChannelMeterSections() {
    return kChannelMeterSections;
}

const MeterSections& Ms744Sections() {
    return kMs744Sections;
}

}  // namespace quillon
