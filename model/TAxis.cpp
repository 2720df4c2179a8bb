#include "model/TAxis.h"

#include "util/TException.h"

#include <new>

namespace {
double Ordinate(const TPoint* PtrPoint, char ChrAxis) {
    if (PtrPoint == nullptr)
        throw TException("Axis has an empty slot in TAxis::GetIndex");
    return ChrAxis == 'X' ? PtrPoint->GetX() : PtrPoint->GetY();
}

[[noreturn]] void ThrowOutOfRange() {
    throw TException("Ordinate is out of range in TAxis::GetIndex");
}

// The rule of GetIndex over LngSize ordinates that OrdinateAt(index) gives: the first and the last
// are asked for first, then the others in order.
template <class TOrdinateAt>
long FindIndex(long LngSize, double DblOrdinate, TOrdinateAt OrdinateAt) {
    // An axis of fewer than two points has no pair to hold any ordinate.
    if (LngSize < 2)
        ThrowOutOfRange();
    const double DblFirst = OrdinateAt(0);
    const double DblLast = OrdinateAt(LngSize - 1);
    const double DblLo = DblFirst < DblLast ? DblFirst : DblLast;
    const double DblHi = DblFirst < DblLast ? DblLast : DblFirst;
    if (!(DblOrdinate >= DblLo && DblOrdinate <= DblHi))
        ThrowOutOfRange();
    double DblA = DblFirst;
    for (long LngI = 0; LngI + 1 < LngSize; ++LngI) {
        const double DblB = OrdinateAt(LngI + 1);
        const double DblPLo = DblA < DblB ? DblA : DblB;
        const double DblPHi = DblA < DblB ? DblB : DblA;
        if (DblPLo <= DblOrdinate && DblOrdinate < DblPHi)
            return LngI;
        DblA = DblB;
    }
    // An ordinate equal to hi belongs to the pair whose larger end it is: the last pair of an
    // ascending axis, the first of a descending one.
    DblA = DblFirst;
    for (long LngI = 0; LngI + 1 < LngSize; ++LngI) {
        const double DblB = OrdinateAt(LngI + 1);
        const double DblPHi = DblA < DblB ? DblB : DblA;
        if (DblPHi == DblOrdinate)
            return LngI;
        DblA = DblB;
    }
    // Only an axis whose inner points stray outside its end points leaves an ordinate unpaired.
    ThrowOutOfRange();
}
} // namespace

TAxis::TAxis(double DblResolution) : MbrDblResolution(DblResolution) {}

TAxis::TAxis(double DblResolution, long LngSize) : MbrDblResolution(DblResolution) {
    if (LngSize < 0)
        throw TException("Size must not be negative in TAxis::TAxis");
    // Compared before allocating: the list would refuse a size beyond its limit with an error
    // of its own.
    if (static_cast<unsigned long>(LngSize) > MbrVecPoints.max_size())
        throw TException("Axis is too large in TAxis::TAxis");
    try {
        MbrVecPoints.resize(static_cast<size_t>(LngSize));
    } catch (const std::bad_alloc&) {
        throw TException("Axis is too large in TAxis::TAxis");
    }
}

TAxis::~TAxis() = default;

void TAxis::AddPoint(TPoint* PtrPoint) {
    // Only a slot not yet filled may be empty.
    if (PtrPoint == nullptr)
        throw TException("Point is null in TAxis::AddPoint");
    // Owned before the list grows, so a failed allocation does not leak the point.
    std::unique_ptr<TPoint> PtrOwned(PtrPoint);
    MbrVecPoints.push_back(std::move(PtrOwned));
}

TPoint* TAxis::GetPoint(long LngIndex) const {
    if (LngIndex < 0 || LngIndex >= GetSize())
        throw TException("Index is out of range in TAxis::GetPoint");
    return MbrVecPoints[static_cast<size_t>(LngIndex)].get();
}

void TAxis::SetPoint(long LngIndex, TPoint* PtrPoint) {
    // Storing nothing would empty a slot that was filled.
    if (PtrPoint == nullptr)
        throw TException("Point is null in TAxis::SetPoint");
    if (LngIndex < 0 || LngIndex >= GetSize())
        throw TException("Index is out of range in TAxis::SetPoint");
    std::unique_ptr<TPoint>& PtrSlot = MbrVecPoints[static_cast<size_t>(LngIndex)];
    // The slot's own point stays: destroying it first would leave the slot holding freed memory.
    if (PtrSlot.get() == PtrPoint)
        return;
    PtrSlot.reset(PtrPoint);
}

long TAxis::GetIndex(double DblOrdinate, char ChrAxis) const {
    return FindIndex(GetSize(), DblOrdinate, [this, ChrAxis](long LngIndex) {
        return Ordinate(MbrVecPoints[static_cast<size_t>(LngIndex)].get(), ChrAxis);
    });
}

TAxis* TAxis::GetSegment(long LngStart, long LngEnd) const {
    if (LngStart < 0 || LngStart >= GetSize())
        throw TException("Start index is out of range in TAxis::GetSegment");
    if (LngEnd < 0 || LngEnd >= GetSize())
        throw TException("End index is out of range in TAxis::GetSegment");
    if (LngStart > LngEnd)
        throw TException("Start index is greater than end index in TAxis::GetSegment");
    auto PtrSegment = std::make_unique<TAxis>(MbrDblResolution);
    PtrSegment->MbrVecPoints.reserve(static_cast<size_t>(LngEnd - LngStart + 1));
    for (long LngI = LngStart; LngI <= LngEnd; ++LngI) {
        const TPoint* PtrPoint = MbrVecPoints[static_cast<size_t>(LngI)].get();
        PtrSegment->MbrVecPoints.emplace_back(PtrPoint ? PtrPoint->Clone() : nullptr);
    }
    return PtrSegment.release();
}

TAxis* TAxis::GetSegment(TPoint* PtrFirst, TPoint* PtrLast, char ChrAxis) const {
    if (PtrFirst == nullptr || PtrLast == nullptr)
        throw TException("Point is null in TAxis::GetSegment");
    const long LngStart = GetIndex(Ordinate(PtrFirst, ChrAxis), ChrAxis);
    const long LngEnd = GetIndex(Ordinate(PtrLast, ChrAxis), ChrAxis);
    return GetSegment(LngStart, LngEnd);
}

TAxis* TAxis::Clone() const {
    auto PtrCopy = std::make_unique<TAxis>(MbrDblResolution);
    PtrCopy->MbrVecPoints.reserve(MbrVecPoints.size());
    for (const auto& PtrPoint : MbrVecPoints)
        PtrCopy->MbrVecPoints.emplace_back(PtrPoint ? PtrPoint->Clone() : nullptr);
    return PtrCopy.release();
}
