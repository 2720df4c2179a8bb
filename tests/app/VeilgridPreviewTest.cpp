// The command's picture of its result (--preview, --preview-size), decoded with libpng, and what
// a failed run leaves: neither the picture nor the grid.

#include "PngSupport.h"
#include "app/CommandSupport.h"

#include <sys/resource.h>

#include <string>
#include <vector>

namespace {

using namespace PngSupport;

std::string Header(long LngXDim, long LngYDim, const std::string& StrNoData = "-9999",
                   const std::string& StrCellSize = "1") {
    return "ncols " + std::to_string(LngXDim) + "\nnrows " + std::to_string(LngYDim) +
           "\nxllcorner 0\nyllcorner 0\ncellsize " + StrCellSize + "\nNODATA_value " + StrNoData +
           "\n";
}

// Six by four cells: at three pixels wide, blocks of two by two whose means are 1, 10, none (top)
// and 5.5, 10, 1 (bottom).
const std::string StrBlocks = Header(6, 4) + "0 2 10 -9999 -9999 -9999\n"
                                             "0 2 -9999 -9999 -9999 -9999\n"
                                             "5 6 19 1 1 1\n"
                                             "5 6 -9999 nan 1 1\n";

class VeilgridPreview : public TCommandTest {
  protected:
    // Runs the command on mask.asc as mask and source with the options before the operands.
    TRun RunOn(std::vector<std::string> VecArgs, const std::string& StrFlag,
               const std::string& StrExclude, const std::string& StrOut) const {
        for (const std::string& StrOperand :
             {Path("mask.asc"), StrFlag, StrExclude, Path("mask.asc"), StrOut})
            VecArgs.push_back(StrOperand);
        return RunCommand(VecArgs);
    }
};

TEST_F(VeilgridPreview, PictureShowsTheResultAsWritten) {
    // The result's no-data value is the mask's (7): the recoded cell becomes no-data and clear,
    // and the no-data cell of the mask stays clear.
    WriteFile(Path("mask.asc"), Header(3, 2, "7") + "0 2 5\n1 7 0\n");
    const TRun Plain = RunOn({}, "5", "7", Path("plain.asc"));
    ASSERT_EQ(Plain.IntStatus, 0);
    const TRun Run = RunOn({"--preview", Path("out.png")}, "5", "7", Path("out.asc"));
    EXPECT_EQ(Run.StrOutput, "");
    EXPECT_EQ(Run.IntStatus, 0);
    // The grid is the one written without the picture.
    EXPECT_EQ(ReadFile(Path("out.asc")), ReadFile(Path("plain.asc")));
    const TPicture Picture = ReadPicture(Path("out.png"));
    EXPECT_EQ(Picture.IntColourType, PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(Picture.Pixels(), (TPixels{{First, Last, Clear}, {Middle, Clear, First}}));
    EXPECT_EQ(Picture.Range(), "0 2");
    EXPECT_EQ(Files(), (std::vector<std::string>{"mask.asc", "out.asc", "out.png", "plain.asc"}));
}

TEST_F(VeilgridPreview, PreviewSizeBoundsTheLongerSide) {
    WriteFile(Path("mask.asc"), StrBlocks);
    struct TCase {
        const char* Name;
        std::vector<std::string> VecOptions;
        png_uint_32 Width, Height;
        std::string StrRange;
    };
    const TCase Cases[] = {
        {"one pixel per cell by default", {"--preview", Path("out.png")}, 6, 4, "0 19"},
        {"blocks of cells, the size first",
         {"--preview-size", "3", "--preview", Path("out.png")},
         3,
         2,
         "1 10"},
        {"the last size counts",
         {"--preview", Path("out.png"), "--preview-size", "1024", "--preview-size", "3"},
         3,
         2,
         "1 10"},
        // The mean of all 15 data cells, 60 / 15.
        {"one pixel", {"--preview", Path("out.png"), "--preview-size", "1"}, 1, 1, "4 4"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TRun Run = RunOn(Case.VecOptions, "1e30", "0", Path("out.asc"));
        EXPECT_EQ(Run.StrOutput, "");
        EXPECT_EQ(Run.IntStatus, 0);
        const TPicture Picture = ReadPicture(Path("out.png"));
        EXPECT_EQ(Picture.Width, Case.Width);
        EXPECT_EQ(Picture.Height, Case.Height);
        EXPECT_EQ(Picture.Range(), Case.StrRange);
        // Each block shows the mean of its data cells; one without any is clear.
        if (Case.Width == 3) {
            EXPECT_EQ(Picture.Pixels(), (TPixels{{First, Last, Clear}, {Middle, Last, First}}));
        }
    }

    // 2050 columns by default: 1024 pixels, blocks of two or three cells.
    std::string StrWide = Header(2050, 2);
    for (int IntRow = 0; IntRow < 2; ++IntRow) {
        for (int IntX = 0; IntX < 2050; ++IntX)
            StrWide += std::to_string(IntX) + " ";
        StrWide += "\n";
    }
    WriteFile(Path("mask.asc"), StrWide);
    ASSERT_EQ(RunOn({"--preview", Path("out.png")}, "-1", "0", Path("out.asc")).IntStatus, 0);
    const TPicture Wide = ReadPicture(Path("out.png"));
    EXPECT_EQ(Wide.Width, 1024u);
    EXPECT_EQ(Wide.Height, 1u);
    EXPECT_EQ(Wide.Range(), "1 2048.5");
}

TEST_F(VeilgridPreview, OptionMistakesAreReportedBeforeAnythingIsRead) {
    // The mask is missing: each message comes before it would be opened.
    const std::string StrOut = Path("out.asc");
    const std::string StrSize = "Preview size is not a whole number of at least 1: ";
    struct TCase {
        std::vector<std::string> VecOptions;
        std::string StrExpected;
    };
    const TCase Cases[] = {
        {{"--preview-size", "0", "--preview", "p.png"}, StrSize + "0"},
        {{"--preview-size", "-3", "--preview", "p.png"}, StrSize + "-3"},
        {{"--preview-size", "+3", "--preview", "p.png"}, StrSize + "+3"},
        {{"--preview-size", " 3", "--preview", "p.png"}, StrSize + " 3"},
        {{"--preview-size", "1.5", "--preview", "p.png"}, StrSize + "1.5"},
        {{"--preview-size", "3x", "--preview", "p.png"}, StrSize + "3x"},
        {{"--preview-size", "9223372036854775808", "--preview", "p.png"},
         StrSize + "9223372036854775808"},
        {{"--preview-size", "", "--preview", "p.png"}, "Option needs a value: --preview-size"},
        {{"--preview", ""}, "Option needs a value: --preview"},
        {{"--preview-size", "4"}, "Option --preview-size needs --preview"},
        {{"--preview", StrOut}, "Preview file is the output file: " + StrOut},
        // The same file by another name, whether it exists or not.
        {{"--preview", Path("./out.asc")}, "Preview file is the output file: " + Path("./out.asc")},
    };
    for (const bool BlnExisting : {false, true}) {
        if (BlnExisting)
            WriteFile(StrOut, "old\n");
        for (const auto& Case : Cases) {
            SCOPED_TRACE(Case.StrExpected);
            const TRun Run = RunOn(Case.VecOptions, "1", "0", StrOut);
            EXPECT_EQ(Run.StrOutput, Case.StrExpected + "\n");
            EXPECT_EQ(Run.IntStatus, 1);
        }
        EXPECT_EQ(Files(),
                  BlnExisting ? std::vector<std::string>{"out.asc"} : std::vector<std::string>{});
    }
    // An option without its value, as the last argument.
    for (const char* PtrOption : {"--preview", "--preview-size"}) {
        const TRun Run = RunCommand({PtrOption});
        EXPECT_EQ(Run.StrOutput, std::string("Option needs a value: ") + PtrOption + "\n");
        EXPECT_EQ(Run.IntStatus, 1);
    }
}

TEST_F(VeilgridPreview, FailedRunLeavesNeitherPictureNorGrid) {
    const std::string StrGood = Header(2, 2) + "1 2\n3 4\n";
    WriteFile(Path("good.asc"), StrGood);
    WriteFile(Path("coarse.asc"), Header(2, 2, "-9999", "2") + "1 2\n3 4\n");
    // A cell that fails only after both outputs were opened and the rows began to stream.
    WriteFile(Path("badend.asc"), Header(2, 2) + "1 2\n3 x\n");
    WriteFile(Path("one.asc"), Header(1, 1) + "1\n");
    const std::string StrOldGrid = "old grid\n";
    const std::string StrOldPicture = "old picture";
    // The grid of one cell takes less than the limit, its picture, with its header and text
    // chunks, more.
    const auto FncSmallFiles = [] {
        const struct rlimit Limit { 200, 200 };
        setrlimit(RLIMIT_FSIZE, &Limit);
    };
    struct TCase {
        const char* Name;
        std::string StrMask, StrSource, StrOut, StrPicture, StrExpected;
        bool BlnLimited = false;
    };
    const TCase Cases[] = {
        {"missing source", Path("good.asc"), Path("missing.asc"), Path("old.asc"), Path("old.png"),
         "Unable to open file " + Path("missing.asc")},
        {"cell sizes differ", Path("good.asc"), Path("coarse.asc"), Path("old.asc"),
         Path("old.png"), "Resolution of the mask does not match resolution of the source map"},
        {"cell that fails while streaming", Path("badend.asc"), Path("good.asc"), Path("old.asc"),
         Path("old.png"), "File format error: invalid cell value in "},
        {"grid in a missing folder", Path("good.asc"), Path("good.asc"), Path("missing/out.asc"),
         Path("old.png"), "Unable to open file " + Path("missing/out.asc")},
        {"picture in a missing folder", Path("good.asc"), Path("good.asc"), Path("old.asc"),
         Path("missing/p.png"), "Unable to open file " + Path("missing/p.png")},
        {"picture under a file", Path("good.asc"), Path("good.asc"), Path("old.asc"),
         Path("good.asc/p.png"), "Unable to open file " + Path("good.asc/p.png")},
        {"picture beyond the file size limit", Path("one.asc"), Path("one.asc"), Path("old.asc"),
         Path("old.png"), "Unable to write file " + Path("old.png"), true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        WriteFile(Path("old.asc"), StrOldGrid);
        WriteFile(Path("old.png"), StrOldPicture);
        const TRun Run = RunCommand(
            {"--preview", Case.StrPicture, Case.StrMask, "1", "0", Case.StrSource, Case.StrOut},
            Case.BlnLimited ? std::function<void()>(FncSmallFiles) : nullptr);
        EXPECT_EQ(Run.StrOutput.rfind(Case.StrExpected, 0), 0u) << Run.StrOutput;
        EXPECT_EQ(Run.IntStatus, 1);
        EXPECT_EQ(ReadFile(Path("old.asc")), StrOldGrid);
        EXPECT_EQ(ReadFile(Path("old.png")), StrOldPicture);
        // No new file, no temporary file.
        EXPECT_EQ(Files(), (std::vector<std::string>{"badend.asc", "coarse.asc", "good.asc",
                                                     "old.asc", "old.png", "one.asc"}));
        if (Case.BlnLimited) {
            // Under the same limit the grid alone is written, so the picture was what failed.
            const TRun Alone =
                RunCommand({Case.StrMask, "1", "0", Case.StrSource, Case.StrOut}, FncSmallFiles);
            EXPECT_EQ(Alone.IntStatus, 0) << Alone.StrOutput;
            EXPECT_NE(ReadFile(Path("old.asc")), StrOldGrid);
        }
    }
}

TEST_F(VeilgridPreview, DescriptorGetsThePictureOnlyWhenTheRunSucceeds) {
    WriteFile(Path("mask.asc"), Header(2, 1) + "1 2\n");
    const TRun Run = RunOn({"--preview", "/dev/stdout"}, "1", "0", Path("out.asc"));
    EXPECT_EQ(Run.IntStatus, 0);
    EXPECT_EQ(Run.StrOutput.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_TRUE(fs::exists(Path("out.asc")));

    const TRun Failed = RunCommand(
        {"--preview", "/dev/stdout", Path("mask.asc"), "1", "0", Path("missing.asc"), "o.asc"});
    EXPECT_EQ(Failed.StrOutput, "Unable to open file " + Path("missing.asc") + "\n");
    EXPECT_EQ(Failed.IntStatus, 1);
}

} // namespace
