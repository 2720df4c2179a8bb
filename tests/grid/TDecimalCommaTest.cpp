// Numbers with a decimal comma, as tools in such locales write grids: the number rule, and the
// tolerant reader taking them in the header and the cells where the strict reader refuses them.

#include "grid/TARCGISFileTools.h"
#include "model/TAxis.h"
#include "model/TMap.h"
#include "model/TPoint.h"
#include "util/TException.h"
#include "util/TNumberTools.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

// ParseDecimalComma takes only tokens with exactly one comma and no point, and reads them as if
// the comma were a point. An exponent may follow, and digits may be missing on one side (",5",
// "5,"). A lone comma, a second separator, trailing text, or a comma after "nan" or after an
// exponent are refused. Tokens with no comma return false, leaving them to the ordinary parser.
TEST(TNumberToolsDecimalComma, OneCommaAndNoPointReadsAsAPoint) {
    const struct {
        const char* PtrToken;
        bool BlnNumber;
        double DblValue;
    } Cases[] = {
        {"1,5", true, 1.5},
        {"-0,25", true, -0.25},
        {"0,100000E+06", true, 100000},
        {",5", true, 0.5},
        {"5,", true, 5},
        {"+1,5e-3", true, 0.0015},
        {"0,1", true, 0.1},
        {"1234567,891011121314", true, 1234567.891011121314},
        {"1,5,0", false, 0},
        {"1.5,0", false, 0},
        {"1,5.0", false, 0},
        {",", false, 0},
        {"", false, 0},
        {"1,5x", false, 0},
        {"nan,", false, 0},
        {"1e5,", false, 0},
        // Tokens without a comma are not this rule's.
        {"1.5", false, 0},
        {"15", false, 0},
    };
    for (const auto& Case : Cases) {
        const std::string StrToken = Case.PtrToken;
        // The -7 sentinel shows that a refused token leaves the output untouched.
        double DblValue = -7;
        EXPECT_EQ(TNumberTools::ParseDecimalComma(StrToken.data(),
                                                  StrToken.data() + StrToken.size(), DblValue),
                  Case.BlnNumber)
            << StrToken;
        EXPECT_EQ(DblValue, Case.BlnNumber ? Case.DblValue : -7) << StrToken;
    }
    // A long token reads to the value its text with a point has.
    const std::string StrLong = "0," + std::string(80, '3') + "1";
    const std::string StrPoint = "0." + std::string(80, '3') + "1";
    double DblComma = 0;
    double DblPoint = 1;
    ASSERT_TRUE(
        TNumberTools::ParseDecimalComma(StrLong.data(), StrLong.data() + StrLong.size(), DblComma));
    ASSERT_TRUE(
        TNumberTools::ParseDouble(StrPoint.data(), StrPoint.data() + StrPoint.size(), DblPoint));
    EXPECT_EQ(DblComma, DblPoint);
}

// Returns the TException message a loader throws, or an empty string if the text loads; any map
// made is freed at once. Taking a function pointer lets both readers be run through one helper,
// since they share the signature TMap*(std::istream&).
std::string Message(TMap* (*PtrLoad)(std::istream&), const std::string& StrText) {
    std::istringstream In(StrText);
    try {
        std::unique_ptr<TMap> PtrMap(PtrLoad(In));
    } catch (const TException& E) {
        return E.what();
    }
    return "";
}

TEST(TARCGISFileToolsDecimalComma, TolerantReaderTakesCommasWhereTheStrictOneRefusesThem) {
    // Capital tags, an exponent, a negative comma value and a comma no-data value, compared
    // against the same grid written with points and read strictly.
    const std::string StrComma = "NCOLS 3\nNROWS 1\nXLLCORNER 0,100000E+06\nYLLCORNER -2,5\n"
                                 "CELLSIZE 0,5\nNODATA_VALUE -9999,0\n1,5 -0,25 -9999\n";
    const std::string StrPoint = "ncols 3\nnrows 1\nxllcorner 100000\nyllcorner -2.5\n"
                                 "cellsize 0.5\nNODATA_value -9999\n1.5 -0.25 -9999\n";
    std::istringstream InComma(StrComma);
    std::istringstream InPoint(StrPoint);
    std::unique_ptr<TMap> PtrComma(TARCGISFileTools::LoadARCGISFileTolerant(InComma));
    std::unique_ptr<TMap> PtrPoint(TARCGISFileTools::LoadARCGISFile(InPoint));
    EXPECT_EQ(PtrComma->GetResolution(), 0.5);
    EXPECT_EQ(PtrComma->GetNoData(), -9999);
    // "0,100000E+06" is 0.1 times 10^6, which is 100000.
    EXPECT_EQ(PtrComma->GetXAxisInterval()->GetPoint(0)->GetX(), 100000);
    EXPECT_EQ(PtrComma->GetYAxisInterval()->GetPoint(1)->GetY(), -2.5);
    for (long LngX = 0; LngX < 3; ++LngX)
        EXPECT_EQ(PtrComma->GetPointVal(LngX, 0), PtrPoint->GetPointVal(LngX, 0)) << LngX;

    // The strict reader refuses a comma in the header and in a cell; the tolerant one refuses
    // what is no number with a comma either.
    const std::string StrHeader =
        "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
    const std::string StrInvalidCell =
        "File format error: invalid cell value in TARCGISFileTools::LoadARCGISFile";
    EXPECT_EQ(Message(TARCGISFileTools::LoadARCGISFile,
                      "ncols 1\nnrows 1\nxllcorner 0,5\nyllcorner 0\ncellsize 1\n"
                      "NODATA_value -9999\n1\n"),
              "File format error: invalid value for xllcorner tag");
    // The strict reader refuses a comma cell; the tolerant one loads the same text without a
    // message.
    EXPECT_EQ(Message(TARCGISFileTools::LoadARCGISFile, StrHeader + "1,5 2\n"), StrInvalidCell);
    EXPECT_EQ(Message(TARCGISFileTools::LoadARCGISFileTolerant, StrHeader + "1,5 2\n"), "");
    // Even the tolerant reader refuses "1,5,0", and the message still names LoadARCGISFile.
    EXPECT_EQ(Message(TARCGISFileTools::LoadARCGISFileTolerant, StrHeader + "1,5,0 2\n"),
              StrInvalidCell);
    // The bad token is the row's second cell, so every cell is checked, not only the first.
    EXPECT_EQ(Message(TARCGISFileTools::LoadARCGISFileTolerant, StrHeader + "2 1.5,0\n"),
              StrInvalidCell);
}

} // namespace
