#ifndef VEILGRID_OPS_TOVERLAP_H
#define VEILGRID_OPS_TOVERLAP_H

#include "model/TGridGeometry.h"

/// The rules of TMapTools::Intersection and TMapTools::Mask, also for readers that never build
/// the maps: the cells two grids share, and the value a masked cell takes.
class TOverlap {
  public:
    /// The edges of a grid: west and east, and north and south as the larger and smaller of the
    /// first and last Y edge (a one-row map may have its Y edges south first).
    struct TBounds {
        double DblWest;
        double DblEast;
        double DblNorth;
        double DblSouth;
    };
    /// A grid: its edges, cell size and dimensions.
    struct TGrid {
        TBounds Bnd;
        double DblResolution;
        long LngXDim;
        long LngYDim;
    };
    /// Two points inside the north-west and the south-east cell of the common area.
    struct TCorners {
        double DblWestX;
        double DblNorthY;
        double DblEastX;
        double DblSouthY;
    };

    /// The bounds of a grid whose X edges run from DblFirstX to DblLastX and whose Y edges from
    /// DblFirstY to DblLastY.
    static TBounds BoundsOf(double DblFirstX, double DblLastX, double DblFirstY, double DblLastY);
    /// The corners of the area A and B share. Fails with "Maps do not intersect in
    /// TMapTools::Intersection" unless each reaches at least one of its own cells into the
    /// other, both have cells and no bound or cell size is NaN.
    static TCorners Corners(const TGrid& GrdA, const TGrid& GrdB);

    /// The cells two grids whose cells line up (TGridGeometry::LinesUpWith) share: those they
    /// would share if the distance between them were exactly a whole number of cells. CellsA and
    /// CellsB are the same block in A's and in B's cells. Fails with "Maps do not intersect in
    /// TMapTools::Intersection" unless they share at least one cell.
    static void SharedCells(const TGridGeometry& GeoA, const TGridGeometry& GeoB,
                            TGridGeometry::TCells& CellsA, TGridGeometry::TCells& CellsB);

    /// The value Mask gives a cell of value DblValue: the exclude value for the flag value, else
    /// the value itself. Exact comparison: a NaN flag replaces nothing, a NaN cell is never
    /// replaced.
    static double MaskValue(double DblValue, double DblFlag, double DblExclude) {
        return DblValue == DblFlag ? DblExclude : DblValue;
    }
};

#endif
