// Compressed grids through the command: inputs by name and through pipes, outputs named ".gz"
// checked against the system's gzip, failures that leave nothing, and the projection beside
// compressed grids and grids named in capitals. The library's file-name writer at the end.

#include "app/CommandSupport.h"

#include "grid/TARCGISFileTools.h"
#include "model/TMap.h"
#include "util/TGzipTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using GzipSupport::Compress;
using GzipSupport::HaveSystemGzip;

// The tests make their grids in SetUp, then run the command in one of two ways: RunCommand with
// operands, or RunShell with a script in which "$0" is the command and relative names are read
// from the work folder. Each case checks three things: the printed text, the exit status and the
// sorted listing of the folder. SetUp runs the uncompressed pair once and keeps that output in
// MbrStrPlain, so every compressed variant is judged by byte equality with it. Cases share one
// fixture, so each case removes what it wrote before the next one starts. The last test calls the
// grid library directly in a folder of its own.
const std::string StrGzipMagic = "\x1f\x8b";

// A grid of LngSize × LngSize cells whose values vary too much to compress well: about 1 MB of
// text at 400, some 400 KB compressed, in two members.
std::string NoisyGrid(long LngSize) {
    // The header puts the lower-left corner at (1000, 2000) with cells of 10, and EasternHalf
    // depends on these numbers to place the source over the mask.
    std::string StrText = "ncols " + std::to_string(LngSize) + "\nnrows " +
                          std::to_string(LngSize) +
                          "\nxllcorner 1000\nyllcorner 2000\ncellsize 10\nNODATA_value -9999\n";
    // A fixed seed and a linear congruential step modulo 2^31 give the same text on every run, so
    // MbrStrPlain is the same every time; the arithmetic is unsigned, so any wrap is defined.
    unsigned long LngState = 12345;
    for (long LngY = 0; LngY < LngSize; ++LngY) {
        for (long LngX = 0; LngX < LngSize; ++LngX) {
            LngState = (LngState * 1103515245UL + 12345UL) % 2147483648UL;
            // Codes that end in 0, about one in ten, are written as 7, the flag value every run
            // passes, so roughly a tenth of the mask's cells are flagged. For example, 34560 is
            // written as 7 while 34561 is written as it is.
            const unsigned long LngCode = LngState % 100000;
            StrText += LngCode % 10 == 0 ? std::string("7") : std::to_string(LngCode);
            StrText += ' ';
        }
        StrText += '\n';
    }
    return StrText;
}

// The source covers the mask's eastern half, so that the result is clipped as well as recoded.
std::string EasternHalf(long LngSize) {
    // With LngSize 400 the source has 200 columns from x = 1000 + 10·200 = 3000, which is where
    // the mask's column 200 begins, and it has all 400 rows.
    std::string StrText = "ncols " + std::to_string(LngSize / 2) + "\nnrows " +
                          std::to_string(LngSize) + "\nxllcorner " +
                          std::to_string(1000 + 10 * (LngSize / 2)) +
                          "\nyllcorner 2000\ncellsize 10\nNODATA_value -9999\n";
    // Every source cell is 1, and one row's text is reused for every row.
    std::string StrRow;
    for (long LngX = 0; LngX < LngSize / 2; ++LngX)
        StrRow += "1 ";
    for (long LngY = 0; LngY < LngSize; ++LngY)
        StrText += StrRow + "\n";
    return StrText;
}

class VeilgridCompressed : public TCommandTest {
  protected:
    // A side of 400 gives the grid of about 1 MB described above NoisyGrid.
    static constexpr long Size = 400;

    void SetUp() override {
        TCommandTest::SetUp();
        MbrStrMask = NoisyGrid(Size);
        WriteFile(Path("m.asc"), MbrStrMask);
        WriteFile(Path("s.asc"), EasternHalf(Size));
        // The result of the plain pair, which every compressed run must give byte for byte.
        const TRun Plain = RunCommand({Path("m.asc"), "7", "-1", Path("s.asc"), Path("plain.asc")});
        // ASSERT ends SetUp at once, because without a successful plain run MbrStrPlain would be
        // empty and every comparison against it would be empty as well.
        ASSERT_EQ(Plain.StrOutput, "");
        ASSERT_EQ(Plain.IntStatus, 0);
        MbrStrPlain = ReadFile(Path("plain.asc"));
        // The plain output is removed so that the listings the tests check hold only the inputs
        // and what each case writes.
        fs::remove(Path("plain.asc"));
    }

