#include "PngSupport.h"
#include "TestSupport.h"

#include "grid/TPngPreview.h"
#include "model/TMap.h"

#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace PngSupport;
using TRows = std::vector<std::vector<double>>;

const double NoValue = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// A map of the given rows (north first) and no-data value; no axes, which the picture ignores.
std::unique_ptr<TMap> GridOf(const TRows& VecRows, double DblNoData = -9999) {
    auto PtrMap = std::make_unique<TMap>(1.0);
    PtrMap->SetNoData(DblNoData);
    for (const auto& VecRow : VecRows)
        PtrMap->AddRow(VecRow);
    return PtrMap;
}

std::string ReadBytes(const std::string& StrFileName) {
    std::ifstream In(StrFileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// A stream buffer that takes nothing: every write fails. Counts the attempts.
class TRefusingBuffer : public std::streambuf {
  public:
    int MbrIntCalls = 0;

  protected:
    int_type overflow(int_type) override {
        ++MbrIntCalls;
        return traits_type::eof();
    }
};

// A fresh folder for the pictures of one test, removed with everything in it afterwards.
class TPngPreviewTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& StrName) const { return (MbrDir / StrName).string(); }
    // WriteMap's picture of VecRows, decoded.
    TPicture Draw(const TRows& VecRows, double DblNoData = -9999, long LngMaxSize = 1024) const {
        auto PtrMap = GridOf(VecRows, DblNoData);
        TPngPreview::WriteMap(PtrMap.get(), Path("p.png"), LngMaxSize);
        return ReadPicture(Path("p.png"));
    }

    TTempFolder MbrFolder;
    const std::filesystem::path& MbrDir = MbrFolder.Get();
};

// Six by four cells drawn at most three pixels wide: three by two pixels of two by two cells.
// The block means are 1, 10, none (top) and 5.5, 10, 1 (bottom); the cells reach from 0 to 19.
const TRows Blocks = {{0, 2, 10, -9999, -9999, -9999},
                      {0, 2, -9999, -9999, -9999, -9999},
                      {5, 6, 19, 1, 1, 1},
                      {5, 6, -9999, NoValue, 1, 1}};

} // namespace

