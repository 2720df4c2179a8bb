// The command's options, its reading of other tools' headers and the projection file it copies.

#include "app/CommandSupport.h"

#include "grid/TARCGISFileTools.h"
#include "model/TMap.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The tests build on two grids: mask.asc, a 2×2 grid in the strict header form, and other.asc, the
// same cells under another tool's header. SetUp runs the five operands alone once and keeps the
// result in MbrStrPlain, so later runs with options are compared with it byte for byte. The
// argument cases run from a table, and each first removes out.asc so that an error case can be
// shown to write nothing. The corpus test compares the command's output cell by cell with the
// library's tolerant reader. The projection steps run in order, each building on the files the
// step before it left.
const std::string StrHeader =
    "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
// The rows are 1 2 and 3 4; the -5 case below looks for this text, unchanged, in its output.
const std::string StrBody = "1 2\n3 4\n";
// The same grid as another tool writes it: capitals, centres, dx/dy, no no-data line.
const std::string StrOtherTool = "NROWS 2\nNCOLS 2\nXLLCENTER 0.5\nYLLCENTER 0.5\nDX 1\nDY 1\n";
// This is the whole output expected for too few operands, compared for equality.
const std::string StrUsage =
    "usage: veilgrid mask_file flag_value exclude_value input_map_file output_map_file\n";

class VeilgridOptions : public TCommandTest {
  protected:
    void SetUp() override {
        TCommandTest::SetUp();
        WriteFile(Path("mask.asc"), StrHeader + StrBody);
        WriteFile(Path("other.asc"), StrOtherTool + StrBody);
        // What the five operands alone write for mask.asc with flag 1 and exclude 0.
        ASSERT_EQ(
            RunCommand({Path("mask.asc"), "1", "0", Path("mask.asc"), Path("plain.asc")}).IntStatus,
            0);
        // plain.asc stays in the folder, and the projection test's final listing counts on it
        // being there.
        MbrStrPlain = ReadFile(Path("plain.asc"));
    }
    std::string MbrStrPlain;
};

TEST_F(VeilgridOptions, HelpAndVersionPrintAndEndWithStatusZero) {
    const TRun Help = RunCommand({"--help"});
    EXPECT_EQ(Help.IntStatus, 0);
    // Only the first line and a few parts are checked, so the rest of the help text is not pinned
    // down.
    EXPECT_EQ(Help.StrOutput.rfind("usage: veilgrid [options] mask_file flag_value exclude_value "
                                   "input_map_file output_map_file\n",
                                   0),
              0u);
    for (const char* PtrPart : {"--tolerant", "--version", "-h, --help", "Exit status"})
        EXPECT_NE(Help.StrOutput.find(PtrPart), std::string::npos) << PtrPart;
    // The first option decides, and nothing after it is looked at.
    for (const std::vector<std::string>& VecArgs :
         {std::vector<std::string>{"-h"}, {"--tolerant", "--help", "--bogus"}, {"-h", "a", "b"}}) {
        // Each of these must print exactly what --help prints, because the first option decides
        // and later arguments, even unknown ones, are not looked at.
        const TRun Run = RunCommand(VecArgs);
        EXPECT_EQ(Run.IntStatus, 0);
        EXPECT_EQ(Run.StrOutput, Help.StrOutput);
    }
    // missing.asc is never opened, because --version ends the run before the operands are read.
    const TRun Version = RunCommand({"--version", Path("missing.asc")});
    EXPECT_EQ(Version.IntStatus, 0);
    EXPECT_EQ(Version.StrOutput, std::string("veilgrid ") + VEILGRID_VERSION + "\n");
}

