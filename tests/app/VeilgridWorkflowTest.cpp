// The command in users' workflows, through the built executable: a no-data value of one's own,
// cell sizes and decimal commas as other tools leave them, progress on standard error, and the
// help's examples run as they stand.

#include "app/CommandSupport.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

// The whole progress line: eleven marks from 0 to 100 in steps of ten, then " - done.". Standard
// error holds exactly this whenever the mask was read to its end, even if the run fails
// afterwards.
const std::string StrFullLine = "0...10...20...30...40...50...60...70...80...90...100 - done.\n";

// Each value is pasted in as given, so tests can write commas, "nan" or long decimals into the
// header. For example, Header("3", "2", "0.5", "nan") gives "ncols 3\nnrows 2\nxllcorner
// 0\nyllcorner 0\ncellsize 0.5\nNODATA_value nan\n".
std::string Header(const std::string& StrCols, const std::string& StrRows,
                   const std::string& StrCellSize, const std::string& StrNoData,
                   const std::string& StrXll = "0", const std::string& StrYll = "0") {
    return "ncols " + StrCols + "\nnrows " + StrRows + "\nxllcorner " + StrXll + "\nyllcorner " +
           StrYll + "\ncellsize " + StrCellSize + "\nNODATA_value " + StrNoData + "\n";
}

// The body lines of a written grid: everything after the NODATA_value line.
std::string BodyOf(const std::string& StrGrid) {
    const std::size_t LngPos = StrGrid.find("NODATA_value");
    // Without the tag, the whole text comes back. If the tag is on a last line with no newline,
    // find returns npos, and npos + 1 wraps to 0, so the whole text comes back then too.
    return LngPos == std::string::npos ? StrGrid : StrGrid.substr(StrGrid.find('\n', LngPos) + 1);
}

// The value of a header line of a written grid.
std::string HeaderValue(const std::string& StrGrid, const std::string& StrTag) {
    const std::size_t LngPos = StrGrid.find(StrTag + " ");
    if (LngPos == std::string::npos)
        return "<none>";
    // Stream extraction skips the padding the writer puts before corner values and stops at the
    // next whitespace. For example, "xllcorner        0" yields "0".
    std::istringstream In(StrGrid.substr(LngPos + StrTag.size()));
    std::string StrValue;
    In >> StrValue;
    return StrValue;
}

using VeilgridWorkflow = TCommandTest;

