/*
 * Reads an S-record file through a small input buffer one line at a time into a fixed line buffer,
 * then checks and decodes the line in place. NextRecord has CollectLine gather bytes up to LF,
 * count lines and feed every raw byte read into an attached digest, then has DecodeLine check the
 * hex, count and checksum and point the SRecordLine at address and data inside m_line, so that
 * data holds only until the next call. Every refusal goes through Refuse, which records the kind
 * in m_problem and picks the result. Open must succeed before NextRecord; Rewind starts a new pass
 * without reopening.
 */
#include "core/srecord_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/sha256.h"

namespace brivel {

namespace {

// Upper-case hexadecimal digits only, as the record format is written.
int HexDigit(uint8_t c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // Lower-case a to f give -1, so a record written in lower case is refused as kNotHex.
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

int HexByte(const uint8_t* text) {
    const int high = HexDigit(text[0]);
    const int low = HexDigit(text[1]);
    if (high < 0 || low < 0) {
        return -1;
    }
    // Two digits make one byte, high digit first: 'A' and '5' give 0xA5; -1 when either is not a
    // digit.
    return high << 4 | low;
}

// How many address bytes each record type carries; 0 marks a type whose line is checked but then
// skipped, S0 among them.
int AddressBytes(int32_t type) {
    switch (type) {
        case 1:
        case 5:
        case 9:
            return 2;
        case 2:
        case 8:
            return 3;
        case 3:
        case 7:
            return 4;
        default:
            return 0;
    }
}

}  // namespace

SRecordReader::~SRecordReader() {
    Close();
}

int SRecordReader::Open(const std::string& path) {
    Close();
    // Cleared so that OpenError describes only this call.
    m_openError = 0;
    // Without O_NONBLOCK a FIFO with no writer would hold the open for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_openError = errno;
        return -1;
    }
    struct stat info;
    // A failed fstat and a file that is not regular both leave m_openError at 0.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    // A regular file reads the same with or without O_NONBLOCK.
    m_file = ::fdopen(fd, "rb");
    if (m_file == nullptr) {
        m_openError = errno;
        ::close(fd);
        return -1;
    }
    return 0;
}

int SRecordReader::Rewind() {
    if (m_file == nullptr) {
        return 1;
    }
    // clearerr drops the end-of-file or error flag left by the last pass, so fread reads again
    // after the seek.
    std::clearerr(m_file);
    std::fseek(m_file, 0, SEEK_SET);
    // The digest is detached so that a second pass does not feed the same bytes into it twice.
    m_digest = nullptr;
    // Buffered input came from where the last pass stopped, not from the start, so it is dropped.
    m_inputCount = 0;
    m_inputPosition = 0;
    m_lineNumber = 0;
    return 0;
}

void SRecordReader::Close() {
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_lineLength = 0;
    m_inputCount = 0;
    m_inputPosition = 0;
    m_lineNumber = 0;
    m_problem = {};
    m_digest = nullptr;
}

bool SRecordReader::DigestRest() {
    if (m_file == nullptr || m_digest == nullptr) {
        return false;
    }
    uint8_t chunk[4096];
    for (;;) {
        // Bytes still in m_input were fed to the digest when CollectLine read them, so only what
        // the FILE still holds is read here.
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, m_file);
        m_digest->Update(chunk, n);
        // A short read means end of file or an error; ferror tells the two apart.
        if (n < sizeof chunk) {
            return std::ferror(m_file) == 0;
        }
    }
}

int SRecordReader::Refuse(LineProblem::Kind kind) {
    m_problem.kind = kind;
    // Only an over-long line gets its own result; every other kind, kUnreadable included, is
    // reported as malformed.
    return kind == LineProblem::kTooLong ? kReaderLineTooLong : kReaderMalformed;
}

int SRecordReader::NextRecord(SRecordLine& line) {
    if (m_file == nullptr) {
        return kReaderNoFile;
    }
    // Reset first so a line that is refused, skipped or missing carries no length or type from the
    // previous record, and Problem() describes only this call.
    line.length = 0;
    line.type = -1;
    m_problem = {};
    const int collected = CollectLine();
    if (collected != kReaderRecord) {
        return collected;
    }
    return DecodeLine(line);
}

