// Grids read from gzip-compressed files: by name, through a pipe and in file lists, against the
// same grid read from its plain text.

#include "grid/TARCGISFileTools.h"

#include "TestSupport.h"
#include "grid/TGridTokenizer.h"
#include "model/TMap.h"
#include "util/TGzipTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {
namespace fs = std::filesystem;
using GzipSupport::Compress;

const char* const StrEndOfFile = "Unexpected end of file found in TARCGISFileTools::LoadARCGISFile";

// A grid with decimals, negative values and no-data cells, of about LngRows × 2000 bytes.
std::string GridText(long LngRows) {
    std::string StrText = "ncols 250\nnrows " + std::to_string(LngRows) +
                          "\nxllcorner 500000.5\nyllcorner 4100000.25\ncellsize 0.1\n"
                          "NODATA_value -9999\n";
    for (long LngY = 0; LngY < LngRows; ++LngY) {
        for (long LngX = 0; LngX < 250; ++LngX) {
            const long LngCode = (LngX * 7919 + LngY * 104729) % 100003;
            StrText += LngCode % 20 == 0
                           ? std::string("-9999")
                           : std::to_string(LngCode - 50000) + "." + std::to_string(LngCode % 97);
            StrText += ' ';
        }
        StrText += '\n';
    }
    return StrText;
}

// The map as text that gives back every value bit for bit, header included.
std::string Dump(const TMap* PtrMap) {
    std::ostringstream Out;
    TARCGISFileTools::WriteARCGISFile(const_cast<TMap*>(PtrMap), Out);
    return Out.str();
}

std::string Dump(const std::unique_ptr<TMap>& PtrMap) { return Dump(PtrMap.get()); }

class TARCGISFileToolsCompressedTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& StrName) const { return (MbrDir / StrName).string(); }
    std::string WriteBytes(const std::string& StrName, const std::string& StrBytes) const {
        MbrFolder.WriteBytes(StrName, StrBytes);
        return Path(StrName);
    }
    static std::unique_ptr<TMap> Load(const std::string& StrFileName) {
        return std::unique_ptr<TMap>(TARCGISFileTools::LoadARCGISFile(StrFileName));
    }

    const GzipSupport::TTempFolder MbrFolder;
    const fs::path& MbrDir = MbrFolder.Get();
};

TEST_F(TARCGISFileToolsCompressedTest, LoadsTheMapOfThePlainTextByAnyName) {
    // Larger than the tokenizer's block, in two members cut inside a number.
    const std::string StrText = GridText(400);
    const std::size_t LngCut = StrText.size() / 2 + 3;
    const std::string StrBytes =
        Compress(StrText.substr(0, LngCut)) + Compress(StrText.substr(LngCut));
    const std::string StrPlain = Dump(Load(WriteBytes("grid.asc", StrText)));
    EXPECT_EQ(Dump(Load(WriteBytes("grid.asc.gz", StrBytes))), StrPlain);
    // The bytes tell, not the name.
    EXPECT_EQ(Dump(Load(WriteBytes("other.asc", StrBytes))), StrPlain);
    std::unique_ptr<TMap> PtrTolerant(TARCGISFileTools::LoadARCGISFileTolerant(Path("other.asc")));
    EXPECT_EQ(Dump(PtrTolerant), StrPlain);

    std::vector<std::unique_ptr<TMap>> VecMaps;
    for (TMap* PtrMap : TARCGISFileTools::LoadFileList({Path("grid.asc.gz"), Path("grid.asc")}))
        VecMaps.emplace_back(PtrMap);
    ASSERT_EQ(VecMaps.size(), 2u);
    EXPECT_EQ(Dump(VecMaps[0]), StrPlain);
    EXPECT_EQ(Dump(VecMaps[1]), StrPlain);
}