    // The mask's text is kept here so that tests can compress it or cut it without reading m.asc
    // back.
    std::string MbrStrMask;
    std::string MbrStrPlain;
};

TEST_F(VeilgridCompressed, CompressedInputsGiveThePlainResult) {
    // m.asc and s.asc stay beside their compressed copies, so a case can mix a plain input with a
    // compressed one.
    WriteFile(Path("m.asc.gz"), Compress(MbrStrMask));
    WriteFile(Path("s.asc.gz"), Compress(ReadFile(Path("s.asc"))));
    // The bytes tell, not the name: compressed data named ".asc" is read as well.
    WriteFile(Path("packed.asc"), Compress(MbrStrMask));
    struct TCase {
        const char* PtrName;
        const char* PtrScript;
    };
    const TCase Cases[] = {
        {"mask", "\"$0\" m.asc.gz 7 -1 s.asc out.asc"},
        {"source", "\"$0\" m.asc 7 -1 s.asc.gz out.asc"},
        {"both", "\"$0\" m.asc.gz 7 -1 s.asc.gz out.asc"},
        {"named like plain text", "\"$0\" packed.asc 7 -1 s.asc out.asc"},
        {"mask through a pipe", "cat m.asc.gz | \"$0\" /dev/stdin 7 -1 s.asc out.asc"},
        {"source through a redirection", "\"$0\" m.asc 7 -1 /dev/stdin out.asc < s.asc.gz"},
    };
    // Each case writes out.asc and then removes it, so a case that writes nothing fails the
    // comparison instead of reading the previous case's result.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.PtrName);
        const TRun Run = RunShell(Case.PtrScript);
        EXPECT_EQ(Run.StrOutput, "");
        EXPECT_EQ(Run.IntStatus, 0);
        EXPECT_EQ(ReadFile(Path("out.asc")), MbrStrPlain);
        fs::remove(Path("out.asc"));
    }
}

TEST_F(VeilgridCompressed, TruncatedOrCorruptInputFailsAndWritesNothing) {
    const std::string StrPacked = Compress(MbrStrMask);
    std::string StrCorrupt = StrPacked;
    // XOR with 0x55 flips four bits of the middle byte, which lies inside the compressed data, far
    // from the header and the trailer.
    StrCorrupt[StrCorrupt.size() / 2] = static_cast<char>(StrCorrupt[StrCorrupt.size() / 2] ^ 0x55);
    // Only the first half of the bytes is kept, so the stream stops partway through its compressed
    // data.
    WriteFile(Path("cut.asc.gz"), StrPacked.substr(0, StrPacked.size() / 2));
    // Without its check sum and length only: every value is there, yet the file is not whole.
    WriteFile(Path("trailer.asc.gz"), StrPacked.substr(0, StrPacked.size() - 4));
    WriteFile(Path("corrupt.asc.gz"), StrCorrupt);
    // Whole, but its text is one value short.
    WriteFile(Path("short.asc.gz"), Compress(MbrStrMask.substr(0, MbrStrMask.size() - 8)));
    // The output already exists, and every failing case must leave it still holding "old"; its
    // name ends in .gz, so the compressed writer is the one that must not touch it.
    WriteFile(Path("out.asc.gz"), "old");
    struct TCase {
        const char* PtrName;
        std::string StrScript;
        std::string StrMessage;
    };
    // Only the whole stream that is a value short reaches this grid-reader message; the broken
    // streams are reported as a read failure of the name as given, which is /dev/stdin for the
    // pipe.
    const std::string StrEndOfFile =
        "Unexpected end of file found in TARCGISFileTools::LoadARCGISFile";
    const TCase Cases[] = {
        {"cut mask", "\"$0\" cut.asc.gz 7 -1 s.asc out.asc.gz", "Unable to read file cut.asc.gz"},
        {"cut source", "\"$0\" s.asc 7 -1 cut.asc.gz out.asc.gz", "Unable to read file cut.asc.gz"},
        {"cut in the trailer", "\"$0\" trailer.asc.gz 7 -1 s.asc out.asc.gz",
         "Unable to read file trailer.asc.gz"},
        {"corrupt", "\"$0\" corrupt.asc.gz 7 -1 s.asc out.asc.gz",
         "Unable to read file corrupt.asc.gz"},
        {"cut, through a pipe", "cat cut.asc.gz | \"$0\" /dev/stdin 7 -1 s.asc out.asc.gz",
         "Unable to read file /dev/stdin"},
        {"a value short", "\"$0\" short.asc.gz 7 -1 s.asc out.asc.gz", StrEndOfFile},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.PtrName);
        const TRun Run = RunShell(Case.StrScript);
        EXPECT_EQ(Run.StrOutput, Case.StrMessage + "\n");
        EXPECT_EQ(Run.IntStatus, 1);
        EXPECT_EQ(ReadFile(Path("out.asc.gz")), "old");
        // The exact listing shows that a failed run leaves no temporary or partial file in the
        // folder.
        EXPECT_EQ(Files(),
                  (std::vector<std::string>{"corrupt.asc.gz", "cut.asc.gz", "m.asc", "out.asc.gz",
                                            "s.asc", "short.asc.gz", "trailer.asc.gz"}));
    }
}

