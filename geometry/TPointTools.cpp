/*
 * Plane geometry on TPoint pointers: bounding corners, centroid, a pseudo-angle, triangle area, a
 * centroid-fan area and a gift-wrapping convex hull. Every entry point first checks its points
 * through RequirePoint or RequirePoints and throws TException before any work.
 * FindConvexPolygonArea builds on FindCentroid and Heron, and FindConvexHull builds on Theta.
 * Lists arrive by value, so the caller's vectors are left unchanged, and every point returned is
 * newly allocated for the caller.
 */
#include "geometry/TPointTools.h"

#include "util/TException.h"
#include "util/TOwnershipTools.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <utility>

namespace {
void RequirePoint(const TPoint* PtrPoint, const char* PtrMessage) {
    if (PtrPoint == nullptr)
        throw TException(PtrMessage);
}

// An empty list passes, so each caller decides its own empty case.
void RequirePoints(const std::vector<TPoint*>& VecPoints, const char* PtrMessage) {
    for (const TPoint* PtrPoint : VecPoints)
        RequirePoint(PtrPoint, PtrMessage);
}
} // namespace

TPoint* TPointTools::Min(TPoint* PtrA, TPoint* PtrB) {
    RequirePoint(PtrA, "Point is null in TPointTools::Min");
    RequirePoint(PtrB, "Point is null in TPointTools::Min");
    // Mixes the two points component-wise: Min((3, 1), (2, 5)) is (2, 1).
    return new TPoint(PtrA->GetX() > PtrB->GetX() ? PtrB->GetX() : PtrA->GetX(),
                      PtrA->GetY() > PtrB->GetY() ? PtrB->GetY() : PtrA->GetY());
}

TPoint* TPointTools::Max(TPoint* PtrA, TPoint* PtrB) {
    RequirePoint(PtrA, "Point is null in TPointTools::Max");
    RequirePoint(PtrB, "Point is null in TPointTools::Max");
    return new TPoint(PtrB->GetX() > PtrA->GetX() ? PtrB->GetX() : PtrA->GetX(),
                      PtrB->GetY() > PtrA->GetY() ? PtrB->GetY() : PtrA->GetY());
}

TPoint* TPointTools::FindCentroid(std::vector<TPoint*> VecPoints) {
    RequirePoints(VecPoints, "Point is null in TPointTools::FindCentroid");
    if (VecPoints.empty())
        return new TPoint(std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::quiet_NaN());
    double DblSumX = 0;
    double DblSumY = 0;
    for (const TPoint* PtrPoint : VecPoints) {
        DblSumX += PtrPoint->GetX();
        DblSumY += PtrPoint->GetY();
    }
    const auto DblCount = static_cast<double>(VecPoints.size());
    return new TPoint(DblSumX / DblCount, DblSumY / DblCount);
}

double TPointTools::Theta(TPoint* PtrA, TPoint* PtrB) {
    RequirePoint(PtrA, "Point is null in TPointTools::Theta");
    RequirePoint(PtrB, "Point is null in TPointTools::Theta");
    const double DblDX = PtrA->GetX() - PtrB->GetX();
    const double DblDY = PtrA->GetY() - PtrB->GetY();
    double DblT = 0;
    // Skipping the zero vector avoids 0/0. DblT is DY / (|DX| + |DY|), a value in [-1, 1].
    if (DblDX != 0 || DblDY != 0)
        DblT = DblDY / (std::fabs(DblDX) + std::fabs(DblDY));
    // West-pointing vectors map to 2 - t in [1, 3], and south-east ones to t + 4 in (3, 4).
    // Example: (1, -1) gives t = -0.5, then 3.5, then 315.
    if (DblDX < 0)
        DblT = 2 - DblT;
    else if (DblDY < 0)
        DblT = DblT + 4;
    return DblT * 90;
}

