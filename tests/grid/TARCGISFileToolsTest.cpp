/*
 * Exercises TARCGISFileTools' strict loader, tolerant loader and writer through in-memory streams,
 * a pipe buffer, real files in a fresh temporary folder, and an external corpus of grid files.
 * Small helpers turn text into a map (Load), a map into text (Write), and a map into flat cell
 * lists or axis ordinates, so that results compare as plain vectors. Failure cases are tables of
 * name, input and expected message, each run under its own SCOPED_TRACE with EXPECT_FAILS_WITH.
 * File tests share a fixture that creates and removes a temporary folder. Corpus tests read a
 * tab-separated manifest whose columns give the expected strict and tolerant outcomes.
 */
#include "grid/TARCGISFileTools.h"

#include "PipeBuffer.h"
#include "TestSupport.h"
#include "model/TAxis.h"
#include "model/TMap.h"
#include "model/TPoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

// The message expected whenever the body ends before the header's ncols times nrows values have
// been read, including when the header itself is cut off before the no-data value of a grid that
// has cells.
const char* const StrEndOfFile = "Unexpected end of file found in TARCGISFileTools::LoadARCGISFile";
// Expected when the dimensions pass the header check but an axis of that many points cannot be
// built.
const char* const StrTooLarge =
    "File format error: grid is too large in TARCGISFileTools::LoadARCGISFile";
// The header of a 3 by 2 grid with no body, used as a prefix for the body tests.
const char* const StrHeader32 = "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
                                "NODATA_value -9999\n";
// Both loader input and the exact text the writer must produce for cells 1 to 6: corners
// right-aligned in eight characters after one space, and each row ending in a space and a newline.
const char* const StrGrid32 = "ncols 3\nnrows 2\nxllcorner        0\nyllcorner        0\n"
                              "cellsize 1\nNODATA_value -9999\n1 2 3 \n4 5 6 \n";

// Ownership of the loaded map passes to the returned pointer; when the loader throws, nothing is
// allocated on this side.
std::unique_ptr<TMap> Load(const std::string& StrText) {
    std::istringstream In(StrText);
    return std::unique_ptr<TMap>(TARCGISFileTools::LoadARCGISFile(In));
}

// The writer's whole output for the map, so that tests compare it as one string.
std::string Write(TMap* PtrMap) {
    std::ostringstream Out;
    TARCGISFileTools::WriteARCGISFile(PtrMap, Out);
    return Out.str();
}

// A header with the given dimensions and otherwise plain values.
std::string Header(const std::string& StrCols, const std::string& StrRows) {
    // Only the two dimensions vary, so a failure in the table points at the dimension value and
    // not at another tag.
    return "ncols " + StrCols + "\nnrows " + StrRows +
           "\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
}

// Flattens row by row, Y outer and X inner, so a cell's index is y times XDim plus x; StrGrid32
// gives {1, 2, 3, 4, 5, 6}, which shows that row 0 is the first body line.
std::vector<double> Cells(const TMap* PtrMap) {
    std::vector<double> VecCells;
    for (long LngY = 0; LngY < PtrMap->GetYDim(); ++LngY)
        for (long LngX = 0; LngX < PtrMap->GetXDim(); ++LngX)
            VecCells.push_back(PtrMap->GetPointVal(LngX, LngY));
    return VecCells;
}

// Bit-for-bit equality, so that -0 differs from 0 and every nan equals itself.
bool SameBits(double DblA, double DblB) { return std::memcmp(&DblA, &DblB, sizeof DblA) == 0; }

// Takes the X or the Y coordinate of every point on an axis; any character other than 'X' selects
// Y.
std::vector<double> Ordinates(const TAxis* PtrAxis, char ChrAxis) {
    std::vector<double> VecValues;
    // GetPoint's pointer is used only for the read, so the helper takes no ownership.
    for (long LngI = 0; LngI < PtrAxis->GetSize(); ++LngI)
        VecValues.push_back(ChrAxis == 'X' ? PtrAxis->GetPoint(LngI)->GetX()
                                           : PtrAxis->GetPoint(LngI)->GetY());
    return VecValues;
}

// One failing input: the name shown in the trace, the text to load and the message the failure
// must carry.
struct TFailCase {
    const char* Name;
    std::string StrText;
    const char* PtrMessage;
};

// Tags are checked one after another in a fixed order, and the message names the first tag that is
// absent or spelled otherwise. NCOLS and NODATA_VALUE fail while lower-case nodata_value loads
// elsewhere, so only these two spellings of the no-data tag are taken.
TEST(TARCGISFileToolsTest, HeaderTagsAreCheckedInOrder) {
    // Six cells follow each full header, so that any failure in the table comes from the header
    // and never from a short body.
    const std::string StrTail = "\n1 2 3 4 5 6\n";
    const TFailCase Cases[] = {
        {"empty input", "", "File format error: expected to find ncols tag"},
        {"blanks only", " \n\t\r\n", "File format error: expected to find ncols tag"},
        {"capital NCOLS",
         "NCOLS 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999" + StrTail,
         "File format error: expected to find ncols tag"},
        {"pairs swapped",
         "nrows 2\nncols 3\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999" + StrTail,
         "File format error: expected to find ncols tag"},
        {"tag with a colon", "ncols: 3", "File format error: expected to find ncols tag"},
        {"only the first pair", "ncols 3\n", "File format error: expectd to find nrows tag"},
        {"only the first tag", "ncols", "File format error: expectd to find nrows tag"},
        {"ends after nrows", "ncols 3\nnrows 2",
         "File format error: expected to find xllcorner tag"},
        {"cell-centre corner",
         "ncols 3\nnrows 2\nxllcenter 0\nyllcenter 0\ncellsize 1\nNODATA_value -9999" + StrTail,
         "File format error: expected to find xllcorner tag"},
        {"ends after xllcorner", "ncols 3\nnrows 2\nxllcorner 0",
         "File format error: expected to find yllcorner tag"},
        {"ends after yllcorner", "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0",
         "File format error: expected to find cellsize tag"},
        {"dx instead of cellsize",
         "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ndx 1\nNODATA_value -9999" + StrTail,
         "File format error: expected to find cellsize tag"},
        {"ends after cellsize", "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1",
         "File format error: expected to find NODATA_value tag"},
        {"capital NODATA_VALUE",
         "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_VALUE -9999" + StrTail,
         "File format error: expected to find NODATA_value tag"},
        {"no-data line missing", "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1" + StrTail,
         "File format error: expected to find NODATA_value tag"},
        {"no-data value missing before cells",
         "ncols 1\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value", StrEndOfFile},
    };
    // Each case runs under its own trace, so that a failed expectation names the case.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // The loader's result goes straight into a unique_ptr, so a map that loads by mistake is
        // still freed.
        EXPECT_FAILS_WITH(Load(Case.StrText), Case.PtrMessage);
    }
}

