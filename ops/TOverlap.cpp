#include "ops/TOverlap.h"

#include "util/TException.h"

#include <algorithm>
#include <cmath>

namespace {
[[noreturn]] void ThrowNoIntersection() {
    throw TException("Maps do not intersect in TMapTools::Intersection");
}

// The first and the count of A's cells along one axis that B's cells cover when B's first cell
// lies DblOffset cells (rounded to whole cells) after A's first; false when there are none.
bool SharedRange(double DblOffset, long LngDimA, long LngDimB, long& LngFirstA, long& LngFirstB,
                 long& LngCount) {
    const double DblWhole = std::round(DblOffset);
    // Beyond the dimensions' range the grids cannot share a cell.
    if (!(std::fabs(DblWhole) < 4294967296.0))
        return false;
    const long long LngShift = static_cast<long long>(DblWhole);
    const long long LngFirst = std::max(0LL, LngShift);
    const long long LngEnd = std::min<long long>(LngDimA, LngShift + LngDimB);
    if (LngEnd <= LngFirst)
        return false;
    LngFirstA = static_cast<long>(LngFirst);
    LngFirstB = static_cast<long>(LngFirst - LngShift);
    LngCount = static_cast<long>(LngEnd - LngFirst);
    return true;
}
} // namespace

TOverlap::TBounds TOverlap::BoundsOf(double DblFirstX, double DblLastX, double DblFirstY,
                                     double DblLastY) {
    return {DblFirstX, DblLastX, std::max(DblFirstY, DblLastY), std::min(DblFirstY, DblLastY)};
}

TOverlap::TCorners TOverlap::Corners(const TGrid& GrdA, const TGrid& GrdB) {
    const TBounds& BndA = GrdA.Bnd;
    const TBounds& BndB = GrdB.Bnd;
    const double DblResA = GrdA.DblResolution;
    const double DblResB = GrdB.DblResolution;
    // Each map must reach at least one of its own cells into the other; maps that only touch fail.
    if (BndB.DblWest + DblResB > BndA.DblEast || BndA.DblWest + DblResA > BndB.DblEast ||
        BndB.DblNorth - DblResB < BndA.DblSouth || BndA.DblNorth - DblResA < BndB.DblSouth)
        ThrowNoIntersection();
    // A map without columns or rows has no cell to share, though its edges may lie inside the
    // other map.
    if (GrdA.LngXDim < 1 || GrdA.LngYDim < 1 || GrdB.LngXDim < 1 || GrdB.LngYDim < 1)
        ThrowNoIntersection();
    // A NaN bound or resolution passes the comparisons above; it describes no area.
    const auto IsNumber = [](const TBounds& Bnd, double DblRes) {
        return !std::isnan(Bnd.DblWest) && !std::isnan(Bnd.DblEast) && !std::isnan(Bnd.DblNorth) &&
               !std::isnan(Bnd.DblSouth) && !std::isnan(DblRes);
    };
    if (!IsNumber(BndA, DblResA) || !IsNumber(BndB, DblResB))
        ThrowNoIntersection();

    const double DblWest = std::max(BndA.DblWest, BndB.DblWest);
    const double DblEast = std::min(BndA.DblEast, BndB.DblEast);
    const double DblNorth = std::min(BndA.DblNorth, BndB.DblNorth);
    const double DblSouth = std::max(BndA.DblSouth, BndB.DblSouth);
    // Half the smaller cell inside each corner of the common area: the centre of the corner cell
    // when the cells line up, and inside the corner cell of each map in any case.
    const double DblHalf = std::min(DblResA, DblResB) * 0.5;
    return {DblWest + DblHalf, DblNorth - DblHalf, DblEast - DblHalf, DblSouth + DblHalf};
}

void TOverlap::SharedCells(const TGridGeometry& GeoA, const TGridGeometry& GeoB,
                           TGridGeometry::TCells& CellsA, TGridGeometry::TCells& CellsB) {
    // Columns count from the west edge, rows from the north edge, both placed from the headers.
    const double DblCell = GeoA.GetCellSize();
    TGridGeometry::TCells CelA;
    TGridGeometry::TCells CelB;
    if (!SharedRange((GeoB.GetWest() - GeoA.GetWest()) / DblCell, GeoA.GetXDim(), GeoB.GetXDim(),
                     CelA.LngX0, CelB.LngX0, CelA.LngXDim) ||
        !SharedRange((GeoA.GetNorth() - GeoB.GetNorth()) / DblCell, GeoA.GetYDim(), GeoB.GetYDim(),
                     CelA.LngY0, CelB.LngY0, CelA.LngYDim))
        ThrowNoIntersection();
    CelB.LngXDim = CelA.LngXDim;
    CelB.LngYDim = CelA.LngYDim;
    CellsA = CelA;
    CellsB = CelB;
}