int SRecordReader::CollectLine() {
    m_lineLength = 0;
    bool started = false;
    for (;;) {
        if (m_inputPosition == m_inputCount) {
            // Zeroed so that a failing fread which sets no errno is reported as EIO rather than as
            // an older error.
            errno = 0;
            m_inputCount = std::fread(m_input, 1, kInputCapacity, m_file);
            m_inputPosition = 0;
            if (m_digest != nullptr) {
                // Each chunk is fed whole as read, so the digest sees the file's bytes exactly
                // once, however they split into lines.
                m_digest->Update(m_input, m_inputCount);
            }
            if (m_inputCount == 0) {
                // A read error must not pass for a clean end of the file.
                if (std::ferror(m_file) != 0) {
                    m_problem.error = errno != 0 ? errno : EIO;
                    // A read error at the start of a new line counts that line, so the reported
                    // number names the line that could not be read; inside a line it is already
                    // counted.
                    m_lineNumber += started ? 0 : 1;
                    return Refuse(LineProblem::kUnreadable);
                }
                if (!started) {
                    return kReaderEnd;
                }
                break;  // last line without a line end
            }
        }
        if (!started) {
            started = true;
            // The count advances on a line's first byte, so a file ending in LF gains no empty
            // line after its last.
            ++m_lineNumber;
        }
        const uint8_t c = m_input[m_inputPosition++];
        if (c == '\n') {
            break;
        }
        // The buffer holds 516 bytes; one more byte before LF refuses the line at once.
        if (m_lineLength == kLineCapacity) {
            return Refuse(LineProblem::kTooLong);
        }
        m_line[m_lineLength++] = c;
    }
    if (m_lineLength > 0 && m_line[m_lineLength - 1] == '\r') {
        --m_lineLength;
    }
    // A line of 514 characters plus CR passes; 515 plus CR fills 516 bytes, loses the CR and is
    // refused here.
    if (m_lineLength > kMaxLineCharacters) {
        return Refuse(LineProblem::kTooLong);
    }
    return kReaderRecord;
}

int SRecordReader::DecodeLine(SRecordLine& line) {
    const std::size_t n = m_lineLength;
    // An empty line, from a blank line or a CR LF alone, is skipped rather than refused.
    if (n == 0) {
        return kReaderSkip;
    }
    if (n < 4) {
        return Refuse(LineProblem::kTooShort);
    }
    if (n % 2 != 0) {
        return Refuse(LineProblem::kOddDigits);
    }
    if (m_line[0] != 'S' && m_line[0] != ':') {
        return Refuse(LineProblem::kNoStart);
    }
    // The character after the start becomes the type as its distance from '0'; AddressBytes
    // decides below whether that type is handed out.
    const int32_t type = m_line[1] - '0';
    line.type = type;
    for (std::size_t at = 2; at < n; ++at) {
        if (HexDigit(m_line[at]) < 0) {
            // Positions count from 1, so the first digit after "S1" is position 3.
            m_problem.position = static_cast<uint32_t>(at + 1);
            return Refuse(LineProblem::kNotHex);
        }
    }
    const int count = HexByte(m_line + 2);
    // The count field is not compared with the line: the byte count follows from the length.
    const std::size_t byteCount = (n - 4) / 2;
    if (byteCount == 0) {
        return Refuse(LineProblem::kNoBytes);
    }
    // Decoded bytes overwrite the text in place; byte i comes from characters 4 + 2i, so the
    // write never overtakes the read.
    unsigned sum = static_cast<unsigned>(count);
    for (std::size_t i = 0; i < byteCount; ++i) {
        const int value = HexByte(m_line + 4 + 2 * i);
        m_line[i] = static_cast<uint8_t>(value);
        sum += static_cast<unsigned>(value);
    }
    if ((sum & 0xFF) != 0xFF) {
        // A count that disagrees with the line usually means the line was cut or joined: that
        // is the cause to name, the checksum only its symptom.
        if (static_cast<std::size_t>(count) != byteCount) {
            m_problem.written = static_cast<uint32_t>(count);
            m_problem.expected = static_cast<uint32_t>(byteCount);
            return Refuse(LineProblem::kCount);
        }
        // The checksum is the last decoded byte; the right one is the complement of the low byte
        // of all the others, ~0x6A = 0x95 in the example above.
        const uint8_t checksum = m_line[byteCount - 1];
        m_problem.written = checksum;
        m_problem.expected = static_cast<uint8_t>(~(sum - checksum));
        return Refuse(LineProblem::kChecksum);
    }
    const std::size_t payload = byteCount - 1;  // without the checksum
    const int addressBytes = AddressBytes(type);
    if (addressBytes == 0) {
        return kReaderSkip;
    }
    if (payload < static_cast<std::size_t>(addressBytes)) {
        m_problem.type = static_cast<char>('0' + type);
        return Refuse(LineProblem::kShortAddress);
    }
    uint32_t address = 0;
    // Address bytes are big-endian: 0x12 then 0x34 give 0x1234.
    for (int i = 0; i < addressBytes; ++i) {
        address = address << 8 | m_line[i];
    }
    line.address = address;
    // In the example, payload 4 minus 2 address bytes leaves length 2, with data pointing at AA BB
    // inside m_line.
    line.length = static_cast<int32_t>(payload - addressBytes);
    line.data = m_line + addressBytes;
    m_lineLength = payload;
    return kReaderRecord;
}

}  // namespace brivel
