/*
 * Copies plane points and map points onto the heap, and measures the straight-line distance
 * between two points.
 */
#include "model/TPoint.h"

#include "util/TException.h"

#include <cmath>

TPoint* TPoint::Clone() const { return new TPoint(*this); }

double TPoint::Distance(TPoint* PtrOther) const {
    if (PtrOther == nullptr)
        throw TException("Point is null in TPoint::Distance");
    const double DblDX = MbrDblX - PtrOther->MbrDblX;
    const double DblDY = MbrDblY - PtrOther->MbrDblY;
    // Example: (0, 0) to (3, 4) gives differences -3 and -4, so the square root of 9 + 16, which
    // is 5.
    return std::sqrt(DblDX * DblDX + DblDY * DblDY);
}

TMapPoint* TMapPoint::Clone() const { return new TMapPoint(*this); }
