/*
 * Cuts maps down to ranges of cells. Extract takes the cells between two points, Intersection
 * clips two maps to their common area, and Mask builds a map on one map's axes from the other
 * map's values. Both overloads of ExtractCells do the copying, on segments of the source's centre
 * axes. Intersection uses whole-cell ranges from TOverlap::SharedCells when the grids line up, and
 * corner points looked up through Extract when they do not.
 */
#include "ops/TMapTools.h"

#include "model/TGridGeometry.h"
#include "model/TMapExtent.h"
#include "ops/TOverlap.h"
#include "util/TException.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
// The bounds of a map by its interval axes.
TOverlap::TGrid GridOf(const TMap* PtrMap, const char* PtrMessage) {
    const TMapExtent ExtMap = TMapExtent::Of(PtrMap, PtrMessage);
    return {TOverlap::BoundsOf(ExtMap.DblWest, ExtMap.DblEast, ExtMap.DblFirstY, ExtMap.DblLastY),
            PtrMap->GetResolution(), PtrMap->GetXDim(), PtrMap->GetYDim()};
}

// A new map of the cells LngX0 to LngX1 and LngY0 to LngY1 of PtrMap, on the segments of its
// centre axes.
TMap* ExtractCells(TMap* PtrMap, long LngX0, long LngX1, long LngY0, long LngY1) {
    std::unique_ptr<TAxis> PtrXAxis(PtrMap->GetXAxis()->GetSegment(LngX0, LngX1));
    std::unique_ptr<TAxis> PtrYAxis(PtrMap->GetYAxis()->GetSegment(LngY0, LngY1));
    auto PtrResult = std::make_unique<TMap>(PtrXAxis.get(), PtrYAxis.get());

    // Both ranges are inclusive: columns 2 to 4 give a width of 3.
    const long LngWidth = LngX1 - LngX0 + 1;
    for (long LngJ = 0; LngJ <= LngY1 - LngY0; ++LngJ) {
        const double* PtrSource = PtrMap->GetRowData(LngY0 + LngJ) + LngX0;
        std::copy(PtrSource, PtrSource + LngWidth, PtrResult->GetRowData(LngJ));
    }
    return PtrResult.release();
}

TMap* ExtractCells(TMap* PtrMap, const TGridGeometry::TCells& Cells) {
    // A start and a count become inclusive ends: LngX0 5 with LngXDim 3 gives columns 5 to 7.
    return ExtractCells(PtrMap, Cells.LngX0, Cells.LngX0 + Cells.LngXDim - 1, Cells.LngY0,
                        Cells.LngY0 + Cells.LngYDim - 1);
}
} // namespace

TMap* TMapTools::Extract(TMap* PtrMap, TPoint* PtrFirst, TPoint* PtrSecond) {
    RequireMap(PtrMap, "Map is null in TMapTools::Extract");
    RequirePoint(PtrFirst, "Point is null in TMapTools::Extract");
    RequirePoint(PtrSecond, "Point is null in TMapTools::Extract");
    const long LngXA = PtrMap->GetIndex(PtrFirst->GetX(), 'X');
    const long LngYA = PtrMap->GetIndex(PtrFirst->GetY(), 'Y');
    const long LngXB = PtrMap->GetIndex(PtrSecond->GetX(), 'X');
    const long LngYB = PtrMap->GetIndex(PtrSecond->GetY(), 'Y');
    // Ordering the indices lets the two points be any pair of opposite corners: columns 7 and 3
    // with rows 2 and 5 give columns 3-7 and rows 2-5.
    const long LngX0 = std::min(LngXA, LngXB);
    const long LngX1 = std::max(LngXA, LngXB);
    const long LngY0 = std::min(LngYA, LngYB);
    const long LngY1 = std::max(LngYA, LngYB);

    return ExtractCells(PtrMap, LngX0, LngX1, LngY0, LngY1);
}

void TMapTools::Intersection(TMap* PtrA, TMap* PtrB, TMap*& PtrOutA, TMap*& PtrOutB) {
    RequireMap(PtrA, "Map is null in TMapTools::Intersection");
    RequireMap(PtrB, "Map is null in TMapTools::Intersection");
    const char* PtrNoAxes = "Map has no axes in TMapTools::Intersection";
    // The clips are held here and handed to the out-parameters only at the end, so a failure on
    // the second map frees the first and leaves PtrOutA and PtrOutB unchanged.
    std::unique_ptr<TMap> PtrClipA;
    std::unique_ptr<TMap> PtrClipB;
    const TGridGeometry GeoA = TGridGeometry::OfMap(PtrA, PtrNoAxes);
    const TGridGeometry GeoB = TGridGeometry::OfMap(PtrB, PtrNoAxes);
    if (GeoA.LinesUpWith(GeoB)) {
        TGridGeometry::TCells CellsA;
        TGridGeometry::TCells CellsB;
        TOverlap::SharedCells(GeoA, GeoB, CellsA, CellsB);
        PtrClipA.reset(ExtractCells(PtrA, CellsA));
        PtrClipB.reset(ExtractCells(PtrB, CellsB));
    } else {
        // Cells that do not line up are cut at points inside the corner cells of the common
        // area, looked up on each map's own edges.
        const TOverlap::TGrid GrdA = GridOf(PtrA, PtrNoAxes);
        const TOverlap::TGrid GrdB = GridOf(PtrB, PtrNoAxes);
        // The same two corner points are passed to both maps, so each finds its own cells under
        // them.
        const TOverlap::TCorners Corners = TOverlap::Corners(GrdA, GrdB);
        TPoint PntNorthWest(Corners.DblWestX, Corners.DblNorthY);
        TPoint PntSouthEast(Corners.DblEastX, Corners.DblSouthY);
        PtrClipA.reset(Extract(PtrA, &PntNorthWest, &PntSouthEast));
        PtrClipB.reset(Extract(PtrB, &PntNorthWest, &PntSouthEast));
    }
    PtrOutA = PtrClipA.release();
    PtrOutB = PtrClipB.release();
}

TMap* TMapTools::Mask(TMap* PtrA, TMap* PtrB, double DblFlag, double DblExclude) {
    RequireMap(PtrA, "Map is null in TMapTools::Mask");
    RequireMap(PtrB, "Map is null in TMapTools::Mask");
    if (PtrA->GetXDim() != PtrB->GetXDim())
        throw TException("X dimensions do not match in TMapTools::Mask");
    if (PtrA->GetYDim() != PtrB->GetYDim())
        throw TException("Y dimensions do not match in TMapTools::Mask");
    auto PtrResult = NewMapOnAxes(PtrA, "Map has no axes in TMapTools::Mask");
    // Only B's values are read; A supplies the axes of the result and must only match B's
    // dimensions.
    MapCells(PtrB, PtrResult.get(), [DblFlag, DblExclude](double DblValue) {
        return TOverlap::MaskValue(DblValue, DblFlag, DblExclude);
    });
    return PtrResult.release();
}
