#include "model/TGridGeometry.h"

#include "model/TMapExtent.h"
#include "util/TException.h"

#include <cfloat>
#include <cmath>
#include <limits>

TGridGeometry::TEdges::TEdges(double DblStart, double DblStep, long LngCount, bool BlnForward)
    : MbrDblStep(DblStep), MbrLngCount(LngCount), MbrBlnForward(BlnForward),
      MbrVecMarks(1, DblStart), MbrVecBlock(BlockSize), MbrLngBlock(-1) {}

void TGridGeometry::TEdges::FillBlock(long LngBlock) {
    while (static_cast<long>(MbrVecMarks.size()) <= LngBlock) {
        double DblValue = MbrVecMarks.back();
        for (long LngI = 0; LngI < BlockSize; ++LngI)
            DblValue += MbrDblStep;
        MbrVecMarks.push_back(DblValue);
    }
    double DblValue = MbrVecMarks[static_cast<unsigned long>(LngBlock)];
    for (double& DblEdge : MbrVecBlock) {
        DblEdge = DblValue;
        DblValue += MbrDblStep;
    }
    MbrLngBlock = LngBlock;
}

TGridGeometry TGridGeometry::OfMap(const TMap* PtrMap, const char* PtrNoAxes) {
    const TMapExtent ExtMap = TMapExtent::Of(PtrMap, PtrNoAxes);
    return {PtrMap->GetXDim(), PtrMap->GetYDim(), ExtMap.DblWest, ExtMap.GetSouth(),
            PtrMap->GetResolution()};
}

double TGridGeometry::GetNorth() const {
    return MbrDblSouth + static_cast<double>(MbrLngYDim) * MbrDblCellSize;
}

TGridGeometry::TEdges TGridGeometry::XEdges() const {
    return TEdges(MbrDblWest, MbrDblCellSize, MbrLngXDim + 1, true);
}

TGridGeometry::TEdges TGridGeometry::YEdges() const {
    return TEdges(MbrDblSouth, MbrDblCellSize, MbrLngYDim + 1, false);
}

double TGridGeometry::CentreX(double DblA, double DblB) {
    return DblA + std::fabs(DblB - DblA) * 0.5;
}

double TGridGeometry::CentreY(double DblA, double DblB) {
    return DblA - std::fabs(DblB - DblA) * 0.5;
}

TGridGeometry::TEdges TGridGeometry::EdgesOfCentres(double DblFirstX, double DblFirstY,
                                                    double DblLastY, double DblResolution,
                                                    long LngCount, char ChrLetter,
                                                    double& DblOtherOrdinate) {
    const double DblHalf = DblResolution * 0.5;
    const double DblX = DblFirstX - DblHalf;
    double DblY = DblFirstY - DblHalf;
    double DblStep = DblResolution;
    if (DblFirstY > DblLastY) {
        // A descending Y axis: edges run from half a cell north of the first point southward.
        DblY = DblFirstY + DblHalf;
        if (ChrLetter == 'Y')
            DblStep = -DblResolution;
    }
    DblOtherOrdinate = ChrLetter == 'X' ? DblY : DblX;
    return TEdges(ChrLetter == 'X' ? DblX : DblY, DblStep, LngCount + 1, true);
}

namespace {
// Whether the LngCells + 1 edges from DblStart on by DblStep, and the centres between them, are
// finite and increasing. BlnY: the centres are those of a Y axis, taken from the northern edge.
bool IsDistinctAxis(double DblStart, double DblStep, long LngCells, bool BlnY) {
    if (!std::isfinite(DblStart) || !std::isfinite(DblStep) || !(DblStep > 0))
        return false;
    // Within B of zero every rounding of an addition is below a sixteenth of the step when the
    // step is at least 2^-48 B and not subnormal (near zero a rounding is absolute, not
    // relative): then every edge lies 15/16 to 17/16 of a step beyond the one before, every
    // centre well between its edges, and none can leave [-B, B].
    const double DblBound =
        std::fabs(DblStart) + 2 * static_cast<double>(LngCells) * DblStep + DblStep;
    if (DblBound <= DBL_MAX / 8 && DblStep >= DBL_MIN && DblStep >= std::ldexp(DblBound, -48))
        return true;
    // Cells at the limits of the numbers: every edge and centre is looked at.
    TGridGeometry::TEdges Edges(DblStart, DblStep, LngCells + 1, true);
    double DblEdge = Edges.At(0);
    double DblCentre = -std::numeric_limits<double>::infinity();
    for (long LngI = 0; LngI < LngCells; ++LngI) {
        const double DblNext = Edges.At(LngI + 1);
        const double DblNextCentre = BlnY ? TGridGeometry::CentreY(DblNext, DblEdge)
                                          : TGridGeometry::CentreX(DblEdge, DblNext);
        if (!std::isfinite(DblNext) || !(DblNext > DblEdge) || !std::isfinite(DblNextCentre) ||
            !(DblNextCentre > DblCentre))
            return false;
        DblEdge = DblNext;
        DblCentre = DblNextCentre;
    }
    return true;
}
} // namespace

bool TGridGeometry::HasDistinctCells() const {
    return IsDistinctAxis(MbrDblWest, MbrDblCellSize, MbrLngXDim, false) &&
           IsDistinctAxis(MbrDblSouth, MbrDblCellSize, MbrLngYDim, true);
}

bool TGridGeometry::LinesUpWith(const TGridGeometry& Other) const {
    // Exact equality; a NaN cell size is unequal to everything.
    if (!(MbrDblCellSize == Other.MbrDblCellSize))
        return false;
    const auto IsWhole = [this](double DblDistance) {
        const double DblCells = DblDistance / MbrDblCellSize;
        return std::fabs(DblCells - std::round(DblCells)) <= 0.001;
    };
    return IsWhole(MbrDblWest - Other.MbrDblWest) && IsWhole(GetNorth() - Other.GetNorth());
}

TGridGeometry TGridGeometry::OfBlock(const TCells& Cells) const {
    // The block's centres as the map's centre axes hold them: the X centres between the X edges,
    // the Y centres between the Y edges, at the west edge.
    TEdges EdgX = XEdges();
    TEdges EdgY = YEdges();
    const double DblCentreX = CentreX(EdgX.At(Cells.LngX0), EdgX.At(Cells.LngX0 + 1));
    const double DblNorth = EdgY.At(0);
    const double DblCentreXNorth = CentreY(DblNorth, DblNorth);
    const long LngY1 = Cells.LngY0 + Cells.LngYDim - 1;
    const double DblFirstY = CentreY(EdgY.At(Cells.LngY0), EdgY.At(Cells.LngY0 + 1));
    const double DblLastY = CentreY(EdgY.At(LngY1), EdgY.At(LngY1 + 1));
    const double DblWestX = CentreX(MbrDblWest, MbrDblWest);
    // The edges a map on those centres derives; the writer's south edge is the smaller end.
    double DblOther = 0;
    TEdges EdgBlockX = EdgesOfCentres(DblCentreX, DblCentreXNorth, DblCentreXNorth, MbrDblCellSize,
                                      Cells.LngXDim, 'X', DblOther);
    TEdges EdgBlockY =
        EdgesOfCentres(DblWestX, DblFirstY, DblLastY, MbrDblCellSize, Cells.LngYDim, 'Y', DblOther);
    const double DblFirst = EdgBlockY.At(0);
    const double DblLast = EdgBlockY.At(Cells.LngYDim);
    return {Cells.LngXDim, Cells.LngYDim, EdgBlockX.At(0), DblFirst < DblLast ? DblFirst : DblLast,
            MbrDblCellSize};
}