TEST_F(TARCGISFileToolsCompressedTest, LoadsThroughAPipe) {
    const std::string StrText = GridText(300);
    const std::string StrBytes = Compress(StrText);
    const std::string StrPlain = Dump(Load(WriteBytes("grid.asc", StrText)));
    // The first piece of a single byte: the first read may see only one byte of the magic.
    for (const std::size_t LngFirst : {std::size_t(1), std::size_t(4096)}) {
        SCOPED_TRACE(LngFirst);
        int ArrPipe[2];
        ASSERT_EQ(pipe(ArrPipe), 0);
        std::thread Writer([&StrBytes, LngFirst, IntOut = ArrPipe[1]] {
            for (std::size_t LngPos = 0; LngPos < StrBytes.size();) {
                const std::size_t LngCount =
                    std::min(LngPos == 0 ? LngFirst : 4096, StrBytes.size() - LngPos);
                if (write(IntOut, StrBytes.data() + LngPos, LngCount) !=
                    static_cast<ssize_t>(LngCount))
                    break;
                if (LngPos == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                LngPos += LngCount;
            }
            close(IntOut);
        });
        std::string StrLoaded;
        try {
            StrLoaded = Dump(Load("/dev/fd/" + std::to_string(ArrPipe[0])));
        } catch (const std::exception& E) {
            ADD_FAILURE() << E.what();
        }
        Writer.join();
        close(ArrPipe[0]);
        EXPECT_EQ(StrLoaded, StrPlain);
    }
}

TEST_F(TARCGISFileToolsCompressedTest, TruncatedOrCorruptFileFailsAsAnUnreadableFile) {
    const std::string StrText = "ncols 3\nnrows 2\nxllcorner 0.5\nyllcorner -2\ncellsize 0.25\n"
                                "NODATA_value -9999\n1.5 -9999 3\n4 5e-3 6\n";
    const std::string StrBytes = Compress(StrText);
    const std::string StrName = Path("grid.asc.gz");
    // Cut anywhere after the two bytes that tell compressed data, the check sum included.
    for (std::size_t LngCut = 2; LngCut < StrBytes.size(); ++LngCut) {
        SCOPED_TRACE(LngCut);
        WriteBytes("grid.asc.gz", StrBytes.substr(0, LngCut));
        EXPECT_FAILS_WITH(Load(StrName), "Unable to read file " + StrName);
    }
    for (std::size_t LngAt = 10; LngAt < StrBytes.size(); ++LngAt) {
        SCOPED_TRACE(LngAt);
        std::string StrCorrupt = StrBytes;
        StrCorrupt[LngAt] = static_cast<char>(StrCorrupt[LngAt] ^ 0x55);
        WriteBytes("grid.asc.gz", StrCorrupt);
        EXPECT_FAILS_WITH(Load(StrName), "Unable to read file " + StrName);
    }
    // Whole but short of a value, the grid fails as its plain text does.
    WriteBytes("short.asc.gz", Compress(StrText.substr(0, StrText.size() - 2)));
    EXPECT_FAILS_WITH(Load(Path("short.asc.gz")), StrEndOfFile);
    WriteBytes("empty.asc.gz", Compress(""));
    EXPECT_FAILS_WITH(Load(Path("empty.asc.gz")), "File format error: expected to find ncols tag");
}

TEST_F(TARCGISFileToolsCompressedTest, CompressedFileTellsNothingOfTheTextLeft) {
    // Four thousand cells in a file of a few dozen bytes: its size bounds nothing.
    std::string StrText = "ncols 100\nnrows 40\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
                          "NODATA_value -9999\n";
    for (int IntI = 0; IntI < 40 * 100; ++IntI)
        StrText += IntI % 100 == 99 ? "0\n" : "0 ";
    const std::string StrName = WriteBytes("zeros.asc.gz", Compress(StrText));
    ASSERT_LT(fs::file_size(StrName), 2 * 4000u);
    TGridTokenizer Tokenizer(StrName);
    const char* PtrBegin = nullptr;
    const char* PtrEnd = nullptr;
    ASSERT_EQ(Tokenizer.Next(PtrBegin, PtrEnd), TGridTokenizer::EToken::Token);
    EXPECT_EQ(std::string(PtrBegin, PtrEnd), "ncols");
    EXPECT_FALSE(Tokenizer.IsRemainingBounded());
    EXPECT_EQ(Load(StrName)->GetPointVal(99, 39), 0.0);
    // The plain file's size still bounds its text.
    TGridTokenizer Plain(WriteBytes("zeros.asc", StrText));
    ASSERT_EQ(Plain.Next(PtrBegin, PtrEnd), TGridTokenizer::EToken::Token);
    EXPECT_TRUE(Plain.IsRemainingBounded());
}

TEST_F(TARCGISFileToolsCompressedTest, LoadsWhatTheSystemsGzipWrites) {
    if (!GzipSupport::HaveSystemGzip())
        GTEST_SKIP() << "no gzip on this system";
    const std::string StrText = GridText(200);
    const std::string StrPlain = WriteBytes("grid.asc", StrText);
    // Two members, as concatenated files or parallel compressors give.
    const std::string StrCommand = "cd '" + MbrDir.string() +
                                   "' && gzip -c grid.asc >one.gz && head -c 1000 grid.asc | "
                                   "gzip -9 >two.gz && tail -c +1001 grid.asc | gzip -1 >>two.gz";
    ASSERT_EQ(std::system(StrCommand.c_str()), 0);
    const std::string StrExpected = Dump(Load(StrPlain));
    EXPECT_EQ(Dump(Load(Path("one.gz"))), StrExpected);
    EXPECT_EQ(Dump(Load(Path("two.gz"))), StrExpected);
}

} // namespace