TEST_F(VeilgridCompressed, OutputNamedGzIsWhatTheSystemsGzipGivesBack) {
    // The cases decompress with the system's tools, so they cannot run without gzip.
    if (!HaveSystemGzip())
        GTEST_SKIP() << "no gzip on this system";
    // m.prj lies beside the mask, so a run that writes to a named file also writes a projection;
    // the table says where that projection must appear.
    WriteFile(Path("m.prj"), "PROJCS[\"m\"]\n");
    // Only a last part ending in ".gz" after something else asks for compression; the name as
    // given decides, so a FIFO named so carries compressed text too.
    struct TCase {
        const char* PtrName;
        const char* PtrScript;
        // PtrOutput is the name the command wrote to, null for standard output; PtrProjection is
        // the projection expected beside it, null where none should be written.
        const char* PtrOutput;
        const char* PtrProjection;
        // Whether the file must begin with the gzip magic; the script itself has already put plain
        // text into f by decompressing or copying.
        bool BlnCompressed;
    };
    // Expected names: out.asc.gz and out.gz give out.prj, out.asc.GZ is written uncompressed with
    // out.asc.prj, and a bare .gz is uncompressed with .gz.prj. In the FIFO case gzip reads in the
    // background before the command starts, so the command's open for writing finds a reader, and
    // wait collects gzip before f is read.
    const TCase Cases[] = {
        {"grid name", "\"$0\" m.asc 7 -1 s.asc out.asc.gz && gzip -dc out.asc.gz > f", "out.asc.gz",
         "out.prj", true},
        {"zcat", "\"$0\" m.asc 7 -1 s.asc out.asc.gz && zcat out.asc.gz > f", "out.asc.gz",
         "out.prj", true},
        {"no other extension", "\"$0\" m.asc 7 -1 s.asc out.gz && gzip -dc out.gz > f", "out.gz",
         "out.prj", true},
        {"a FIFO", "mkfifo p.gz && { gzip -dc < p.gz > f & \"$0\" m.asc 7 -1 s.asc p.gz; wait; }",
         "p.gz", nullptr, true},
        {"capitals", "\"$0\" m.asc 7 -1 s.asc out.asc.GZ && cp out.asc.GZ f", "out.asc.GZ",
         "out.asc.prj", false},
        {"the suffix alone", "\"$0\" m.asc 7 -1 s.asc .gz && cp .gz f", ".gz", ".gz.prj", false},
        {"standard output", "\"$0\" m.asc 7 -1 s.asc /dev/stdout > f", nullptr, nullptr, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.PtrName);
        const TRun Run = RunShell(Case.PtrScript);
        EXPECT_EQ(Run.StrOutput, "");
        EXPECT_EQ(Run.IntStatus, 0);
        EXPECT_EQ(ReadFile(Path("f")), MbrStrPlain);
        std::vector<std::string> VecFiles = {"f", "m.asc", "m.prj", "s.asc"};
        if (Case.PtrOutput != nullptr) {
            // A FIFO keeps no bytes once they are read, so the magic is checked only on a regular
            // file.
            if (Case.BlnCompressed && fs::is_regular_file(Path(Case.PtrOutput))) {
                EXPECT_EQ(ReadFile(Path(Case.PtrOutput)).substr(0, 2), StrGzipMagic);
            }
            VecFiles.push_back(Case.PtrOutput);
        }
        if (Case.PtrProjection != nullptr) {
            EXPECT_EQ(ReadFile(Path(Case.PtrProjection)), "PROJCS[\"m\"]\n");
            VecFiles.push_back(Case.PtrProjection);
        }
        // The expected names are sorted so that they can be compared with the sorted listing Files
        // returns.
        std::sort(VecFiles.begin(), VecFiles.end());
        EXPECT_EQ(Files(), VecFiles);
        // Everything except the three inputs is removed, which leaves the folder as the next case
        // expects it.
        for (const std::string& StrName : VecFiles)
            if (StrName != "m.asc" && StrName != "m.prj" && StrName != "s.asc")
                fs::remove(Path(StrName));
    }
}

