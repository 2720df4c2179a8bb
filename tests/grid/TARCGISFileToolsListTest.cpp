/*
 * Tests loading and writing lists of grid files with TARCGISFileTools, each test working on small
 * grid files in its own temporary folder. The checks cover list order, a name given twice, empty
 * lists, the length and null checks made before any file is written, and stopping at the first
 * file that fails. Returned maps are taken over by Own, and Cells gives a map's values row by row
 * for comparison.
 */
#include "MapFixtures.h"
#include "TestSupport.h"

#include "grid/TARCGISFileTools.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {
using MapFixtures::Cells;
using MapFixtures::MakeMap;
using MapFixtures::Own;

// A fresh directory for the files of one test, removed with everything in it afterwards.
class TARCGISFileToolsListTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& StrName) const { return (MbrDir / StrName).string(); }
    void WriteText(const std::string& StrName, const std::string& StrText) const {
        std::ofstream Out(Path(StrName));
        Out << StrText;
    }

    TTempFolder MbrFolder;
    // A reference into MbrFolder; it must be declared after MbrFolder, since members are
    // initialised in declaration order.
    const std::filesystem::path& MbrDir = MbrFolder.Get();
};

// The two grids differ in shape, corner and no-data value, so each loaded map shows which file it
// came from.
const char* const GridA = "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
                          "NODATA_value -9999\n1 2\n";
const char* const GridB = "ncols 1\nnrows 2\nxllcorner 10\nyllcorner 20\ncellsize 5\n"
                          "NODATA_value -1\n3\n4\n";
} // namespace

TEST_F(TARCGISFileToolsListTest, LoadFileListLoadsEveryFileInOrder) {
    WriteText("a.asc", GridA);
    WriteText("b.asc", GridB);
    auto VecMaps =
        Own(TARCGISFileTools::LoadFileList({Path("b.asc"), Path("a.asc"), Path("b.asc")}));
    ASSERT_EQ(VecMaps.size(), 3u);
    EXPECT_EQ(Cells(*VecMaps[0]), (std::vector<std::vector<double>>{{3}, {4}}));
    EXPECT_EQ(VecMaps[0]->GetNoData(), -1.0);
    EXPECT_EQ(Cells(*VecMaps[1]), (std::vector<std::vector<double>>{{1, 2}}));
    EXPECT_EQ(Cells(*VecMaps[2]), Cells(*VecMaps[0]));
    // The same name twice gives two maps.
    EXPECT_NE(VecMaps[0].get(), VecMaps[2].get());

    // An empty list gives an empty result without touching any file.
    EXPECT_TRUE(TARCGISFileTools::LoadFileList({}).empty());
}

TEST_F(TARCGISFileToolsListTest, LoadFileListEndsAtTheFirstFileThatFails) {
    WriteText("a.asc", GridA);
    // In the first list the missing file stops loading, so the third name is never read. In the
    // second, bad.asc fails first; had missing.asc been opened, its own message would be reported
    // instead.
    WriteText("bad.asc", "NCOLS 2\n");
    // The map of a.asc is released (the leak checker would report it), the last file not read.
    EXPECT_FAILS_WITH(
        Own(TARCGISFileTools::LoadFileList({Path("a.asc"), Path("missing.asc"), Path("a.asc")})),
        "Unable to open file " + Path("missing.asc"));
    EXPECT_FAILS_WITH(
        Own(TARCGISFileTools::LoadFileList({Path("a.asc"), Path("bad.asc"), Path("missing.asc")})),
        "File format error: expected to find ncols tag");
}

