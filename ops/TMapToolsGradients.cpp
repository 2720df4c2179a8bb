/*
 * Fits slopes through a sequence of equally sized maps. ValueGradients slides a window of
 * IntWindow + 1 consecutive maps along the vector and, for each start, builds one map whose cells
 * hold the gradient of that cell's values across the window. Before fitting, zeros in the window
 * are filled from FindNonzeroNeighbourVal, and values equal to their map's no-data value are left
 * out of the fit. GetValuesVector reads one cell across a range of maps. The slope maps are held
 * by unique_ptr until all are built, and only then released to the caller.
 */
#include "ops/TMapTools.h"

#include "util/TException.h"
#include "util/TOwnershipTools.h"
#include "util/TVectorTools.h"

#include <algorithm>
#include <memory>

std::vector<TMap*> TMapTools::ValueGradients(std::vector<TMap*> VecMaps, int IntWindow) {
    // A window of no steps holds a single map and has no slope.
    if (IntWindow <= 0)
        throw TException("Window size must be > 0 in TMapTools::ValueGradients");
    const long LngMaps = static_cast<long>(VecMaps.size());
    // Equal counts pass this test and give no windows: with 3 maps and a window of 3, the result
    // is empty.
    if (LngMaps < IntWindow)
        throw TException("Window size must be < number of maps in TMapTools::ValueGradients");
    RequireMaps(VecMaps, "Map is null in TMapTools::ValueGradients");
    TMap* PtrFirst = VecMaps[0];
    const long LngXDim = PtrFirst->GetXDim();
    const long LngYDim = PtrFirst->GetYDim();
    for (long LngM = 1; LngM < LngMaps; ++LngM) {
        const TMap* PtrMap = VecMaps[static_cast<size_t>(LngM)];
        if (PtrMap->GetXDim() != LngXDim || PtrMap->GetYDim() != LngYDim)
            throw TException("Map dimensions do not match in TMapTools::ValueGradients");
    }
    // Each start from 0 to LngMaps - IntWindow - 1 uses maps LngStart to LngStart + IntWindow, so
    // the last window ends on the last map: 5 maps with a window of 2 give 3 slope maps, from maps
    // 0-2, 1-3 and 2-4. Axes are needed only when a slope map is built.
    const long LngWindows = LngMaps - IntWindow;
    if (LngWindows > 0 && (PtrFirst->GetXAxis() == nullptr || PtrFirst->GetYAxis() == nullptr))
        throw TException("Map has no axes in TMapTools::ValueGradients");

    const size_t SztCount = static_cast<size_t>(IntWindow) + 1;
    std::vector<std::unique_ptr<TMap>> VecSlopes;
    std::vector<double> VecValues(SztCount);
    std::vector<double> VecFitX, VecFitY;
    VecFitX.reserve(SztCount);
    VecFitY.reserve(SztCount);
    std::vector<const double*> VecRows(SztCount);
    for (long LngStart = 0; LngStart < LngWindows; ++LngStart) {
        const std::vector<double> VecPositions = TVectorTools::VectorSeries(
            static_cast<double>(LngStart), static_cast<double>(LngStart + IntWindow), 1);
        auto PtrSlopes = NewMapOnAxes(PtrFirst, "Map has no axes in TMapTools::ValueGradients");
        // PtrWindow[SztL] is map LngStart + SztL of the caller's vector.
        TMap** PtrWindow = VecMaps.data() + LngStart;
        // Every cell is computed on its own and nothing below fails, so the cells are visited
        // row by row.
        for (long LngY = 0; LngY < LngYDim; ++LngY) {
            for (size_t SztL = 0; SztL < SztCount; ++SztL)
                VecRows[SztL] = PtrWindow[SztL]->GetRowData(LngY);
            double* PtrOut = PtrSlopes->GetRowData(LngY);
            for (long LngX = 0; LngX < LngXDim; ++LngX) {
                // A NaN is not 0 and is computed.
                if (VecRows[0][LngX] == 0)
                    continue;
                for (size_t SztL = 0; SztL < SztCount; ++SztL)
                    VecValues[SztL] = VecRows[SztL][LngX];
                // The window's last value stays as read, also when it is 0.
                for (size_t SztL = 0; SztL + 1 < SztCount; ++SztL)
                    if (VecValues[SztL] == 0)
                        VecValues[SztL] = FindNonzeroNeighbourVal(PtrWindow[SztL], LngX, LngY);
                // These are cleared for each cell and refilled only with the values that differ
                // from their map's no-data value, so a cell may be fitted on fewer than SztCount
                // points.
                VecFitX.clear();
                VecFitY.clear();
                for (size_t SztL = 0; SztL < SztCount; ++SztL) {
                    // Each value is tested against the no-data value of its own map.
                    if (VecValues[SztL] != PtrWindow[SztL]->GetNoData()) {
                        VecFitX.push_back(VecPositions[SztL]);
                        VecFitY.push_back(VecValues[SztL]);
                    }
                }
                PtrOut[LngX] = TVectorTools::Gradient(VecFitX, VecFitY);
            }
        }
        VecSlopes.push_back(std::move(PtrSlopes));
    }

    return TOwnershipTools::ReleaseAll(VecSlopes);
}