TEST_F(VeilgridCompressed, CompressedOutputThatCannotBeWrittenLeavesNothing) {
    // tmp becomes TMPDIR for every run, so any temporary file the command makes for compressed
    // output lands where the test can see it.
    fs::create_directory(Path("tmp"));
    WriteFile(Path("old.asc.gz"), "old grid\n");
    // A full device behind a compressed name: its text waits in TMPDIR, which it leaves empty.
    fs::create_symlink("/dev/full", Path("full.asc.gz"));
    struct TCase {
        const char* PtrScript;
        std::string StrExpected;
    };
    // ulimit -f 64 caps the command's file size at 64 blocks, far below the compressed grid, and
    // it is tried for a new output and for an existing one; /dev/full fails every write.
    const TCase Cases[] = {
        {"ulimit -f 64; \"$0\" m.asc 7 -1 s.asc new.asc.gz", "Unable to write file new.asc.gz\n"},
        {"ulimit -f 64; \"$0\" m.asc 7 -1 s.asc old.asc.gz", "Unable to write file old.asc.gz\n"},
        {"\"$0\" m.asc 7 -1 s.asc full.asc.gz", "Unable to write file full.asc.gz\n"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.PtrScript);
        // TMPDIR is set and exported inside the script, so the command inherits it while the
        // test's own environment stays unchanged.
        const TRun Run = RunShell("TMPDIR=" + Path("tmp") + "; export TMPDIR; " + Case.PtrScript);
        EXPECT_EQ(Run.StrOutput, Case.StrExpected);
        EXPECT_EQ(Run.IntStatus, 1);
        // No new.asc.gz and no other file is added by any case.
        EXPECT_EQ(Files(),
                  (std::vector<std::string>{"full.asc.gz", "m.asc", "old.asc.gz", "s.asc", "tmp"}));
        EXPECT_TRUE(fs::is_empty(Path("tmp")));
    }
    // This is checked once after all cases: the run limited by ulimit on old.asc.gz must not have
    // truncated it.
    EXPECT_EQ(ReadFile(Path("old.asc.gz")), "old grid\n");
}