// The same grid serves as both mask and source, so each output cell is the grid's own cell after
// recoding. A cell equal to the flag becomes the exclude value; then, under --nodata, cells equal
// to the old no-data value or NaN take the new value. NaN is written as "nan", and "-nan" stays as
// it is without the option.
TEST_F(VeilgridWorkflow, NoDataValueRewritesCellsWithoutDataAfterTheRecoding) {
    // No-data -9999 and NaN cells of both signs beside values.
    WriteFile(Path("grid.asc"), Header("6", "1", "1", "-9999") + "1 -9999 nan -nan 5 NaN\n");
    WriteFile(Path("nangrid.asc"), Header("3", "1", "1", "nan") + "1 nan -9999\n");
    const struct {
        const char* PtrName;
        std::vector<std::string> VecArgs; // the options, then flag and exclude
        std::string StrGrid;
        std::string StrNoData; // NODATA_value of the result
        std::string StrBody;
    } Cases[] = {
        {"without the option nothing changes",
         {"5", "0"},
         "grid.asc",
         "-9999",
         "1 -9999 nan -nan 0 nan \n"},
        {"no-data and NaN cells take the value",
         {"--nodata", "-1", "5", "0"},
         "grid.asc",
         "-1",
         "1 -1 -1 -1 0 -1 \n"},
        {"the flag is recoded first: no-data as flag is data then",
         {"--nodata", "7", "-9999", "0"},
         "grid.asc",
         "7",
         "1 0 7 7 5 7 \n"},
        {"an exclude value equal to the no-data value has no data",
         {"--nodata", "3.25", "5", "-9999"},
         "grid.asc",
         "3.25",
         "1 3.25 3.25 3.25 3.25 3.25 \n"},
        {"a NaN flag still replaces nothing",
         {"--nodata", "0", "nan", "8"},
         "grid.asc",
         "0",
         "1 0 0 0 5 0 \n"},
        {"the same value as before",
         {"--nodata", "-9999", "1", "2"},
         "grid.asc",
         "-9999",
         "2 -9999 -9999 -9999 5 -9999 \n"},
        {"a NaN no-data value in the mask",
         {"--nodata", "-9999", "1", "1"},
         "nangrid.asc",
         "-9999",
         "1 -9999 -9999 \n"},
        {"NaN as the value",
         {"--nodata", "nan", "1", "1"},
         "grid.asc",
         "nan",
         "1 nan nan nan 5 nan \n"},
    };
    // Each case's arguments end with flag and exclude. The mask path goes before those two, then
    // the source and the output follow. For example, {"--nodata", "-1", "5", "0"} becomes --nodata
    // -1 grid.asc 5 0 grid.asc out.asc.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.PtrName);
        std::vector<std::string> VecArgs = Case.VecArgs;
        VecArgs.insert(VecArgs.end() - 2, Path(Case.StrGrid));
        VecArgs.push_back(Path(Case.StrGrid));
        VecArgs.push_back(Path("out.asc"));
        const TRun Run = RunCommand(VecArgs);
        ASSERT_EQ(Run.IntStatus, 0) << Run.StrOutput;
        EXPECT_EQ(Run.StrOutput, "");
        const std::string StrOut = ReadFile(Path("out.asc"));
        EXPECT_EQ(HeaderValue(StrOut, "NODATA_value"), Case.StrNoData);
        EXPECT_EQ(BodyOf(StrOut), Case.StrBody);
    }
}

// Every refusal exits with status 1 and creates no output. The value after --nodata must parse as
// a whole number, so a trailing "x" is refused too.
TEST_F(VeilgridWorkflow, NoDataValueMustBeANumber) {
    WriteFile(Path("grid.asc"), Header("1", "1", "1", "-9999") + "1\n");
    const std::string StrGrid = Path("grid.asc");
    const std::string StrOut = Path("out.asc");
    const struct {
        std::vector<std::string> VecArgs;
        std::string StrExpected;
    } Cases[] = {
        {{"--nodata", "x", StrGrid, "1", "0", StrGrid, StrOut},
         "No-data value is not a number: x\n"},
        {{"--nodata", "1x", StrGrid, "1", "0", StrGrid, StrOut},
         "No-data value is not a number: 1x\n"},
        {{"--nodata", "", StrGrid, "1", "0", StrGrid, StrOut}, "Option needs a value: --nodata\n"},
        // The file that follows is taken as the value.
        {{"--nodata", StrGrid, "1", "0", StrGrid, StrOut},
         "No-data value is not a number: " + StrGrid + "\n"},
        {{"--nodata"}, "Option needs a value: --nodata\n"},
    };
    for (const auto& Case : Cases) {
        const TRun Run = RunCommand(Case.VecArgs);
        EXPECT_EQ(Run.IntStatus, 1);
        EXPECT_EQ(Run.StrOutput, Case.StrExpected);
        // out.asc is never removed in this loop, so checking it after each case shows that none of
        // the refused runs created it.
        EXPECT_FALSE(fs::exists(StrOut));
    }
}

// Flag and exclude are both nan, so no cell is recoded. Every nan and -nan cell counts as no-data
// and is rewritten as -9999.
TEST_F(VeilgridWorkflow, RecipeTurnsNanCellsIntoMinus9999) {
    // A grid written by a tool that writes no-data as nan: the grid is its own source.
    WriteFile(Path("layer.asc"), Header("3", "2", "0.5", "nan") + "1.5 nan 2\n-nan 0 nan\n");
    // RunShell runs in the work folder with "$0" as the command, so the relative names resolve
    // there.
    const TRun Run = RunShell("\"$0\" --nodata -9999 layer.asc nan nan layer.asc fixed.asc");
    ASSERT_EQ(Run.IntStatus, 0) << Run.StrOutput;
    // The corner values are right-aligned in nine characters after their tag, while cellsize and
    // NODATA_value follow one space. Every cell is followed by a space, including the last in a
    // row.
    EXPECT_EQ(ReadFile(Path("fixed.asc")), "ncols 3\nnrows 2\nxllcorner        0\nyllcorner        "
                                           "0\ncellsize 0.5\nNODATA_value -9999\n"
                                           "1.5 -9999 2 \n-9999 0 -9999 \n");
}

