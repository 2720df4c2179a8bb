// The source's check and the mask's stream split among threads, and the block scanner's
// kernels: the same bytes, the same messages and statuses whatever the command runs with.

#include "app/CommandSupport.h"

#include "grid/TTokenScan.h"

#include <string>
#include <vector>

extern char** environ;

namespace {

const std::string StrInvalid =
    "File format error: invalid cell value in TARCGISFileTools::LoadARCGISFile\n";
const std::string StrEndOfFile =
    "Unexpected end of file found in TARCGISFileTools::LoadARCGISFile\n";

// This process's environment with the entries added.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& VecAdded) {
    std::vector<std::string> VecEnvironment;
    for (char** PtrEntry = environ; *PtrEntry != nullptr; ++PtrEntry)
        VecEnvironment.emplace_back(*PtrEntry);
    VecEnvironment.insert(VecEnvironment.end(), VecAdded.begin(), VecAdded.end());
    return VecEnvironment;
}

class VeilgridThreads : public TCommandTest {
  protected:
    // A source of 2100 x 2100 cells, over 8 MB of text: more than two of the pieces the threads
    // take, so that its check is split; and a small mask on its north-west corner.
    void SetUp() override {
        TCommandTest::SetUp();
        MbrStrHeader = "ncols 2100\nnrows 2100\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
                       "NODATA_value -9999\n";
        const char* const ArrForms[] = {"1", "22", "-3", "4.5", "1e2", "-0.25"};
        MbrStrBody.reserve(12000000);
        for (int IntY = 0; IntY < 2100; ++IntY) {
            for (int IntX = 0; IntX < 2100; ++IntX) {
                MbrStrBody += ArrForms[(IntX + IntY) % 6];
                MbrStrBody += ' ';
            }
            MbrStrBody += '\n';
        }
        WriteFile(Path("mask.asc"), "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 2098\ncellsize 1\n"
                                    "NODATA_value -9999\n1 2 1\n0.5 1 7\n");
    }
    // The run with the arguments before the operands, its output file's bytes after it.
    // The flag and exclude values are VecValues'.
    TRun Run(const std::vector<std::string>& VecOptions,
             const std::vector<std::string>& VecEnvironment, std::string& StrWritten,
             const std::vector<std::string>& VecValues = {"1", "9"}) const {
        std::vector<std::string> VecArgs = VecOptions;
        for (const std::string& StrOperand :
             {Path("mask.asc"), VecValues[0], VecValues[1], Path("source.asc"), Path("out.asc")})
            VecArgs.push_back(StrOperand);
        std::error_code ErrIgnored;
        fs::remove(Path("out.asc"), ErrIgnored);
        const std::vector<std::string> VecFull = EnvironmentWith(VecEnvironment);
        const TRun Result = RunCommand(VecArgs, {}, &VecFull);
        StrWritten = fs::exists(Path("out.asc")) ? ReadFile(Path("out.asc")) : "<none>";
        return Result;
    }
    std::string MbrStrHeader;
    std::string MbrStrBody;
};

TEST_F(VeilgridThreads, OneThreadAndManyGiveTheSameBytesAndTheFirstFailure) {
    // Offsets in the second and in the last piece of 4 MiB.
    const std::size_t LngSecond = 5000000;
    const std::size_t LngLast = MbrStrBody.size() - 1000;
    const auto Spoiled = [this](std::size_t LngAt) {
        std::string StrBody = MbrStrBody;
        StrBody.replace(StrBody.find(' ', LngAt), 1, " x");
        return StrBody;
    };
    const std::string StrShort = MbrStrBody.substr(0, MbrStrBody.size() - 40);
    struct TCase {
        const char* PtrName;
        std::string StrBody;
        std::string StrMessage;
    };
    const TCase Cases[] = {
        {"a valid body", MbrStrBody, ""},
        {"no number in the second piece", Spoiled(LngSecond), StrInvalid},
        {"no number in the last piece", Spoiled(LngLast), StrInvalid},
        {"a body too short", StrShort, StrEndOfFile},
        // The first failure in file order is the one reported.
        {"no number in the second piece of a body too short",
         Spoiled(LngSecond).substr(0, MbrStrBody.size() - 40), StrInvalid},
        {"no number after the body", MbrStrBody + "x\n", ""},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.PtrName);
        WriteFile(Path("source.asc"), MbrStrHeader + Case.StrBody);
        std::string StrOne;
        const TRun One = Run({"--threads", "1"}, {}, StrOne);
        EXPECT_EQ(One.StrOutput, Case.StrMessage);
        EXPECT_EQ(One.IntStatus, Case.StrMessage.empty() ? 0 : 1);
        EXPECT_EQ(StrOne == "<none>", !Case.StrMessage.empty());
        for (const auto& [VecOptions, VecEnvironment] :
             std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
                 {{"--threads", "3"}, {}},
                 {{}, {"VEILGRID_THREADS=4"}},
                 {{"--threads", "1"}, {"VEILGRID_THREADS=4"}}}) {
            std::string StrMany;
            const TRun Many = Run(VecOptions, VecEnvironment, StrMany);
            EXPECT_EQ(Many.StrOutput, One.StrOutput);
            EXPECT_EQ(Many.IntStatus, One.IntStatus);
            EXPECT_EQ(StrMany, StrOne);
        }
    }
}

