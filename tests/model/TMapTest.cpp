/*
 * Unit tests for TMap, a grid of cell values that can carry, per direction, a centre axis and an
 * interval axis of cell edges. The helpers read axes and cells back as plain vectors, build axes
 * from ordinate lists, and snapshot one direction's axes so a test can show that a failed call
 * changed nothing. Most tests start from the 3 x 2 fixture of MakeGrid. They check results,
 * failure messages through EXPECT_FAILS_WITH, and that cells, dimensions and axes are unchanged
 * after each failure. Each test builds its own maps, so the tests do not depend on their order.
 */
#include "TestSupport.h"

#include "MapFixtures.h"
#include "model/TMap.h"

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reads the X or the Y of every point in index order. Any ChrAxis other than 'X' reads Y. The axis
// is dereferenced, so it must not be null.
std::vector<double> Ordinates(const TAxis* PtrAxis, char ChrAxis) {
    std::vector<double> VecOrdinates;
    for (long LngI = 0; LngI < PtrAxis->GetSize(); ++LngI)
        VecOrdinates.push_back(ChrAxis == 'X' ? PtrAxis->GetPoint(LngI)->GetX()
                                              : PtrAxis->GetPoint(LngI)->GetY());
    return VecOrdinates;
}

// Collects the cells row by row, row 0 first, so cell (x, y) of a 3-wide map lands at index 3 * y
// + x. Test CornersAndEdgesBelongToACell relies on that layout.
std::vector<double> Cells(const TMap& Map) {
    std::vector<double> VecCells;
    for (long LngY = 0; LngY < Map.GetYDim(); ++LngY)
        for (long LngX = 0; LngX < Map.GetXDim(); ++LngX)
            VecCells.push_back(Map.GetPointVal(LngX, LngY));
    return VecCells;
}

// Builds an axis with resolution DblRes whose points take the given X values, all at height DblY.
// The points are handed to AddPoint as raw pointers made with new.
std::unique_ptr<TAxis> XAxis(const std::vector<double>& VecX, double DblY, double DblRes = 1) {
    auto PtrAxis = std::make_unique<TAxis>(DblRes);
    for (const double DblX : VecX)
        PtrAxis->AddPoint(new TPoint(DblX, DblY));
    return PtrAxis;
}

// Same as XAxis for a vertical axis: the points take the given Y values, all at abscissa DblX.
std::unique_ptr<TAxis> YAxis(const std::vector<double>& VecY, double DblX, double DblRes = 1) {
    auto PtrAxis = std::make_unique<TAxis>(DblRes);
    for (const double DblY : VecY)
        PtrAxis->AddPoint(new TPoint(DblX, DblY));
    return PtrAxis;
}

// A 3 x 2 grid with lower-left corner (0, 0) and cell size 1, set up as a grid file reader does:
// by its interval axes, X edges 0 to 3 at Y 2 and Y edges 2 down to 0. Cell (x, y) holds
// 10 * y + x.
std::unique_ptr<TMap> MakeGrid() {
    // Row 0 is the first list and lies to the north, with its centre at Y 1.5. So cell (2, 1)
    // holds 12 and cell (0, 0) holds 0.
    return MapFixtures::MakeMap(0, 0, 1, {{0, 1, 2}, {10, 11, 12}});
}

// The state of the axes of one direction, to show that a failed call left them alone.
struct TAxesState {
    // The pointers make the comparison catch a setter that swapped in another axis object, even
    // one with the same ordinates.
    const TAxis* PtrCentres;
    const TAxis* PtrEdges;
    // The ordinates catch an axis changed in place.
    std::vector<double> VecCentres;
    std::vector<double> VecEdges;
    // The defaulted comparison compares all four members.
    bool operator==(const TAxesState&) const = default;
};

// Both X axes must exist, because Ordinates dereferences them.
TAxesState XState(const TMap& Map) {
    return {Map.GetXAxis(), Map.GetXAxisInterval(), Ordinates(Map.GetXAxis(), 'X'),
            Ordinates(Map.GetXAxisInterval(), 'X')};
}

TAxesState YState(const TMap& Map) {
    return {Map.GetYAxis(), Map.GetYAxisInterval(), Ordinates(Map.GetYAxis(), 'Y'),
            Ordinates(Map.GetYAxisInterval(), 'Y')};
}

// A map built from a resolution and dimensions has no axes, and every cell holds the default
// no-data value of -9999.
TEST(TMap, RegularGridWithoutAxes) {
    TMap Map(1.0, 3, 2);
    EXPECT_EQ(Map.GetResolution(), 1.0);
    EXPECT_EQ(Map.GetXDim(), 3);
    EXPECT_EQ(Map.GetYDim(), 2);
    EXPECT_EQ(Map.GetNoData(), -9999.0);
    EXPECT_EQ(Cells(Map), std::vector<double>(6, -9999.0));
    EXPECT_EQ(Map.GetXAxis(), nullptr);
    EXPECT_EQ(Map.GetYAxis(), nullptr);
    EXPECT_EQ(Map.GetXAxisInterval(), nullptr);
    EXPECT_EQ(Map.GetYAxisInterval(), nullptr);

    Map.InitValues(2.5);
    // SetNoData only changes the reported value: the cells that InitValues filled with 2.5 keep
    // that value.
    Map.SetNoData(0);
    EXPECT_EQ(Cells(Map), std::vector<double>(6, 2.5));
    EXPECT_EQ(Map.GetNoData(), 0.0);

    // With only a resolution, the map starts with no rows and no columns.
    TMap MapEmpty(2.0);
    EXPECT_EQ(MapEmpty.GetXDim(), 0);
    EXPECT_EQ(MapEmpty.GetYDim(), 0);
    EXPECT_EQ(MapEmpty.GetNoData(), -9999.0);
}