std::vector<double> TMapTools::GetValuesVector(std::vector<TMap*> VecMaps, long LngX, long LngY,
                                               int IntStart, int IntEnd) {
    const long LngMaps = static_cast<long>(VecMaps.size());
    if (IntStart < 0 || IntStart >= LngMaps)
        throw TException("Start map number is out of range in TMapTools::GetValuesVector");
    if (IntEnd < 0 || IntEnd >= LngMaps)
        throw TException("End map number is out of range in TMapTools::GetValuesVector");
    if (IntStart >= IntEnd)
        throw TException("Stat map number must be less than end map number");
    // Both ends are inclusive and must differ, so the vector holds at least two values: IntStart 1
    // and IntEnd 3 read maps 1, 2 and 3.
    std::vector<double> VecValues;
    VecValues.reserve(static_cast<size_t>(IntEnd - IntStart) + 1);
    for (int IntM = IntStart; IntM <= IntEnd; ++IntM) {
        const TMap* PtrMap = VecMaps[static_cast<size_t>(IntM)];
        RequireMap(PtrMap, "Map is null in TMapTools::GetValuesVector");
        VecValues.push_back(PtrMap->GetPointVal(LngX, LngY));
    }
    return VecValues;
}

double TMapTools::FindNonzeroNeighbourVal(TMap* PtrMap, long LngX, long LngY) {
    RequireMap(PtrMap, "Map is null in TMapTools::FindNonzeroNeighbourVal");
    if (LngX < 0 || LngX >= PtrMap->GetXDim())
        throw TException("X-ordinate is out of range in TMapTools::FindNonzeroNeighbourVal");
    if (LngY < 0 || LngY >= PtrMap->GetYDim())
        throw TException("Y-ordinate is out of range in TMapTools::FindNonzeroNeighbourVal");
    // The 3 x 3 block around the cell, including the cell itself, is clipped at the map's edges:
    // at (0, 0) only columns 0-1 and rows 0-1 are read.
    const long LngXLow = std::max(LngX - 1, 0L);
    const long LngXHigh = std::min(LngX + 1, PtrMap->GetXDim() - 1);
    const long LngYLow = std::max(LngY - 1, 0L);
    const long LngYHigh = std::min(LngY + 1, PtrMap->GetYDim() - 1);
    double DblResult = 0;
    // Columns west to east, each north to south: a later column's value replaces an earlier one.
    for (long LngI = LngXLow; LngI <= LngXHigh; ++LngI) {
        for (long LngJ = LngYLow; LngJ <= LngYHigh; ++LngJ) {
            const double DblValue = PtrMap->GetPointVal(LngI, LngJ);
            // The break leaves only the inner loop. The result is therefore the northernmost
            // nonzero value of the easternmost column that holds one, or 0 when all are 0; a NaN
            // counts as nonzero.
            if (DblValue != 0) {
                DblResult = DblValue;
                break;
            }
        }
    }
    return DblResult;
}