// Each value must be read whole as its kind. Dimensions must be non-negative integers within int
// range, without fraction or exponent. Corners must be finite numbers written with a point.
// Cellsize must be finite and positive. The message repeats the no-data tag as it was spelled.
TEST(TARCGISFileToolsTest, HeaderValuesMustBeNumbersOfTheirKind) {
    // Five thousand ones lie far beyond int range, unlike the leading zeros of the next test,
    // which leave the value small.
    const std::string StrLong(5000, '1');
    const TFailCase Cases[] = {
        {"ncols fraction", Header("3.5", "2"), "File format error: invalid value for ncols tag"},
        {"ncols negative", Header("-1", "2"), "File format error: invalid value for ncols tag"},
        {"ncols 2^31", Header("2147483648", "1"), "File format error: invalid value for ncols tag"},
        {"ncols is a tag", "ncols nrows 2", "File format error: invalid value for ncols tag"},
        {"ncols of 5000 digits", Header(StrLong, "1"),
         "File format error: invalid value for ncols tag"},
        {"nrows exponent", Header("3", "1e3"), "File format error: invalid value for nrows tag"},
        {"xllcorner comma", "ncols 3 nrows 2 xllcorner 0,5 yllcorner 0",
         "File format error: invalid value for xllcorner tag"},
        {"xllcorner nan", "ncols 3 nrows 2 xllcorner nan yllcorner 0",
         "File format error: invalid value for xllcorner tag"},
        {"yllcorner -inf", "ncols 3 nrows 2 xllcorner 0 yllcorner -inf cellsize 1",
         "File format error: invalid value for yllcorner tag"},
        {"yllcorner trailing text", "ncols 3 nrows 2 xllcorner 0 yllcorner 7x cellsize 1",
         "File format error: invalid value for yllcorner tag"},
        {"cellsize 0", "ncols 3 nrows 2 xllcorner 0 yllcorner 0 cellsize 0 NODATA_value 1",
         "File format error: invalid value for cellsize tag"},
        {"cellsize negative", "ncols 3 nrows 2 xllcorner 0 yllcorner 0 cellsize -1",
         "File format error: invalid value for cellsize tag"},
        {"cellsize inf", "ncols 3 nrows 2 xllcorner 0 yllcorner 0 cellsize inf",
         "File format error: invalid value for cellsize tag"},
        {"cellsize nan", "ncols 3 nrows 2 xllcorner 0 yllcorner 0 cellsize nan",
         "File format error: invalid value for cellsize tag"},
        {"NODATA_value word",
         "ncols 3 nrows 2 xllcorner 0 yllcorner 0 cellsize 1 NODATA_value none 1 2 3 4 5 6",
         "File format error: invalid value for NODATA_value tag"},
        {"nodata_value word",
         "ncols 3 nrows 2 xllcorner 0 yllcorner 0 cellsize 1 nodata_value none 1 2 3 4 5 6",
         "File format error: invalid value for nodata_value tag"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_FAILS_WITH(Load(Case.StrText), Case.PtrMessage);
    }
}

TEST(TARCGISFileToolsTest, NumbersOfAnyLengthAreRead) {
    // Numbers far longer than any real file holds are still numbers, read as strtod reads them.
    const std::string StrZeros(5000, '0');
    // The third cell traced: -0.(5000 zeros)15 is -1.5e-5001, and an exponent of 3000 zeros
    // followed by 5001 is 5001, so the value is -1.5. Five thousand sixes overflow, and strtod
    // then gives infinity.
    const std::string StrCells[] = {std::string(5000, '6'), "1." + StrZeros,
                                    "-0." + StrZeros + "15e" + std::string(3000, '0') + "5001"};
    // ncols is 5000 zeros then 3, so 3, and nrows with a plus sign is 1; the no-data value "1."
    // followed by zeros is 1.0.
    auto PtrMap = Load("ncols " + StrZeros + "3 nrows +" + StrZeros +
                       "1 xllcorner 0 yllcorner 0 cellsize 1 NODATA_value " + StrCells[1] + " " +
                       StrCells[0] + " " + StrCells[1] + " " + StrCells[2]);
    EXPECT_EQ(PtrMap->GetXDim(), 3);
    EXPECT_EQ(PtrMap->GetYDim(), 1);
    EXPECT_EQ(PtrMap->GetNoData(), 1.0);
    for (long LngX = 0; LngX < 3; ++LngX)
        EXPECT_EQ(PtrMap->GetPointVal(LngX, 0), std::strtod(StrCells[LngX].c_str(), nullptr));
    EXPECT_EQ(PtrMap->GetPointVal(2, 0), -1.5);
}

TEST(TARCGISFileToolsTest, HeaderAcceptsEveryNumberOfItsRange) {
    // 2147483647 columns pass the header; the body then ends early.
    EXPECT_FAILS_WITH(Load(Header("2147483647", "1") + "1 2"), StrEndOfFile);
    // A leading plus sign is accepted on ncols.
    EXPECT_FAILS_WITH(Load(Header("+3", "2") + "1 2 3 4 5"), StrEndOfFile);

    // Exponent forms, a leading point and a trailing point are accepted; the no-data value may be
    // nan although corners may not, and a cell may be -INF in capitals.
    auto PtrMap = Load("ncols 1 nrows 1 xllcorner -1.5e2 yllcorner .5E+02 cellsize 2.\n"
                       "nodata_value nan\n-INF\n");
    EXPECT_EQ(PtrMap->GetXAxisInterval()->GetPoint(0)->GetX(), -150.0);
    // With one row the Y edge axis holds two points, north first, so point 1 is the south edge,
    // which is yllcorner 50.
    EXPECT_EQ(PtrMap->GetYAxisInterval()->GetPoint(1)->GetY(), 50.0);
    EXPECT_EQ(PtrMap->GetResolution(), 2.0);
    EXPECT_TRUE(std::isnan(PtrMap->GetNoData()));
    EXPECT_EQ(PtrMap->GetPointVal(0, 0), -std::numeric_limits<double>::infinity());
}

// A body must give at least ncols times nrows values, each a number read whole. Values after those
// are left unread, and any whitespace may separate values.
TEST(TARCGISFileToolsTest, BodyNeedsExactlyTheValuesOfTheHeader) {
    const TFailCase Cases[] = {
        {"one value too few", std::string(StrHeader32) + "1 2 3\n4 5\n", StrEndOfFile},
        {"no body", StrHeader32, StrEndOfFile},
        {"word in the body", std::string(StrHeader32) + "1 2 3\n4 x 6\n",
         "File format error: invalid cell value in TARCGISFileTools::LoadARCGISFile"},
        {"decimal comma", std::string(StrHeader32) + "1 2 3\n4 5,5 6\n",
         "File format error: invalid cell value in TARCGISFileTools::LoadARCGISFile"},
        {"5000 characters, no number",
         std::string(StrHeader32) + "1 2 3\n4 5 " + std::string(5000, '6') + "x",
         "File format error: invalid cell value in TARCGISFileTools::LoadARCGISFile"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_FAILS_WITH(Load(Case.StrText), Case.PtrMessage);
    }

    const std::vector<double> VecExpected = {1, 2, 3, 4, 5, 6};
    const std::pair<const char*, std::string> Loads[] = {
        {"conventional", StrGrid32},
        // A last value followed directly by the end of the file was rejected.
        {"no line end after the last value", std::string(StrHeader32) + "1 2 3\n4 5 6"},
        {"extra tokens after the last value", std::string(StrHeader32) + "1 2 3\n4 5 6\n7 x\n"},
        {"any layout and blanks",
         "ncols\t3 nrows 2 xllcorner 0 yllcorner 0 cellsize 1 nodata_value -9999\r\n1\n2\n\n3\v4"
         "\f5\r\n6"},
    };
    for (const auto& [PtrName, StrText] : Loads) {
        SCOPED_TRACE(PtrName);
        auto PtrMap = Load(StrText);
        EXPECT_EQ(PtrMap->GetXDim(), 3);
        EXPECT_EQ(PtrMap->GetYDim(), 2);
        EXPECT_EQ(Cells(PtrMap.get()), VecExpected);
    }
}

// A body of many megabytes of cells, whose memory is provided beside the reading, loads the
// same, and fails the same, as with one thread.
TEST(TARCGISFileToolsTest, LargeBodiesLoadTheSameOnOneThread) {
    std::string StrBody;
    std::vector<double> VecExpected;
    // 1.2 million values in 1000 rows of 1200. Every seventh value is a half step written by
    // to_string with six decimals, for example i = 7 gives "3.500000", and every other value is an
    // integer from -500 to 499, for example i = 1 gives -499.
    for (int IntI = 0; IntI < 1200 * 1000; ++IntI) {
        VecExpected.push_back(IntI % 7 == 0 ? 0.5 * (IntI % 1000) : IntI % 1000 - 500);
        StrBody += (IntI % 7 == 0 ? std::to_string(0.5 * (IntI % 1000))
                                  : std::to_string(IntI % 1000 - 500)) +
                   (IntI % 1200 == 1199 ? "\n" : " ");
    }
    // The grid text is built once and loaded under each thread setting.
    const std::string StrGrid = Header("1200", "1000") + StrBody;
    // The previous setting of the thread variable is kept, so that it can be restored and later
    // tests see the environment as it was.
    const char* const PtrOld = std::getenv("VEILGRID_THREADS");
    const std::string StrOld = PtrOld != nullptr ? PtrOld : "";
    // Two threads are tried first and then one, and each must give the same cells and the same
    // failures.
    for (const char* PtrThreads : {"2", "1"}) {
        SCOPED_TRACE(PtrThreads);
        setenv("VEILGRID_THREADS", PtrThreads, 1);
        EXPECT_EQ(Cells(Load(StrGrid).get()), VecExpected);
        // The grid text ends in "498 499\n"; dropping five characters leaves "498", one value
        // short of the 1.2 million.
        EXPECT_FAILS_WITH(Load(StrGrid.substr(0, StrGrid.size() - 5)),
                          "Unexpected end of file found in TARCGISFileTools::LoadARCGISFile");
        // Dropping two characters and adding x turns the last token into "49x", an invalid cell.
        EXPECT_FAILS_WITH(
            Load(StrGrid.substr(0, StrGrid.size() - 2) + "x"),
            "File format error: invalid cell value in TARCGISFileTools::LoadARCGISFile");
    }
    // Restores the earlier value, or removes the variable when there was none.
    if (PtrOld != nullptr)
        setenv("VEILGRID_THREADS", StrOld.c_str(), 1);
    else
        unsetenv("VEILGRID_THREADS");
}

TEST(TARCGISFileToolsTest, StreamStopsDirectlyAfterTheLastValue) {
    // A body far longer than the reader's blocks, so that it reads ahead and must give back.
    std::string StrText = Header("1000", "100");
    for (int IntI = 0; IntI < 100000; ++IntI)
        StrText += "0.125 ";
    std::istringstream In(StrText + "tail 1\n");
    std::unique_ptr<TMap> PtrMap(TARCGISFileTools::LoadARCGISFile(In));
    EXPECT_EQ(PtrMap->GetPointVal(999, 99), 0.125);
    std::string StrNext;
    // The next word read from the same stream must be the one directly after the last value.
    EXPECT_TRUE(In >> StrNext);
    EXPECT_EQ(StrNext, "tail");

    // Two grids in one stream load one after the other.
    std::istringstream InTwo(std::string(StrGrid32) + StrGrid32);
    std::unique_ptr<TMap> PtrFirst(TARCGISFileTools::LoadARCGISFile(InTwo));
    // The first load must not have reached the end of the stream, or the second grid could not be
    // read.
    EXPECT_FALSE(InTwo.eof());
    std::unique_ptr<TMap> PtrSecond(TARCGISFileTools::LoadARCGISFile(InTwo));
    EXPECT_EQ(Cells(PtrSecond.get()), Cells(PtrFirst.get()));

    std::istringstream InEnd(std::string(StrHeader32) + "1 2 3 4 5 6");
    std::unique_ptr<TMap> PtrEnd(TARCGISFileTools::LoadARCGISFile(InEnd));
    // When the last value ends the input, the end-of-file state is left set on the stream.
    EXPECT_TRUE(InEnd.eof());
}

TEST(TARCGISFileToolsTest, StreamThatCannotSeekStopsAfterTheLastValue) {
    // Two grids and a word through a pipe: the first load takes nothing of the second grid.
    const std::string StrGrid = "ncols 2 nrows 1 xllcorner 0 yllcorner 0 cellsize 1 "
                                "NODATA_value -9999\n1 2\n";
    // Piece sizes of 0, 1, 7 and 4096 are each given to TPipeBuffer; all must leave the second
    // grid and the word after it intact.
    for (const std::size_t LngPiece :
         {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(4096)}) {
        SCOPED_TRACE(LngPiece);
        TPipeBuffer Buffer(StrGrid + StrGrid + "tail\n", LngPiece);
        std::istream In(&Buffer);
        std::unique_ptr<TMap> PtrFirst(TARCGISFileTools::LoadARCGISFile(In));
        std::unique_ptr<TMap> PtrSecond(TARCGISFileTools::LoadARCGISFile(In));
        EXPECT_EQ(Cells(PtrSecond.get()), (std::vector<double>{1, 2}));
        std::string StrNext;
        EXPECT_TRUE(In >> StrNext);
        EXPECT_EQ(StrNext, "tail");
    }

    // A grid typed at a console loads once its last value ends; no more input is waited for.
    TPipeBuffer Console(StrGrid, 4096);
    std::istream InConsole(&Console);
    std::unique_ptr<TMap> PtrTyped(TARCGISFileTools::LoadARCGISFile(InConsole));
    // The last value is ended by the newline, so the loader must stop there without asking the
    // buffer for more.
    EXPECT_FALSE(Console.WasAskedPastTheEnd());
    EXPECT_FALSE(InConsole.eof());
}

// The axes are built by adding cellsize, one step at a time, from the corner.
TEST(TARCGISFileToolsTest, AxesAreBuiltBySuccessiveAddition) {
    auto PtrMap = Load("ncols 3 nrows 2 xllcorner 100 yllcorner 10 cellsize 5 NODATA_value -1\n"
                       "1 2 3\n4 5 6\n");
    // The Y edge axis runs from the north edge, 10 plus 2 times 5, which is 20, down to yllcorner
    // 10, and its points carry xllcorner as X.
    EXPECT_EQ(Ordinates(PtrMap->GetYAxisInterval(), 'Y'), (std::vector<double>{20, 15, 10}));
    EXPECT_EQ(Ordinates(PtrMap->GetYAxisInterval(), 'X'), (std::vector<double>{100, 100, 100}));
    // The X edge axis has ncols plus 1 points from xllcorner, and its points carry the north edge
    // 20 as Y.
    EXPECT_EQ(Ordinates(PtrMap->GetXAxisInterval(), 'X'),
              (std::vector<double>{100, 105, 110, 115}));
    EXPECT_EQ(Ordinates(PtrMap->GetXAxisInterval(), 'Y'), (std::vector<double>{20, 20, 20, 20}));
    // The centre axes lie half a cell inside the edges: 20 minus 2.5 is 17.5, and 100 plus 2.5 is
    // 102.5.
    EXPECT_EQ(Ordinates(PtrMap->GetYAxis(), 'Y'), (std::vector<double>{17.5, 12.5}));
    EXPECT_EQ(Ordinates(PtrMap->GetXAxis(), 'X'), (std::vector<double>{102.5, 107.5, 112.5}));
    // Row 0 is the first line of the body, which is the northern row.
    EXPECT_EQ(PtrMap->GetRow(0), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(PtrMap->GetNoData(), -1);
    EXPECT_EQ(PtrMap->GetResolution(), 5);

    // Ten additions of 0.1 fall short of 1, unlike 10 * 0.1.
    std::string StrTenths =
        "ncols 10 nrows 10 xllcorner 0 yllcorner 0 cellsize 0.1 NODATA_value 0\n";
    for (int IntI = 0; IntI < 100; ++IntI)
        StrTenths += "1 ";
    auto PtrTenths = Load(StrTenths);
    double DblSum = 0;
    for (int IntI = 0; IntI < 10; ++IntI)
        DblSum += 0.1;
    // This holds the premise on the platform in use; without it the next two checks could not tell
    // addition apart from multiplication.
    ASSERT_NE(DblSum, 10 * 0.1);
    // Point 10 of the X edge axis and the north edge both equal the running sum, so the north edge
    // is also reached by adding cellsize nrows times.
    EXPECT_EQ(PtrTenths->GetXAxisInterval()->GetPoint(10)->GetX(), DblSum);
    EXPECT_EQ(PtrTenths->GetYAxisInterval()->GetPoint(0)->GetY(), DblSum);
}

TEST(TARCGISFileToolsTest, GridsWithoutRowsOrColumns) {
    // A grid without cells needs no no-data value; it stays -9999.
    auto PtrNoValue = Load("ncols 0\nnrows 0\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value");
    EXPECT_EQ(PtrNoValue->GetNoData(), -9999);

    // With no rows the Y edge axis holds only the south edge 2, and the writer writes the header
    // alone.
    auto PtrNoRows = Load("ncols 3 nrows 0 xllcorner 1 yllcorner 2 cellsize 1 NODATA_value -9999");
    EXPECT_EQ(PtrNoRows->GetYDim(), 0);
    EXPECT_EQ(Ordinates(PtrNoRows->GetYAxisInterval(), 'Y'), std::vector<double>{2});
    EXPECT_EQ(Write(PtrNoRows.get()), "ncols 3\nnrows 0\nxllcorner        1\nyllcorner        2\n"
                                      "cellsize 1\nNODATA_value -9999\n");

    auto PtrNoColumns = Load(Header("0", "2"));
    EXPECT_EQ(PtrNoColumns->GetXDim(), 0);
    EXPECT_EQ(PtrNoColumns->GetYDim(), 2);
    // With no columns each of the two rows is written as a bare newline.
    EXPECT_EQ(Write(PtrNoColumns.get()),
              "ncols 0\nnrows 2\nxllcorner        0\nyllcorner        0\n"
              "cellsize 1\nNODATA_value -9999\n\n\n");
}

TEST(TARCGISFileToolsTest, HugeHeadersFailWithAMessage) {
    // A lying header: four billion billion cells claimed, ten values present.
    EXPECT_FAILS_WITH(Load(Header("2000000000", "2000000000") + "1 2 3 4 5 6 7 8 9 10\n"),
                      StrEndOfFile);
    // No column needs no value, but an axis of two billion points cannot be held.
    EXPECT_FAILS_WITH(Load(Header("0", "2147483647")), StrTooLarge);
    EXPECT_FAILS_WITH(Load(Header("2147483647", "0")), StrTooLarge);
}

// Precision, fixed notation, showpos and a field width set on the stream do not change the output.
TEST(TARCGISFileToolsTest, WritesTheExampleLayoutWhateverTheStreamSettings) {
    auto PtrMap = Load(StrGrid32);
    EXPECT_EQ(Write(PtrMap.get()), StrGrid32);

    std::ostringstream Out;
    Out.precision(2);
    Out << std::fixed << std::showpos;
    Out.width(20);
    TARCGISFileTools::WriteARCGISFile(PtrMap.get(), Out);
    EXPECT_EQ(Out.str(), StrGrid32);
    // Writing leaves the map's cells as they were.
    EXPECT_EQ(PtrMap->GetPointVal(2, 1), 6);
}

// Each corner line is right-aligned in eight characters. A longer value is written in full, a
// large whole number is not shortened into exponent form, and a value already in exponent form
// stays in it.
TEST(TARCGISFileToolsTest, CornersAreRightAlignedInEightCharacters) {
    struct TCornerCase {
        const char* Name;
        const char* PtrXll;
        const char* PtrCellSize;
        const char* PtrLine;
    };
    const TCornerCase Cases[] = {
        {"short", "-0.5", "1", "xllcorner     -0.5\n"},
        {"eight characters", "-12345.5", "1", "xllcorner -12345.5\n"},
        {"longer written in full", "432567.123456789", "1", "xllcorner 432567.123456789\n"},
        {"large whole number", "3531875", "25", "xllcorner  3531875\n"},
        {"exponent form", "1e-05", "1e-06", "xllcorner    1e-05\n"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // A one-cell grid with the given corner and cellsize; the writer's output is then searched
        // for the corner line.
        auto PtrMap = Load(std::string("ncols 1 nrows 1 xllcorner ") + Case.PtrXll +
                           " yllcorner 0 cellsize " + Case.PtrCellSize + " NODATA_value 0 7");
        const std::string StrText = Write(PtrMap.get());
        // The line is searched after a newline, so that a match inside another line does not
        // count.
        EXPECT_NE(StrText.find(std::string("\n") + Case.PtrLine), std::string::npos) << StrText;
    }

    // A one-row map built from a centre axis has its Y edges south first; the south edge is
    // still the one written.
    TAxis XAxis(1.0);
    XAxis.AddPoint(new TPoint(0.5, 5));
    TAxis YAxis(1.0);
    YAxis.AddPoint(new TPoint(0.5, 5));
    TMap Map(&XAxis, &YAxis);
    EXPECT_EQ(Write(&Map), "ncols 1\nnrows 1\nxllcorner        0\nyllcorner      4.5\n"
                           "cellsize 1\nNODATA_value -9999\n-9999 \n");
}

TEST(TARCGISFileToolsTest, RoundTripIsExact) {
    const double DblInf = std::numeric_limits<double>::infinity();
    // Fourteen values fill a 7 by 2 grid: signed zeros, nan, both infinities, a subnormal,
    // extremes and values that need every digit.
    const std::vector<double> VecValues = {0.1,
                                           -0.0,
                                           0.0,
                                           std::nan(""),
                                           DblInf,
                                           -DblInf,
                                           1e-300,
                                           std::numeric_limits<double>::denorm_min(),
                                           std::numeric_limits<double>::max(),
                                           -std::numeric_limits<double>::lowest() / 3,
                                           123456789.123,
                                           4512345.25,
                                           1.0 / 3,
                                           -9999};
    // The corner, the cellsize and the no-data value carry many significant digits, so rounding in
    // the writer would show in the comparisons below.
    std::string StrText = "ncols 7 nrows 2 xllcorner 432567.123456789 yllcorner -4297.5 "
                          "cellsize 0.000277777778 NODATA_value -3.4028230607370965e+38\n";
    for (double DblValue : VecValues) {
        std::ostringstream Out;
        // Seventeen significant digits make each value read back exactly, so any loss found comes
        // from the loader or the writer.
        Out.precision(17);
        Out << DblValue << ' ';
        StrText += Out.str();
    }
    auto PtrMap = Load(StrText);
    auto PtrAgain = Load(Write(PtrMap.get()));
    // The second write must equal the first, so one load and write changes nothing.
    EXPECT_EQ(Write(PtrAgain.get()), Write(PtrMap.get()));
    EXPECT_EQ(PtrAgain->GetXAxisInterval()->GetPoint(0)->GetX(), 432567.123456789);
    EXPECT_EQ(PtrAgain->GetYAxisInterval()->GetPoint(2)->GetY(), -4297.5);
    EXPECT_EQ(PtrAgain->GetResolution(), 0.000277777778);
    EXPECT_EQ(PtrAgain->GetNoData(), -3.4028230607370965e+38);
    const std::vector<double> VecCells = Cells(PtrAgain.get());
    ASSERT_EQ(VecCells.size(), VecValues.size());
    for (std::size_t LngI = 0; LngI < VecValues.size(); ++LngI)
        EXPECT_TRUE(SameBits(VecCells[LngI], VecValues[LngI]) || std::isnan(VecValues[LngI]))
            << LngI;
    EXPECT_TRUE(std::isnan(VecCells[3]));
    // The sign of -0 survives the round trip.
    EXPECT_TRUE(std::signbit(VecCells[1]));
}

TEST(TARCGISFileToolsTest, NullMapOrMapWithoutAxesIsNotWritten) {
    // A map built from a resolution and two dimensions, with no axes.
    TMap Map(1.0, 2, 2);
    std::ostringstream Out;
    EXPECT_FAILS_WITH(TARCGISFileTools::WriteARCGISFile(nullptr, Out),
                      "Map is null in TARCGISFileTools::WriteARCGISFile");
    EXPECT_FAILS_WITH(TARCGISFileTools::WriteARCGISFile(&Map, Out),
                      "Map has no axes in TARCGISFileTools::WriteARCGISFile");
    // Neither refusal writes anything to the stream.
    EXPECT_EQ(Out.str(), "");
}

// A fresh folder for each test, removed afterwards.
class TARCGISFileToolsFileTest : public ::testing::Test {
  protected:
    // mkdtemp replaces the six X's in the string's buffer with a new folder's name; if it fails
    // the test stops here.
    void SetUp() override {
        std::string StrTemplate = (fs::temp_directory_path() / "veilgrid-gridXXXXXX").string();
        ASSERT_NE(mkdtemp(StrTemplate.data()), nullptr);
        PthDir = StrTemplate;
    }
    void TearDown() override {
        std::error_code Error;
        // Owner permissions are added back first, so that the folder can be entered and emptied
        // even after a test changed its mode; error codes keep the teardown from throwing.
        fs::permissions(PthDir, fs::perms::owner_all, fs::perm_options::add, Error);
        fs::remove_all(PthDir, Error);
    }
    std::string PathOf(const char* PtrName) const { return (PthDir / PtrName).string(); }
    static void WriteText(const std::string& StrPath, const std::string& StrText) {
        std::ofstream Out(StrPath, std::ios::binary);
        Out << StrText;
    }
    static std::string ReadText(const std::string& StrPath) {
        std::ifstream In(StrPath, std::ios::binary);
        std::ostringstream Out;
        Out << In.rdbuf();
        return Out.str();
    }
    // The sorted names of the folder's entries, so that tests can show that no temporary or stray
    // file was left.
    std::vector<std::string> Entries() const {
        std::vector<std::string> VecNames;
        for (const auto& Entry : fs::directory_iterator(PthDir))
            VecNames.push_back(Entry.path().filename().string());
        std::sort(VecNames.begin(), VecNames.end());
        return VecNames;
    }
    // Writes under a file size limit, which makes the writes fail as a full disk does, also for
    // the superuser; returns the failure's message.
    static std::string WriteOnFullDisk(TMap* PtrMap, const std::string& StrPath) {
        // The old limit is saved so that it can be restored; only the soft limit drops to 4096
        // bytes.
        struct rlimit LimitOld {};
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &LimitOld), 0);
        struct rlimit LimitSmall = LimitOld;
        LimitSmall.rlim_cur = 4096;
        // SIGXFSZ ends the process by default when a write passes the limit; with the signal
        // ignored the write fails with an error instead.
        const auto PtrOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &LimitSmall), 0);
        std::string StrCaught;
        try {
            TARCGISFileTools::WriteARCGISFile(PtrMap, StrPath);
        } catch (const std::exception& E) {
            StrCaught = E.what();
        }
        // Restores the limit and the handler in the reverse order of setting them.
        setrlimit(RLIMIT_FSIZE, &LimitOld);
        std::signal(SIGXFSZ, PtrOldHandler);
        return StrCaught;
    }
    // Permission bits together with setuid, setgid and sticky; if stat fails the zeroed struct
    // gives 0.
    static mode_t ModeOf(const std::string& StrPath) {
        struct stat StatFile {};
        stat(StrPath.c_str(), &StatFile);
        return StatFile.st_mode & 07777;
    }

    fs::path PthDir;
};