TEST_F(VeilgridThreads, MaskStreamedByManyThreadsGivesTheSameBytesAndTheFirstFailure) {
    // A mask of 2100 x 2100 cells, over 10 MB of text in many pieces, whose window a source of
    // 1900 x 1500 cells clips on every side: rows and columns are passed over inside pieces, and
    // rows of the result end anywhere in them. Among its cells the mask's no-data value, texts
    // that are not written as they are read, and the values the runs recode.
    const char* const ArrForms[] = {"1", "9", "-9999", "4.5", "1e2", "007", "22", "nan", "-0"};
    std::string StrMask;
    StrMask.reserve(14000000);
    for (int IntY = 0; IntY < 2100; ++IntY) {
        for (int IntX = 0; IntX < 2100; ++IntX) {
            StrMask += ArrForms[(IntX * 7 + IntY) % 9];
            StrMask += IntX % 5 == 0 ? "\t" : " ";
        }
        StrMask += '\n';
    }
    std::string StrSource = "ncols 1900\nnrows 1500\nxllcorner 100\nyllcorner 300\ncellsize 1\n"
                            "NODATA_value -9999\n";
    for (int IntCell = 0; IntCell < 1900 * 1500; ++IntCell)
        StrSource += "5 ";
    WriteFile(Path("source.asc"), StrSource);
    // In the window's rows, about in the middle, and in the last rows, outside it.
    const auto Spoiled = [&StrMask](std::size_t LngAt) {
        std::string StrBody = StrMask;
        StrBody.replace(StrBody.find(' ', LngAt), 1, " x");
        return StrBody;
    };
    const std::size_t LngMiddle = StrMask.size() / 2;
    const std::size_t LngLast = StrMask.size() - 1000;
    const std::size_t LngShort = StrMask.size() - 40;
    struct TCase {
        const char* PtrName;
        std::string StrBody;
        std::string StrMessage;
        bool BlnEveryRule;
    };
    const TCase Cases[] = {
        {"a valid body", StrMask, "", true},
        {"no number after the body", StrMask + "x y\n", "", true},
        {"no number in the window", Spoiled(LngMiddle), StrInvalid, true},
        {"no number after the window", Spoiled(LngLast), StrInvalid, false},
        {"a body too short", StrMask.substr(0, LngShort), StrEndOfFile, false},
        {"no number in a body too short", Spoiled(LngMiddle).substr(0, LngShort), StrInvalid,
         false},
    };
    const std::vector<std::vector<std::string>> VecRules = {
        {"1", "9"}, {"--nodata", "-1", "1", "9"}, {"-9999", "22"}, {"--nodata", "0", "4.5", "1"}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.PtrName);
        WriteFile(Path("mask.asc"), MbrStrHeader + Case.StrBody);
        for (const std::vector<std::string>& VecRule : VecRules) {
            if (&VecRule != &VecRules.front() && !Case.BlnEveryRule)
                break;
            SCOPED_TRACE(VecRule.back());
            const std::vector<std::string> VecOptions(VecRule.begin(), VecRule.end() - 2);
            const std::vector<std::string> VecValues(VecRule.end() - 2, VecRule.end());
            std::vector<std::string> VecOne = VecOptions;
            VecOne.insert(VecOne.end(), {"--threads", "1"});
            std::string StrOne;
            const TRun One = Run(VecOne, {}, StrOne, VecValues);
            EXPECT_EQ(One.StrOutput, Case.StrMessage);
            EXPECT_EQ(StrOne == "<none>", !Case.StrMessage.empty());
            for (const char* PtrThreads : {"2", "3"}) {
                std::vector<std::string> VecMany = VecOptions;
                VecMany.insert(VecMany.end(), {"--threads", PtrThreads});
                std::string StrMany;
                const TRun Many = Run(VecMany, {}, StrMany, VecValues);
                EXPECT_EQ(Many.StrOutput, One.StrOutput);
                EXPECT_EQ(Many.IntStatus, One.IntStatus);
                EXPECT_EQ(StrMany, StrOne);
            }
        }
    }
}

