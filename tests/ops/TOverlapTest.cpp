/*
 * Tests grid overlap at two levels: TGridGeometry and TOverlap find shared cells from grid headers
 * alone, and TMapTools::Intersection cuts the maps themselves, and the first test checks that both
 * agree. The cases cover grids offset by a small fraction of a cell, grids that only touch, have
 * no cells or lie far apart, NaN bounds or cell sizes, and MaskValue's exact matching of a flag.
 * Every case with no overlap expects the single message in StrNoIntersection.
 */
#include "ops/TOverlap.h"

#include "MapFixtures.h"
#include "TestSupport.h"
#include "ops/TMapTools.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

const char* const StrNoIntersection = "Maps do not intersect in TMapTools::Intersection";

// Grids that line up within the tolerance share the cells they would share at a whole offset,
// whichever way the offset errs; the library and the cells found from the headers agree.
TEST(TOverlap, LinedUpGridsShareTheCellsOfTheWholeOffset) {
    // Each case gives B's west and south edges and the block of A it should share: A's first
    // column and row, then the shared width and height.
    const struct {
        const char* PtrName;
        double DblWest;
        double DblSouth;
        long LngAX0;
        long LngAY0;
        long LngXDim;
        long LngYDim;
    } Cases[] = {
        {"one column, 0.0004 cell east", 3.0004, 0, 3, 1, 1, 2},
        {"one column, 0.0004 cell west", 2.9996, 0, 3, 1, 1, 2},
        {"one row, 0.0004 cell north", 1, 1.9996 + 0.0008, 1, 0, 2, 1},
        {"one row, 0.0004 cell south", 1, 1.9996, 1, 0, 2, 1},
        {"one cell south-west, offsets opposite", -1.0004, -0.9996, 0, 2, 1, 1},
    };
    // A is 4 columns by 3 rows from (0, 0), with rows counted from the north, so row 2 spans y 0
    // to 1. In the first case B spans x 3.0004 to 5.0004 and y 0 to 2, which lines up with x 3 to
    // 5. It shares A's column 3 and rows 1 and 2: first column 3, first row 1, 1 by 2.
    auto PtrA = MapFixtures::MakeMap(0, 0, 1, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}});
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.PtrName);
        auto PtrB = MapFixtures::MakeMap(Case.DblWest, Case.DblSouth, 1, {{21, 22}, {23, 24}});
        const TGridGeometry GeoA(4, 3, 0, 0, 1);
        const TGridGeometry GeoB(2, 2, Case.DblWest, Case.DblSouth, 1);
        // The shared-cell search is only tried on grid pairs that the tolerance accepts as lined
        // up.
        ASSERT_TRUE(GeoA.LinesUpWith(GeoB));
        TGridGeometry::TCells CellsA;
        TGridGeometry::TCells CellsB;
        TOverlap::SharedCells(GeoA, GeoB, CellsA, CellsB);
        EXPECT_EQ(CellsA.LngX0, Case.LngAX0);
        EXPECT_EQ(CellsA.LngY0, Case.LngAY0);
        EXPECT_EQ(CellsA.LngXDim, Case.LngXDim);
        EXPECT_EQ(CellsA.LngYDim, Case.LngYDim);
        EXPECT_EQ(CellsB.LngXDim, Case.LngXDim);
        EXPECT_EQ(CellsB.LngYDim, Case.LngYDim);

        TMap* PtrRawA = nullptr;
        TMap* PtrRawB = nullptr;
        TMapTools::Intersection(PtrA.get(), PtrB.get(), PtrRawA, PtrRawB);
        std::unique_ptr<TMap> PtrOutA(PtrRawA), PtrOutB(PtrRawB);
        EXPECT_EQ(PtrOutA->GetXDim(), Case.LngXDim);
        EXPECT_EQ(PtrOutA->GetYDim(), Case.LngYDim);
        EXPECT_EQ(PtrOutB->GetXDim(), Case.LngXDim);
        // The first cell of each result must hold the value of the first shared cell in its own
        // source, which ties the library's cut to the header calculation.
        EXPECT_EQ(PtrOutA->GetPointVal(0, 0), PtrA->GetPointVal(Case.LngAX0, Case.LngAY0));
        EXPECT_EQ(PtrOutB->GetPointVal(0, 0), PtrB->GetPointVal(CellsB.LngX0, CellsB.LngY0));
        // Each result keeps the centres of its own map's cells.
        std::unique_ptr<TPoint> PtrCentreB(PtrB->GetCoordinates(CellsB.LngX0, CellsB.LngY0));
        // B's centre keeps its fractional offset, x 3.5004 in the first case, and is not moved
        // onto A's grid.
        EXPECT_EQ(MapFixtures::XCentres(*PtrOutB).front(), PtrCentreB->GetX());
        EXPECT_EQ(MapFixtures::YCentres(*PtrOutB).front(), PtrCentreB->GetY());
    }
}