TEST_F(TARCGISFileToolsFileTest, LoadsAndWritesByName) {
    const std::string StrIn = PathOf("in.asc");
    // The input ends without a line end; the written copy must still come out in the example
    // layout.
    WriteText(StrIn, std::string(StrHeader32) + "1 2 3\n4 5 6");
    std::unique_ptr<TMap> PtrMap(TARCGISFileTools::LoadARCGISFile(StrIn));
    const std::string StrOut = PathOf("out.asc");
    TARCGISFileTools::WriteARCGISFile(PtrMap.get(), StrOut);
    EXPECT_EQ(ReadText(StrOut), StrGrid32);
    // Only the input and the output remain, so nothing else was created beside them.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"in.asc", "out.asc"}));

    // A name as long as the folder allows, with no room left for a longer temporary name.
    const std::string StrLongName = std::string(NAME_MAX - 4, 'g') + ".asc";
    TARCGISFileTools::WriteARCGISFile(PtrMap.get(), PathOf(StrLongName.c_str()));
    EXPECT_EQ(ReadText(PathOf(StrLongName.c_str())), StrGrid32);
    EXPECT_EQ(Entries(), (std::vector<std::string>{StrLongName, "in.asc", "out.asc"}));
    fs::remove(PathOf(StrLongName.c_str()));

    // A lying header in a file fails at the end of its few values.
    WriteText(StrIn, Header("2000000000", "2000000000") + "1 2 3 4 5 6 7 8 9 10");
    EXPECT_FAILS_WITH(std::unique_ptr<TMap>(TARCGISFileTools::LoadARCGISFile(StrIn)), StrEndOfFile);
}