TEST_F(VeilgridCompressed, ProjectionsOfCompressedGridsAndGridsInCapitals) {
    // Each case names the grids it runs on and the projection files beside them; the output's
    // projection must hold the text of the one that should be taken. Projections in other letter
    // case are looked for under --tolerant only.
    struct TCase {
        const char* PtrName;
        bool BlnTolerant;
        std::vector<std::string> VecProjections;
        std::string StrMask;
        std::string StrSource;
        std::string StrOutput;
        // StrTaken names the projection whose text the output's projection must hold; StrWritten
        // is the output's projection name, empty when none should be written.
        std::string StrTaken;
        std::string StrWritten;
    };
    // These grids stay for every case; only each case's projections and outputs are written and
    // removed.
    WriteFile(Path("DEM.ASC"), MbrStrMask);
    WriteFile(Path("Dem.asc"), MbrStrMask);
    WriteFile(Path("m.asc.gz"), Compress(MbrStrMask));
    WriteFile(Path("S.ASC.gz"), Compress(ReadFile(Path("s.asc"))));
    // Examples: for Dem.asc with Dem.PRJ and Dem.Prj present, Dem.PRJ is taken as the name given
    // with .PRJ. For DEM.ASC with only dem.Prj and DEM.pRJ present, the first in byte order is
    // taken, DEM.pRJ, since 'D' is 0x44 and 'd' is 0x64. Without --tolerant, DEM.PRJ is not looked
    // for and nothing is written.
    const TCase Cases[] = {
        {"compressed mask",
         false,
         {"m.prj"},
         "m.asc.gz",
         "s.asc",
         "out.asc.gz",
         "m.prj",
         "out.prj"},
        {"capitals", true, {"DEM.PRJ"}, "DEM.ASC", "s.asc", "OUT.ASC", "DEM.PRJ", "OUT.prj"},
        {".prj before capitals",
         true,
         {"DEM.PRJ", "DEM.prj"},
         "DEM.ASC",
         "s.asc",
         "out.asc",
         "DEM.prj",
         "out.prj"},
        {"the name as given with .PRJ next",
         true,
         {"DEM.prj", "Dem.PRJ", "Dem.Prj"},
         "Dem.asc",
         "s.asc",
         "out.asc",
         "Dem.PRJ",
         "out.prj"},
        {"then byte order",
         true,
         {"dem.Prj", "DEM.pRJ"},
         "DEM.ASC",
         "s.asc",
         "out.asc",
         "DEM.pRJ",
         "out.prj"},
        {"compressed source in capitals",
         true,
         {"S.PRJ"},
         "m.asc",
         "S.ASC.gz",
         "out.asc.gz",
         "S.PRJ",
         "out.prj"},
        {"capitals, strictly", false, {"DEM.PRJ"}, "DEM.ASC", "s.asc", "out.asc", "", ""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.PtrName);
        // Each projection holds its own name, so the text read back shows which file was copied.
        for (const std::string& StrPrj : Case.VecProjections)
            WriteFile(Path(StrPrj), "PROJCS[\"" + StrPrj + "\"]\n");
        std::vector<std::string> VecOperands = {Path(Case.StrMask), "7", "-1", Path(Case.StrSource),
                                                Path(Case.StrOutput)};
        // --tolerant has to come before the operands.
        if (Case.BlnTolerant)
            VecOperands.insert(VecOperands.begin(), "--tolerant");
        const TRun Run = RunCommand(VecOperands);
        EXPECT_EQ(Run.StrOutput, "");
        EXPECT_EQ(Run.IntStatus, 0);
        // The grids made before the loop and the case's output are expected in every listing.
        std::vector<std::string> VecFiles = {"DEM.ASC",  "Dem.asc", "S.ASC.gz",    "m.asc",
                                             "m.asc.gz", "s.asc",   Case.StrOutput};
        if (!Case.StrWritten.empty()) {
            EXPECT_EQ(ReadFile(Path(Case.StrWritten)), "PROJCS[\"" + Case.StrTaken + "\"]\n");
            VecFiles.push_back(Case.StrWritten);
        }
        VecFiles.insert(VecFiles.end(), Case.VecProjections.begin(), Case.VecProjections.end());
        std::sort(VecFiles.begin(), VecFiles.end());
        EXPECT_EQ(Files(), VecFiles);
        // Removing the output, its projection and this case's projections returns the folder to
        // the grids alone for the next case.
        fs::remove(Path(Case.StrOutput));
        if (!Case.StrWritten.empty())
            fs::remove(Path(Case.StrWritten));
        for (const std::string& StrPrj : Case.VecProjections)
            fs::remove(Path(StrPrj));
    }
}

// This test runs in its own temporary folder, outside the command fixture, and calls the library
// directly.
TEST(TARCGISFileToolsCompressedWrite, NameEndingInGzIsWrittenCompressedAndReadsBack) {
    const GzipSupport::TTempFolder Folder;
    // The spacing and the number forms, such as 0.5, -2 and 0.005, must match what the writer
    // prints, because the test requires this exact text back both from decompression and from a
    // second write.
    const std::string StrText = "ncols 3\nnrows 2\nxllcorner      0.5\nyllcorner       -2\n"
                                "cellsize 0.25\nNODATA_value -9999\n1.5 -9999 3 \n4 0.005 6 \n";
    std::istringstream In(StrText);
    const std::unique_ptr<TMap> PtrMap(TARCGISFileTools::LoadARCGISFile(In));
    const std::string StrName = (Folder.Get() / "x.asc.gz").string();
    // The name's .gz ending is what makes this file-name overload compress; the stream overload
    // used at the end writes plain text.
    TARCGISFileTools::WriteARCGISFile(PtrMap.get(), StrName);
    const std::string StrBytes = Folder.ReadBytes("x.asc.gz");
    EXPECT_EQ(StrBytes.substr(0, 2), StrGzipMagic);
    EXPECT_EQ(GzipSupport::Decompress(StrBytes), StrText);
    // Reading by name must detect the compression and give a map that writes the same text again.
    const std::unique_ptr<TMap> PtrBack(TARCGISFileTools::LoadARCGISFile(StrName));
    std::ostringstream Out;
    TARCGISFileTools::WriteARCGISFile(PtrBack.get(), Out);
    EXPECT_EQ(Out.str(), StrText);
}

} // namespace