TEST_F(VeilgridOptions, OptionsComeBeforeTheOperands) {
    const std::string StrMask = Path("mask.asc");
    const std::string StrOut = Path("out.asc");
    const std::string StrMissing = Path("missing.asc");
    struct TCase {
        const char* PtrName;
        std::vector<std::string> VecArgs;
        std::string StrExpected; // empty: succeeds and writes what the operands alone write
    };
    // A -1 in first place is read as an option, while -5 after the mask is a flag value, because
    // options end at the first operand. The --bogus case names missing.asc to show that options
    // are checked before any file is opened.
    const TCase Cases[] = {
        {"unknown option, before any file is opened",
         {"--bogus", StrMissing, "1", "0", StrMissing, StrOut},
         "Unknown option: --bogus\n"},
        {"short options are not combined", {"-hv"}, "Unknown option: -hv\n"},
        {"an option takes no value", {"--tolerant=yes"}, "Unknown option: --tolerant=yes\n"},
        {"a negative number first is an option",
         {"-1", "1", "0", StrMask, StrOut},
         "Unknown option: -1\n"},
        {"unknown after a known option", {"--tolerant", "-x"}, "Unknown option: -x\n"},
        {"too few operands after the options",
         {"--tolerant", StrMask, "1", "0", StrMask},
         StrUsage},
        {"-- ends the options", {"--", StrMask, "1", "0", StrMask, StrOut}, ""},
        {"an option after -- is an operand",
         {"--", "--tolerant", "1", "0", StrMask, StrOut},
         "Unable to open file --tolerant\n"},
        {"a lone - is the first operand",
         {"-", "1", "0", StrMask, StrOut},
         "Unable to open file -\n"},
        {"after the first operand everything is an operand",
         {StrMask, "--tolerant", "0", StrMask, StrOut},
         "Flag value is not a number: --tolerant\n"},
        {"negative flag and exclude values", {StrMask, "-5", "-9999", StrMask, StrOut}, ""},
        {"options with a strict grid",
         {"--tolerant", "--", StrMask, "1", "0", StrMask, StrOut},
         ""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.PtrName);
        std::error_code ErrIgnored;
        // The error_code overload keeps a failed removal from throwing.
        fs::remove(StrOut, ErrIgnored);
        const TRun Run = RunCommand(Case.VecArgs);
        if (Case.StrExpected.empty()) {
            EXPECT_EQ(Run.IntStatus, 0);
            EXPECT_EQ(Run.StrOutput, "");
            // Flag -5 is in no cell, so nothing is recoded.
            if (Case.VecArgs[1] == "-5") {
                // Rows are written as read, each value followed by a space.
                EXPECT_NE(ReadFile(StrOut).find("\n1 2 \n3 4 \n"), std::string::npos);
            } else {
                EXPECT_EQ(ReadFile(StrOut), MbrStrPlain);
            }
        } else {
            EXPECT_EQ(Run.IntStatus, 1);
            EXPECT_EQ(Run.StrOutput, Case.StrExpected);
            // Because out.asc was removed before the run, its absence shows that the failing run
            // wrote nothing.
            EXPECT_FALSE(fs::exists(StrOut));
        }
    }
}

TEST_F(VeilgridOptions, TolerantReadsOtherToolsHeadersForBothGrids) {
    const std::string StrOther = Path("other.asc");
    const std::string StrOut = Path("out.asc");
    // Without --tolerant the other tool's header is rejected, since the strict reader wants ncols
    // and this header begins with NROWS.
    const TRun Strict = RunCommand({Path("mask.asc"), "1", "0", StrOther, StrOut});
    EXPECT_EQ(Strict.IntStatus, 1);
    EXPECT_EQ(Strict.StrOutput, "File format error: expected to find ncols tag\n");
    // --tolerant applies to both grids: other.asc is the mask in the first run and the source in
    // the second.
    for (const auto& VecArgs :
         {std::vector<std::string>{"--tolerant", StrOther, "1", "0", Path("mask.asc"), StrOut},
          std::vector<std::string>{"--tolerant", Path("mask.asc"), "1", "0", StrOther, StrOut}}) {
        const TRun Run = RunCommand(VecArgs);
        EXPECT_EQ(Run.IntStatus, 0);
        EXPECT_EQ(Run.StrOutput, "");
        // The no-data value of the result is the mask's, -9999 in both.
        EXPECT_EQ(ReadFile(StrOut), MbrStrPlain);
    }
}

