#include "ops/TMapTools.h"

#include "model/TMapExtent.h"
#include "util/TException.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {
// The largest column or row count of a map, as grid files can state it.
constexpr double DblMaxDimension = 2147483647.0;
constexpr long LngMaxDimension = 2147483647L;

// Whether the ordinates of an interval axis are finite and run strictly one way.
bool EdgesAreDistinct(const TAxis* PtrEdges, char ChrAxis) {
    const auto OrdinateAt = [PtrEdges, ChrAxis](long LngIndex) {
        const TPoint* PtrPoint = PtrEdges->GetPoint(LngIndex);
        return ChrAxis == 'X' ? PtrPoint->GetX() : PtrPoint->GetY();
    };
    double DblPrevious = OrdinateAt(0);
    if (!std::isfinite(DblPrevious))
        return false;
    bool BlnRising = true;
    for (long LngI = 1; LngI < PtrEdges->GetSize(); ++LngI) {
        const double DblEdge = OrdinateAt(LngI);
        if (LngI == 1)
            BlnRising = DblEdge > DblPrevious;
        const bool BlnOnward = BlnRising ? DblEdge > DblPrevious : DblEdge < DblPrevious;
        if (!std::isfinite(DblEdge) || !BlnOnward)
            return false;
        DblPrevious = DblEdge;
    }
    return true;
}

// Refuses a resampled map whose new cells are too small for their coordinates, or whose edges
// overflowed, in a direction where the source's edges were sound: the new edges are added up
// cell by cell, and such a map would have cells of no width. Edges the source already had wrong
// are left to the operations that meet them.
void RequireDistinctEdges(const TMap* PtrSource, const TMap* PtrResult, const char* PtrMessage) {
    for (const char ChrAxis : {'X', 'Y'}) {
        const bool BlnX = ChrAxis == 'X';
        const TAxis* PtrOld = BlnX ? PtrSource->GetXAxisInterval() : PtrSource->GetYAxisInterval();
        const TAxis* PtrNew = BlnX ? PtrResult->GetXAxisInterval() : PtrResult->GetYAxisInterval();
        if (EdgesAreDistinct(PtrOld, ChrAxis) && !EdgesAreDistinct(PtrNew, ChrAxis))
            throw TException(PtrMessage);
    }
}

// A count of new cells from the truncated quotient, or a failure when it is no count of a map.
long NewDimension(double DblQuotient, const char* PtrMessage) {
    const double DblCount = std::trunc(DblQuotient);
    // Written so that NaN fails too.
    if (!(DblCount >= 0.0 && DblCount <= DblMaxDimension))
        throw TException(PtrMessage);
    return static_cast<long>(DblCount);
}

// The source's look-ups for one sample column or one sample row.
struct TSampleColumn {
    long LngResult; // the column of the result holding the sample
    long LngX1;     // the western source column
    long LngX2;     // the source column holding the sample
};

struct TSampleRow {
    double DblY;
    long LngResult; // the row of the result holding the sample
    long LngY1;
    long LngY2;
};
} // namespace

double TMapTools::BilinearInterpolate(double DblVA, double DblVB, double DblVC, double DblVD,
                                      double DblX, double DblX1, double DblX2, double DblY,
                                      double DblY1, double DblY2) {
    const double DblArea = (DblX2 - DblX1) * (DblY2 - DblY1);
    const double DblA = ((DblVA / DblArea) * (DblX2 - DblX)) * (DblY2 - DblY);
    const double DblB = ((DblVB / DblArea) * (DblX - DblX1)) * (DblY2 - DblY);
    const double DblC = ((DblVC / DblArea) * (DblX2 - DblX)) * (DblY - DblY1);
    const double DblD = ((DblVD / DblArea) * (DblX - DblX1)) * (DblY - DblY1);
    return DblA + DblB + DblC + DblD;
}