TEST(TOverlap, LinedUpGridsThatOnlyTouchShareNothing) {
    const TGridGeometry GeoA(4, 3, 0, 0, 1);
    // Each B is 2 x 2 unless noted: it meets A only at an edge once lined up, or has zero columns
    // or rows, or lies far to the east.
    const TGridGeometry Touching[] = {
        {2, 2, 4.0004, 0, 1}, {2, 2, -1.9996, 0, 1}, {2, 2, 0, 3.0004, 1}, {2, 2, 0, -2.0004, 1},
        {0, 2, 1, 0, 1},      {2, 0, 1, 1, 1},       {2, 2, 1e300, 0, 1}};
    for (const TGridGeometry& GeoB : Touching) {
        SCOPED_TRACE(testing::Message() << GeoB.GetWest() << " " << GeoB.GetSouth());
        TGridGeometry::TCells CellsA;
        TGridGeometry::TCells CellsB;
        // Sharing only an edge counts as no intersection, the same failure as grids far apart.
        EXPECT_FAILS_WITH(TOverlap::SharedCells(GeoA, GeoB, CellsA, CellsB), StrNoIntersection);
    }
}

// A NaN bound or cell size passes every comparison of the bounds; it describes no area.
TEST(TOverlap, NaNBoundsIntersectNothing) {
    const TOverlap::TGrid GrdA{TOverlap::BoundsOf(0, 4, 0, 3), 1, 4, 3};
    const TOverlap::TBounds BndNaNs[] = {TOverlap::BoundsOf(NAN, 4, 0, 3),
                                         TOverlap::BoundsOf(0, NAN, 0, 3),
                                         {0, 4, NAN, 0},
                                         {0, 4, 3, NAN}};
    for (const TOverlap::TBounds& Bnd : BndNaNs) {
        const TOverlap::TGrid GrdB{Bnd, 1, 4, 3};
        EXPECT_FAILS_WITH(TOverlap::Corners(GrdA, GrdB), StrNoIntersection);
        EXPECT_FAILS_WITH(TOverlap::Corners(GrdB, GrdA), StrNoIntersection);
    }
    const TOverlap::TGrid GrdNaNCell{TOverlap::BoundsOf(0, 4, 0, 3), NAN, 4, 3};
    EXPECT_FAILS_WITH(TOverlap::Corners(GrdA, GrdNaNCell), StrNoIntersection);
    // Through the maps: a map on NaN centres.
    auto PtrA = MapFixtures::MakeMap(0, 0, 1, {{1, 2}, {3, 4}});
    auto PtrNaN = MapFixtures::MakeMap(NAN, 0, 1, {{1, 2}, {3, 4}});
    TMap* PtrRawA = nullptr;
    TMap* PtrRawB = nullptr;
    EXPECT_FAILS_WITH(TMapTools::Intersection(PtrA.get(), PtrNaN.get(), PtrRawA, PtrRawB),
                      StrNoIntersection);
    EXPECT_FAILS_WITH(TMapTools::Intersection(PtrNaN.get(), PtrA.get(), PtrRawA, PtrRawB),
                      StrNoIntersection);
}

TEST(TOverlap, MaskValueReplacesOnlyTheExactFlag) {
    EXPECT_EQ(TOverlap::MaskValue(3, 3, 8), 8);
    // A value a tiny amount off the flag is kept, so no tolerance is applied.
    EXPECT_EQ(TOverlap::MaskValue(3.0000001, 3, 8), 3.0000001);
    // -0.0 compares equal to 0, so it is replaced.
    EXPECT_EQ(TOverlap::MaskValue(-0.0, 0, 8), 8);
    // NaN never equals NaN, so a NaN value with a NaN flag is kept.
    EXPECT_TRUE(std::isnan(TOverlap::MaskValue(NAN, NAN, 8)));
    EXPECT_EQ(TOverlap::MaskValue(3, NAN, 8), 3);
}

} // namespace
