#ifndef VEILGRID_MODEL_TMAPEXTENT_H
#define VEILGRID_MODEL_TMAPEXTENT_H

#include "model/TMap.h"

/// The outer edges of a map as its interval axes give them. Internal to the library: it is not
/// installed with the public headers.
struct TMapExtent {
    double DblWest;
    double DblEast;
    /// The Y edges in axis order: north first for maps read from grid files, south first for a
    /// one-row map built on a centre axis.
    double DblFirstY;
    double DblLastY;

    double GetNorth() const { return DblFirstY < DblLastY ? DblLastY : DblFirstY; }
    double GetSouth() const { return DblLastY < DblFirstY ? DblLastY : DblFirstY; }

    /// The extent of PtrMap. Fails with PtrNoAxes when the map lacks an interval axis or one of
    /// its end points.
    static TMapExtent Of(const TMap* PtrMap, const char* PtrNoAxes);
};

#endif