TEST_F(VeilgridThreads, EveryKernelGivesTheSameResult) {
    // The grid masked by itself, so that every cell is streamed and checked, with numbers of
    // the rarer forms among the first cells, then with a token that is no number far in.
    std::string StrBody = MbrStrBody;
    std::size_t LngEighth = 0;
    for (int IntI = 0; IntI < 8; ++IntI)
        LngEighth = StrBody.find(' ', LngEighth) + 1;
    StrBody.replace(0, LngEighth, "nan -inf +4 .5 5. 1E+2 -0 007 ");
    std::string StrSpoiled = StrBody;
    StrSpoiled.replace(StrSpoiled.find(' ', 5000000), 1, " 1-2 ");
    for (const std::string* PtrGrid : {&StrBody, &StrSpoiled}) {
        const std::string& StrGrid = *PtrGrid;
        WriteFile(Path("source.asc"), MbrStrHeader + StrGrid);
        WriteFile(Path("mask.asc"), MbrStrHeader + StrGrid);
        std::string StrBest;
        const TRun Best = Run({}, {}, StrBest);
        EXPECT_EQ(Best.StrOutput, PtrGrid == &StrBody ? "" : StrInvalid);
        for (const auto Kernel :
             {TTokenScan::EKernel::Scalar, TTokenScan::EKernel::Sse2, TTokenScan::EKernel::Avx2}) {
            if (!TTokenScan::IsSupported(Kernel))
                continue;
            const std::string StrName = TTokenScan::GetKernelName(Kernel);
            SCOPED_TRACE(StrName);
            std::string StrWritten;
            const TRun Forced =
                Run({"--threads", "2"}, {"VEILGRID_SCAN_KERNEL=" + StrName}, StrWritten);
            EXPECT_EQ(Forced.StrOutput, Best.StrOutput);
            EXPECT_EQ(Forced.IntStatus, Best.IntStatus);
            EXPECT_EQ(StrWritten, StrBest);
        }
    }
}

TEST_F(VeilgridThreads, ThreadCountIsAWholeNumberOfAtLeastOne) {
    WriteFile(Path("source.asc"), MbrStrHeader + MbrStrBody);
    for (const char* PtrCount : {"0", "x", "2.5", "-1", " 2", "3x"}) {
        SCOPED_TRACE(PtrCount);
        std::string StrWritten;
        const TRun Refused = Run({"--threads", PtrCount}, {}, StrWritten);
        EXPECT_EQ(Refused.IntStatus, 1);
        EXPECT_EQ(Refused.StrOutput,
                  std::string("Thread count is not a whole number: ") + PtrCount + "\n");
        EXPECT_EQ(StrWritten, "<none>");
    }
    // An empty value is none, as for the other options that take one.
    std::string StrNone;
    const TRun Empty = Run({"--threads", ""}, {}, StrNone);
    EXPECT_EQ(Empty.StrOutput, "Option needs a value: --threads\n");
    EXPECT_EQ(StrNone, "<none>");
    // A count beyond the machine's cores, or beyond any use, still runs; so does a value of
    // VEILGRID_THREADS that is no count, which is passed over.
    std::string StrOne;
    ASSERT_EQ(Run({"--threads", "1"}, {}, StrOne).IntStatus, 0);
    for (const auto& [VecOptions, VecEnvironment] :
         std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
             {{"--threads", "99999999999999999999"}, {}}, {{}, {"VEILGRID_THREADS=none"}}}) {
        std::string StrWritten;
        const TRun Run1 = Run(VecOptions, VecEnvironment, StrWritten);
        EXPECT_EQ(Run1.IntStatus, 0);
        EXPECT_EQ(Run1.StrOutput, "");
        EXPECT_EQ(StrWritten, StrOne);
    }
}

} // namespace
