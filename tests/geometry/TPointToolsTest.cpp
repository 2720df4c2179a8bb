/*
 * Tests the TPointTools geometry operations on points built from coordinate pairs: centroid,
 * pseudo-angle, Heron's triangle area, the area of a convex outline, and the convex hull, plus the
 * message each gives when it meets a null point. The TPointList fixture owns the input points and
 * passes the operations the raw pointer list they take. Every point an operation returns is taken
 * over by a unique_ptr or by Own, so each result is released whether the checks pass or not. The
 * table-driven tests run each case under SCOPED_TRACE, so a failure names its case.
 */
#include "TestSupport.h"

#include "geometry/TPointTools.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
using TXY = std::pair<double, double>;

// Points owned by the fixture, handed to the operations as the raw list they take.
struct TPointList {
    // VecPoints mirrors VecOwned index for index; the raw pointers stay valid as VecOwned grows,
    // because moving a unique_ptr does not move the point it holds.
    explicit TPointList(const std::vector<TXY>& VecXY) {
        for (const auto& XY : VecXY) {
            VecOwned.push_back(std::make_unique<TPoint>(XY.first, XY.second));
            VecPoints.push_back(VecOwned.back().get());
        }
    }
    // The points themselves, freed with the fixture; the operations see only VecPoints.
    std::vector<std::unique_ptr<TPoint>> VecOwned;
    std::vector<TPoint*> VecPoints;
};

// Takes over every point of a returned list at once.
std::vector<std::unique_ptr<TPoint>> Own(const std::vector<TPoint*>& VecPoints) {
    // Each pointer in the list must be a distinct heap point that nothing else owns, since every
    // one gets its own unique_ptr.
    std::vector<std::unique_ptr<TPoint>> VecOwned;
    for (TPoint* PtrPoint : VecPoints)
        VecOwned.emplace_back(PtrPoint);
    return VecOwned;
}

// Flattens points to pairs, so EXPECT_EQ compares whole lists and prints both on a mismatch.
std::vector<TXY> Coordinates(const std::vector<std::unique_ptr<TPoint>>& VecPoints) {
    std::vector<TXY> VecXY;
    for (const auto& PtrPoint : VecPoints)
        VecXY.emplace_back(PtrPoint->GetX(), PtrPoint->GetY());
    return VecXY;
}
} // namespace

