#include "util/TGzipReader.h"

#include "TestSupport.h"
#include "util/TGzipTestSupport.h"

#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {
using GzipSupport::Compress;
using GzipSupport::Decompress;

// Grid-like text of about LngBytes bytes.
std::string SampleText(std::size_t LngBytes) {
    std::string StrText;
    for (unsigned IntI = 0; StrText.size() < LngBytes; ++IntI)
        StrText += std::to_string(IntI * 2654435761u % 100000) + (IntI % 40 == 39 ? "\n" : " ");
    return StrText;
}

TEST(TGzipReaderTest, ReadsTheTextWhateverThePiecesAndThePrefix) {
    // Several members of the writer's block size, so a piece may span two members.
    const std::string StrText = SampleText(2 * TGzipWriter::BlockSize + 12345);
    const std::string StrBytes = Compress(StrText, 2);
    EXPECT_EQ(Decompress(StrBytes), StrText);
    EXPECT_EQ(Decompress(StrBytes, 7), StrText);
    EXPECT_EQ(Decompress(StrBytes, 1 << 20, 2), StrText);
    // A prefix larger than the reader's own block.
    EXPECT_EQ(Decompress(StrBytes, 4096, 300000), StrText);
}

TEST(TGzipReaderTest, ReadsEveryMemberInTurnEmptyOnesToo) {
    const std::string StrBytes = Compress("ncols 2\n") + Compress("") + Compress("nrows 1\n");
    EXPECT_EQ(Decompress(StrBytes), "ncols 2\nnrows 1\n");
    EXPECT_EQ(Decompress(StrBytes, 3), "ncols 2\nnrows 1\n");
    EXPECT_EQ(Decompress(Compress("")), "");
    // No member at all is no text.
    EXPECT_EQ(Decompress(""), "");
}

TEST(TGzipReaderTest, TruncatedDataFailsWhereverItIsCut) {
    const std::string StrBytes = Compress("ncols 2\nnrows 1\n") + Compress("xllcorner 0\n");
    // Every cut, in the first member, between the two (only the second's first byte) and in
    // the second; a cut directly after a member is a whole file of one member.
    const std::size_t LngFirst = Compress("ncols 2\nnrows 1\n").size();
    for (std::size_t LngCut = 1; LngCut < StrBytes.size(); ++LngCut) {
        if (LngCut == LngFirst)
            continue;
        SCOPED_TRACE(LngCut);
        EXPECT_FAILS_WITH(Decompress(StrBytes.substr(0, LngCut)), "Unable to read file data.gz");
    }
    EXPECT_EQ(Decompress(StrBytes.substr(0, LngFirst)), "ncols 2\nnrows 1\n");
}

TEST(TGzipReaderTest, CorruptDataFails) {
    const std::string StrBytes = Compress("ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\n");
    // Any byte of the compressed body, the check sum or the length changed (the header's
    // time stamp and system bytes carry no check).
    for (std::size_t LngAt = 10; LngAt < StrBytes.size(); ++LngAt) {
        SCOPED_TRACE(LngAt);
        std::string StrCorrupt = StrBytes;
        StrCorrupt[LngAt] = static_cast<char>(StrCorrupt[LngAt] ^ 0xff);
        EXPECT_FAILS_WITH(Decompress(StrCorrupt), "Unable to read file data.gz");
    }
    const struct {
        const char* PtrName;
        std::string StrBytes;
    } Cases[] = {
        {"text after a member", StrBytes + "\n"},
        {"zeros after a member", StrBytes + std::string(8, '\0')},
        {"not a member", "\x1f\x8b not compressed at all"},
        {"unknown method", "\x1f\x8b\x07" + StrBytes.substr(3)},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.PtrName);
        EXPECT_FAILS_WITH(Decompress(Case.StrBytes), "Unable to read file data.gz");
    }
}

TEST(TGzipReaderTest, FailedReadNamesTheFile) {
    // Reading a folder fails as reading a broken disk does.
    const int IntFolder = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(IntFolder, 0);
    TGzipReader Reader(IntFolder, "/", "\x1f\x8b", 2);
    char ArrText[16];
    EXPECT_FAILS_WITH(Reader.Read(ArrText, sizeof ArrText), "Unable to read file /");
    close(IntFolder);
}

TEST(TGzipReaderTest, ReadsWhatTheSystemsGzipWrites) {
    if (!GzipSupport::HaveSystemGzip())
        GTEST_SKIP() << "no gzip on this system";
    const GzipSupport::TTempFolder Folder;
    const std::string StrText = SampleText(300000);
    Folder.WriteBytes("a.txt", StrText);
    // Best compression with a name in the header, and two members as concatenated files give.
    const std::string StrCommand = "cd '" + Folder.Get().string() +
                                   "' && gzip -9 -c a.txt >a.gz && gzip -1 -n -c a.txt >b.gz && "
                                   "cat a.gz b.gz >ab.gz";
    ASSERT_EQ(std::system(StrCommand.c_str()), 0);
    EXPECT_EQ(Decompress(Folder.ReadBytes("a.gz")), StrText);
    EXPECT_EQ(Decompress(Folder.ReadBytes("ab.gz"), 5000), StrText + StrText);
}

} // namespace