void TMapTools::BilinearInterpolate(TMapPoint* PtrA, TMapPoint* PtrB, TMapPoint* PtrC,
                                    TMapPoint* PtrD, TMapPoint* PtrTarget) {
    RequirePoint(PtrA, "Point is null in TMapTools::BilinearInterpolate");
    RequirePoint(PtrB, "Point is null in TMapTools::BilinearInterpolate");
    RequirePoint(PtrC, "Point is null in TMapTools::BilinearInterpolate");
    RequirePoint(PtrD, "Point is null in TMapTools::BilinearInterpolate");
    RequirePoint(PtrTarget, "Point is null in TMapTools::BilinearInterpolate");
    PtrTarget->SetValue(BilinearInterpolate(
        PtrA->GetValue(), PtrB->GetValue(), PtrC->GetValue(), PtrD->GetValue(), PtrTarget->GetX(),
        PtrA->GetX(), PtrB->GetX(), PtrTarget->GetY(), PtrA->GetY(), PtrC->GetY()));
}

TMap* TMapTools::Downscale(TMap* PtrMap, double DblResolution) {
    RequireMap(PtrMap, "Map is null in TMapTools::Downscale");
    // Written so that NaN fails too.
    if (!(DblResolution > 0.0))
        throw TException("New resolution must be > 0.0 in TMapTools::Downscale");
    const TMapExtent OrgMap = TMapExtent::Of(PtrMap, "Map has no axes in TMapTools::Downscale");
    const double DblSource = PtrMap->GetResolution();
    // The product and the quotient are each rounded to double: 0.3 x 10 / 0.1 gives 30.
    const long LngXDim =
        NewDimension(DblSource * static_cast<double>(PtrMap->GetXDim()) / DblResolution,
                     "New dimensions are out of range in TMapTools::Downscale");
    const long LngYDim =
        NewDimension(DblSource * static_cast<double>(PtrMap->GetYDim()) / DblResolution,
                     "New dimensions are out of range in TMapTools::Downscale");
    // An axis without points has no first point to place its edges from; failing here spares
    // laying out the other axis of a map that cannot be built.
    if (LngXDim == 0 || LngYDim == 0)
        throw TException("Index is out of range in TAxis::GetPoint");

    auto PtrResult = std::make_unique<TMap>(DblResolution, LngXDim, LngYDim);
    const double DblHalf = DblResolution * 0.5;

    TAxis AxsX(DblResolution);
    double DblX = OrgMap.DblWest + DblHalf;
    for (long LngI = 0; LngI < LngXDim; ++LngI, DblX += DblResolution)
        AxsX.AddPoint(new TPoint(DblX, OrgMap.DblFirstY));

    // The rows run from the first Y edge towards the last, whichever way that is.
    const bool BlnAscending = OrgMap.DblLastY > OrgMap.DblFirstY;
    const double DblYStep = BlnAscending ? DblResolution : -DblResolution;
    TAxis AxsY(DblResolution);
    double DblY = BlnAscending ? OrgMap.DblFirstY + DblHalf : OrgMap.DblFirstY - DblHalf;
    for (long LngJ = 0; LngJ < LngYDim; ++LngJ, DblY += DblYStep)
        AxsY.AddPoint(new TPoint(OrgMap.DblWest, DblY));

    PtrResult->SetXAxis(&AxsX);
    PtrResult->SetYAxis(&AxsY);
    RequireDistinctEdges(PtrMap, PtrResult.get(),
                         "Cell edges are not distinct finite numbers in TMapTools::Downscale");
    return PtrResult.release();
}

