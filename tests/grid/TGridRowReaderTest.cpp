#include "grid/TGridRowReader.h"

#include "TestSupport.h"
#include "grid/TGridRowWriter.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const StrEndOfFile = "Unexpected end of file found in TARCGISFileTools::LoadARCGISFile";
const char* const StrInvalidCell =
    "File format error: invalid cell value in TARCGISFileTools::LoadARCGISFile";

// Values go straight into a buffer of the caller's; the end of the input and a token that is no
// number fail where they are met.
TEST(TGridRowReader, FillsTheCallersBufferAndFailsWhereTheBodyFails) {
    std::istringstream In("1 -2.5\n1e3 nan\t-0 7 x");
    TGridTokenizer Tokenizer(In.rdbuf());
    TGridRowReader Rows(Tokenizer);
    double ArrValues[6] = {};
    Rows.ReadValues(ArrValues, 5);
    EXPECT_EQ(ArrValues[0], 1);
    EXPECT_EQ(ArrValues[1], -2.5);
    EXPECT_EQ(ArrValues[2], 1000);
    EXPECT_TRUE(std::isnan(ArrValues[3]));
    EXPECT_TRUE(std::signbit(ArrValues[4]));
    EXPECT_EQ(ArrValues[5], 0);
    EXPECT_EQ(Rows.ReadValue(), 7);
    EXPECT_FAILS_WITH(Rows.ReadValue(), StrInvalidCell);
    EXPECT_FAILS_WITH(Rows.ReadValue(), StrEndOfFile);

    std::istringstream InSkipped("1 2 3 4.5e-1 y");
    TGridTokenizer SkipTokens(InSkipped.rdbuf());
    TGridRowReader Skipped(SkipTokens);
    EXPECT_TRUE(Skipped.SkipValues(4));
    EXPECT_FAILS_WITH(Skipped.SkipValues(1), StrInvalidCell);
    EXPECT_FAILS_WITH(Skipped.SkipValues(1), StrEndOfFile);
    // A check that is told to stop gives up before its next cell.
    std::istringstream InStopped("1 2 3");
    TGridTokenizer StopTokens(InStopped.rdbuf());
    const std::atomic<bool> BlnStop{true};
    EXPECT_FALSE(TGridRowReader(StopTokens).SkipValues(100, &BlnStop));
}

// A cell copied as it stands is written as the value's own text would be; everything else is
// formatted, and the rows come out the same whichever way.
TEST(TGridRowReader, CellsCopiedAsTheyStandReadBackAsFormatted) {
    const std::string StrBody = "7 -9999 -0 0 007 +5 5. 1e2 0.5 1234567 -123456\n";
    std::istringstream In(StrBody);
    TGridTokenizer Tokenizer(In.rdbuf());
    TGridRowReader Rows(Tokenizer);
    std::ostringstream Copied;
    std::ostringstream Formatted;
    TGridRowWriter CopyWriter(Copied);
    TGridRowWriter FormatWriter(Formatted);
    const bool ArrAsWritten[] = {true,  true,  true,  true,  false, false,
                                 false, false, false, false, true};
    for (const bool BlnExpected : ArrAsWritten) {
        double DblValue = 0;
        const char* PtrBegin = nullptr;
        const char* PtrEnd = nullptr;
        const bool BlnAsWritten = Rows.ReadCell(DblValue, PtrBegin, PtrEnd);
        EXPECT_EQ(BlnAsWritten, BlnExpected) << std::string(PtrBegin, PtrEnd);
        if (BlnAsWritten)
            CopyWriter.AppendText(PtrBegin, PtrEnd);
        else
            CopyWriter.AppendValue(DblValue);
        FormatWriter.AppendValue(DblValue);
    }
    CopyWriter.EndRow();
    FormatWriter.EndRow();
    CopyWriter.Flush();
    FormatWriter.Flush();
    EXPECT_EQ(Copied.str(), Formatted.str());
    EXPECT_EQ(Copied.str(), "7 -9999 -0 0 7 5 5 100 0.5 1234567 -123456 \n");
}

// Rows wider than the writer's block come out whole; a stream that failed takes nothing more.
TEST(TGridRowWriter, RowsWiderThanItsBlock) {
    std::ostringstream Out;
    std::string StrExpected;
    {
        TGridRowWriter Rows(Out, ',');
        for (int IntRow = 0; IntRow < 3; ++IntRow) {
            for (int IntI = 0; IntI < 20000; ++IntI) {
                const double DblValue = IntI * 0.25 - IntRow;
                Rows.AppendValue(DblValue);
                StrExpected += TNumberTools::ToText(DblValue) + ",";
            }
            Rows.EndRow();
            StrExpected += "\n";
        }
        Rows.Flush();
    }
    EXPECT_EQ(Out.str(), StrExpected);

    std::ostringstream Failed;
    Failed.setstate(std::ios_base::badbit);
    TGridRowWriter FailedRows(Failed);
    for (int IntI = 0; IntI < 100000; ++IntI)
        FailedRows.AppendValue(IntI);
    FailedRows.Flush();
    EXPECT_TRUE(Failed.str().empty());
}

} // namespace
