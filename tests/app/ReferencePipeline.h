#ifndef VEILGRID_TESTS_APP_REFERENCEPIPELINE_H
#define VEILGRID_TESTS_APP_REFERENCEPIPELINE_H

// The command's work done through the library, holding both grids: both loaded as maps,
// Intersection, Mask and the grid writer, then the picture of the result when one is asked for.
// The command must give the same result or the same message.

#include "app/TMaskCommand.h"
#include "grid/TARCGISFileTools.h"
#include "grid/TPngPreview.h"
#include "model/TAxis.h"
#include "model/TMap.h"
#include "ops/TMapTools.h"
#include "util/TException.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace ReferencePipeline {

inline void Run(const TMaskCommand::TArguments& Arguments) {
    const auto Load = [&Arguments](const std::string& StrFile) {
        return Arguments.MbrBlnTolerant ? TARCGISFileTools::LoadARCGISFileTolerant(StrFile)
                                        : TARCGISFileTools::LoadARCGISFile(StrFile);
    };
    std::unique_ptr<TMap> PtrMask(Load(Arguments.MbrStrMaskFile));
    std::unique_ptr<TMap> PtrSource(Load(Arguments.MbrStrSourceFile));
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
    TARCGISFileTools::WriteARCGISFile(PtrResult.get(), Arguments.MbrStrOutputFile);
    if (!Arguments.MbrStrPreviewFile.empty())
        TPngPreview::WriteMap(PtrResult.get(), Arguments.MbrStrPreviewFile,
                              Arguments.MbrLngPreviewSize);
}

} // namespace ReferencePipeline

#endif
