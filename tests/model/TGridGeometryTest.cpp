/*
 * Checks that TGridGeometry, built from column and row counts, west and south corner and cell
 * size, yields exactly the coordinates a loaded grid map ends up with. It also checks whether
 * cells are distinct and whether two grids line up. LoadGrid writes a text grid header and values
 * from a THeaderCase into a stream and loads it through TARCGISFileTools. GeometryOf builds the
 * geometry from the same numbers, so the two can be compared double for double.
 */
#include "TestSupport.h"

#include "MapFixtures.h"
#include "grid/TARCGISFileTools.h"
#include "model/TGridGeometry.h"
#include "ops/TMapTools.h"

#include <cfloat>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct THeaderCase {
    const char* PtrName;
    long LngXDim;
    long LngYDim;
    double DblWest;
    double DblSouth;
    double DblCell;
};

// Headers whose edges drift when accumulated: cell sizes without an exact binary form, corners
// far from zero.
const THeaderCase HeaderCases[] = {
    {"tenths", 7, 5, 0.3, -0.7, 0.1},
    {"centimetres at a large northing", 9, 6, 512345.67, 9000000.01, 0.01},
    {"one row", 4, 1, -12.5, 3.25, 0.25},
    {"one column", 1, 3, 1e6, -1e6, 30},
};

std::unique_ptr<TMap> LoadGrid(const THeaderCase& Case) {
    std::ostringstream Text;
    // Seventeen significant digits write each double so it reads back as the same value, so
    // corners like 512345.67 reach the loader unchanged.
    Text.precision(17);
    Text << "ncols " << Case.LngXDim << "\nnrows " << Case.LngYDim << "\nxllcorner " << Case.DblWest
         << "\nyllcorner " << Case.DblSouth << "\ncellsize " << Case.DblCell
         << "\nNODATA_value -9999\n";
    // One value per cell, numbered from 0, so the body holds exactly ncols times nrows values.
    for (long LngI = 0; LngI < Case.LngXDim * Case.LngYDim; ++LngI)
        Text << LngI << ' ';
    Text << '\n';
    std::istringstream In(Text.str());
    return std::unique_ptr<TMap>(TARCGISFileTools::LoadARCGISFile(In));
}

TGridGeometry GeometryOf(const THeaderCase& Case) {
    return {Case.LngXDim, Case.LngYDim, Case.DblWest, Case.DblSouth, Case.DblCell};
}

TEST(TGridGeometry, EdgesAndCentresAreThoseOfTheLoadedMapsAxes) {
    for (const auto& Case : HeaderCases) {
        SCOPED_TRACE(Case.PtrName);
        auto PtrMap = LoadGrid(Case);
        const TGridGeometry Geometry = GeometryOf(Case);
        TGridGeometry::TEdges EdgX = Geometry.XEdges();
        TGridGeometry::TEdges EdgY = Geometry.YEdges();
        std::vector<double> VecXEdges;
        std::vector<double> VecYEdges;
        std::vector<double> VecXCentres;
        std::vector<double> VecYCentres;
        // There is one more edge than cells, so indices run to XDim and YDim inclusive; centres
        // come from each neighbouring pair of edges.
        for (long LngI = 0; LngI <= Case.LngXDim; ++LngI)
            VecXEdges.push_back(EdgX.At(LngI));
        for (long LngJ = 0; LngJ <= Case.LngYDim; ++LngJ)
            VecYEdges.push_back(EdgY.At(LngJ));
        for (long LngI = 0; LngI < Case.LngXDim; ++LngI)
            VecXCentres.push_back(TGridGeometry::CentreX(VecXEdges[static_cast<size_t>(LngI)],
                                                         VecXEdges[static_cast<size_t>(LngI) + 1]));
        for (long LngJ = 0; LngJ < Case.LngYDim; ++LngJ)
            VecYCentres.push_back(TGridGeometry::CentreY(VecYEdges[static_cast<size_t>(LngJ)],
                                                         VecYEdges[static_cast<size_t>(LngJ) + 1]));
        // Equality is exact: the geometry must give the same doubles as the loaded map's axes,
        // rounding drift included.
        EXPECT_EQ(VecXEdges, MapFixtures::XEdges(*PtrMap));
        EXPECT_EQ(VecYEdges, MapFixtures::YEdges(*PtrMap));
        EXPECT_EQ(VecXCentres, MapFixtures::XCentres(*PtrMap));
        EXPECT_EQ(VecYCentres, MapFixtures::YCentres(*PtrMap));
        EXPECT_TRUE(Geometry.HasDistinctCells());
    }
}