// Strict runs refuse every pair here. The cases bracket a relative difference of about one
// millionth: 1 against 1.000001 passes, 1.0000011 does not, and on 0.5 a step of 6e-7, which is
// 1.2e-6 relative, is refused.
TEST_F(VeilgridWorkflow, TolerantTakesCellSizesOffByFloatNoise) {
    const std::string StrBody = "1 2 3 4\n";
    const struct {
        const char* PtrMaskSize;
        const char* PtrSourceSize;
        bool BlnEqualTolerant; // taken as equal under --tolerant
    } Cases[] = {
        {"0.008333333333334169", "0.008333333333333271", true},
        {"1", "1.000001", true},
        {"1.000001", "1", true},
        {"1", "1.0000011", false},
        {"0.5", "0.5000001", true},
        {"0.5", "0.5000006", false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string(Case.PtrMaskSize) + " " + Case.PtrSourceSize);
        WriteFile(Path("mask.asc"), Header("4", "1", Case.PtrMaskSize, "-9999") + StrBody);
        WriteFile(Path("source.asc"), Header("4", "1", Case.PtrSourceSize, "-9999") + StrBody);
        // Flag 2 with exclude 0 turns the body "1 2 3 4" into "1 0 3 4" when the run goes through.
        const std::vector<std::string> VecOperands = {Path("mask.asc"), "2", "0",
                                                      Path("source.asc"), Path("out.asc")};
        const TRun Strict = RunCommand(VecOperands);
        EXPECT_EQ(Strict.StrOutput,
                  "Resolution of the mask does not match resolution of the source map\n");
        std::vector<std::string> VecTolerant = VecOperands;
        VecTolerant.insert(VecTolerant.begin(), "--tolerant");
        const TRun Tolerant = RunCommand(VecTolerant);
        if (Case.BlnEqualTolerant) {
            EXPECT_EQ(Tolerant.StrOutput, "");
            const std::string StrOut = ReadFile(Path("out.asc"));
            // The source's cell size, to the bit.
            EXPECT_EQ(std::stod(HeaderValue(StrOut, "cellsize")), std::stod(Case.PtrSourceSize));
            EXPECT_EQ(BodyOf(StrOut), "1 0 3 4 \n");
        } else {
            EXPECT_EQ(Tolerant.StrOutput,
                      "Resolution of the mask does not match resolution of the source map\n");
        }
        // Removing the output keeps a file written by an earlier case from being read as this
        // case's result.
        std::error_code ErrIgnored;
        fs::remove(Path("out.asc"), ErrIgnored);
    }
}

TEST_F(VeilgridWorkflow, TolerantMaskIsPlacedWithTheSourceCellSize) {
    // 2000 columns of 1.0000009 put the mask's column 2000 at 2000.0018, a little more than a
    // thousandth of a cell off the source's west edge; on cells of 1 it is exactly there.
    std::string StrMask = Header("2004", "1", "1.0000009", "-9999");
    for (int IntColumn = 0; IntColumn < 2004; ++IntColumn)
        StrMask += std::to_string(IntColumn % 10) + " ";
    WriteFile(Path("mask.asc"), StrMask + "\n");
    // Under --tolerant the mask is placed with the source's cell size of 1, so mask column 2000
    // lands on the source's first cell. The values there are 0, 1 and 2, and flag 1 turns the
    // middle one into the exclude value 9.
    WriteFile(Path("source.asc"), Header("3", "1", "1", "-9999", "2000") + "0 0 0\n");
    const TRun Run =
        RunCommand({"--tolerant", Path("mask.asc"), "1", "9", Path("source.asc"), Path("out.asc")});
    ASSERT_EQ(Run.StrOutput, "");
    EXPECT_EQ(ReadFile(Path("out.asc")), "ncols 3\nnrows 1\nxllcorner     2000\nyllcorner        "
                                         "0\ncellsize 1\nNODATA_value -9999\n0 9 2 \n");
}