TEST_F(TPngPreviewTest, OneCellPerPixelColoursTheRangeAndLeavesNoDataClear) {
    // The map's own no-data value (-1 here) is clear; -9999 would be data.
    const TPicture Picture = Draw({{0, 2, -1}, {1, NoValue, 0}}, -1);
    EXPECT_EQ(Picture.IntColourType, PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(Picture.IntBitDepth, 8);
    EXPECT_EQ(Picture.Pixels(), (TPixels{{First, Last, Clear}, {Middle, Clear, First}}));
    EXPECT_EQ(Picture.Range(), "0 2");
    EXPECT_NE(Picture.Texts.at("Description").find("3 x 2 cells in 3 x 2 pixels"),
              std::string::npos);
}

TEST_F(TPngPreviewTest, LargerGridShowsTheMeanOfEachBlocksDataCells) {
    // Top middle: only the one data cell counts, 10, not 10 / 4. Bottom middle: no-data and NaN
    // stay out of the mean of 19 and 1.
    const TPicture Picture = Draw(Blocks, -9999, 3);
    EXPECT_EQ(Picture.Pixels(), (TPixels{{First, Last, Clear}, {Middle, Last, First}}));
    // The ramp runs over the block means, not over the cells.
    EXPECT_EQ(Picture.Range(), "1 10");
}

TEST_F(TPngPreviewTest, UnevenBlocksTakeWholeCells) {
    // Five cells in two pixels: cells 0-2 and 3-4, whether along a row or down a column.
    const TPicture Row = Draw({{1, 2, 3, 10, 20}}, -9999, 2);
    EXPECT_EQ(Row.Pixels(), (TPixels{{First, Last}}));
    EXPECT_EQ(Row.Range(), "2 15");
    const TPicture Column = Draw({{1}, {2}, {3}, {10}, {20}}, -9999, 2);
    EXPECT_EQ(Column.Pixels(), (TPixels{{First}, {Last}}));
    EXPECT_EQ(Column.Range(), "2 15");
}

TEST_F(TPngPreviewTest, DefaultSizeBoundsTheLongerSide) {
    // 2050 columns of their own index: 1024 pixels of two or three cells, the first holding
    // cells 0 to 2, the last cells 2048 and 2049.
    TRows VecRows(3, std::vector<double>(2050));
    for (auto& VecRow : VecRows)
        for (std::size_t LngX = 0; LngX < VecRow.size(); ++LngX)
            VecRow[LngX] = static_cast<double>(LngX);
    const TPicture Picture = Draw(VecRows);
    ASSERT_EQ(Picture.Width, 1024u);
    ASSERT_EQ(Picture.Height, 1u);
    EXPECT_EQ(Picture.At(0, 0), First);
    EXPECT_EQ(Picture.At(1023, 0), Last);
    EXPECT_EQ(Picture.Range(), "1 2048.5");
}

TEST(TPngPreviewSizeTest, PictureKeepsTheGridsProportions) {
    struct TCase {
        const char* Name;
        long LngXDim, LngYDim, LngMaxSize, LngWidth, LngHeight;
    };
    const TCase Cases[] = {
        {"smaller than the limit", 3, 2, 1024, 3, 2},
        {"at the limit", 1024, 1024, 1024, 1024, 1024},
        {"one beyond the limit", 1025, 1, 1024, 1024, 1},
        {"shorter side rounded up", 3000, 2000, 1024, 1024, 683},
        {"shorter side rounded down", 2000, 3001, 1024, 682, 1024},
        {"shorter side at least one pixel", 10, 5000, 100, 1, 100},
        {"no cells", 0, 0, 1024, 1, 1},
        {"no rows", 4, 0, 1024, 4, 1},
        {"largest grid, one pixel", 2147483647, 2147483647, 1, 1, 1},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TPngPreview Preview(Case.LngXDim, Case.LngYDim, -9999, Case.LngMaxSize);
        EXPECT_EQ(Preview.GetWidth(), Case.LngWidth);
        EXPECT_EQ(Preview.GetHeight(), Case.LngHeight);
    }
}

TEST_F(TPngPreviewTest, OneValueIsOneColour) {
    const TPicture Picture = Draw({{7, 7}, {-9999, 7}});
    EXPECT_EQ(Picture.Pixels(), (TPixels{{First, First}, {Clear, First}}));
    EXPECT_EQ(Picture.Range(), "7 7");
}

TEST_F(TPngPreviewTest, InfinitiesTakeTheRampEndsOutsideTheRange) {
    const TPicture Picture = Draw({{-Inf, 0, 1, Inf}});
    EXPECT_EQ(Picture.Pixels(), (TPixels{{First, First, Last, Last}}));
    EXPECT_EQ(Picture.Range(), "0 1");

    // A block with +inf shows +inf; one with both infinities has no mean and is clear. Without
    // a finite value there is no range to give.
    const TPicture Mixed = Draw({{Inf, 5, Inf, -Inf}}, -9999, 2);
    EXPECT_EQ(Mixed.Pixels(), (TPixels{{Last, Clear}}));
    EXPECT_EQ(Mixed.Range(), "none");

    // A range wider than the largest double still puts its middle in the middle.
    const TPicture Wide = Draw({{-1e308, 0, 1e308}});
    EXPECT_EQ(Wide.Pixels(), (TPixels{{First, Middle, Last}}));
    EXPECT_EQ(Wide.Range(), "-1e+308 1e+308");
}

TEST_F(TPngPreviewTest, RowByRowGivesWhatWriteMapWrites) {
    auto PtrMap = GridOf(Blocks);
    TPngPreview::WriteMap(PtrMap.get(), Path("map.png"), 3);

    TPngPreview Preview(6, 4, -9999, 3);
    for (const auto& VecRow : Blocks)
        Preview.AddRow(VecRow.data());
    std::ostringstream Out;
    Preview.Write(Out);
    EXPECT_EQ(Out.str(), ReadBytes(Path("map.png")));

    EXPECT_FAILS_WITH(Preview.AddRow(Blocks[0].data()), "Too many rows in TPngPreview::AddRow");
    // The refused row changed nothing.
    std::ostringstream Again;
    Preview.Write(Again);
    EXPECT_EQ(Again.str(), Out.str());

    TPngPreview Partial(6, 4, -9999, 3);
    Partial.AddRow(Blocks[0].data());
    EXPECT_FAILS_WITH(Partial.AddRow(nullptr), "Row is null in TPngPreview::AddRow");
    std::ostringstream Unused;
    EXPECT_FAILS_WITH(Partial.Write(Unused), "Rows are missing in TPngPreview::Write");

    // A row without columns is never read: the data of an empty row may be null.
    TPngPreview NoColumns(0, 2, -9999);
    NoColumns.AddRow(nullptr);
    NoColumns.AddRow(nullptr);
    std::ostringstream Empty;
    NoColumns.Write(Empty);
    EXPECT_FALSE(Empty.str().empty());
}

TEST(TPngPreviewStreamTest, FailedStreamEndsTheEncodingInItsState) {
    const double ArrRow[] = {1, 2};
    TPngPreview Preview(2, 1, -9999);
    Preview.AddRow(ArrRow);

    TRefusingBuffer Refusing;
    std::ostream Out(&Refusing);
    EXPECT_NO_THROW(Preview.Write(Out));
    EXPECT_TRUE(Out.bad());
    EXPECT_EQ(Refusing.MbrIntCalls, 1);

    // A stream that throws on failure does not throw through the encoder either.
    std::ostream Throwing(&Refusing);
    Throwing.exceptions(std::ios::badbit);
    EXPECT_NO_THROW(Preview.Write(Throwing));
    EXPECT_TRUE(Throwing.bad());
}

TEST_F(TPngPreviewTest, RefusedArgumentsAndFailedWritesLeaveNoPicture) {
    auto PtrMap = GridOf({{1, 2}});
    EXPECT_FAILS_WITH(TPngPreview::WriteMap(nullptr, Path("p.png")),
                      "Map is null in TPngPreview::WriteMap");
    EXPECT_FAILS_WITH(TPngPreview::WriteMap(PtrMap.get(), Path("p.png"), 0),
                      "Preview size must be at least 1 in TPngPreview::WriteMap");
    const std::string StrMissing = Path("missing/p.png");
    EXPECT_FAILS_WITH(TPngPreview::WriteMap(PtrMap.get(), StrMissing),
                      "Unable to open file " + StrMissing);
    // Nothing was left in the folder, not even a temporary file.
    EXPECT_TRUE(std::filesystem::is_empty(MbrDir));
    EXPECT_FAILS_WITH(TPngPreview::WriteMap(PtrMap.get(), "/dev/full"),
                      "Unable to write file /dev/full");

    EXPECT_FAILS_WITH(TPngPreview(-1, 2, -9999),
                      "Dimensions must not be negative in TPngPreview::TPngPreview");
    EXPECT_FAILS_WITH(TPngPreview(2147483648L, 1, -9999),
                      "Dimensions are too large in TPngPreview::TPngPreview");
    EXPECT_FAILS_WITH(TPngPreview(2, 2, -9999, 0),
                      "Preview size must be at least 1 in TPngPreview::TPngPreview");
}

TEST_F(TPngPreviewTest, WriteCutShortByTheFileSizeLimitKeepsTheOldPicture) {
    const std::string StrFile = Path("p.png");
    {
        std::ofstream Out(StrFile, std::ios::binary);
        Out << "old picture";
    }
    // Cells that do not compress: their picture is far beyond the limit of the child below.
    TRows VecRows(200, std::vector<double>(200));
    unsigned LngState = 1;
    for (auto& VecRow : VecRows)
        for (double& DblCell : VecRow)
            DblCell = static_cast<double>((LngState = LngState * 1103515245u + 12345u) >> 8);
    auto PtrMap = GridOf(VecRows);

    const pid_t IntChild = fork();
    ASSERT_GE(IntChild, 0);
    if (IntChild == 0) {
        // A real file size limit; the write past it fails with EFBIG instead of a signal.
        const rlimit Limit = {4096, 4096};
        std::signal(SIGXFSZ, SIG_IGN);
        int IntStatus = 2;
        if (setrlimit(RLIMIT_FSIZE, &Limit) == 0) {
            try {
                TPngPreview::WriteMap(PtrMap.get(), StrFile);
                IntStatus = 3;
            } catch (const std::exception& E) {
                IntStatus = std::string(E.what()) == "Unable to write file " + StrFile ? 0 : 4;
            }
        }
        _exit(IntStatus);
    }
    int IntStatus = 0;
    ASSERT_EQ(waitpid(IntChild, &IntStatus, 0), IntChild);
    ASSERT_TRUE(WIFEXITED(IntStatus));
    EXPECT_EQ(WEXITSTATUS(IntStatus), 0) << "2: no limit, 3: no failure, 4: another message";
    EXPECT_TRUE(ReadBytes(StrFile) == "old picture");
    // No temporary file stayed beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(MbrDir),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(TPngPreviewTest, GridWithoutCellsGivesAClearPicture) {
    auto PtrMap = std::make_unique<TMap>(1.0, 0, 3);
    TPngPreview::WriteMap(PtrMap.get(), Path("p.png"));
    const TPicture Picture = ReadPicture(Path("p.png"));
    EXPECT_EQ(Picture.Pixels(), (TPixels{{Clear}, {Clear}, {Clear}}));
    EXPECT_EQ(Picture.Range(), "none");
}