TMap* TMapTools::BilinearInterpolate(TMap* PtrMap, double DblResolution) {
    RequireMap(PtrMap, "Map is null in TMapTools::BilinearInterpolate");
    if (DblResolution <= 0.0)
        throw TException("New resolution cannot be <= 0.0 in TMapTools::BilinearInterpolate");
    if (PtrMap->GetXAxisInterval() == nullptr || PtrMap->GetYAxisInterval() == nullptr)
        throw TException("Map has no axes in TMapTools::BilinearInterpolate");
    std::unique_ptr<TMap> PtrResult(Downscale(PtrMap, DblResolution));
    PtrResult->InitValues(PtrMap->GetNoData());

    const double DblSource = PtrMap->GetResolution();
    const TMapExtent ExtResult =
        TMapExtent::Of(PtrResult.get(), "Map has no axes in TMapTools::BilinearInterpolate");
    const double DblX1 = ExtResult.DblWest;
    const double DblX2 = ExtResult.DblEast;
    const double DblY1 = ExtResult.DblFirstY;
    const double DblY2 = ExtResult.DblLastY;

    // The lattice of samples: one source cell in from the west edge and, when the result's rows
    // run north to south, one source cell and one new cell in from the north edge.
    const bool BlnDescending = DblY1 > DblY2;
    const double DblXStart = DblX1 + DblSource;
    const double DblXEnd = DblX2 - DblSource - DblResolution;
    const double DblYStart = BlnDescending ? DblY1 - DblSource - DblResolution : DblY1 + DblSource;
    const double DblYEnd = BlnDescending ? DblY2 + DblSource : DblY2 - DblSource;
    const double DblYStep = BlnDescending ? -DblResolution : DblResolution;
    const auto GoesOn = [&](double DblY) {
        return BlnDescending ? DblY >= DblYEnd : DblY <= DblYEnd;
    };

    const TAxis* PtrCentresX = PtrMap->GetXAxis();
    const TAxis* PtrCentresY = PtrMap->GetYAxis();
    const long LngXDim = PtrMap->GetXDim();
    const long LngYDim = PtrMap->GetYDim();
    const auto CheckColumn = [&](long LngIndex, const char* PtrMessage) {
        if (LngIndex < 0 || LngIndex >= LngXDim)
            throw TException(PtrMessage);
    };
    const auto CheckRow = [&](long LngIndex, const char* PtrMessage) {
        if (LngIndex < 0 || LngIndex >= LngYDim)
            throw TException(PtrMessage);
    };

    // Every column meets the same sample rows, so the rows are looked up once, in the first
    // column, and the columns once each. Each look-up and test still comes in the order a sample
    // meets them (result column, result row, source column, source row, then LngGetX1, LngGetX2,
    // LngGetY1, LngGetY2): a step skipped later is one that has already passed.
    std::vector<TSampleRow> VecRows;
    for (double DblX = DblXStart; DblX <= DblXEnd;) {
        const bool BlnFirstColumn = VecRows.empty();
        TSampleColumn ColSample{};
        long LngRow = 0;
        double DblY = DblYStart;
        bool BlnMore = true;
        while (BlnMore) {
            const bool BlnNewColumn = LngRow == 0;
            if (BlnNewColumn)
                ColSample.LngResult = PtrResult->GetIndex(DblX, 'X');
            TSampleRow RowSample{};
            if (BlnFirstColumn) {
                RowSample.DblY = DblY;
                RowSample.LngResult = PtrResult->GetIndex(DblY, 'Y');
            }
            long LngColumn = 0;
            if (BlnNewColumn)
                LngColumn = PtrMap->GetIndex(DblX, 'X');
            long LngSourceRow = 0;
            if (BlnFirstColumn)
                LngSourceRow = PtrMap->GetIndex(DblY, 'Y');
            if (BlnNewColumn) {
                ColSample.LngX1 = LngColumn - 1;
                ColSample.LngX2 = LngColumn;
                CheckColumn(ColSample.LngX1,
                            "LngGetX1 is out of range in TMapTools::BilinearInterpolate");
                CheckColumn(ColSample.LngX2,
                            "LngGetX2 is out of range in TMapTools::BilinearInterpolate");
            }
            if (BlnFirstColumn) {
                RowSample.LngY1 = BlnDescending ? LngSourceRow : LngSourceRow - 1;
                RowSample.LngY2 = BlnDescending ? LngSourceRow + 1 : LngSourceRow;
                CheckRow(RowSample.LngY1,
                         "LngGetY1 is out of range in TMapTools::BilinearInterpolate");
                CheckRow(RowSample.LngY2,
                         "LngGetY2 is out of range in TMapTools::BilinearInterpolate");
                VecRows.push_back(RowSample);
            }

            const TSampleRow& RowKnown = VecRows[static_cast<size_t>(LngRow)];
            const double DblValue =
                BilinearInterpolate(PtrMap->GetPointVal(ColSample.LngX1, RowKnown.LngY1),
                                    PtrMap->GetPointVal(ColSample.LngX2, RowKnown.LngY1),
                                    PtrMap->GetPointVal(ColSample.LngX1, RowKnown.LngY2),
                                    PtrMap->GetPointVal(ColSample.LngX2, RowKnown.LngY2), DblX,
                                    PtrCentresX->GetPoint(ColSample.LngX1)->GetX(),
                                    PtrCentresX->GetPoint(ColSample.LngX2)->GetX(), RowKnown.DblY,
                                    PtrCentresY->GetPoint(RowKnown.LngY1)->GetY(),
                                    PtrCentresY->GetPoint(RowKnown.LngY2)->GetY());
            // Both indices come from the result's own edges, so the cell lies inside it.
            PtrResult->SetPoint(ColSample.LngResult, RowKnown.LngResult, DblValue);

            ++LngRow;
            if (BlnFirstColumn) {
                const double DblNext = DblY + DblYStep;
                BlnMore = GoesOn(DblNext);
                // A step lost to rounding would take the same sample for ever.
                if (BlnMore && DblNext == DblY)
                    throw TException(
                        "Sample position does not advance in TMapTools::BilinearInterpolate");
                DblY = DblNext;
            } else {
                BlnMore = LngRow < static_cast<long>(VecRows.size());
            }
        }
        const double DblNext = DblX + DblResolution;
        if (DblNext == DblX)
            throw TException("Sample position does not advance in TMapTools::BilinearInterpolate");
        DblX = DblNext;
    }
    return PtrResult.release();
}

