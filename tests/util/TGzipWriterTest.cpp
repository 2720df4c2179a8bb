#include "util/TGzipWriter.h"

#include "util/TGzipReader.h"
#include "util/TGzipTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {
using GzipSupport::Compress;

// The text of gzip data, read back through the reader.
std::string Decompress(const std::string& StrBytes) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> PtrFile(std::tmpfile(), &std::fclose);
    EXPECT_TRUE(PtrFile);
    std::fwrite(StrBytes.data(), 1, StrBytes.size(), PtrFile.get());
    std::fflush(PtrFile.get());
    lseek(fileno(PtrFile.get()), 0, SEEK_SET);
    TGzipReader Reader(fileno(PtrFile.get()), "data.gz", nullptr, 0);
    std::string StrText;
    std::vector<char> VecPiece(1 << 20);
    std::size_t LngRead = 0;
    while ((LngRead = Reader.Read(VecPiece.data(), VecPiece.size())) > 0)
        StrText.append(VecPiece.data(), LngRead);
    return StrText;
}

// Rows of a grid body, LngRows of them, each of 1000 values.
std::string Rows(long LngRows) {
    std::string StrText;
    for (long LngY = 0; LngY < LngRows; ++LngY) {
        for (long LngX = 0; LngX < 1000; ++LngX)
            StrText += std::to_string((LngX * 7919 + LngY * 104729) % 1000) + ' ';
        StrText += '\n';
    }
    return StrText;
}

TEST(TGzipWriterTest, WorkersGiveTheSameBytesAsTheWritingThreadAlone) {
    // Blocks are compressed out of order by the workers but reach the sink in order.
    const std::string StrText = Rows(1500);
    ASSERT_GT(StrText.size(), 5 * TGzipWriter::BlockSize);
    const std::string StrAlone = Compress(StrText, 0);
    EXPECT_EQ(Decompress(StrAlone), StrText);
    for (unsigned IntWorkers : {1u, 3u}) {
        SCOPED_TRACE(IntWorkers);
        EXPECT_EQ(Compress(StrText, IntWorkers), StrAlone);
    }
    // Exactly one block, and one byte more: the last member holds one byte.
    const std::string StrBlock(TGzipWriter::BlockSize, '7');
    EXPECT_EQ(Decompress(Compress(StrBlock, 2)), StrBlock);
    EXPECT_EQ(Decompress(Compress(StrBlock + "8", 2)), StrBlock + "8");
}

TEST(TGzipWriterTest, WritesOfAnySizeAndFlushesGiveTheSameBytes) {
    const std::string StrText = Rows(1200);
    std::stringbuf Sink;
    TGzipWriter Writer(&Sink, 2);
    std::ostream Out(&Writer);
    // Single characters, short pieces, pieces longer than a block, and a flush after each line:
    // a flush does not end a member.
    std::size_t LngPos = 0;
    for (std::size_t LngPiece : {std::size_t(1), std::size_t(1), std::size_t(13),
                                 3 * TGzipWriter::BlockSize + 5, std::size_t(4000)}) {
        for (const char ChrText : StrText.substr(LngPos, LngPiece)) {
            Out.put(ChrText);
            if (ChrText == '\n')
                Out.flush();
        }
        LngPos += LngPiece;
    }
    Out << StrText.substr(LngPos) << std::flush;
    ASSERT_TRUE(Out);
    ASSERT_TRUE(Writer.Finish());
    EXPECT_EQ(Sink.str(), Compress(StrText, 0));
    // Finish is final: nothing is taken afterwards.
    EXPECT_TRUE(Writer.Finish());
    Out << "more";
    EXPECT_TRUE(Out.bad());
    EXPECT_EQ(Decompress(Sink.str()), StrText);
}

TEST(TGzipWriterTest, EmptyTextIsOneEmptyMember) {
    const std::string StrBytes = Compress("", 2);
    EXPECT_GE(StrBytes.size(), 18u);
    EXPECT_EQ(Decompress(StrBytes), "");
}

TEST(TGzipWriterTest, FailedWriteOfTheSinkShows) {
    // Every write to /dev/full fails as it does on a full disk: at the first block passed on,
    // or at the flush of the sink for short text.
    for (const std::size_t LngText : {std::size_t(10), 3 * TGzipWriter::BlockSize}) {
        SCOPED_TRACE(LngText);
        std::filebuf Sink;
        ASSERT_NE(Sink.open("/dev/full", std::ios::out | std::ios::binary), nullptr);
        TGzipWriter Writer(&Sink, 1);
        std::ostream Out(&Writer);
        Out << std::string(LngText, 'x') << std::flush;
        EXPECT_EQ(!Out, LngText > 10);
        EXPECT_FALSE(Writer.Finish());
        EXPECT_TRUE(Writer.HasFailed());
    }
}

TEST(TGzipWriterTest, SystemsGzipReadsWhatItWrites) {
    if (!GzipSupport::HaveSystemGzip())
        GTEST_SKIP() << "no gzip on this system";
    std::string StrTemplate =
        (std::filesystem::temp_directory_path() / "veilgrid-gzip-XXXXXX").string();
    ASSERT_NE(mkdtemp(StrTemplate.data()), nullptr);
    const std::filesystem::path PthDir = StrTemplate;
    const std::string StrText = Rows(700);
    {
        std::ofstream Out(PthDir / "a.gz", std::ios::binary);
        Out << Compress(StrText, 2);
        std::ofstream Empty(PthDir / "e.gz", std::ios::binary);
        Empty << Compress("");
    }
    // Several members; gzip checks each and writes their text in turn.
    const std::string StrCommand = "cd '" + PthDir.string() +
                                   "' && gzip -t a.gz && gzip -d -c a.gz >a.txt && "
                                   "gzip -d -c e.gz >e.txt";
    ASSERT_EQ(std::system(StrCommand.c_str()), 0);
    std::ifstream In(PthDir / "a.txt", std::ios::binary);
    std::ostringstream Text;
    Text << In.rdbuf();
    EXPECT_EQ(Text.str(), StrText);
    EXPECT_EQ(std::filesystem::file_size(PthDir / "e.txt"), 0u);
    std::error_code Error;
    std::filesystem::remove_all(PthDir, Error);
}

} // namespace
