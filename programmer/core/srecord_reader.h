#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/record_source.h"

namespace brivel {

class Sha256;

// What is wrong with the last line the reader refused (kReaderLineTooLong, kReaderMalformed).
struct LineProblem {
    enum Kind {
        kNone,
        kTooLong,
        kTooShort,      // fewer than four characters
        kOddDigits,     // an odd number of characters after the type
        kNoStart,       // neither 'S' nor ':' first
        kNotHex,        // a character that is not an upper-case hexadecimal digit
        kNoBytes,       // nothing after the count field
        kCount,         // the checksum fails and the count field disagrees with the line
        kChecksum,      // the checksum fails
        kShortAddress,  // fewer bytes than the record type's address
        kUnreadable,    // the file could not be read
    };
    Kind kind = kNone;
    uint32_t position = 0;  // kNotHex: the character's position in the line, from 1
    uint32_t written = 0;   // kCount: the count field; kChecksum: the checksum in the line
    uint32_t expected = 0;  // kCount: the bytes the line holds; kChecksum: the right checksum
    char type = 0;          // kShortAddress: the record type's character
    int error = 0;          // kUnreadable: the system's error number
};

// Reads an S-record file one record at a time without keeping an image. Lines end with LF or CR LF;
// a last line without a line end is read too. Lines may begin with ':' in place of 'S' (the
// configurator's setup files do).
class SRecordReader : public RecordSource {
public:
    SRecordReader() = default;
    ~SRecordReader();
    SRecordReader(const SRecordReader&) = delete;
    SRecordReader& operator=(const SRecordReader&) = delete;

    // 0, or -1 if the file cannot be opened or is not a regular file: a folder (which fopen
    // opens on Linux), a FIFO or a device, which it refuses without waiting for a writer.
    int Open(const std::string& path);
    // Why the last Open failed: the system's error number, or 0 for a file that is not a
    // regular one.
    int OpenError() const { return m_openError; }
    int Rewind() override;                       // 1 if no file is open, else 0
    int NextRecord(SRecordLine& line) override;  // a ReaderResult
    void Close();

    // Every byte read from the file from now on is fed into digest too, until Rewind() or
    // Close().
    void DigestInto(Sha256* digest) { m_digest = digest; }
    // Reads the rest of the file into the digest, past a refused line; false when the file
    // cannot be read to its end.
    bool DigestRest();

    // The line of the last record handed out or refused, from 1.
    uint32_t LineNumber() const { return m_lineNumber; }
    const LineProblem& Problem() const { return m_problem; }

private:
    // 514 characters is the longest valid record (count 0xFF); the buffer also holds the CR.
    static constexpr std::size_t kLineCapacity = 516;
    static constexpr std::size_t kMaxLineCharacters = 514;
    static constexpr std::size_t kInputCapacity = 200;

    int CollectLine();  // kReaderRecord when a line is in m_line, else the result to return
    int DecodeLine(SRecordLine& line);
    int Refuse(LineProblem::Kind kind);

    std::FILE* m_file = nullptr;
    uint8_t m_line[kLineCapacity] = {};
    std::size_t m_lineLength = 0;
    uint8_t m_input[kInputCapacity] = {};
    std::size_t m_inputCount = 0;
    std::size_t m_inputPosition = 0;
    uint32_t m_lineNumber = 0;
    LineProblem m_problem;
    int m_openError = 0;
    Sha256* m_digest = nullptr;
};

}  // namespace brivel