double TPointTools::Heron(TPoint* PtrA, TPoint* PtrB, TPoint* PtrC) {
    RequirePoint(PtrA, "Point is null in TPointTools::Heron");
    RequirePoint(PtrB, "Point is null in TPointTools::Heron");
    RequirePoint(PtrC, "Point is null in TPointTools::Heron");
    const double DblP = PtrA->Distance(PtrB);
    const double DblQ = PtrA->Distance(PtrC);
    const double DblR = PtrB->Distance(PtrC);
    // Semi-perimeter. A 3-4-5 triangle gives s = 6, a product of 6 * 3 * 2 * 1 = 36, and an area
    // of 6.
    const double DblS = (DblP + DblQ + DblR) * 0.5;
    double DblProduct = DblS * (DblS - DblP) * (DblS - DblQ) * (DblS - DblR);
    // Rounding on nearly collinear points can push the product just below zero.
    if (DblProduct < 0)
        DblProduct = 0;
    return std::sqrt(DblProduct);
}

double TPointTools::FindConvexPolygonArea(std::vector<TPoint*> VecPoints) {
    RequirePoints(VecPoints, "Point is null in TPointTools::FindConvexPolygonArea");
    if (VecPoints.empty())
        return 0;
    // The centroid includes a repeated closing point, yet it stays inside a convex outline, so the
    // unsigned Heron areas of the fan add up to the area. The unit square closed with (0, 0) gives
    // centroid (0.4, 0.4) and area 1.
    std::unique_ptr<TPoint> PtrCentroid(FindCentroid(VecPoints));
    double DblArea = 0;
    for (std::size_t SizI = 1; SizI < VecPoints.size(); ++SizI)
        DblArea += Heron(VecPoints[SizI], VecPoints[SizI - 1], PtrCentroid.get());
    return DblArea;
}

std::vector<TPoint*> TPointTools::FindConvexHull(std::vector<TPoint*> VecPoints) {
    RequirePoints(VecPoints, "Point is null in TPointTools::FindConvexHull");
    if (VecPoints.empty())
        return {};
    const std::size_t SizCount = VecPoints.size();

    // One slot per point and a last slot that closes the outline with the start point.
    std::vector<TPoint*> VecSlots(std::move(VecPoints));
    // The start is the lowest Y; strict < keeps the earliest point on ties.
    std::size_t SizChosen = 0;
    for (std::size_t SizI = 1; SizI < SizCount; ++SizI)
        if (VecSlots[SizI]->GetY() < VecSlots[SizChosen]->GetY())
            SizChosen = SizI;
    // A sentinel copy of the start sits at index SizCount; choosing it means the wrap has returned
    // home.
    VecSlots.push_back(VecSlots[SizChosen]);

    // Slots 0..SizHull hold the placed vertices. DblV is the angle of the last edge, starting at
    // 0.
    std::size_t SizHull = 0;
    double DblV = 0;
    for (;;) {
        // Moves the chosen point into the next hull slot, so that unplaced points always lie after
        // SizHull.
        std::swap(VecSlots[SizHull], VecSlots[SizChosen]);
        TPoint* PtrCurrent = VecSlots[SizHull];
        double DblBest = 360;
        bool BlnFound = false;
        // Scans only unplaced slots and the sentinel, never a vertex already placed.
        for (std::size_t SizI = SizHull + 1; SizI <= SizCount; ++SizI) {
            const double DblTheta = Theta(VecSlots[SizI], PtrCurrent);
            // Strictly above the last edge's angle: the wrap turns one way only and ends.
            if (DblTheta > DblV && DblTheta < DblBest) {
                SizChosen = SizI;
                DblBest = DblTheta;
                BlnFound = true;
            }
        }
        // Stops when no angle lies above DblV, or when the sentinel closes the outline.
        if (!BlnFound || SizChosen == SizCount)
            break;
        DblV = DblBest;
        ++SizHull;
    }

    std::vector<std::unique_ptr<TPoint>> VecCopies;
    VecCopies.reserve(SizHull + 1);
    // Clones are made into unique_ptr so they are owned while the list is built; the caller
    // receives them through ReleaseAll.
    for (std::size_t SizI = 0; SizI <= SizHull; ++SizI)
        VecCopies.emplace_back(VecSlots[SizI]->Clone());
    return TOwnershipTools::ReleaseAll(VecCopies);
}
