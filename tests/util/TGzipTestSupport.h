#ifndef VEILGRID_TESTS_UTIL_TGZIPTESTSUPPORT_H
#define VEILGRID_TESTS_UTIL_TGZIPTESTSUPPORT_H

// Compressed data for the tests of compressed text, and the system's gzip to check it against.

#include "TestSupport.h"
#include "util/TGzipReader.h"
#include "util/TGzipWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace GzipSupport {

// The text as gzip data, as the writer gives it with IntWorkers workers.
inline std::string Compress(const std::string& StrText, unsigned IntWorkers = 0) {
    std::stringbuf Sink;
    TGzipWriter Writer(&Sink, IntWorkers);
    std::ostream Out(&Writer);
    Out.write(StrText.data(), static_cast<std::streamsize>(StrText.size()));
    EXPECT_TRUE(Out);
    EXPECT_TRUE(Writer.Finish());
    return Sink.str();
}

// Everything the reader gives for the bytes, read from an unnamed file in pieces of LngPiece;
// the first LngPrefix bytes are handed over as already read. Failures name "data.gz".
inline std::string Decompress(const std::string& StrBytes, std::size_t LngPiece = 1 << 16,
                              std::size_t LngPrefix = 0) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> PtrFile(std::tmpfile(), &std::fclose);
    EXPECT_TRUE(PtrFile);
    std::fwrite(StrBytes.data(), 1, StrBytes.size(), PtrFile.get());
    std::fflush(PtrFile.get());
    const int IntDescriptor = fileno(PtrFile.get());
    lseek(IntDescriptor, static_cast<off_t>(LngPrefix), SEEK_SET);
    TGzipReader Reader(IntDescriptor, "data.gz", StrBytes.data(), LngPrefix);
    std::string StrText;
    std::vector<char> VecPiece(LngPiece);
    for (;;) {
        const std::size_t LngRead = Reader.Read(VecPiece.data(), LngPiece);
        StrText.append(VecPiece.data(), LngRead);
        if (LngRead < LngPiece)
            return StrText;
    }
}

// The tests' fresh folder.
using TTempFolder = ::TTempFolder;

// Whether the system has gzip to check compressed files against.
inline bool HaveSystemGzip() { return std::system("gzip --version >/dev/null 2>&1") == 0; }

} // namespace GzipSupport

#endif