TEST_F(VeilgridWorkflow, TolerantReadsDecimalCommasAndWritesPoints) {
    // "0,100000E+06" reads as 100000, and ",5" as 0.5. The integer tags ncols and nrows carry no
    // comma, so xllcorner is the first tag a strict read refuses.
    const std::string StrComma = "ncols 4\nnrows 1\nxllcorner 0,100000E+06\nyllcorner 2,5\n"
                                 "cellsize 0,5\nNODATA_value -9999\n1,5 -0,25 7 ,5\n";
    const std::string StrPoint = Header("4", "1", "0.5", "-9999", "100000", "2.5") + "1 2 3 4\n";
    WriteFile(Path("comma.asc"), StrComma);
    WriteFile(Path("point.asc"), StrPoint);
    // Commas only in the cells, and forms that stay refused.
    WriteFile(Path("cells.asc"), Header("2", "1", "1", "-9999") + "1,5 2\n");
    WriteFile(Path("twocommas.asc"), Header("2", "1", "1", "-9999") + "1,5,0 2\n");
    WriteFile(Path("pointcomma.asc"), Header("2", "1", "1", "-9999") + "1.5,0 2\n");
    const std::string StrStrictHeader = "File format error: invalid value for xllcorner tag\n";
    const std::string StrInvalidCell =
        "File format error: invalid cell value in TARCGISFileTools::LoadARCGISFile\n";
    const struct {
        std::vector<std::string> VecArgs;
        std::string StrExpected;
    } Refused[] = {
        {{Path("comma.asc"), "7", "0", Path("comma.asc"), Path("out.asc")}, StrStrictHeader},
        {{Path("cells.asc"), "7", "0", Path("cells.asc"), Path("out.asc")}, StrInvalidCell},
        {{"--tolerant", Path("twocommas.asc"), "7", "0", Path("cells.asc"), Path("out.asc")},
         StrInvalidCell},
        {{"--tolerant", Path("pointcomma.asc"), "7", "0", Path("cells.asc"), Path("out.asc")},
         StrInvalidCell},
        // The source's cells are read too.
        {{"--tolerant", Path("cells.asc"), "7", "0", Path("twocommas.asc"), Path("out.asc")},
         StrInvalidCell},
    };
    for (const auto& Case : Refused) {
        const TRun Run = RunCommand(Case.VecArgs);
        EXPECT_EQ(Run.StrOutput, Case.StrExpected) << Case.VecArgs[0];
        EXPECT_FALSE(fs::exists(Path("out.asc")));
    }
    // The grid with commas as mask, and as source of a grid with points: the output is strict,
    // whichever text the cell had, also the exclude value's.
    const TRun Mask =
        RunCommand({"--tolerant", Path("comma.asc"), "7", "0", Path("comma.asc"), Path("out.asc")});
    EXPECT_EQ(Mask.StrOutput, "");
    // Flag 7 with exclude 0 turns the third cell into 0, and every value is written with a decimal
    // point.
    EXPECT_EQ(ReadFile(Path("out.asc")), "ncols 4\nnrows 1\nxllcorner   100000\nyllcorner      "
                                         "2.5\ncellsize 0.5\nNODATA_value -9999\n"
                                         "1.5 -0.25 0 0.5 \n");
    // The header of the output comes from the comma source, and the body comes from point.asc's
    // cells with 3 recoded to 0.
    const TRun Source = RunCommand(
        {"--tolerant", Path("point.asc"), "3", "0", Path("comma.asc"), Path("out2.asc")});
    EXPECT_EQ(Source.StrOutput, "");
    EXPECT_EQ(ReadFile(Path("out2.asc")), "ncols 4\nnrows 1\nxllcorner   100000\nyllcorner      "
                                          "2.5\ncellsize 0.5\nNODATA_value -9999\n1 2 0 4 \n");
    const TRun Cells = RunCommand(
        {"--tolerant", Path("cells.asc"), "2", "0", Path("cells.asc"), Path("out3.asc")});
    EXPECT_EQ(Cells.StrOutput, "");
    EXPECT_EQ(BodyOf(ReadFile(Path("out3.asc"))), "1.5 0 \n");
}