TEST_F(TARCGISFileToolsFileTest, LoadFailsOnWhatIsNoGridFile) {
    const std::string StrMissing = PathOf("missing.asc");
    EXPECT_FAILS_WITH(std::unique_ptr<TMap>(TARCGISFileTools::LoadARCGISFile(StrMissing)),
                      "Unable to open file " + StrMissing);
    // A folder cannot be loaded as a grid, and it gives the same message as a missing file.
    EXPECT_FAILS_WITH(std::unique_ptr<TMap>(TARCGISFileTools::LoadARCGISFile(PthDir.string())),
                      "Unable to open file " + PthDir.string());
    // Endless input ends at the first token, which is too long to be a tag.
    EXPECT_FAILS_WITH(std::unique_ptr<TMap>(TARCGISFileTools::LoadARCGISFile("/dev/zero")),
                      "File format error: expected to find ncols tag");
}

// A missing folder, a folder as the target and an empty name all fail to open. /dev/full opens but
// fails on writing. /dev/null takes the output and creates nothing in the test folder.
TEST_F(TARCGISFileToolsFileTest, WriteFailuresAreReported) {
    auto PtrMap = Load(StrGrid32);
    const std::string StrNoFolder = PathOf("no-folder/out.asc");
    EXPECT_FAILS_WITH(TARCGISFileTools::WriteARCGISFile(PtrMap.get(), StrNoFolder),
                      "Unable to open file " + StrNoFolder);
    EXPECT_FAILS_WITH(TARCGISFileTools::WriteARCGISFile(PtrMap.get(), PthDir.string()),
                      "Unable to open file " + PthDir.string());
    EXPECT_FAILS_WITH(TARCGISFileTools::WriteARCGISFile(PtrMap.get(), ""), "Unable to open file ");
    EXPECT_FAILS_WITH(TARCGISFileTools::WriteARCGISFile(PtrMap.get(), "/dev/full"),
                      "Unable to write file /dev/full");
    TARCGISFileTools::WriteARCGISFile(PtrMap.get(), "/dev/null");
    EXPECT_TRUE(Entries().empty());
}

