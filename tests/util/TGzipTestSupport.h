#ifndef VEILGRID_TESTS_UTIL_TGZIPTESTSUPPORT_H
#define VEILGRID_TESTS_UTIL_TGZIPTESTSUPPORT_H

// Compressed data for the tests of compressed text, and the system's gzip to check it against.

#include "util/TGzipWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>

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

// Whether the system has gzip to check compressed files against.
inline bool HaveSystemGzip() { return std::system("gzip --version >/dev/null 2>&1") == 0; }

} // namespace GzipSupport

#endif
