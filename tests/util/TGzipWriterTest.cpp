#include "util/TGzipWriter.h"

#include "util/TGzipTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {
using GzipSupport::Compress;
using GzipSupport::Decompress;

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
    // Every write to /dev/full fails as it does on a full disk: at the flush for full blocks,
    // at Finish for text shorter than a block.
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
    const GzipSupport::TTempFolder Folder;
    const std::string StrText = Rows(700);
    Folder.WriteBytes("a.gz", Compress(StrText, 2));
    Folder.WriteBytes("e.gz", Compress(""));
    // Several members; gzip checks each and writes their text in turn.
    const std::string StrCommand = "cd '" + Folder.Get().string() +
                                   "' && gzip -t a.gz && gzip -d -c a.gz >a.txt && "
                                   "gzip -d -c e.gz >e.txt";
    ASSERT_EQ(std::system(StrCommand.c_str()), 0);
    EXPECT_EQ(Folder.ReadBytes("a.txt"), StrText);
    EXPECT_EQ(Folder.ReadBytes("e.txt"), "");
}

} // namespace
