/*
 * Guards the TMapTools operations call first: null checks that throw TException with the caller's
 * message, and a builder of a new map on another map's axes.
 */
#include "ops/TMapTools.h"

#include "util/TException.h"

void TMapTools::RequireMap(const TMap* PtrMap, const char* PtrMessage) {
    if (PtrMap == nullptr)
        throw TException(PtrMessage);
}

void TMapTools::RequireMaps(const std::vector<TMap*>& VecMaps, const char* PtrMessage) {
    // Maps are checked in list order, so the first null one throws; an empty list passes.
    for (const TMap* PtrMap : VecMaps)
        RequireMap(PtrMap, PtrMessage);
}

void TMapTools::RequirePoint(const TPoint* PtrPoint, const char* PtrMessage) {
    if (PtrPoint == nullptr)
        throw TException(PtrMessage);
}

std::unique_ptr<TMap> TMapTools::NewMapOnAxes(const TMap* PtrMap, const char* PtrNoAxes) {
    // Both axes are checked before the constructor is reached, so no map is built on a missing
    // axis.
    if (PtrMap->GetXAxis() == nullptr || PtrMap->GetYAxis() == nullptr)
        throw TException(PtrNoAxes);
    return std::make_unique<TMap>(PtrMap->GetXAxis(), PtrMap->GetYAxis());
}