TEST_F(TARCGISFileToolsFileTest, FailedWriteLeavesTheOldFile) {
    const std::string StrOut = PathOf("out.asc");
    WriteText(StrOut, "old");

    // Both refusals below come before any output, so the old file keeps its content and no other
    // entry appears.
    TMap NoAxes(1.0, 2, 2);
    EXPECT_FAILS_WITH(TARCGISFileTools::WriteARCGISFile(&NoAxes, StrOut),
                      "Map has no axes in TARCGISFileTools::WriteARCGISFile");
    EXPECT_FAILS_WITH(TARCGISFileTools::WriteARCGISFile(nullptr, StrOut),
                      "Map is null in TARCGISFileTools::WriteARCGISFile");
    EXPECT_EQ(ReadText(StrOut), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.asc"});

    std::string StrText = Header("100", "100");
    // 10000 values of "1.5 " give a text far past the 4096-byte limit, so the write must fail
    // partway.
    for (int IntI = 0; IntI < 10000; ++IntI)
        StrText += "1.5 ";
    auto PtrBig = Load(StrText);
    EXPECT_EQ(WriteOnFullDisk(PtrBig.get(), StrOut), "Unable to write file " + StrOut);
    EXPECT_EQ(ReadText(StrOut), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.asc"});

    // A new file through a link to nowhere is not left half-written either.
    const std::string StrLink = PathOf("link.asc");
    // The link points at a target that does not exist.
    fs::create_symlink("target.asc", StrLink);
    EXPECT_EQ(WriteOnFullDisk(PtrBig.get(), StrLink), "Unable to write file " + StrLink);
    // The failed write creates no target and keeps the link.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"link.asc", "out.asc"}));
    auto PtrSmall = Load(StrGrid32);
    TARCGISFileTools::WriteARCGISFile(PtrSmall.get(), StrLink);
    EXPECT_TRUE(fs::is_symlink(StrLink));
    // A successful write through the dangling link creates the target and leaves the link in
    // place.
    EXPECT_EQ(ReadText(PathOf("target.asc")), StrGrid32);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"link.asc", "out.asc", "target.asc"}));
}

