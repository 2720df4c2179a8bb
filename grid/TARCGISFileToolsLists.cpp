#include "grid/TARCGISFileTools.h"

#include "util/TException.h"
#include "util/TOwnershipTools.h"

#include <memory>

std::vector<TMap*> TARCGISFileTools::LoadFileList(std::vector<std::string> VecFileNames) {
    // The maps wait here until every file has loaded, so a failure releases those before it.
    std::vector<std::unique_ptr<TMap>> VecLoaded;
    VecLoaded.reserve(VecFileNames.size());
    for (const std::string& StrFileName : VecFileNames)
        VecLoaded.emplace_back(LoadARCGISFile(StrFileName));
    return TOwnershipTools::ReleaseAll(VecLoaded);
}

void TARCGISFileTools::WriteFileList(std::vector<TMap*> VecMaps,
                                     std::vector<std::string> VecFileNames) {
    if (VecMaps.size() != VecFileNames.size())
        throw TException(
            "Size of map list and filename list do not match in TARCGISFileTools::WriteFileList");
    // Every map is checked before the first file is written.
    for (const TMap* PtrMap : VecMaps)
        if (PtrMap == nullptr)
            throw TException("Map is null in TARCGISFileTools::WriteFileList");
    for (std::size_t SizI = 0; SizI < VecMaps.size(); ++SizI)
        WriteARCGISFile(VecMaps[SizI], VecFileNames[SizI]);
}