TMap* TMapTools::Subdivide(TMap* PtrMap, int IntFactor) {
    RequireMap(PtrMap, "Map is null in TMapTools::Subdivide");
    if (IntFactor <= 0)
        throw TException("Subdivision factor must be > 0 in TMapTools::Subdivide");
    const TMapExtent OrgMap = TMapExtent::Of(PtrMap, "Map has no axes in TMapTools::Subdivide");
    const long LngFactor = IntFactor;
    const long LngSourceXDim = PtrMap->GetXDim();
    const long LngSourceYDim = PtrMap->GetYDim();
    // Compared before multiplying, so the product cannot overflow.
    if (LngSourceXDim > LngMaxDimension / LngFactor || LngSourceYDim > LngMaxDimension / LngFactor)
        throw TException("New dimensions are out of range in TMapTools::Subdivide");
    const long LngXDim = LngSourceXDim * LngFactor;
    const long LngYDim = LngSourceYDim * LngFactor;
    const double DblResolution = PtrMap->GetResolution() / static_cast<double>(IntFactor);

    auto PtrResult = std::make_unique<TMap>(DblResolution, LngXDim, LngYDim);
    for (long LngJ = 0; LngJ < LngSourceYDim; ++LngJ) {
        const double* PtrSource = PtrMap->GetRowData(LngJ);
        double* PtrFirst = PtrResult->GetRowData(LngJ * LngFactor);
        for (long LngX = 0; LngX < LngXDim; ++LngX)
            PtrFirst[LngX] = PtrSource[LngX / LngFactor];
        for (long LngB = 1; LngB < LngFactor; ++LngB) {
            double* PtrCopy = PtrResult->GetRowData(LngJ * LngFactor + LngB);
            std::copy(PtrFirst, PtrFirst + LngXDim, PtrCopy);
        }
    }

    TAxis AxsX(DblResolution);
    double DblX = OrgMap.DblWest;
    for (long LngI = 0; LngI <= LngXDim; ++LngI, DblX += DblResolution)
        AxsX.AddPoint(new TPoint(DblX, OrgMap.DblFirstY));

    // The edges run from the first Y edge towards the last, whichever way that is.
    const double DblYStep = OrgMap.DblLastY > OrgMap.DblFirstY ? DblResolution : -DblResolution;
    TAxis AxsY(DblResolution);
    double DblY = OrgMap.DblFirstY;
    for (long LngJ = 0; LngJ <= LngYDim; ++LngJ, DblY += DblYStep)
        AxsY.AddPoint(new TPoint(OrgMap.DblWest, DblY));

    PtrResult->SetXAxisInterval(&AxsX);
    PtrResult->SetYAxisInterval(&AxsY);
    RequireDistinctEdges(PtrMap, PtrResult.get(),
                         "Cell edges are not distinct finite numbers in TMapTools::Subdivide");
    return PtrResult.release();
}