// An existing file keeps its permissions, a new one follows the umask, and a link's target is
// written.
TEST_F(TARCGISFileToolsFileTest, OutputPermissions) {
    auto PtrMap = Load(StrGrid32);
    const std::string StrKept = PathOf("kept.asc");
    WriteText(StrKept, "old");
    ASSERT_EQ(chmod(StrKept.c_str(), 0640), 0);
    TARCGISFileTools::WriteARCGISFile(PtrMap.get(), StrKept);
    EXPECT_EQ(ModeOf(StrKept), 0640u);
    EXPECT_EQ(ReadText(StrKept), StrGrid32);

    // The umask 027 takes group write and every bit for others, so the new file is expected with
    // 0640.
    const mode_t IntOldMask = umask(027);
    const std::string StrNew = PathOf("new.asc");
    TARCGISFileTools::WriteARCGISFile(PtrMap.get(), StrNew);
    // The old umask is restored before any assertion can end the test.
    umask(IntOldMask);
    EXPECT_EQ(ModeOf(StrNew), 0640u);

    // Through a link the file it names is replaced; the link stays a link.
    const std::string StrLink = PathOf("link.asc");
    fs::create_symlink(StrKept, StrLink);
    // The kept file gets old content again, so that the check below shows it was rewritten through
    // the link.
    WriteText(StrKept, "old");
    TARCGISFileTools::WriteARCGISFile(PtrMap.get(), StrLink);
    EXPECT_TRUE(fs::is_symlink(StrLink));
    EXPECT_EQ(ReadText(StrKept), StrGrid32);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"kept.asc", "link.asc", "new.asc"}));
}