TEST_F(TARCGISFileToolsListTest, WriteFileListWritesMapIToFileI) {
    auto PtrA = MakeMap(0, 0, 1, {{1, 2}, {3, 4}});
    // A large corner and values with -9999 and 1e-05 show that the written text keeps them
    // exactly.
    auto PtrB = MakeMap(4512345, -20, 0.5, {{0.1, -9999, 1e-05}});
    TARCGISFileTools::WriteFileList({PtrA.get(), PtrB.get()}, {Path("a.asc"), Path("b.asc")});

    auto VecBack = Own(TARCGISFileTools::LoadFileList({Path("a.asc"), Path("b.asc")}));
    ASSERT_EQ(VecBack.size(), 2u);
    EXPECT_EQ(Cells(*VecBack[0]), Cells(*PtrA));
    EXPECT_EQ(Cells(*VecBack[1]), Cells(*PtrB));
    EXPECT_EQ(VecBack[1]->GetXAxisInterval()->GetPoint(0)->GetX(), 4512345.0);
    EXPECT_EQ(VecBack[1]->GetResolution(), 0.5);
    // The maps given are not changed.
    EXPECT_EQ(Cells(*PtrA), (std::vector<std::vector<double>>{{1, 2}, {3, 4}}));

    // Empty lists write nothing and raise nothing.
    TARCGISFileTools::WriteFileList({}, {});
}

TEST_F(TARCGISFileToolsListTest, WriteFileListChecksTheLengthsBeforeWriting) {
    auto PtrA = MakeMap(0, 0, 1, {{1}});
    auto PtrB = MakeMap(0, 0, 1, {{2}});
    EXPECT_FAILS_WITH(TARCGISFileTools::WriteFileList(
                          {PtrA.get(), PtrB.get()}, {Path("a.asc"), Path("b.asc"), Path("c.asc")}),
                      "Size of map list and filename list do not match in "
                      "TARCGISFileTools::WriteFileList");
    EXPECT_FAILS_WITH(TARCGISFileTools::WriteFileList({PtrA.get()}, {}),
                      "Size of map list and filename list do not match in "
                      "TARCGISFileTools::WriteFileList");
    // A null map anywhere in the list is refused before the maps ahead of it are written.
    EXPECT_FAILS_WITH(
        TARCGISFileTools::WriteFileList({PtrA.get(), nullptr}, {Path("a.asc"), Path("b.asc")}),
        "Map is null in TARCGISFileTools::WriteFileList");
    // The empty folder proves the checks run before anything is written, even in the null case,
    // where a.asc comes first.
    EXPECT_TRUE(std::filesystem::is_empty(MbrDir));
}

TEST_F(TARCGISFileToolsListTest, WriteFileListStopsAtTheFirstFileThatFails) {
    auto PtrA = MakeMap(0, 0, 1, {{1}});
    auto PtrB = MakeMap(0, 0, 1, {{2}});
    auto PtrC = MakeMap(0, 0, 1, {{3}});
    // Opening fails because the folder does not exist: a.asc is already written and c.asc is never
    // attempted.
    const std::string StrNoDir = Path("no-such-dir/b.asc");
    EXPECT_FAILS_WITH(TARCGISFileTools::WriteFileList({PtrA.get(), PtrB.get(), PtrC.get()},
                                                      {Path("a.asc"), StrNoDir, Path("c.asc")}),
                      "Unable to open file " + StrNoDir);
    EXPECT_TRUE(std::filesystem::exists(Path("a.asc")));
    EXPECT_FALSE(std::filesystem::exists(Path("c.asc")));

    // A grid that cannot be written completely is reported; the grids before it stay written.
    EXPECT_FAILS_WITH(
        TARCGISFileTools::WriteFileList({PtrC.get(), PtrB.get()}, {Path("a.asc"), "/dev/full"}),
        "Unable to write file /dev/full");
    // /dev/full can be opened but refuses writes, so the failure comes from writing. a.asc now
    // holds map C's value 3, which shows the grid before it was written completely.
    auto VecBack = Own(TARCGISFileTools::LoadFileList({Path("a.asc")}));
    EXPECT_EQ(Cells(*VecBack[0]), (std::vector<std::vector<double>>{{3}}));
}