TEST_F(VeilgridWorkflow, ProgressGoesToStandardErrorWhileTheMaskIsRead) {
    // Ten rows, with a bad cell in the sixth in one copy; a source covering rows 3 to 5 only.
    std::string StrRows;
    for (int IntRow = 0; IntRow < 10; ++IntRow)
        StrRows += "1 2 3\n";
    const std::string StrGood = Header("3", "10", "1", "-9999") + StrRows;
    std::string StrBad = StrGood;
    // The search starts at the NODATA line and finds the first body row. Each row "1 2 3\n" is six
    // bytes, so 5 * 6 lands on the first character of the sixth row, which becomes "x".
    StrBad.replace(StrBad.find("1 2 3\n", StrBad.find("NODATA")) + 5 * 6, 1, "x");
    WriteFile(Path("good.asc"), StrGood);
    WriteFile(Path("bad.asc"), StrBad);
    WriteFile(Path("rows.asc"), Header("3", "3", "1", "-9999", "0", "5") + "0 0 0\n0 0 0\n0 0 0\n");
    // With no rows, reading the mask completes at once and writes the full line; the failure only
    // comes when the maps are intersected.
    WriteFile(Path("empty.asc"), Header("3", "0", "1", "-9999"));
    WriteFile(Path("wide.asc"), Header("3", "1", "1", "-9999") + "4 5 6\n");
    const std::string StrInvalidCell =
        "File format error: invalid cell value in TARCGISFileTools::LoadARCGISFile\n";
    const struct {
        const char* PtrName;
        std::string StrCommand; // run in the work folder, "$0" is the command
        std::string StrError;   // what standard error holds
        std::string StrOutput;  // what standard output holds
    } Cases[] = {
        {"the whole mask", "\"$0\" --progress good.asc 1 0 good.asc out.asc", StrFullLine, ""},
        {"a source of three rows", "\"$0\" --progress good.asc 1 0 rows.asc out.asc", StrFullLine,
         ""},
        {"one row", "\"$0\" --progress wide.asc 1 0 wide.asc out.asc", StrFullLine, ""},
        {"no rows", "\"$0\" --progress empty.asc 1 0 empty.asc out.asc", StrFullLine,
         "Maps do not intersect in TMapTools::Intersection\n"},
        {"a failure in the sixth row", "\"$0\" --progress bad.asc 1 0 good.asc out.asc",
         "0...10...20...30...40...50\n", StrInvalidCell},
        {"a failure before the mask is read", "\"$0\" --progress missing.asc 1 0 good.asc out.asc",
         "0\n", "Unable to open file missing.asc\n"},
        {"a failure after the mask was read", "\"$0\" --progress good.asc 1 0 missing.asc out.asc",
         StrFullLine, "Unable to open file missing.asc\n"},
        {"nothing without the option", "\"$0\" good.asc 1 0 good.asc out.asc", "", ""},
        {"nothing without the option on a failure", "\"$0\" bad.asc 1 0 good.asc out.asc", "",
         StrInvalidCell},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.PtrName);
        // Progress goes to standard error, while messages and errors go to standard output. This
        // is why status 1 is expected exactly when standard output is not empty.
        const TRun Run = RunShell(Case.StrCommand + " >stdout 2>stderr");
        EXPECT_EQ(Run.IntStatus, Case.StrOutput.empty() ? 0 : 1);
        EXPECT_EQ(ReadFile(Path("stderr")), Case.StrError);
        EXPECT_EQ(ReadFile(Path("stdout")), Case.StrOutput);
    }
    // Into one file: the line is ended before the message follows it.
    const TRun Both = RunShell("\"$0\" --progress bad.asc 1 0 good.asc out.asc >both 2>&1");
    EXPECT_EQ(Both.IntStatus, 1);
    EXPECT_EQ(ReadFile(Path("both")), "0...10...20...30...40...50\n" + StrInvalidCell);
}