TEST_F(TARCGISFileToolsFileTest, WriteProtectedOutputIsNotReplaced) {
    auto PtrMap = Load(StrGrid32);
    const std::string StrOut = PathOf("protected.asc");
    WriteText(StrOut, "old");
    ASSERT_EQ(chmod(StrOut.c_str(), 0444), 0);
    // The folder is open to all, so the file could be replaced; only its own permissions forbid
    // writing it. The superuser may write anything, so the test runs as another user then.
    ASSERT_EQ(chmod(PthDir.c_str(), 0777), 0);
    // The effective user is saved, so that a test run as the superuser can switch back after the
    // write.
    const uid_t IntOldUser = geteuid();
    // As the superuser the test switches to another user id, and skips when the switch fails.
    if (IntOldUser == 0 && seteuid(65534) != 0)
        GTEST_SKIP() << "cannot act as an ordinary user";
    std::string StrCaught;
    try {
        TARCGISFileTools::WriteARCGISFile(PtrMap.get(), StrOut);
    } catch (const std::exception& E) {
        StrCaught = E.what();
    }
    // Switches back before the other checks, so that a failed expectation cannot leave the process
    // under another user.
    if (IntOldUser == 0) {
        ASSERT_EQ(seteuid(0), 0);
    }
    // The refusal comes at opening, and the file's content, mode and the folder's entries stay as
    // they were.
    EXPECT_EQ(StrCaught, "Unable to open file " + StrOut);
    EXPECT_EQ(ReadText(StrOut), "old");
    EXPECT_EQ(ModeOf(StrOut), 0444u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"protected.asc"});
}

// The rows of the corpus manifest after its heading, split at tabs (each has a field at least);
// false when there is no corpus (the folder is outside the repository and may be absent).
bool ReadManifest(const fs::path& PthCorpus, std::vector<std::vector<std::string>>& VecRows) {
    // A missing or unreadable manifest counts as no corpus.
    std::ifstream Manifest(PthCorpus / "MANIFEST.tsv");
    if (!Manifest)
        return false;
    std::string StrLine;
    // The first line is the heading and is dropped.
    std::getline(Manifest, StrLine);
    while (std::getline(Manifest, StrLine)) {
        // Blank lines are skipped, so every row kept has at least one field.
        if (StrLine.empty())
            continue;
        std::vector<std::string> VecFields;
        std::istringstream Fields(StrLine);
        // Fields are split at tabs; a trailing tab adds no empty field.
        for (std::string StrField; std::getline(Fields, StrField, '\t');)
            VecFields.push_back(StrField);
        VecRows.push_back(std::move(VecFields));
    }
    return true;
}

// Real grid files written by other programs; the folder is outside the repository and may be
// absent.
TEST(TARCGISFileToolsCorpusTest, LoadsAsTheManifestExpects) {
    // CORPUS_DIR gives the corpus folder's path.
    const fs::path PthCorpus = CORPUS_DIR;
    std::vector<std::vector<std::string>> VecRows;
    if (!ReadManifest(PthCorpus, VecRows))
        GTEST_SKIP() << "no corpus at " << PthCorpus;
    int IntFiles = 0;
    for (const std::vector<std::string>& VecFields : VecRows) {
        // Field 0 is the file's path relative to the corpus, and field 5 is the strict outcome:
        // "yes", or "no: " followed by the expected message.
        ASSERT_GE(VecFields.size(), 6u) << VecFields.front();
        SCOPED_TRACE(VecFields[0]);
        ++IntFiles;
        const std::string StrPath = (PthCorpus / VecFields[0]).string();
        const std::string& StrExpected = VecFields[5];
        if (StrExpected != "yes") {
            // rfind from position 0 tests only for the "no: " prefix.
            ASSERT_EQ(StrExpected.rfind("no: ", 0), 0u);
            EXPECT_FAILS_WITH(std::unique_ptr<TMap>(TARCGISFileTools::LoadARCGISFile(StrPath)),
                              StrExpected.substr(4));
            continue;
        }
        std::unique_ptr<TMap> PtrMap;
        try {
            PtrMap.reset(TARCGISFileTools::LoadARCGISFile(StrPath));
        } catch (const std::exception& E) {
            ADD_FAILURE() << E.what();
            continue;
        }
        // What was read is written without loss.
        auto PtrAgain = Load(Write(PtrMap.get()));
        const std::vector<double> VecCells = Cells(PtrMap.get());
        const std::vector<double> VecAgain = Cells(PtrAgain.get());
        ASSERT_EQ(VecAgain.size(), VecCells.size());
        for (std::size_t LngI = 0; LngI < VecCells.size(); ++LngI)
            ASSERT_TRUE(SameBits(VecCells[LngI], VecAgain[LngI]) ||
                        (std::isnan(VecCells[LngI]) && std::isnan(VecAgain[LngI])))
                << LngI;
        EXPECT_EQ(PtrAgain->GetResolution(), PtrMap->GetResolution());
    }
    // At least one row must have been checked, so an empty manifest does not pass unnoticed.
    EXPECT_GT(IntFiles, 0);
}

// Reads the whole file as bytes, so line ends come through as they are in the file.
std::string FileText(const std::string& StrPath) {
    std::ifstream In(StrPath, std::ios::binary);
    std::ostringstream Out;
    Out << In.rdbuf();
    return Out.str();
}