TEST(TMap, InitRejectsDimensionsThatCannotBeHeld) {
    // The edge cases are built around the largest long. The case names show that an interval axis
    // needs one more edge than there are cells along it, so a dimension of LngMax - 1 is the
    // largest accepted.
    const long LngMax = std::numeric_limits<long>::max();
    const struct {
        const char* Name;
        long LngXDim;
        long LngYDim;
        const char* Message; // null: accepted
    } Cases[] = {
        {"negative columns", -1, 2, "Dimensions must not be negative in TMap::Init"},
        {"negative rows", 2, -1, "Dimensions must not be negative in TMap::Init"},
        {"no cells, widest possible", LngMax - 1, 0, nullptr},
        {"no cells, one edge too many", LngMax, 0, "Map is too large in TMap::Init"},
        {"no cells, tallest possible", 0, LngMax - 1, nullptr},
        {"no cells, one row edge too many", 0, LngMax, "Map is too large in TMap::Init"},
        {"more cells than a vector holds", 1L << 31, 1L << 30, "Map is too large in TMap::Init"},
        // Products that wrap around to zero in 64 bits.
        {"2^62 x 4", 1L << 62, 4, "Map is too large in TMap::Init"},
        {"2^32 x 2^32", 1L << 32, 1L << 32, "Map is too large in TMap::Init"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Each case starts from a fresh fixture, so a failing case can be compared against the
        // untouched 3 x 2 grid.
        auto PtrMap = MakeGrid();
        if (Case.Message == nullptr) {
            // A successful Init replaces the dimensions, no-data value and resolution, and drops
            // every axis. Both accepted cases hold zero cells.
            PtrMap->Init(0.5, Case.LngXDim, Case.LngYDim, 7);
            EXPECT_EQ(PtrMap->GetXDim(), Case.LngXDim);
            EXPECT_EQ(PtrMap->GetYDim(), Case.LngYDim);
            EXPECT_EQ(PtrMap->GetNoData(), 7.0);
            EXPECT_EQ(PtrMap->GetResolution(), 0.5);
            EXPECT_EQ(PtrMap->GetXAxis(), nullptr);
            EXPECT_EQ(PtrMap->GetYAxisInterval(), nullptr);
        } else {
            // A rejected Init must leave the dimensions, no-data value, cells and axes as they
            // were. The rejected cases include the two products 2^62 * 4 and 2^32 * 2^32, which
            // both wrap to 0 in 64 bits and would pass for an empty map if the cell count were
            // taken from the product.
            EXPECT_FAILS_WITH(PtrMap->Init(0.5, Case.LngXDim, Case.LngYDim, 7), Case.Message);
            EXPECT_EQ(PtrMap->GetXDim(), 3);
            EXPECT_EQ(PtrMap->GetYDim(), 2);
            EXPECT_EQ(PtrMap->GetNoData(), -9999.0);
            EXPECT_EQ(Cells(*PtrMap), std::vector<double>({0, 1, 2, 10, 11, 12}));
            EXPECT_NE(PtrMap->GetXAxis(), nullptr);
        }
    }
}

TEST(TMap, GridExampleLooksUpByCoordinate) {
    auto PtrMap = MakeGrid();
    // The centre axes lie halfway between the edges: X edges 0..3 give 0.5, 1.5, 2.5. The Y
    // centres run north first, 1.5 then 0.5.
    EXPECT_EQ(Ordinates(PtrMap->GetXAxis(), 'X'), std::vector<double>({0.5, 1.5, 2.5}));
    EXPECT_EQ(Ordinates(PtrMap->GetYAxis(), 'Y'), std::vector<double>({1.5, 0.5}));

    const struct {
        const char* Name;
        double DblOrdinate;
        char ChrAxis;
        long LngExpected; // -1: out of range
    } Cases[] = {
        {"west boundary", 0.0, 'X', 0},
        {"vertical edge goes east", 1.0, 'X', 1},
        {"east boundary is the last column", 3.0, 'X', 2},
        {"beyond the east boundary", std::nextafter(3.0, INFINITY), 'X', -1},
        {"beyond the west boundary", std::nextafter(0.0, -INFINITY), 'X', -1},
        {"north boundary is the first row", 2.0, 'Y', 0},
        {"beyond the north boundary", std::nextafter(2.0, INFINITY), 'Y', -1},
        {"horizontal edge goes north", 1.0, 'Y', 0},
        {"just below that edge", std::nextafter(1.0, -INFINITY), 'Y', 1},
        {"south boundary is the last row", 0.0, 'Y', 1},
        {"south of the map", -0.5, 'Y', -1},
        {"NaN", NAN, 'X', -1},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // A negative expected index marks a lookup that must fail. NaN fails because it lies in no
        // interval.
        if (Case.LngExpected < 0)
            EXPECT_FAILS_WITH(PtrMap->GetIndex(Case.DblOrdinate, Case.ChrAxis),
                              "Ordinate is out of range in TAxis::GetIndex");
        else
            EXPECT_EQ(PtrMap->GetIndex(Case.DblOrdinate, Case.ChrAxis), Case.LngExpected);
    }

    // GetCoordinates returns a new point at the cell centre, owned here by the unique_ptr. Column
    // 2, row 1 gives (2.5, 0.5).
    std::unique_ptr<TPoint> PtrCentre(PtrMap->GetCoordinates(2, 1));
    EXPECT_EQ(PtrCentre->GetX(), 2.5);
    EXPECT_EQ(PtrCentre->GetY(), 0.5);

    TPoint PntInside(0.25, 0.75);
    // Looking up by point keeps the queried coordinates and adds the cell value. Y 0.75 lies below
    // the edge at 1, so it falls in row 1, and X 0.25 in column 0, giving 10 * 1 + 0 = 10.
    std::unique_ptr<TMapPoint> PtrAt(PtrMap->GetPoint(&PntInside));
    EXPECT_EQ(PtrAt->GetX(), 0.25);
    EXPECT_EQ(PtrAt->GetY(), 0.75);
    EXPECT_EQ(PtrAt->GetValue(), 10.0);

    // Looking up by index returns the cell centre instead. Column 1, row 0 gives (1.5, 1.5) and
    // value 1.
    std::unique_ptr<TMapPoint> PtrCell(PtrMap->GetPoint(1L, 0L));
    EXPECT_EQ(PtrCell->GetX(), 1.5);
    EXPECT_EQ(PtrCell->GetY(), 1.5);
    EXPECT_EQ(PtrCell->GetValue(), 1.0);
}

// Every point of the closed rectangle has a cell, so reads and writes by coordinate agree and
// no write lands outside the map.
TEST(TMap, CornersAndEdgesBelongToACell) {
    const struct {
        const char* Name;
        double DblX;
        double DblY;
        long LngX;
        long LngY;
    } Cases[] = {
        {"south-west corner", 0, 0, 0, 1}, {"north-east corner", 3, 2, 2, 0},
        {"south-east corner", 3, 0, 2, 1}, {"north-west corner", 0, 2, 0, 0},
        {"inner crossing", 1, 1, 1, 0},    {"cell centre", 2.5, 0.5, 2, 1},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto PtrMap = MakeGrid();
        TPoint PntAt(Case.DblX, Case.DblY);
        // The fixture stores 10 * y + x in each cell, so that is the value expected before the
        // write.
        const double DblOld = static_cast<double>(10 * Case.LngY + Case.LngX);
        EXPECT_EQ(PtrMap->GetPointVal(&PntAt), DblOld);
        std::unique_ptr<TMapPoint> PtrAt(PtrMap->GetPoint(&PntAt));
        EXPECT_EQ(PtrAt->GetValue(), DblOld);
        PtrMap->SetPoint(&PntAt, -1);
        std::vector<double> VecExpected = {0, 1, 2, 10, 11, 12};
        // Exactly one cell changes. For the north-east corner (2, 0) that is index 3 * 0 + 2 = 2
        // of the row-major list.
        VecExpected[static_cast<size_t>(3 * Case.LngY + Case.LngX)] = -1;
        EXPECT_EQ(Cells(*PtrMap), VecExpected);
    }
}

TEST(TMap, PointsOutsideFailAndChangeNothing) {
    // The next doubles beyond the east and north boundaries, which must already be outside the
    // closed map.
    const double DblEast = std::nextafter(3.0, INFINITY);
    const double DblNorth = std::nextafter(2.0, INFINITY);
    const TPoint Points[] = {TPoint(DblEast, 1), TPoint(1, DblNorth), TPoint(-1, -1),
                             TPoint(NAN, 1),     TPoint(1, NAN),      TPoint(INFINITY, 1)};
    auto PtrMap = MakeGrid();
    // One map serves all points, since no call should change it. The final check after the loop
    // proves that none of them did.
    for (TPoint PntAt : Points) {
        SCOPED_TRACE(testing::Message() << PntAt.GetX() << ", " << PntAt.GetY());
        const char* Message = "Ordinate is out of range in TAxis::GetIndex";
        EXPECT_FAILS_WITH(PtrMap->GetPointVal(&PntAt), Message);
        EXPECT_FAILS_WITH(std::unique_ptr<TMapPoint>(PtrMap->GetPoint(&PntAt)), Message);
        EXPECT_FAILS_WITH(PtrMap->SetPoint(&PntAt, -1), Message);
        // GetPointValues fails as a whole with the lookup's message and returns no partial result.
        EXPECT_FAILS_WITH(PtrMap->GetPointValues({&PntAt}), Message);
    }
    EXPECT_EQ(Cells(*PtrMap), std::vector<double>({0, 1, 2, 10, 11, 12}));
}

// With interval axes lengthened behind the map's back, the lookups find indices beyond the
// cells; the range checks then stop them, the column first.
TEST(TMap, LookupsCheckTheIndicesTheAxesGive) {
    auto PtrMap = MakeGrid();
    // The interval getters return the map's own axes as non-const pointers. The extra edge at 4
    // makes X 3.5 resolve to column 3, one past the three columns.
    PtrMap->GetXAxisInterval()->AddPoint(new TPoint(4, 2));
    // Likewise, the edge at -1 makes Y -0.5 resolve to row 2, past the two rows.
    PtrMap->GetYAxisInterval()->AddPoint(new TPoint(0, -1));
    const struct {
        const char* Name;
        TPoint PntAt;
        const char* ValMessage;
        const char* PointMessage;
    } Cases[] = {
        {"east of the cells", TPoint(3.5, 1), "LngX is out of range in TMap::GetPointVal",
         "LngX is out of range in TMap::GetPoint (TPoint*)"},
        {"south of the cells", TPoint(1, -0.5), "LngY is out of range in TMap::GetPointVal",
         "LngY is out of range in TMap::GetPoint (TPoint*)"},
        {"both", TPoint(3.5, -0.5), "LngX is out of range in TMap::GetPointVal",
         "LngX is out of range in TMap::GetPoint (TPoint*)"},
    };
    // Both getters name the index that is out of range, and the "both" case shows that the column
    // is checked first. SetPoint reports a single message for either index.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TPoint PntAt = Case.PntAt;
        EXPECT_FAILS_WITH(PtrMap->GetPointVal(&PntAt), Case.ValMessage);
        EXPECT_FAILS_WITH(std::unique_ptr<TMapPoint>(PtrMap->GetPoint(&PntAt)), Case.PointMessage);
        EXPECT_FAILS_WITH(PtrMap->SetPoint(&PntAt, -1),
                          "Point is outside the map in TMap::SetPoint");
    }
    EXPECT_EQ(Cells(*PtrMap), std::vector<double>({0, 1, 2, 10, 11, 12}));
}

