#ifndef VEILGRID_TESTS_APP_REFERENCEPIPELINE_H
#define VEILGRID_TESTS_APP_REFERENCEPIPELINE_H

// The command's work done through the library, holding both grids: both loaded as maps,
// Intersection, Mask and the grid writer, then the picture of the result when one is asked for.
// The command must give the same result or the same message. Its options are applied to the maps:
// a cell size off by float noise under --tolerant, and the no-data value of --nodata after Mask.

#include "app/TMaskCommand.h"
#include "grid/TARCGISFileTools.h"
#include "grid/TPngPreview.h"
#include "model/TAxis.h"
#include "model/TMap.h"
#include "ops/TMapTools.h"
#include "util/TException.h"
#include "util/TNumberTools.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>

namespace ReferencePipeline {

// The map loaded again from its header values and cells, with another cell size.
inline TMap* WithCellSize(const TMap* PtrMap, double DblCellSize) {
    const TAxis* PtrY = PtrMap->GetYAxisInterval();
    std::string StrText = "ncols " + std::to_string(PtrMap->GetXDim()) + "\nnrows " +
                          std::to_string(PtrMap->GetYDim()) + "\nxllcorner " +
                          TNumberTools::ToText(PtrMap->GetXAxisInterval()->GetPoint(0)->GetX()) +
                          "\nyllcorner " +
                          TNumberTools::ToText(PtrY->GetPoint(PtrY->GetSize() - 1)->GetY()) +
                          "\ncellsize " + TNumberTools::ToText(DblCellSize) + "\nNODATA_value " +
                          TNumberTools::ToText(PtrMap->GetNoData()) + "\n";
    for (long LngY = 0; LngY < PtrMap->GetYDim(); ++LngY) {
        for (long LngX = 0; LngX < PtrMap->GetXDim(); ++LngX)
            StrText += TNumberTools::ToText(PtrMap->GetPointVal(LngX, LngY)) + " ";
        StrText += "\n";
    }
    std::istringstream In(StrText);
    return TARCGISFileTools::LoadARCGISFile(In);
}

inline void Run(const TMaskCommand::TArguments& Arguments) {
    const auto Load = [&Arguments](const std::string& StrFile) {
        return Arguments.MbrBlnTolerant ? TARCGISFileTools::LoadARCGISFileTolerant(StrFile)
                                        : TARCGISFileTools::LoadARCGISFile(StrFile);
    };
    std::unique_ptr<TMap> PtrMask(Load(Arguments.MbrStrMaskFile));
    std::unique_ptr<TMap> PtrSource(Load(Arguments.MbrStrSourceFile));
    // Read tolerantly, cell sizes within a millionth of the larger are the source's.
    const double DblMaskCell = PtrMask->GetResolution();
    const double DblSourceCell = PtrSource->GetResolution();
    if (Arguments.MbrBlnTolerant && DblMaskCell != DblSourceCell &&
        std::fabs(DblMaskCell - DblSourceCell) <= 1e-6 * std::max(DblMaskCell, DblSourceCell))
        PtrMask.reset(WithCellSize(PtrMask.get(), DblSourceCell));
    const double DblCell = PtrMask->GetResolution();
    // Exact equality; a NaN resolution is unequal to everything.
    if (!(DblCell == PtrSource->GetResolution()))
        throw TException("Resolution of the mask does not match resolution of the source map");
    // The west edge and the north edge as the header places them: corner + rows x cell size.
    const auto WestOf = [](const TMap* PtrMap) {
        return PtrMap->GetXAxisInterval()->GetPoint(0)->GetX();
    };
    const auto NorthOf = [](const TMap* PtrMap) {
        const TAxis* PtrY = PtrMap->GetYAxisInterval();
        const double DblSouth =
            std::min(PtrY->GetPoint(0)->GetY(), PtrY->GetPoint(PtrY->GetSize() - 1)->GetY());
        return DblSouth + static_cast<double>(PtrMap->GetYDim()) * PtrMap->GetResolution();
    };
    const auto LinesUp = [DblCell](double DblA, double DblB) {
        const double DblCells = (DblA - DblB) / DblCell;
        return std::fabs(DblCells - std::round(DblCells)) <= 0.001;
    };
    if (!LinesUp(WestOf(PtrMask.get()), WestOf(PtrSource.get())) ||
        !LinesUp(NorthOf(PtrMask.get()), NorthOf(PtrSource.get())))
        throw TException("Cell edges of the mask do not line up with the cells of the source map");

    TMap* PtrRawMask = nullptr;
    TMap* PtrRawSource = nullptr;
    TMapTools::Intersection(PtrMask.get(), PtrSource.get(), PtrRawMask, PtrRawSource);
    std::unique_ptr<TMap> PtrClipMask(PtrRawMask);
    std::unique_ptr<TMap> PtrClipSource(PtrRawSource);

    std::unique_ptr<TMap> PtrResult(TMapTools::Mask(PtrClipSource.get(), PtrClipMask.get(),
                                                    Arguments.MbrDblFlag, Arguments.MbrDblExclude));
    // The cells are the mask's, so their no-data value is the mask's too.
    PtrResult->SetNoData(PtrMask->GetNoData());
    // --nodata: cells without data after the recoding, and NaN cells, take the value given.
    if (Arguments.MbrBlnNoData) {
        for (long LngY = 0; LngY < PtrResult->GetYDim(); ++LngY) {
            for (long LngX = 0; LngX < PtrResult->GetXDim(); ++LngX) {
                const double DblValue = PtrResult->GetPointVal(LngX, LngY);
                if (DblValue == PtrMask->GetNoData() || std::isnan(DblValue))
                    PtrResult->SetPoint(LngX, LngY, Arguments.MbrDblNoData);
            }
        }
        PtrResult->SetNoData(Arguments.MbrDblNoData);
    }
    TARCGISFileTools::WriteARCGISFile(PtrResult.get(), Arguments.MbrStrOutputFile);
    if (!Arguments.MbrStrPreviewFile.empty())
        TPngPreview::WriteMap(PtrResult.get(), Arguments.MbrStrPreviewFile,
                              Arguments.MbrLngPreviewSize);
}

} // namespace ReferencePipeline

#endif
