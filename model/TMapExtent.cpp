#include "model/TMapExtent.h"

#include "util/TException.h"

TMapExtent TMapExtent::Of(const TMap* PtrMap, const char* PtrNoAxes) {
    const TAxis* PtrX = PtrMap->GetXAxisInterval();
    const TAxis* PtrY = PtrMap->GetYAxisInterval();
    if (PtrX == nullptr || PtrY == nullptr)
        throw TException(PtrNoAxes);
    // An interval axis always has a point, one more than the cells; a slot may still be empty.
    const TPoint* PtrWest = PtrX->GetPoint(0);
    const TPoint* PtrEast = PtrX->GetPoint(PtrX->GetSize() - 1);
    const TPoint* PtrFirst = PtrY->GetPoint(0);
    const TPoint* PtrLast = PtrY->GetPoint(PtrY->GetSize() - 1);
    if (PtrWest == nullptr || PtrEast == nullptr || PtrFirst == nullptr || PtrLast == nullptr)
        throw TException(PtrNoAxes);
    return {PtrWest->GetX(), PtrEast->GetX(), PtrFirst->GetY(), PtrLast->GetY()};
}