// The index-based calls check bounds themselves, each with its own message. The column is always
// checked before the row.
TEST(TMap, IndexLookupsCheckColumnThenRow) {
    auto PtrMap = MakeGrid();
    const struct {
        const char* Name;
        long LngX;
        long LngY;
        const char* ValMessage;
        const char* PointMessage;
        const char* CentreMessage;
    } Cases[] = {
        {"column -1", -1, 0, "X-ordinate is out of range in TMap::GetPointVal",
         "LngX is out of range in TMap::GetPoint (long,long)",
         "LngX is out of range for the X-axis in TMap::GetCoordinates"},
        {"column 3", 3, 0, "X-ordinate is out of range in TMap::GetPointVal",
         "LngX is out of range in TMap::GetPoint (long,long)",
         "LngX is out of range for the X-axis in TMap::GetCoordinates"},
        {"row -1", 0, -1, "Y-ordinate is out of range in TMap::GetPointVal",
         "LngY is out of range in TMap::GetPoint (long,long)",
         "LngY is out of range for the Y-axis in TMap::GetCoordinates"},
        {"row 2", 2, 2, "Y-ordinate is out of range in TMap::GetPointVal",
         "LngY is out of range in TMap::GetPoint (long,long)",
         "LngY is out of range for the Y-axis in TMap::GetCoordinates"},
        {"both", 3, 2, "X-ordinate is out of range in TMap::GetPointVal",
         "LngX is out of range in TMap::GetPoint (long,long)",
         "LngX is out of range for the X-axis in TMap::GetCoordinates"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_FAILS_WITH(PtrMap->GetPointVal(Case.LngX, Case.LngY), Case.ValMessage);
        EXPECT_FAILS_WITH(std::unique_ptr<TMapPoint>(PtrMap->GetPoint(Case.LngX, Case.LngY)),
                          Case.PointMessage);
        EXPECT_FAILS_WITH(std::unique_ptr<TPoint>(PtrMap->GetCoordinates(Case.LngX, Case.LngY)),
                          Case.CentreMessage);
    }
    // The map still reads normally after the failures.
    EXPECT_EQ(PtrMap->GetPointVal(2, 1), 12.0);
}

TEST(TMap, GetRowIsACheckedCopy) {
    auto PtrMap = MakeGrid();
    // GetRow returns a copy: writing into VecRow leaves the map's cell (0, 1) at 10.
    std::vector<double> VecRow = PtrMap->GetRow(1);
    EXPECT_EQ(VecRow, std::vector<double>({10, 11, 12}));
    VecRow[0] = -1;
    EXPECT_EQ(PtrMap->GetPointVal(0, 1), 10.0);
    // Rows run from 0 to YDim - 1, so both -1 and 2 are rejected on the two-row fixture.
    EXPECT_FAILS_WITH(PtrMap->GetRow(-1), "Index is out of bounds in TMap::GetRow");
    EXPECT_FAILS_WITH(PtrMap->GetRow(2), "Index is out of bounds in TMap::GetRow");
}

TEST(TMap, GetPointValuesKeepsTheOrder) {
    auto PtrMap = MakeGrid();
    // An empty list gives an empty result rather than a failure.
    EXPECT_EQ(PtrMap->GetPointValues({}), std::vector<double>());
    TPoint PntA(2.5, 0.5);
    TPoint PntB(0, 2);
    TPoint PntOut(9, 9);
    // Results follow the input order, and repeated points repeat their value. (2.5, 0.5) falls in
    // column 2, row 1, which holds 12, and (0, 2) in column 0, row 0, which holds 0.
    EXPECT_EQ(PtrMap->GetPointValues({&PntA, &PntB, &PntA}), std::vector<double>({12, 0, 12}));
    // A single point outside the map fails the whole call.
    EXPECT_FAILS_WITH(PtrMap->GetPointValues({&PntA, &PntOut}),
                      "Ordinate is out of range in TAxis::GetIndex");
}

TEST(TMap, BuiltOnAxesCopiesThem) {
    auto PtrX = XAxis({0.5, 1.5, 2.5}, 1.5);
    auto PtrY = YAxis({1.5, 0.5}, 0.5);
    // The map takes its dimensions from the axis sizes and its resolution from the axes, and fills
    // every cell with no-data.
    TMap Map(PtrX.get(), PtrY.get());
    EXPECT_EQ(Map.GetXDim(), 3);
    EXPECT_EQ(Map.GetYDim(), 2);
    EXPECT_EQ(Map.GetResolution(), 1.0);
    EXPECT_EQ(Map.GetNoData(), -9999.0);
    EXPECT_EQ(Cells(Map), std::vector<double>(6, -9999.0));
    // A different object than the caller's axis, so the map holds a copy.
    EXPECT_NE(Map.GetXAxis(), PtrX.get());
    // The edges lie half a resolution either side of the centres: centres 0.5, 1.5, 2.5 with
    // resolution 1 give 0, 1, 2, 3. The Y edges run north first: 2, 1, 0.
    EXPECT_EQ(Ordinates(Map.GetXAxisInterval(), 'X'), std::vector<double>({0, 1, 2, 3}));
    EXPECT_EQ(Ordinates(Map.GetYAxisInterval(), 'Y'), std::vector<double>({2, 1, 0}));

    // Changing the caller's axes afterwards leaves the map alone.
    PtrX->GetPoint(0)->SetX(-100);
    // Replacing a point in the caller's Y axis must not reach the copy held by the map.
    PtrY->SetPoint(1, new TPoint(0.5, -100));
    EXPECT_EQ(Ordinates(Map.GetXAxis(), 'X'), std::vector<double>({0.5, 1.5, 2.5}));
    EXPECT_EQ(Ordinates(Map.GetYAxis(), 'Y'), std::vector<double>({1.5, 0.5}));
}

TEST(TMap, BuiltOnAxesFailures) {
    auto PtrX = XAxis({0.5, 1.5, 2.5}, 1.5);
    // The resolutions are compared exactly: one unit in the last place above 1.0 already fails.
    // NaN fails because it never equals itself.
    const double DblResolutions[] = {0.5, std::nextafter(1.0, INFINITY), NAN};
    for (const double DblYRes : DblResolutions) {
        SCOPED_TRACE(DblYRes);
        auto PtrY = YAxis({1.5, 0.5}, 0.5, DblYRes);
        EXPECT_FAILS_WITH(TMap(PtrX.get(), PtrY.get()),
                          "Axes resolutions do not match in TMap::TMap");
    }
    auto PtrXNaN = XAxis({0.5}, 0, NAN);
    // Passing the same NaN-resolution axis for both directions still fails, since NaN does not
    // equal NaN.
    EXPECT_FAILS_WITH(TMap(PtrXNaN.get(), PtrXNaN.get()),
                      "Axes resolutions do not match in TMap::TMap");
    // The X axes are already in place when the Y axis fails; nothing may leak.
    TAxis AxsNone(1.0);
    // An empty Y axis passes the resolution check and fails only when its edges are derived, with
    // the message from TAxis::GetPoint.
    EXPECT_FAILS_WITH(TMap(PtrX.get(), &AxsNone), "Index is out of range in TAxis::GetPoint");
}

TEST(TMap, OneRowMapHasItsSouthEdgeFirst) {
    auto PtrX = XAxis({0.5, 1.5, 2.5}, 5);
    auto PtrY = YAxis({5}, 0.5);
    TMap Map(PtrX.get(), PtrY.get());
    // With one row there is no neighbouring centre to set the order. The edges lie half a
    // resolution around 5 and come south first, unlike the north-first order of taller maps.
    EXPECT_EQ(Ordinates(Map.GetYAxisInterval(), 'Y'), std::vector<double>({4.5, 5.5}));
    EXPECT_EQ(Map.GetIndex(4.5, 'Y'), 0);
    EXPECT_EQ(Map.GetIndex(5.2, 'Y'), 0);
    // Both ends of the single row are closed, so 4.5 and 5.5 both give row 0.
    EXPECT_EQ(Map.GetIndex(5.5, 'Y'), 0);
    EXPECT_FAILS_WITH(Map.GetIndex(std::nextafter(5.5, INFINITY), 'Y'),
                      "Ordinate is out of range in TAxis::GetIndex");
    EXPECT_FAILS_WITH(Map.GetIndex(std::nextafter(4.5, -INFINITY), 'Y'),
                      "Ordinate is out of range in TAxis::GetIndex");
    TPoint PntNorthEast(3, 5.5);
    // The north-east corner (3, 5.5) falls in column 2, row 0, the last of the three cells.
    Map.SetPoint(&PntNorthEast, 1);
    EXPECT_EQ(Cells(Map), std::vector<double>({-9999, -9999, 1}));
}

TEST(TMap, AxisSettersRejectWrongLengths) {
    auto PtrMap = MakeGrid();
    const TAxesState StaX = XState(*PtrMap);
    const TAxesState StaY = YState(*PtrMap);
    auto PtrFour = XAxis({0, 1, 2, 3}, 0);
    auto PtrTwo = XAxis({0, 1}, 0);
    auto PtrThree = YAxis({2, 1, 0}, 0);
    auto PtrOne = YAxis({0}, 0);
    // A centre axis must hold exactly as many points as the dimension. An interval axis must hold
    // one more: 4 edges for the 3 columns and 3 edges for the 2 rows of the fixture.
    EXPECT_FAILS_WITH(PtrMap->SetXAxis(PtrFour.get()),
                      "Length of new X axis does not match the X dimension of the map");
    EXPECT_FAILS_WITH(PtrMap->SetXAxis(PtrTwo.get()),
                      "Length of new X axis does not match the X dimension of the map");
    EXPECT_FAILS_WITH(PtrMap->SetYAxis(PtrThree.get()),
                      "Length of new Y axis does not match the Y dimension of the map");
    EXPECT_FAILS_WITH(PtrMap->SetYAxis(PtrOne.get()),
                      "Length of new Y axis does not match the Y dimension of the map");
    EXPECT_FAILS_WITH(PtrMap->SetXAxisInterval(PtrTwo.get()),
                      "Length of new X interval axis does not fit the X dimension of the map");
    // The temporary axis lives until the end of the full expression, so the pointer stays valid
    // during the call.
    EXPECT_FAILS_WITH(PtrMap->SetXAxisInterval(XAxis({0, 1, 2, 3, 4}, 0).get()),
                      "Length of new X interval axis does not fit the X dimension of the map");
    // An axis built with XAxis serves as a Y interval axis here, but it is rejected on its length
    // of 2 before anything else.
    EXPECT_FAILS_WITH(PtrMap->SetYAxisInterval(PtrTwo.get()),
                      "Length of new Y interval axis does not fit the Y dimension of the map");
    EXPECT_FAILS_WITH(PtrMap->SetYAxisInterval(PtrFour.get()),
                      "Length of new Y interval axis does not fit the Y dimension of the map");
    // After the rejected setters, both directions keep the same axis objects and ordinates.
    EXPECT_EQ(XState(*PtrMap), StaX);
    EXPECT_EQ(YState(*PtrMap), StaY);
}

// Null axes and points fail with the operation's message, and a failed setter changes nothing.
TEST(TMap, NullArgumentsFailWithTheOperationsMessage) {
    auto PtrMap = MakeGrid();
    const TAxesState StaX = XState(*PtrMap);
    const TAxesState StaY = YState(*PtrMap);
    auto PtrX = XAxis({0.5, 1.5, 2.5}, 1.5);
    TPoint PntInside(0.5, 0.5);
    // std::function lets constructor, setter and getter calls of different shapes share one loop.
    struct TCase {
        const char* Name;
        std::function<void()> Call;
        std::string StrMessage;
    };
    const TCase Cases[] = {
        {"TMap on a null Y axis", [&] { TMap Map(PtrX.get(), nullptr); },
         "Axis is null in TMap::TMap"},
        {"TMap on a null X axis", [&] { TMap Map(nullptr, PtrX.get()); },
         "Axis is null in TMap::TMap"},
        {"SetXAxis", [&] { PtrMap->SetXAxis(nullptr); }, "Axis is null in TMap::SetXAxis"},
        {"SetYAxis", [&] { PtrMap->SetYAxis(nullptr); }, "Axis is null in TMap::SetYAxis"},
        {"SetXAxisInterval", [&] { PtrMap->SetXAxisInterval(nullptr); },
         "Axis is null in TMap::SetXAxisInterval"},
        {"SetYAxisInterval", [&] { PtrMap->SetYAxisInterval(nullptr); },
         "Axis is null in TMap::SetYAxisInterval"},
        {"GetPointVal", [&] { static_cast<void>(PtrMap->GetPointVal(nullptr)); },
         "Point is null in TMap::GetPointVal"},
        {"GetPoint", [&] { std::unique_ptr<TMapPoint> PtrPoint(PtrMap->GetPoint(nullptr)); },
         "Point is null in TMap::GetPoint (TPoint*)"},
        {"SetPoint", [&] { PtrMap->SetPoint(nullptr, 5); }, "Point is null in TMap::SetPoint"},
        {"GetPointValues, second point",
         [&] {
             // The first point is valid. The null second point still fails the whole call, with
             // the null message rather than a lookup message.
             static_cast<void>(PtrMap->GetPointValues({&PntInside, nullptr}));
         },
         "Point is null in TMap::GetPointValues"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_FAILS_WITH(Case.Call(), Case.StrMessage);
    }
    // None of the null calls touched the axes or the cells.
    EXPECT_EQ(XState(*PtrMap), StaX);
    EXPECT_EQ(YState(*PtrMap), StaY);
    EXPECT_EQ(Cells(*PtrMap), std::vector<double>({0, 1, 2, 10, 11, 12}));
}

// A failure while deriving the other axis of a direction keeps both old axes in place.
TEST(TMap, AxisSetterFailingInDerivationLeavesTheMapUnchanged) {
    auto PtrMap = MakeGrid();
    const TAxesState StaX = XState(*PtrMap);
    const TAxesState StaY = YState(*PtrMap);
    // The axis has three slots but slot 1 is never set, so deriving edges from it fails.
    TAxis AxsHoled(1.0, 3);
    AxsHoled.SetPoint(0, new TPoint(0.5, 1.5));
    AxsHoled.SetPoint(2, new TPoint(2.5, 1.5));
    EXPECT_FAILS_WITH(PtrMap->SetXAxis(&AxsHoled),
                      "Axis has an empty slot in TAxisTools::PointsToIntervals");
    // No slot of this axis is set, so deriving centres from it fails in the opposite direction.
    TAxis AxsHoledEdges(1.0, 3);
    EXPECT_FAILS_WITH(PtrMap->SetYAxisInterval(&AxsHoledEdges),
                      "Axis has an empty slot in TAxisTools::IntervalsToPoints");
    EXPECT_EQ(XState(*PtrMap), StaX);
    EXPECT_EQ(YState(*PtrMap), StaY);

    // A map without columns: a one-edge interval axis fits and leaves an empty centre axis,
    // which cannot be set back as the centre axis.
    TMap MapNarrow(1.0, 0, 2);
    auto PtrEdge = XAxis({7}, 0);
    MapNarrow.SetXAxisInterval(PtrEdge.get());
    EXPECT_EQ(MapNarrow.GetXAxis()->GetSize(), 0);
    EXPECT_EQ(Ordinates(MapNarrow.GetXAxisInterval(), 'X'), std::vector<double>({7}));
    const TAxesState StaNarrow = XState(MapNarrow);
    TAxis AxsNone(1.0);
    // An empty centre axis matches the zero columns, but it fails while its edges are derived. The
    // earlier X axes then stay in place.
    EXPECT_FAILS_WITH(MapNarrow.SetXAxis(&AxsNone), "Index is out of range in TAxis::GetPoint");
    EXPECT_EQ(XState(MapNarrow), StaNarrow);
    // A single edge bounds no interval, so even its own ordinate 7 is out of range.
    EXPECT_FAILS_WITH(MapNarrow.GetIndex(7, 'X'), "Ordinate is out of range in TAxis::GetIndex");
}

TEST(TMap, SettingOneDirectionReplacesOnlyItsAxes) {
    auto PtrMap = MakeGrid();
    const TAxesState StaY = YState(*PtrMap);
    auto PtrX = XAxis({10.5, 11.5, 12.5}, 1.5);
    PtrMap->SetXAxis(PtrX.get());
    EXPECT_EQ(Ordinates(PtrMap->GetXAxis(), 'X'), std::vector<double>({10.5, 11.5, 12.5}));
    // New X edges are derived from the centres, 10.5..12.5 giving 10..13. The Y axes keep the same
    // objects and values.
    EXPECT_EQ(Ordinates(PtrMap->GetXAxisInterval(), 'X'), std::vector<double>({10, 11, 12, 13}));
    EXPECT_EQ(YState(*PtrMap), StaY);
    // 12.9 lies in [12, 13], the third column.
    EXPECT_EQ(PtrMap->GetIndex(12.9, 'X'), 2);
    // The caller's axis is copied, so changing it leaves the map's first centre at 10.5.
    PtrX->GetPoint(0)->SetX(0);
    EXPECT_EQ(PtrMap->GetXAxis()->GetPoint(0)->GetX(), 10.5);
}

TEST(TMap, AddRowAppendsRowsOfOneLength) {
    TMap Map(1.0);
    // On a map with no rows and no columns, the first row sets the width, here 4.
    Map.AddRow({1, 2, 3, 4});
    EXPECT_EQ(Map.GetXDim(), 4);
    EXPECT_EQ(Map.GetYDim(), 1);
    Map.AddRow({5, 6, 7, 8});
    EXPECT_EQ(Map.GetYDim(), 2);
    EXPECT_EQ(Map.GetRow(1), std::vector<double>({5, 6, 7, 8}));
    EXPECT_EQ(Map.GetPointVal(3, 0), 4.0);
    // Once the width is 4, shorter, longer and empty rows are all refused, and the map keeps its
    // size.
    for (const std::vector<double>& VecRow :
         {std::vector<double>{1, 2, 3}, std::vector<double>{1, 2, 3, 4, 5},
          std::vector<double>{}}) {
        SCOPED_TRACE(VecRow.size());
        EXPECT_FAILS_WITH(Map.AddRow(VecRow),
                          "Row length does not match the X dimension of the map in TMap::AddRow");
    }
    EXPECT_EQ(Map.GetXDim(), 4);
    EXPECT_EQ(Map.GetYDim(), 2);
    // Adding rows creates no axes.
    EXPECT_EQ(Map.GetXAxis(), nullptr);

    // Only a map without rows and columns takes its width from the row.
    TMap MapWide(1.0, 3, 0);
    EXPECT_FAILS_WITH(MapWide.AddRow({1, 2, 3, 4}),
                      "Row length does not match the X dimension of the map in TMap::AddRow");
    MapWide.AddRow({1, 2, 3});
    EXPECT_EQ(MapWide.GetYDim(), 1);
    // An empty first row gives a 0 x 1 map. The width stays 0, so a row of one value is refused
    // afterwards.
    TMap MapBare(1.0);
    MapBare.AddRow({});
    EXPECT_EQ(MapBare.GetXDim(), 0);
    EXPECT_EQ(MapBare.GetYDim(), 1);
    EXPECT_FAILS_WITH(MapBare.AddRow({1}),
                      "Row length does not match the X dimension of the map in TMap::AddRow");
}

// A row added beyond the Y axis had no centre, and results built on the axes were written past
// their last row.
TEST(TMap, AddRowRefusesAMapWithYAxes) {
    auto PtrMap = MakeGrid();
    const TAxesState StaY = YState(*PtrMap);
    // The fixture has Y axes, so AddRow is refused and the Y axes keep their objects and values.
    EXPECT_FAILS_WITH(PtrMap->AddRow({20, 21, 22}),
                      "Rows cannot be added to a map with Y axes in TMap::AddRow");
    EXPECT_EQ(PtrMap->GetYDim(), 2);
    EXPECT_EQ(YState(*PtrMap), StaY);
}

// X axes set on a map without columns describe no column: a first row may not widen the map past
// them, or the X axis would hold fewer points than the map has columns.
TEST(TMap, AddRowKeepsTheWidthOfTheXAxes) {
    TMap Map(1.0);
    auto PtrEdge = XAxis({7}, 0);
    // A one-edge interval axis fits the zero columns and fixes the width at 0.
    Map.SetXAxisInterval(PtrEdge.get());
    EXPECT_FAILS_WITH(Map.AddRow({1, 2, 3, 4}),
                      "Row length does not match the X dimension of the map in TMap::AddRow");
    EXPECT_EQ(Map.GetXDim(), 0);
    EXPECT_EQ(Map.GetYDim(), 0);
    // Only an empty row fits; the map becomes 0 x 1 and its derived X centre axis stays empty.
    Map.AddRow({});
    EXPECT_EQ(Map.GetXDim(), 0);
    EXPECT_EQ(Map.GetYDim(), 1);
    EXPECT_EQ(Map.GetXAxis()->GetSize(), 0);
}

TEST(TMap, CoordinateOperationsNeedAxes) {
    TMap Map(1.0, 3, 2);
    TPoint PntAt(0.5, 0.5);
    // Without axes, every lookup by ordinate fails in GetIndex, and every centre lookup fails in
    // GetCoordinates.
    EXPECT_FAILS_WITH(Map.GetIndex(0.5, 'X'), "Map has no axes in TMap::GetIndex");
    EXPECT_FAILS_WITH(Map.GetIndex(0.5, 'Y'), "Map has no axes in TMap::GetIndex");
    EXPECT_FAILS_WITH(std::unique_ptr<TPoint>(Map.GetCoordinates(0, 0)),
                      "Map has no axes in TMap::GetCoordinates");
    // GetPoint by index reports the GetCoordinates message, since it needs the cell centre.
    EXPECT_FAILS_WITH(std::unique_ptr<TMapPoint>(Map.GetPoint(0L, 0L)),
                      "Map has no axes in TMap::GetCoordinates");
    EXPECT_FAILS_WITH(Map.GetPointVal(&PntAt), "Map has no axes in TMap::GetIndex");
    EXPECT_FAILS_WITH(std::unique_ptr<TMapPoint>(Map.GetPoint(&PntAt)),
                      "Map has no axes in TMap::GetIndex");
    EXPECT_FAILS_WITH(Map.SetPoint(&PntAt, 1), "Map has no axes in TMap::GetIndex");
    EXPECT_FAILS_WITH(Map.GetPointValues({&PntAt}), "Map has no axes in TMap::GetIndex");
    // None of the failed calls wrote a cell.
    EXPECT_EQ(Cells(Map), std::vector<double>(6, -9999.0));

    // With the X axes only, the column is looked up first.
    auto PtrX = XAxis({0.5, 1.5, 2.5}, 1.5);
    // Only the X axes are set; the Y axes stay missing.
    Map.SetXAxis(PtrX.get());
    EXPECT_EQ(Map.GetIndex(0.5, 'X'), 0);
    TPoint PntEast(5, 0.5);
    // X 5 is checked against the X axis first and fails there, before the missing Y axes are
    // noticed.
    EXPECT_FAILS_WITH(Map.GetPointVal(&PntEast), "Ordinate is out of range in TAxis::GetIndex");
    // Column 0 is found, and then the row lookup fails for lack of Y axes.
    EXPECT_FAILS_WITH(Map.GetPointVal(&PntAt), "Map has no axes in TMap::GetIndex");
    EXPECT_FAILS_WITH(std::unique_ptr<TPoint>(Map.GetCoordinates(0, 0)),
                      "Map has no axes in TMap::GetCoordinates");
}

TEST(TMap, SetCellsTakesOverCellsAndDropsTheAxes) {
    auto PtrMap = MakeGrid();
    // The six cells are taken row by row into a 2 x 3 map, so row 2 is {5, 6}. All axes are
    // dropped.
    PtrMap->SetCells(2, 3, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(PtrMap->GetXDim(), 2);
    EXPECT_EQ(PtrMap->GetYDim(), 3);
    EXPECT_EQ(PtrMap->GetRow(2), std::vector<double>({5, 6}));
    EXPECT_EQ(PtrMap->GetXAxis(), nullptr);
    EXPECT_EQ(PtrMap->GetYAxisInterval(), nullptr);
    // Zero columns with four rows and no cells is accepted, because 0 * 4 = 0.
    PtrMap->SetCells(0, 4, {});
    EXPECT_EQ(PtrMap->GetXDim(), 0);
    EXPECT_EQ(PtrMap->GetYDim(), 4);

    const struct {
        const char* Name;
        long LngXDim;
        long LngYDim;
        size_t SizCells;
    } Cases[] = {
        {"one cell short", 3, 2, 5},
        {"one cell over", 3, 2, 7},
        {"no columns, cells", 0, 1, 1},
        {"negative columns", -2, -3, 6},
        {"negative rows", 2, -3, 6},
        {"rows do not divide", 4, 1, 6},
        {"rows beyond an interval axis", 0, LONG_MAX, 0},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto PtrGrid = MakeGrid();
        const TAxesState StaX = XState(*PtrGrid);
        EXPECT_FAILS_WITH(
            PtrGrid->SetCells(Case.LngXDim, Case.LngYDim, std::vector<double>(Case.SizCells, 1.0)),
            "Cell count does not match the dimensions in TMap::SetCells");
        // A refused SetCells keeps the fixture's cells and its X axes.
        EXPECT_EQ(Cells(*PtrGrid), std::vector<double>({0, 1, 2, 10, 11, 12}));
        EXPECT_EQ(XState(*PtrGrid), StaX);
    }
}

} // namespace