// The corners of a block are those the writer gives the map Intersection and Mask build on it.
TEST(TGridGeometry, BlockHasTheCornersOfTheClippedMap) {
    for (const auto& Case : HeaderCases) {
        SCOPED_TRACE(Case.PtrName);
        auto PtrMap = LoadGrid(Case);
        const TGridGeometry Geometry = GeometryOf(Case);
        for (long LngX0 = 0; LngX0 < Case.LngXDim; ++LngX0) {
            for (long LngY0 = 0; LngY0 < Case.LngYDim; ++LngY0) {
                // Each block starts at cell (X0, Y0) and runs to the last column and row, so its
                // size is what is left of the grid.
                const TGridGeometry::TCells Cells{LngX0, LngY0, Case.LngXDim - LngX0,
                                                  Case.LngYDim - LngY0};
                TPoint PntFirst(0, 0);
                std::unique_ptr<TPoint> PtrNorthWest(PtrMap->GetCoordinates(LngX0, LngY0));
                std::unique_ptr<TPoint> PtrSouthEast(
                    PtrMap->GetCoordinates(Case.LngXDim - 1, Case.LngYDim - 1));
                std::unique_ptr<TMap> PtrBlock(
                    TMapTools::Extract(PtrMap.get(), PtrNorthWest.get(), PtrSouthEast.get()));
                std::unique_ptr<TMap> PtrMasked(
                    TMapTools::Mask(PtrBlock.get(), PtrBlock.get(), 1, 0));
                const TGridGeometry Expected =
                    TGridGeometry::OfMap(PtrMasked.get(), "Map has no axes");
                const TGridGeometry Block = Geometry.OfBlock(Cells);
                // Only corners and sizes are compared; the streamed numbers name the start cell of
                // a failing block.
                EXPECT_EQ(Block.GetWest(), Expected.GetWest()) << LngX0 << " " << LngY0;
                EXPECT_EQ(Block.GetSouth(), Expected.GetSouth()) << LngX0 << " " << LngY0;
                EXPECT_EQ(Block.GetXDim(), Cells.LngXDim);
                EXPECT_EQ(Block.GetYDim(), Cells.LngYDim);
            }
        }
    }
}

TEST(TGridGeometry, CellsTooSmallForTheirCoordinatesAreNotDistinct) {
    // Neighbouring edges must be different doubles. Near 1e16 doubles are 2 apart, so adding 1
    // rounds back, while at 1e15 it does not; a subnormal cell size vanishes against 1 but not
    // against 0. 1.7e308 plus 4 or 3 cells of 1e307 passes the largest double and becomes
    // infinite, while 1.6e308 plus one cell stays finite. An infinite corner or a NaN size is
    // refused, and a grid with no columns counts as distinct.
    const struct {
        const char* PtrName;
        TGridGeometry Geometry;
        bool BlnDistinct;
    } Cases[] = {
        {"ordinary", {4, 3, 500000, 4100000, 10}, true},
        {"1e15 with cell size 1", {4, 3, 1e15, 0, 1}, true},
        {"1e16 with cell size 1", {4, 3, 1e16, 0, 1}, false},
        {"1e16 with cell size 1 along y", {4, 3, 0, 1e16, 1}, false},
        {"subnormal cell size", {4, 3, 1, 1, 4.9e-324}, false},
        {"subnormal cell size at zero", {4, 3, 0, 0, 4.9e-324}, true},
        {"east edge overflows", {4, 3, 1.7e308, 0, 1e307}, false},
        {"north edge overflows", {1, 3, 0, 1.7e308, 1e307}, false},
        {"largest finite edges", {1, 1, 1.6e308, 1.6e308, 1e307}, true},
        {"infinite corner", {1, 1, -INFINITY, 0, 1}, false},
        {"NaN cell size", {1, 1, 0, 0, NAN}, false},
        {"no columns", {0, 2, 5, 5, 1}, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.PtrName);
        EXPECT_EQ(Case.Geometry.HasDistinctCells(), Case.BlnDistinct);
    }
}

// A thousandth of a cell is the bound, on both sides, along X and along Y; the north edge counts
// from the header, not accumulated over the rows.
TEST(TGridGeometry, LinesUpToAThousandthOfACell) {
    const TGridGeometry Base(4, 3, 0, 0, 1);
    // Offsets count from the nearest whole cell: 3.0009 is 0.0009 of a cell past column 3 and
    // passes, while 3.0011 fails. A cell size off by 1e-7 already fails.
    const struct {
        const char* PtrName;
        TGridGeometry Other;
        bool BlnLinesUp;
    } Cases[] = {
        {"whole cells apart", {2, 2, 3, -1, 1}, true},
        {"0.0009 cell east", {2, 2, 3.0009, 0, 1}, true},
        {"0.0011 cell east", {2, 2, 3.0011, 0, 1}, false},
        {"0.0009 cell west", {2, 2, 2.9991, 0, 1}, true},
        {"0.0011 cell west", {2, 2, 2.9989, 0, 1}, false},
        {"0.0009 cell north", {2, 2, 0, 1.0009, 1}, true},
        {"0.0011 cell south", {2, 2, 0, 0.9989, 1}, false},
        {"other cell size", {2, 2, 0, 0, 1.0000001}, false},
        {"NaN corner", {2, 2, NAN, 0, 1}, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.PtrName);
        // Each row is checked both ways round, so LinesUpWith must give the same answer from
        // either grid.
        EXPECT_EQ(Base.LinesUpWith(Case.Other), Case.BlnLinesUp);
        EXPECT_EQ(Case.Other.LinesUpWith(Base), Case.BlnLinesUp);
    }
    // Centimetre cells at northing 9000000: 60000 accumulated rows drift past a thousandth of a
    // cell, the header's north edge does not.
    const TGridGeometry Tall(2, 60000, 0, 9000000, 0.01);
    // Short's south is Tall's south plus 59990 rows, so its ten rows are Tall's top ten, and in
    // exact terms both north edges are 9000600.
    const TGridGeometry Short(2, 10, 0, 9000000 + 59990 * 0.01, 0.01);
    EXPECT_TRUE(Tall.LinesUpWith(Short));
    TGridGeometry::TEdges EdgY = Tall.YEdges();
    // At(0), the top of Tall's accumulated Y edges, lies more than a thousandth of a cell from
    // Short's header north, so the line-up above holds only because the header's north is used.
    EXPECT_GT(std::fabs((EdgY.At(0) - Short.GetNorth()) / 0.01), 0.001);
}

} // namespace