TEST_F(VeilgridWorkflow, HelpSaysWhichGridGivesWhatAndItsExamplesRun) {
    const TRun Help = RunCommand({"--help"});
    ASSERT_EQ(Help.IntStatus, 0);
    std::istringstream In(Help.StrOutput);
    std::vector<std::string> VecLines;
    for (std::string StrLine; std::getline(In, StrLine);)
        VecLines.push_back(StrLine);
    ASSERT_GT(VecLines.size(), 4u);
    // The usage line, then which grid gives the values and which the extent.
    EXPECT_EQ(VecLines[0].rfind("usage: veilgrid [options] ", 0), 0u);
    EXPECT_EQ(VecLines[1], "");
    // The two description lines are joined with a space, so a phrase broken at the line end is
    // still found.
    const std::string StrFirst = VecLines[2] + " " + VecLines[3];
    EXPECT_NE(StrFirst.find("values come from the mask grid"), std::string::npos) << StrFirst;
    EXPECT_NE(StrFirst.find("extent"), std::string::npos) << StrFirst;
    EXPECT_NE(StrFirst.find("source grid"), std::string::npos) << StrFirst;
    for (const char* PtrOption : {"--nodata V", "--progress"})
        EXPECT_NE(Help.StrOutput.find(PtrOption), std::string::npos) << PtrOption;

    // It ends with two examples, each a command and a line on what it does; they run as written
    // on grids of those names.
    std::vector<std::string> VecExamples;
    std::size_t LngExamples = 0;
    // Index 0 is the usage line, so an LngExamples of 0 also means "Examples:" has not been seen
    // yet. Stripping 11 characters removes the leading "  veilgrid ", leaving the arguments that
    // RunShell later puts after "$0".
    for (std::size_t LngI = 0; LngI < VecLines.size(); ++LngI) {
        if (VecLines[LngI] == "Examples:")
            LngExamples = LngI;
        else if (LngExamples > 0 && VecLines[LngI].rfind("  veilgrid ", 0) == 0)
            VecExamples.push_back(VecLines[LngI].substr(11));
    }
    ASSERT_GT(LngExamples, 0u);
    // Exactly four lines follow "Examples:", the two commands and one line on each, so the help
    // ends with them.
    EXPECT_EQ(LngExamples + 5, VecLines.size());
    ASSERT_EQ(VecExamples.size(), 2u);
    // The source sits on mask columns 1 and 2. The mask's rows there are "1 5" and "5 3", and the
    // expected out.asc "1 0 / 0 3" shows 5 recoded to 0. grid.asc has nan as its no-data value,
    // and its nan and -9999 cells both come out as -9999 in fixed.asc.
    WriteFile(Path("mask.asc"), Header("3", "2", "1", "-9999") + "5 1 5\n2 5 3\n");
    WriteFile(Path("source.asc"), Header("2", "2", "1", "-9999", "1") + "0 0\n0 0\n");
    WriteFile(Path("grid.asc"), Header("3", "1", "1", "nan") + "nan 4 -9999\n");
    for (const std::string& StrExample : VecExamples) {
        SCOPED_TRACE(StrExample);
        const TRun Run = RunShell("\"$0\" " + StrExample);
        EXPECT_EQ(Run.IntStatus, 0);
        EXPECT_EQ(Run.StrOutput, "");
    }
    EXPECT_EQ(BodyOf(ReadFile(Path("out.asc"))), "1 0 \n0 3 \n");
    EXPECT_EQ(ReadFile(Path("fixed.asc")), "ncols 3\nnrows 1\nxllcorner        0\nyllcorner        "
                                           "0\ncellsize 1\nNODATA_value -9999\n-9999 4 -9999 \n");
}

} // namespace