TEST_F(VeilgridOptions, TolerantReadsCorpusGrids) {
    // CORPUS_DIR is fixed at build time; without its manifest the test is skipped rather than
    // failed.
    const fs::path PthCorpus = CORPUS_DIR;
    if (!fs::exists(PthCorpus / "MANIFEST.tsv"))
        GTEST_SKIP() << "no corpus at " << PthCorpus;
    // Capitals, centres and dx/dy; camel case, centres and one row; no no-data line.
    for (const char* PtrName : {"qgis_tenbytenraster.asc", "avaframe_DEM_TopoDummy.asc",
                                "landlab_4_x_3_no_nodata_value.asc"}) {
        SCOPED_TRACE(PtrName);
        const std::string StrGrid = (PthCorpus / PtrName).string();
        const std::string StrOut = Path("out.asc");
        // Each corpus grid is rejected without --tolerant.
        EXPECT_EQ(RunCommand({StrGrid, "1", "0", StrGrid, StrOut}).IntStatus, 1);
        // The flag value 1e300 is in no cell, so the output must be the input grid written in the
        // strict form.
        const TRun Run = RunCommand({"--tolerant", StrGrid, "1e300", "0", StrGrid, StrOut});
        EXPECT_EQ(Run.IntStatus, 0);
        EXPECT_EQ(Run.StrOutput, "");
        // The whole grid, unchanged: no cell holds the flag value.
        std::unique_ptr<TMap> PtrIn(TARCGISFileTools::LoadARCGISFileTolerant(StrGrid));
        std::unique_ptr<TMap> PtrOut(TARCGISFileTools::LoadARCGISFile(StrOut));
        // The sizes are ASSERTed because the cell loop below would index past a smaller output.
        ASSERT_EQ(PtrOut->GetXDim(), PtrIn->GetXDim());
        ASSERT_EQ(PtrOut->GetYDim(), PtrIn->GetYDim());
        // Position, no-data value and every cell must match exactly, not within a tolerance.
        EXPECT_EQ(PtrOut->GetXAxisInterval()->GetPoint(0)->GetX(),
                  PtrIn->GetXAxisInterval()->GetPoint(0)->GetX());
        EXPECT_EQ(PtrOut->GetYAxisInterval()->GetPoint(0)->GetY(),
                  PtrIn->GetYAxisInterval()->GetPoint(0)->GetY());
        EXPECT_EQ(PtrOut->GetNoData(), PtrIn->GetNoData());
        for (long LngY = 0; LngY < PtrIn->GetYDim(); ++LngY)
            for (long LngX = 0; LngX < PtrIn->GetXDim(); ++LngX)
                ASSERT_EQ(PtrOut->GetPointVal(LngX, LngY), PtrIn->GetPointVal(LngX, LngY))
                    << LngX << ' ' << LngY;
    }
}

TEST_F(VeilgridOptions, ProjectionFileTravelsWithTheGrid) {
    WriteFile(Path("source.asc"), StrHeader + StrBody);
    const std::string StrMaskPrj = "PROJCS[\"mask\"]";
    const std::string StrSourcePrj = "PROJCS[\"source\"]\r\n";
    // Each step writes to an output name of its own, so each step's projection can be checked
    // alone.
    const auto Run = [this](const std::string& StrOut) {
        return RunCommand({Path("mask.asc"), "1", "0", Path("source.asc"), Path(StrOut)});
    };

    // Neither grid has one: none is written.
    EXPECT_EQ(Run("a.asc").IntStatus, 0);
    EXPECT_FALSE(fs::exists(Path("a.prj")));
    // Only the source has one: the source's.
    WriteFile(Path("source.prj"), StrSourcePrj);
    EXPECT_EQ(Run("b.asc").IntStatus, 0);
    EXPECT_EQ(ReadFile(Path("b.prj")), StrSourcePrj);
    // Both have one: the mask's, also over an existing one and for an output without extension.
    WriteFile(Path("mask.prj"), StrMaskPrj);
    EXPECT_EQ(Run("b.asc").IntStatus, 0);
    EXPECT_EQ(ReadFile(Path("b.prj")), StrMaskPrj);
    // An output without an extension gets .prj appended, so c gives c.prj.
    EXPECT_EQ(Run("c").IntStatus, 0);
    EXPECT_EQ(ReadFile(Path("c.prj")), StrMaskPrj);
    // An output that is not a file gets none.
    const TRun Device = RunCommand({Path("mask.asc"), "1", "0", Path("source.asc"), "/dev/null"});
    // No projection appears for /dev/null, as the final listing shows.
    EXPECT_EQ(Device.IntStatus, 0);
    EXPECT_EQ(Device.StrOutput, "");
    // A failure of the copy is reported and leaves no output: neither the grid nor a .prj.
    fs::create_directory(Path("d.prj"));
    const TRun Unwritable = Run("d.asc");
    EXPECT_EQ(Unwritable.IntStatus, 1);
    EXPECT_EQ(Unwritable.StrOutput, "Unable to open file " + Path("d.prj") + "\n");
    EXPECT_FALSE(fs::exists(Path("d.asc")));
    fs::remove(Path("mask.prj"));
    // A folder named mask.prj makes the copy fail on its source instead, and the error names the
    // mask's projection.
    fs::create_directory(Path("mask.prj"));
    const TRun Unreadable = Run("e.asc");
    EXPECT_EQ(Unreadable.IntStatus, 1);
    EXPECT_EQ(Unreadable.StrOutput, "Unable to open file " + Path("mask.prj") + "\n");
    EXPECT_FALSE(fs::exists(Path("e.asc")));
    // In the full listing a.asc has no projection, there is no d.asc or e.asc, and the folders
    // d.prj and mask.prj remain as they were made.
    EXPECT_EQ(Files(), (std::vector<std::string>{"a.asc", "b.asc", "b.prj", "c", "c.prj", "d.prj",
                                                 "mask.asc", "mask.prj", "other.asc", "plain.asc",
                                                 "source.asc", "source.prj"}));
}

} // namespace
