/*
 * Combines maps of equal dimensions cell by cell into new maps laid on the first map's axes. Sum
 * and DataCounts each scan the maps row by row, Average divides the one by the other, and
 * MovingAverage averages each run of consecutive maps. Every result is held in a unique_ptr until
 * it is returned, so a failure frees it.
 */
#include "ops/TMapTools.h"

#include "util/TException.h"
#include "util/TOwnershipTools.h"

#include <memory>

namespace {
// Every map after the first must have the first map's column count, then its row count; the
// first map that differs decides the message.
void RequireEqualDimensions(const std::vector<TMap*>& VecMaps, const char* PtrXMessage,
                            const char* PtrYMessage) {
    const TMap* PtrFirst = VecMaps.front();
    // Index 0 is the reference, so the comparison starts at index 1.
    for (size_t SizI = 1; SizI < VecMaps.size(); ++SizI) {
        if (VecMaps[SizI]->GetXDim() != PtrFirst->GetXDim())
            throw TException(PtrXMessage);
        if (VecMaps[SizI]->GetYDim() != PtrFirst->GetYDim())
            throw TException(PtrYMessage);
    }
}

} // namespace

TMap* TMapTools::Sum(std::vector<TMap*> VecMaps) {
    // Two maps are enough, whatever the words of the message say.
    if (VecMaps.size() < 2)
        throw TException("Must have more than 2 maps to sum in TMapTools::Sum");
    RequireMaps(VecMaps, "Map is null in TMapTools::Sum");
    RequireEqualDimensions(VecMaps, "X-dimension of maps are inconsistent in TMapTools::Sum",
                           "Y-dimension of maps are inconsistent in TMapTools::Sum");
    auto PtrResult = NewMapOnAxes(VecMaps.front(), "Map has no axes in TMapTools::Sum");

    std::vector<double> VecNoData;
    VecNoData.reserve(VecMaps.size());
    for (const TMap* PtrMap : VecMaps)
        VecNoData.push_back(PtrMap->GetNoData());
    // One row pointer per map is refreshed for each row. The inner loop then reads plain arrays.
    std::vector<const double*> VecRows(VecMaps.size());
    const long LngXDim = PtrResult->GetXDim();
    for (long LngY = 0; LngY < PtrResult->GetYDim(); ++LngY) {
        for (size_t SizI = 0; SizI < VecMaps.size(); ++SizI)
            VecRows[SizI] = VecMaps[SizI]->GetRowData(LngY);
        double* PtrOut = PtrResult->GetRowData(LngY);
        for (long LngX = 0; LngX < LngXDim; ++LngX) {
            // Added in list order; the first map without data here gives its no-data value.
            double DblSum = 0.0;
            for (size_t SizI = 0; SizI < VecMaps.size(); ++SizI) {
                const double DblValue = VecRows[SizI][LngX];
                // Each map is compared with its own no-data value, and a NaN no-data value never
                // matches. For example, with A's no-data -9999 and B's -1, the values A=2 and B=-1
                // give -1.
                if (DblValue == VecNoData[SizI]) {
                    DblSum = DblValue;
                    break;
                }
                // The first value is assigned rather than added to 0.0, so a -0.0 keeps its sign.
                DblSum = SizI == 0 ? DblValue : DblSum + DblValue;
            }
            PtrOut[LngX] = DblSum;
        }
    }
    return PtrResult.release();
}

TMap* TMapTools::DataCounts(std::vector<TMap*> VecMaps) {
    if (VecMaps.empty())
        throw TException("Map list is empty in TMapTools::DataCounts");
    RequireMaps(VecMaps, "Map is null in TMapTools::DataCounts");
    RequireEqualDimensions(VecMaps, "X-dimension of maps are inconsistent in TMapTools::DataCounts",
                           "Y-dimension of maps are inconsistent in TMapTools::DataCounts");
    auto PtrResult = NewMapOnAxes(VecMaps.front(), "Map has no axes in TMapTools::DataCounts");
    // Each map adds 1 where it holds data, so every count lies from 0 to the number of maps.
    PtrResult->InitValues(0);
    const long LngXDim = PtrResult->GetXDim();
    for (const TMap* PtrMap : VecMaps) {
        const double DblNoData = PtrMap->GetNoData();
        for (long LngY = 0; LngY < PtrResult->GetYDim(); ++LngY) {
            const double* PtrIn = PtrMap->GetRowData(LngY);
            double* PtrOut = PtrResult->GetRowData(LngY);
            for (long LngX = 0; LngX < LngXDim; ++LngX)
                if (PtrIn[LngX] != DblNoData)
                    PtrOut[LngX] += 1;
        }
    }
    return PtrResult.release();
}

TMap* TMapTools::Average(std::vector<TMap*> VecMaps) {
    std::unique_ptr<TMap> PtrSum(Sum(VecMaps));
    std::unique_ptr<TMap> PtrCounts(DataCounts(VecMaps));
    // Sum fails first for fewer than two maps. Both temporaries are freed whether Divide returns
    // or throws.
    return Divide(PtrSum.get(), PtrCounts.get());
}

std::vector<TMap*> TMapTools::MovingAverage(std::vector<TMap*> VecMaps, int IntWindow) {
    const long LngCount = static_cast<long>(VecMaps.size());
    // A window longer than the list gives an empty result.
    if (IntWindow > LngCount)
        return {};
    // A window of fewer than two maps (none at all for a negative length) makes the first
    // Average fail with the message of Sum.
    const long LngWindow = IntWindow < 0 ? 0 : IntWindow;
    std::vector<std::unique_ptr<TMap>> VecResults;
    // There are LngCount - IntWindow + 1 windows. For example, 5 maps with a window of 3 start at
    // 0, 1 and 2.
    for (long LngStart = 0; LngStart <= LngCount - IntWindow; ++LngStart) {
        const auto ItStart = VecMaps.begin() + LngStart;
        VecResults.emplace_back(Average(std::vector<TMap*>(ItStart, ItStart + LngWindow)));
    }
    return TOwnershipTools::ReleaseAll(VecResults);
}
