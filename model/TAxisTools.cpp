/*
 * Converts between an axis of cell centres and an axis of cell edges. PointsToIntervals first
 * checks that every slot is filled, then lets TGridGeometry::EdgesOfCentres derive a start, step
 * and shared cross ordinate from the end points, and appends one edge more than there are centres.
 * IntervalsToPoints appends one centre for each pair of consecutive edges. Both return a new axis
 * with the source's resolution, owned by the caller.
 */
#include "model/TAxisTools.h"

#include "model/TGridGeometry.h"
#include "util/TException.h"

#include <cmath>
#include <memory>

namespace {
// The point in slot LngIndex, which must have been filled.
const TPoint* FilledPoint(const TAxis* PtrAxis, long LngIndex, const char* PtrMessage) {
    const TPoint* PtrPoint = PtrAxis->GetPoint(LngIndex);
    if (PtrPoint == nullptr)
        throw TException(PtrMessage);
    return PtrPoint;
}
} // namespace

TAxis* TAxisTools::PointsToIntervals(TAxis* PtrAxis, char ChrLetter) {
    if (PtrAxis == nullptr)
        throw TException("Axis is null in TAxisTools::PointsToIntervals");
    const double DblResolution = PtrAxis->GetResolution();
    const long LngSize = PtrAxis->GetSize();
    const char* PtrEmpty = "Axis has an empty slot in TAxisTools::PointsToIntervals";
    // For an empty axis LngSize - 1 is -1, so GetPoint fails with its out-of-range error before
    // any geometry is computed.
    const TPoint* PtrFirst = FilledPoint(PtrAxis, 0, PtrEmpty);
    const TPoint* PtrLast = FilledPoint(PtrAxis, LngSize - 1, PtrEmpty);
    // Only the end points place the edges, but a map keeps this axis as its centres and reads
    // every point of it later on.
    for (long LngI = 1; LngI + 1 < LngSize; ++LngI)
        FilledPoint(PtrAxis, LngI, PtrEmpty);

    // EdgesOfCentres sets this to the ordinate every edge shares across the axis, half a cell
    // beyond the first point.
    double DblOther = 0;
    TGridGeometry::TEdges Edges =
        TGridGeometry::EdgesOfCentres(PtrFirst->GetX(), PtrFirst->GetY(), PtrLast->GetY(),
                                      DblResolution, LngSize, ChrLetter, DblOther);
    auto PtrEdges = std::make_unique<TAxis>(DblResolution);
    // The loop runs to LngSize inclusive: X centres 0.5, 1.5 and 2.5 at resolution 1 give the four
    // edges 0, 1, 2 and 3.
    for (long LngI = 0; LngI <= LngSize; ++LngI) {
        const double DblEdge = Edges.At(LngI);
        PtrEdges->AddPoint(ChrLetter == 'X' ? new TPoint(DblEdge, DblOther)
                                            : new TPoint(DblOther, DblEdge));
    }
    return PtrEdges.release();
}

TAxis* TAxisTools::IntervalsToPoints(TAxis* PtrAxis, char /*ChrLetter*/) {
    if (PtrAxis == nullptr)
        throw TException("Axis is null in TAxisTools::IntervalsToPoints");
    auto PtrCentres = std::make_unique<TAxis>(PtrAxis->GetResolution());
    const long LngSize = PtrAxis->GetSize();
    const char* PtrEmpty = "Axis has an empty slot in TAxisTools::IntervalsToPoints";
    // Checked before the loop, so an empty axis fails instead of giving an empty result; a
    // one-point axis passes and gives no centres.
    FilledPoint(PtrAxis, 0, PtrEmpty);
    FilledPoint(PtrAxis, LngSize - 1, PtrEmpty);
    for (long LngI = 0; LngI + 1 < LngSize; ++LngI) {
        const TPoint* PtrA = FilledPoint(PtrAxis, LngI, PtrEmpty);
        const TPoint* PtrB = FilledPoint(PtrAxis, LngI + 1, PtrEmpty);
        // CentreY lies half the gap below A and CentreX half the gap above it.
        PtrCentres->AddPoint(new TPoint(TGridGeometry::CentreX(PtrA->GetX(), PtrB->GetX()),
                                        TGridGeometry::CentreY(PtrA->GetY(), PtrB->GetY())));
    }
    return PtrCentres.release();
}
