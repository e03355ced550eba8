#pragma once

#include <cstdint>
#include <string>

#include "core/record_image.h"
#include "core/srecord_reader.h"

namespace brivel {

enum class FileCheck {
    kOk,
    kCannotOpen,
    kMalformed,     // a line the reader refuses
    kS1S2Data,      // data in S1 or S2 records, which are not programmed
    kNoData,        // not one data byte in an S3 record
    kOutsideFlash,  // an S3 record with a byte at or above the end of the flash
    kDuplicate,     // two S3 records give the same address
    kInterrupted,   // a signal came while the file was read
};

struct FileCheckResult {
    FileCheck check = FileCheck::kOk;
    // kOutsideFlash: the address of the first such record; kDuplicate: the first address
    // given twice.
    uint32_t address = 0;
    uint32_t total = 0;  // data bytes of the S3 records
    // kMalformed: the refused line; kDuplicate: the lines of the earlier and the later record.
    uint32_t line = 0;
    uint32_t laterLine = 0;
    LineProblem problem;  // kMalformed: what is wrong with the line
    int openError = 0;    // kCannotOpen: the system's error number, 0 for not a regular file
    // The SHA-256 of the file's bytes in hex, when asked for and the file was read to its
    // end (also past a malformed line); "" otherwise.
    std::string sha256;
};

// Reads the S-record file once into image and checks, in this order, that it opens as a
// regular file, that every line is well-formed, that data lie only in S3 records and there is
// some, that every data byte lies below flashBytes and that no address is given twice. Only
// a file that passes may be programmed: the S3 addresses are cut to 24 bits on the EzPort, so
// a byte outside the flash would land on another address and verify there, and a byte given
// twice would be programmed twice, over itself. withDigest: the file's SHA-256 is taken from
// the same reading, so it names exactly the bytes that were checked.
FileCheckResult CheckRecordFile(const std::string& path, uint64_t flashBytes, RecordImage& image,
                                bool withDigest = false);

}  // namespace brivel