// The grid text with a header of another tool's form (one pair per line, tags in any case, any
// order, centres, dx/dy, no no-data line) rewritten into the strict form; the body as it was.
std::string StrictForm(const std::string& StrText) {
    // The header is read line by line while a line's first word, lower-cased, is a known tag; the
    // first line that starts otherwise is the body. A repeated tag keeps its last value.
    std::map<std::string, std::string> MapPairs;
    std::size_t LngPos = 0;
    for (;;) {
        // A missing newline is clamped to the end of the text, so the last line is taken whole.
        const std::size_t LngEnd = std::min(StrText.find('\n', LngPos), StrText.size());
        std::istringstream Line(StrText.substr(LngPos, LngEnd - LngPos));
        std::string StrTag;
        std::string StrValue;
        Line >> StrTag >> StrValue;
        std::transform(StrTag.begin(), StrTag.end(), StrTag.begin(), [](unsigned char ChrValue) {
            return static_cast<char>(std::tolower(ChrValue));
        });
        static const char* const ArrTags[] = {"ncols",     "nrows",       "xllcorner", "yllcorner",
                                              "xllcenter", "yllcenter",   "cellsize",  "dx",
                                              "dy",        "nodata_value"};
        if (std::find_if(std::begin(ArrTags), std::end(ArrTags), [&StrTag](const char* PtrTag) {
                return StrTag == PtrTag;
            }) == std::end(ArrTags))
            break;
        MapPairs[StrTag] = StrValue;
        // LngPos moves to the next line's start, and it ends at the body's first line.
        LngPos = LngEnd + 1;
    }
    // cellsize is used when present and dx otherwise; any dy value is never read.
    const std::string StrCell = MapPairs.count("cellsize") ? MapPairs["cellsize"] : MapPairs["dx"];
    // A corner given as written is used as it is. A centre is moved back by half a cell and
    // written with 17 digits, for example xllcenter 10.5 and cellsize 1 give "10".
    const auto Corner = [&MapPairs, &StrCell](const std::string& StrAxis) {
        if (MapPairs.count(StrAxis + "llcorner"))
            return MapPairs[StrAxis + "llcorner"];
        char ArrText[40];
        std::snprintf(ArrText, sizeof ArrText, "%.17g",
                      std::strtod(MapPairs[StrAxis + "llcenter"].c_str(), nullptr) -
                          std::strtod(StrCell.c_str(), nullptr) / 2);
        return std::string(ArrText);
    };
    // The no-data value defaults to the text -9999 when the header has none.
    return "ncols " + MapPairs["ncols"] + "\nnrows " + MapPairs["nrows"] + "\nxllcorner " +
           Corner("x") + "\nyllcorner " + Corner("y") + "\ncellsize " + StrCell +
           "\nNODATA_value " +
           (MapPairs.count("nodata_value") ? MapPairs["nodata_value"] : std::string("-9999")) +
           "\n" + StrText.substr(std::min(LngPos, StrText.size()));
}

// The same extent, cell size, no-data value and cells, bit for bit (any nan equals any nan).
void ExpectSameGrid(const TMap* PtrMap, const TMap* PtrExpected) {
    // Equal dimensions are asserted first, so the cell loop below stays in range for both maps.
    ASSERT_EQ(PtrMap->GetXDim(), PtrExpected->GetXDim());
    ASSERT_EQ(PtrMap->GetYDim(), PtrExpected->GetYDim());
    EXPECT_TRUE(SameBits(PtrMap->GetResolution(), PtrExpected->GetResolution()));
    const auto SameValue = [](double DblA, double DblB) {
        return SameBits(DblA, DblB) || (std::isnan(DblA) && std::isnan(DblB));
    };
    EXPECT_TRUE(SameValue(PtrMap->GetNoData(), PtrExpected->GetNoData()));
    // The edge axes are compared for equality, so the corners and cellsize must come out the same
    // too.
    EXPECT_EQ(Ordinates(PtrMap->GetXAxisInterval(), 'X'),
              Ordinates(PtrExpected->GetXAxisInterval(), 'X'));
    EXPECT_EQ(Ordinates(PtrMap->GetYAxisInterval(), 'Y'),
              Ordinates(PtrExpected->GetYAxisInterval(), 'Y'));
    const std::vector<double> VecCells = Cells(PtrMap);
    const std::vector<double> VecExpected = Cells(PtrExpected);
    for (std::size_t LngI = 0; LngI < VecCells.size(); ++LngI)
        ASSERT_TRUE(SameValue(VecCells[LngI], VecExpected[LngI])) << LngI;
}

TEST(TARCGISFileToolsCorpusTest, LoadsTolerantlyAsTheManifestExpects) {
    const fs::path PthCorpus = CORPUS_DIR;
    std::vector<std::vector<std::string>> VecRows;
    if (!ReadManifest(PthCorpus, VecRows))
        GTEST_SKIP() << "no corpus at " << PthCorpus;
    // Counts the grids that only the tolerant reader takes; at least one is required, so the
    // StrictForm comparison is really exercised.
    int IntOnlyTolerant = 0;
    // Grids written with decimal commas, which the tolerant reader now takes although the
    // manifest records them as refused, and the same grids written with points.
    const std::map<std::string, std::string> MapCommaGrids = {
        {"gdal_pixel_per_line_comma.asc", "gdal_pixel_per_line.asc"}};
    for (const std::vector<std::string>& VecFields : VecRows) {
        // Field 6 is the tolerant outcome, "yes" or "no".
        ASSERT_GE(VecFields.size(), 7u) << VecFields.front();
        SCOPED_TRACE(VecFields[0]);
        const std::string StrPath = (PthCorpus / VecFields[0]).string();
        const auto ItComma = MapCommaGrids.find(VecFields[0]);
        if (ItComma != MapCommaGrids.end()) {
            std::unique_ptr<TMap> PtrMap(TARCGISFileTools::LoadARCGISFileTolerant(StrPath));
            std::unique_ptr<TMap> PtrPoints(
                TARCGISFileTools::LoadARCGISFile((PthCorpus / ItComma->second).string()));
            ExpectSameGrid(PtrMap.get(), PtrPoints.get());
            continue;
        }
        // For a grid the tolerant reader must refuse, any exception with a non-empty message
        // passes.
        if (VecFields[6] != "yes") {
            ASSERT_EQ(VecFields[6], "no");
            try {
                std::unique_ptr<TMap> PtrMap(TARCGISFileTools::LoadARCGISFileTolerant(StrPath));
                ADD_FAILURE() << "loads";
            } catch (const std::exception& E) {
                EXPECT_NE(std::string(E.what()), "");
            }
            continue;
        }
        std::unique_ptr<TMap> PtrMap;
        try {
            PtrMap.reset(TARCGISFileTools::LoadARCGISFileTolerant(StrPath));
        } catch (const std::exception& E) {
            ADD_FAILURE() << E.what();
            continue;
        }
        // A grid the strict reader takes reads the same; any other reads as its strict form.
        std::unique_ptr<TMap> PtrExpected;
        // When the strict reader also takes the file, both readers must agree; otherwise the
        // expected map comes from the file rewritten into the strict form.
        if (VecFields[5] == "yes") {
            PtrExpected.reset(TARCGISFileTools::LoadARCGISFile(StrPath));
        } else {
            ++IntOnlyTolerant;
            const std::string StrStrict = StrictForm(FileText(StrPath));
            // The first 200 characters of the rewritten text appear in the trace, so a failed
            // comparison shows the header that was built.
            SCOPED_TRACE(StrStrict.substr(0, 200));
            PtrExpected = Load(StrStrict);
        }
        ExpectSameGrid(PtrMap.get(), PtrExpected.get());
    }
    EXPECT_GT(IntOnlyTolerant, 0);
}

} // namespace