TEST(TPointToolsTest, FindCentroidIsTheMeanPosition) {
    TPointList Square({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    std::unique_ptr<TPoint> PtrCentre(TPointTools::FindCentroid(Square.VecPoints));
    EXPECT_EQ(PtrCentre->GetX(), 1.0);
    EXPECT_EQ(PtrCentre->GetY(), 1.0);

    TPointList One({{-3.5, 7}});
    std::unique_ptr<TPoint> PtrSame(TPointTools::FindCentroid(One.VecPoints));
    EXPECT_EQ(PtrSame->GetX(), -3.5);
    EXPECT_EQ(PtrSame->GetY(), 7.0);

    // Even with no points a new point is returned, and the test owns it; its coordinates are NaN,
    // not zero.
    std::unique_ptr<TPoint> PtrNone(TPointTools::FindCentroid({}));
    EXPECT_TRUE(std::isnan(PtrNone->GetX()));
    EXPECT_TRUE(std::isnan(PtrNone->GetY()));
}

TEST(TPointToolsTest, ThetaIsThePseudoAngleFromSecondToFirst) {
    struct TCase {
        const char* Name;
        double DblDX;
        double DblDY;
        double DblExpected;
    };
    // The eight compass directions land on multiples of 45, but (1, 2) gives 60 where the true
    // angle is about 63.43, so the value is not in degrees. Only direction matters: (30, 30) gives
    // the same 45 as (1, 1). A zero vector gives 0.
    const TCase Cases[] = {
        {"east", 1, 0, 0},          {"north-east", 1, 1, 45},   {"north", 0, 1, 90},
        {"north-west", -1, 1, 135}, {"west", -1, 0, 180},       {"south-west", -1, -1, 225},
        {"south", 0, -1, 270},      {"south-east", 1, -1, 315}, {"not degrees", 1, 2, 60},
        {"zero vector", 0, 0, 0},   {"long vector", 30, 30, 45}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Measured from an origin off zero, so that the order of the arguments shows.
        TPoint PtB(10, -4);
        // A is B moved by the case's vector, so Theta(A, B) measures the direction from B to A.
        TPoint PtA(10 + Case.DblDX, -4 + Case.DblDY);
        EXPECT_EQ(TPointTools::Theta(&PtA, &PtB), Case.DblExpected);
    }
}

TEST(TPointToolsTest, HeronGivesTheTriangleArea) {
    struct TCase {
        const char* Name;
        TXY A, B, C;
        double DblExpected;
    };
    // Exact zeros are expected: a degenerate or nearly degenerate triangle must give 0, never NaN.
    const TCase Cases[] = {
        {"right triangle", {0, 0}, {4, 0}, {0, 3}, 6},
        {"collinear", {0, 0}, {1, 1}, {2, 2}, 0},
        {"one point thrice", {5, 5}, {5, 5}, {5, 5}, 0},
        // Rounding makes the product under the root slightly negative here; it was NaN.
        {"nearly collinear", {0, 0}, {0.6, 0.8}, {4.2, 5.6000000000000005}, 0},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TPoint PtA(Case.A.first, Case.A.second);
        TPoint PtB(Case.B.first, Case.B.second);
        TPoint PtC(Case.C.first, Case.C.second);
        EXPECT_EQ(TPointTools::Heron(&PtA, &PtB, &PtC), Case.DblExpected);
    }
}

TEST(TPointToolsTest, FindConvexPolygonAreaSumsTheFanWithoutTheClosingPair) {
    struct TCase {
        const char* Name;
        std::vector<TXY> VecXY;
        double DblExpected;
    };
    // The expected values fit triangles from the points' mean position to each consecutive pair,
    // without the pair from the last point back to the first. For the open 4 × 3 outline the mean
    // is (2, 1.5) and the three triangles give 3 each, so 9. For the closed outline the repeated
    // (0, 0) supplies the missing side, which gives the full 12.
    const TCase Cases[] = {
        {"closed outline", {{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}}, 12},
        {"open outline lacks the last triangle", {{0, 0}, {4, 0}, {4, 3}, {0, 3}}, 9},
        {"open unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0.75},
        {"one point", {{2, 3}}, 0},
        {"empty", {}, 0},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TPointList List(Case.VecXY);
        EXPECT_NEAR(TPointTools::FindConvexPolygonArea(List.VecPoints), Case.DblExpected, 1e-12);
    }
}

TEST(TPointToolsTest, FindConvexHullWrapsCounterClockwiseFromTheLowestPoint) {
    struct TCase {
        const char* Name;
        std::vector<TXY> VecInput;
        std::vector<TXY> VecHull;
    };
    // The hull starts at the first lowest point in list order, which is not always the westmost,
    // and turns counter-clockwise. A point east of the start on its level is dropped, and of two
    // points on one ray from the start only the one earlier in the input is kept.
    const TCase Cases[] = {
        {"inner points left out",
         {{0, 0}, {2, 1}, {1, 3}, {-1, 2}, {0.5, 1}, {1, 1.5}},
         {{0, 0}, {2, 1}, {1, 3}, {-1, 2}}},
        {"start point not first",
         {{3, 1}, {0, 0}, {5, 0.5}, {2, 4}, {2, 2}},
         {{0, 0}, {5, 0.5}, {2, 4}}},
        {"one point", {{4, 5}}, {{4, 5}}},
        {"two points", {{1, 1}, {0, 0}}, {{0, 0}, {1, 1}}},
        {"east of the start on its level is never placed",
         {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
         {{0, 0}, {1, 1}, {0, 1}}},
        {"on one ray the earlier slot wins",
         {{0, 0}, {1, 1}, {2, 2}, {0, 2}},
         {{0, 0}, {1, 1}, {0, 2}}},
        {"on one ray the earlier slot wins, far point first",
         {{0, 0}, {2, 2}, {1, 1}, {0, 2}},
         {{0, 0}, {2, 2}, {0, 2}}},
        {"the first of the lowest points starts",
         {{1, 0}, {0, 0}, {0, 1}},
         {{1, 0}, {0, 1}, {0, 0}}},
        {"empty", {}, {}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TPointList List(Case.VecInput);
        // The hull's points are new and owned by the caller, so Own takes them over before the
        // comparison.
        auto VecHull = Own(TPointTools::FindConvexHull(List.VecPoints));
        EXPECT_EQ(Coordinates(VecHull), Case.VecHull);
        // The caller's list keeps its order and its points.
        EXPECT_EQ(Coordinates(List.VecOwned), Case.VecInput);
        for (size_t SizI = 0; SizI < List.VecPoints.size(); ++SizI)
            EXPECT_EQ(List.VecPoints[SizI], List.VecOwned[SizI].get());
    }
}

// A TMapPoint in the input comes back as a TMapPoint carrying its value, a plain TPoint as a plain
// TPoint.
TEST(TPointToolsTest, FindConvexHullReturnsIndependentCopiesOfTheirOwnType) {
    std::vector<std::unique_ptr<TPoint>> VecOwned;
    VecOwned.push_back(std::make_unique<TMapPoint>(0, 0, 7));
    VecOwned.push_back(std::make_unique<TPoint>(2, 1));
    VecOwned.push_back(std::make_unique<TMapPoint>(1, 3, 9));
    const std::vector<TPoint*> VecPoints{VecOwned[0].get(), VecOwned[1].get(), VecOwned[2].get()};

    auto VecHull = Own(TPointTools::FindConvexHull(VecPoints));
    ASSERT_EQ(VecHull.size(), 3u);
    auto* PtrFirst = dynamic_cast<TMapPoint*>(VecHull[0].get());
    ASSERT_NE(PtrFirst, nullptr);
    EXPECT_EQ(PtrFirst->GetValue(), 7.0);
    EXPECT_EQ(dynamic_cast<TMapPoint*>(VecHull[1].get()), nullptr);
    ASSERT_NE(dynamic_cast<TMapPoint*>(VecHull[2].get()), nullptr);

    // Each returned point is a different object from its input, even though this hull keeps all
    // three points in input order.
    for (size_t SizI = 0; SizI < VecHull.size(); ++SizI)
        EXPECT_NE(VecHull[SizI].get(), VecPoints[SizI]);
    // Changing the copy leaves the original's position and value as they were.
    PtrFirst->SetX(-5);
    PtrFirst->SetValue(1);
    EXPECT_EQ(VecOwned[0]->GetX(), 0.0);
    EXPECT_EQ(static_cast<TMapPoint*>(VecOwned[0].get())->GetValue(), 7.0);
}

// Every operation meets a null point, alone or in a list, with its own message; the other
// arguments are valid points.
TEST(TPointToolsTest, NullPointsFailWithTheOperationsMessage) {
    TPoint PntA(0, 0);
    TPoint PntB(1, 0);
    TPoint* PtrNull = nullptr;
    const std::vector<TPoint*> VecWithNull{&PntA, nullptr, &PntB};
    struct TCase {
        const char* Name;
        std::function<void()> Call;
        std::string StrMessage;
    };
    // Each call keeps whatever is returned in a unique_ptr or Own, so a call that returns instead
    // of failing leaks nothing.
    const TCase Cases[] = {
        {"Min", [&] { std::unique_ptr<TPoint> PtrP(TPointTools::Min(&PntA, PtrNull)); },
         "Point is null in TPointTools::Min"},
        {"Max", [&] { std::unique_ptr<TPoint> PtrP(TPointTools::Max(PtrNull, &PntA)); },
         "Point is null in TPointTools::Max"},
        {"FindCentroid",
         [&] { std::unique_ptr<TPoint> PtrP(TPointTools::FindCentroid(VecWithNull)); },
         "Point is null in TPointTools::FindCentroid"},
        {"Theta", [&] { static_cast<void>(TPointTools::Theta(&PntA, PtrNull)); },
         "Point is null in TPointTools::Theta"},
        {"Heron", [&] { static_cast<void>(TPointTools::Heron(&PntA, &PntB, PtrNull)); },
         "Point is null in TPointTools::Heron"},
        {"FindConvexPolygonArea",
         [&] { static_cast<void>(TPointTools::FindConvexPolygonArea(VecWithNull)); },
         "Point is null in TPointTools::FindConvexPolygonArea"},
        {"FindConvexHull",
         [&] { static_cast<void>(Own(TPointTools::FindConvexHull(VecWithNull))); },
         "Point is null in TPointTools::FindConvexHull"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_FAILS_WITH(Case.Call(), Case.StrMessage);
    }
}
