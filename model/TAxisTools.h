#ifndef VEILGRID_MODEL_TAXISTOOLS_H
#define VEILGRID_MODEL_TAXISTOOLS_H

#include "model/TAxis.h"

/// Conversion between axes of cell centres and axes of cell edges.
class TAxisTools {
  public:
    /// The interval axis (GetSize() + 1 cell edges) of a point axis, built by successive addition
    /// of the resolution; the caller owns it. Fails with "Axis is null in
    /// TAxisTools::PointsToIntervals", "Index is out of range in TAxis::GetPoint" for an axis
    /// without points and "Axis has an empty slot in TAxisTools::PointsToIntervals".
    [[nodiscard]] static TAxis* PointsToIntervals(TAxis* PtrAxis, char ChrLetter);
    /// The point axis (GetSize() - 1 cell centres) of an interval axis; the caller owns it.
    /// Fails with "Axis is null in TAxisTools::IntervalsToPoints", "Index is out of range in
    /// TAxis::GetPoint" for an axis without points and "Axis has an empty slot in
    /// TAxisTools::IntervalsToPoints".
    [[nodiscard]] static TAxis* IntervalsToPoints(TAxis* PtrAxis, char ChrLetter);
};

#endif
