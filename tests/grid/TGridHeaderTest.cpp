/*
 * Runs TGridHeader directly on a TGridTokenizer built over a string stream, with no map loaded.
 * The cases check four things: strict and tolerant reads give the same geometry, and writing that
 * geometry back reproduces the strict text; centre tags become corners; both loaders refuse cell
 * edges that are not distinct finite doubles; ParseCount takes only whole counts in range. The
 * tokenizer reads from the stream's buffer, so each header read needs its stream to live until the
 * read is done.
 */
#include "grid/TGridHeader.h"

#include "TestSupport.h"
#include "grid/TARCGISFileTools.h"
#include "grid/TGridTokenizer.h"

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

namespace {

bool ParseCount(const std::string& StrToken, long& LngValue) {
    // The copy has exactly the token's length and no terminating null, so ParseCount can rely only
    // on the end pointer; for the empty token the buffer has zero size.
    std::unique_ptr<char[]> PtrCopy(new char[StrToken.size()]);
    std::memcpy(PtrCopy.get(), StrToken.data(), StrToken.size());
    return TGridHeader::ParseCount(PtrCopy.get(), PtrCopy.get() + StrToken.size(), LngValue);
}

TGridHeader ReadFrom(const std::string& StrText, bool BlnTolerant) {
    std::istringstream In(StrText);
    TGridTokenizer Tokenizer(In.rdbuf());
    return BlnTolerant ? TGridHeader::ReadTolerant(Tokenizer) : TGridHeader::Read(Tokenizer);
}

TEST(TGridHeader, ReadsTheSixValuesAndWritesThemBack) {
    const std::string StrText = "ncols 3\nnrows 2\nxllcorner      0.5\nyllcorner      -10\n"
                                "cellsize 0.25\nNODATA_value -1\n";
    // Both readers must give the same geometry and write back the same strict text.
    for (const bool BlnTolerant : {false, true}) {
        SCOPED_TRACE(BlnTolerant ? "tolerant" : "strict");
        // The body follows the header so that the token ending the header is a cell.
        const TGridHeader Header = ReadFrom(StrText + "1 2 3 4 5 6\n", BlnTolerant);
        const TGridGeometry Geometry = Header.Geometry();
        EXPECT_EQ(Geometry.GetXDim(), 3);
        EXPECT_EQ(Geometry.GetYDim(), 2);
        EXPECT_EQ(Geometry.GetWest(), 0.5);
        EXPECT_EQ(Geometry.GetSouth(), -10);
        EXPECT_EQ(Geometry.GetCellSize(), 0.25);
        // North = south + nrows × cell size = -10 + 2 × 0.25 = -9.5.
        EXPECT_EQ(Geometry.GetNorth(), -9.5);
        std::string StrWritten;
        TGridHeader::Of(Geometry, Header.MbrDblNoData).AppendTo(StrWritten);
        // The round trip reproduces the input byte for byte, including the padding after the
        // corner tags, even when the tolerant reader read it.
        EXPECT_EQ(StrWritten, StrText);
    }
}

// A centre header is read as the corner half a cell from it.
TEST(TGridHeader, TolerantCentresBecomeCorners) {
    const TGridHeader Header =
        ReadFrom("NCOLS 1 NROWS 1 XLLCENTER 10 YLLCENTER 20 CELLSIZE 4 NODATA_VALUE 0 7\n", true);
    // The corners are the centres less half of cell size 4: 10 - 2 = 8 and 20 - 2 = 18.
    EXPECT_EQ(Header.MbrDblXll, 8);
    EXPECT_EQ(Header.MbrDblYll, 18);
}

// Cells too small for their coordinates, or edges beyond the doubles, are refused by both readers,
// each naming itself; a grid of distinct cells at the limits loads.
TEST(TGridHeader, BothReadersRefuseCellsThatAreNotDistinct) {
    const char* const StrStrict =
        "File format error: cell edges are not distinct finite numbers in "
        "TARCGISFileTools::LoadARCGISFile";
    const char* const StrTolerant =
        "File format error: cell edges are not distinct finite numbers in "
        "TARCGISFileTools::LoadARCGISFileTolerant";
    // At 1e16 adjacent doubles are 2 apart, so adding cell size 1 leaves an edge unchanged; at
    // 1e15 they are 0.125 apart and the edges stay distinct. Adding 4.9e-324 to 1 changes nothing.
    // 1.7e308 + 4 × 1e307 = 2.1e308 exceeds the largest double, while 1.6e308 + 1e307 = 1.7e308
    // still fits.
    const struct {
        const char* PtrName;
        std::string StrHeader;
        bool BlnRefused;
    } Cases[] = {
        {"corner 1e16, cell size 1",
         "ncols 4 nrows 1 xllcorner 1e16 yllcorner 0 cellsize 1 NODATA_value -9999", true},
        {"corner 1e15, cell size 1",
         "ncols 4 nrows 1 xllcorner 1e15 yllcorner 0 cellsize 1 NODATA_value -9999", false},
        {"subnormal cell size",
         "ncols 4 nrows 1 xllcorner 1 yllcorner 0 cellsize 4.9e-324 NODATA_value -9999", true},
        {"east edge beyond the doubles",
         "ncols 4 nrows 1 xllcorner 1.7e308 yllcorner 0 cellsize 1e307 NODATA_value -9999", true},
        {"north edge beyond the doubles",
         "ncols 1 nrows 4 xllcorner 0 yllcorner 1.7e308 cellsize 1e307 NODATA_value -9999", true},
        {"last edge just finite",
         "ncols 1 nrows 1 xllcorner 1.6e308 yllcorner 0 cellsize 1e307 NODATA_value -9999", false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.PtrName);
        const std::string StrGrid = Case.StrHeader + "\n1 2 3 4\n";
        std::istringstream InStrict(StrGrid);
        std::istringstream InTolerant(StrGrid);
        if (Case.BlnRefused) {
            EXPECT_FAILS_WITH(std::unique_ptr<TMap>(TARCGISFileTools::LoadARCGISFile(InStrict)),
                              StrStrict);
            EXPECT_FAILS_WITH(
                std::unique_ptr<TMap>(TARCGISFileTools::LoadARCGISFileTolerant(InTolerant)),
                StrTolerant);
        } else {
            EXPECT_NO_THROW(std::unique_ptr<TMap>(TARCGISFileTools::LoadARCGISFile(InStrict)));
            EXPECT_NO_THROW(
                std::unique_ptr<TMap>(TARCGISFileTools::LoadARCGISFileTolerant(InTolerant)));
        }
    }
    // A centre whose corner lies beyond the doubles.
    std::istringstream InCentre(
        "ncols 1 nrows 1 xllcenter -1.79e308 yllcenter 0 cellsize 1e308 nodata_value 0\n5\n");
    // The corner is -1.79e308 - 0.5e308 = -2.29e308, beyond the doubles, so the centre shift must
    // itself be checked.
    EXPECT_FAILS_WITH(std::unique_ptr<TMap>(TARCGISFileTools::LoadARCGISFileTolerant(InCentre)),
                      StrTolerant);
}

// Accepted counts have an optional sign, any leading zeros and "-0", up to 2147483647. Anything
// beyond that, negative, fractional, in exponent form or with surrounding spaces is refused, and
// the -7 sentinel shows a refused count leaves the value untouched.
TEST(TGridHeader, ParseCountAcceptsOnlyWholeNumbersInRange) {
    struct TCountCase {
        const char* PtrToken;
        bool BlnValid;
        long LngExpected;
    };
    const TCountCase Cases[] = {
        {"0", true, 0},
        {"-0", true, 0},
        {"+3", true, 3},
        {"007", true, 7},
        {"2147483647", true, 2147483647},
        {"00000000000000000000000012", true, 12},
        {"2147483648", false, 0},
        {"99999999999999999999999999", false, 0},
        {"-1", false, 0},
        {"1.5", false, 0},
        {"1e3", false, 0},
        {"abc", false, 0},
        {"", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"+-1", false, 0},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.PtrToken);
        long LngValue = -7;
        EXPECT_EQ(ParseCount(Case.PtrToken, LngValue), Case.BlnValid);
        EXPECT_EQ(LngValue, Case.BlnValid ? Case.LngExpected : -7);
    }
}

} // namespace
