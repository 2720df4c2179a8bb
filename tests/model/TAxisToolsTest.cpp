/*
 * Tests the TAxisTools conversions between an axis of cell centres and an axis of cell edges.
 * PointsToIntervals turns n centres into n+1 edges, and IntervalsToPoints turns n edges into n-1
 * centres. Each returns a new axis with the input's resolution and leaves the input unchanged.
 * Rows of TConversionCase are built by MakeAxis and compared through Points as (x, y) pairs.
 */
#include "TestSupport.h"

#include "model/TAxisTools.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

using TPairs = std::vector<std::pair<double, double>>;

std::unique_ptr<TAxis> MakeAxis(double DblResolution, const TPairs& VecPoints) {
    auto PtrAxis = std::make_unique<TAxis>(DblResolution);
    for (const auto& [DblX, DblY] : VecPoints)
        PtrAxis->AddPoint(new TPoint(DblX, DblY));
    return PtrAxis;
}

TPairs Points(const TAxis& Axis) {
    TPairs VecPoints;
    for (long LngI = 0; LngI < Axis.GetSize(); ++LngI)
        VecPoints.emplace_back(Axis.GetPoint(LngI)->GetX(), Axis.GetPoint(LngI)->GetY());
    return VecPoints;
}

struct TConversionCase {
    const char* Name;
    char ChrLetter;
    double DblResolution;
    TPairs VecInput;
    TPairs VecExpected;
};

// Along X the first edge is the first centre minus half the resolution, and each next edge adds
// one resolution, so 3, 1 at resolution 2 gives 2, 4, 6 whatever the input order. The coordinate
// across the axis drops by half a resolution, 10 to 9.5.
TEST(TAxisTools, PointsToIntervals) {
    // Along Y the direction follows the order of the centres. Descending 2.5, 1.5, 0.5 starts at
    // 2.5 + 0.5 = 3 and steps down to 0, ascending 0.5, 1.5 starts at 0 and steps up, and a single
    // centre 5 gives 4.5 then 5.5. The spacing of the input is not used as the step: 0.5, 5, 100
    // still gives 0, 1, 2, 3.
    const TConversionCase Cases[] = {
        {"X axis",
         'X',
         1,
         {{0.5, 10}, {1.5, 10}, {2.5, 10}},
         {{0, 9.5}, {1, 9.5}, {2, 9.5}, {3, 9.5}}},
        {"descending Y axis runs north to south",
         'Y',
         1,
         {{0, 2.5}, {0, 1.5}, {0, 0.5}},
         {{-0.5, 3}, {-0.5, 2}, {-0.5, 1}, {-0.5, 0}}},
        {"ascending Y axis runs south to north",
         'Y',
         1,
         {{0, 0.5}, {0, 1.5}},
         {{-0.5, 0}, {-0.5, 1}, {-0.5, 2}}},
        {"one-point Y axis puts the south edge first",
         'Y',
         1,
         {{0, 5}},
         {{-0.5, 4.5}, {-0.5, 5.5}}},
        {"step is the resolution, not the spacing",
         'X',
         1,
         {{0.5, 0}, {5, 0}, {100, 0}},
         {{0, -0.5}, {1, -0.5}, {2, -0.5}, {3, -0.5}}},
        {"X order of the input is not examined",
         'X',
         2,
         {{3, 0}, {1, 0}},
         {{2, -1}, {4, -1}, {6, -1}}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto PtrAxis = MakeAxis(Case.DblResolution, Case.VecInput);
        std::unique_ptr<TAxis> PtrEdges(
            TAxisTools::PointsToIntervals(PtrAxis.get(), Case.ChrLetter));
        EXPECT_EQ(Points(*PtrEdges), Case.VecExpected);
        EXPECT_EQ(PtrEdges->GetResolution(), Case.DblResolution);
        // The input axis is read again after the call to show the conversion leaves its points
        // where they were.
        EXPECT_EQ(Points(*PtrAxis), Case.VecInput);
    }
}

// The edges are sums of the resolution, one after another: ten steps of 0.1 end short of 1.
TEST(TAxisTools, PointsToIntervalsAddsTheStepRepeatedly) {
    TPairs VecCentres;
    for (int IntI = 0; IntI < 10; ++IntI)
        VecCentres.emplace_back(0.05 + 0.1 * IntI, 0);
    auto PtrAxis = MakeAxis(0.1, VecCentres);
    std::unique_ptr<TAxis> PtrEdges(TAxisTools::PointsToIntervals(PtrAxis.get(), 'X'));
    ASSERT_EQ(PtrEdges->GetSize(), 11);
    EXPECT_EQ(PtrEdges->GetPoint(0)->GetX(), 0.0);
    // The last edge is 0.0 with 0.1 added ten times, which rounds to 0.9999999999999999, not to
    // the 1.0 that 10 * 0.1 gives.
    EXPECT_EQ(PtrEdges->GetPoint(10)->GetX(), 0.9999999999999999);
}

TEST(TAxisTools, IntervalsToPoints) {
    // Each centre is an edge plus half a resolution along X and minus half along Y, whatever the
    // direction of the edges, and the last edge starts no centre. Edges 0, 1, 2 along Y give -0.5
    // and 0.5, and edges 3, 2, 1 along X give 3.5 and 2.5; the coordinate across the axis is
    // copied unchanged.
    const TConversionCase Cases[] = {
        {"X edges",
         'X',
         1,
         {{0, 9.5}, {1, 9.5}, {2, 9.5}, {3, 9.5}},
         {{0.5, 9.5}, {1.5, 9.5}, {2.5, 9.5}}},
        {"descending Y edges",
         'Y',
         1,
         {{-0.5, 3}, {-0.5, 2}, {-0.5, 1}, {-0.5, 0}},
         {{-0.5, 2.5}, {-0.5, 1.5}, {-0.5, 0.5}}},
        {"ascending Y edges step south", 'Y', 1, {{0, 0}, {0, 1}, {0, 2}}, {{0, -0.5}, {0, 0.5}}},
        {"descending X edges step east", 'X', 1, {{3, 0}, {2, 0}, {1, 0}}, {{3.5, 0}, {2.5, 0}}},
        {"one edge gives no centre", 'X', 1, {{3, 0}}, {}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto PtrAxis = MakeAxis(Case.DblResolution, Case.VecInput);
        std::unique_ptr<TAxis> PtrCentres(
            TAxisTools::IntervalsToPoints(PtrAxis.get(), Case.ChrLetter));
        EXPECT_EQ(Points(*PtrCentres), Case.VecExpected);
        EXPECT_EQ(PtrCentres->GetResolution(), Case.DblResolution);
        EXPECT_EQ(Points(*PtrAxis), Case.VecInput);
    }
}

// There and back keeps the ordinates along the axis; the other one moves by half a cell.
TEST(TAxisTools, RoundTripKeepsTheCentres) {
    auto PtrX = MakeAxis(1, {{0.5, 10}, {1.5, 10}, {2.5, 10}});
    auto PtrY = MakeAxis(1, {{0, 2.5}, {0, 1.5}, {0, 0.5}});
    std::unique_ptr<TAxis> PtrXEdges(TAxisTools::PointsToIntervals(PtrX.get(), 'X'));
    std::unique_ptr<TAxis> PtrYEdges(TAxisTools::PointsToIntervals(PtrY.get(), 'Y'));
    std::unique_ptr<TAxis> PtrXBack(TAxisTools::IntervalsToPoints(PtrXEdges.get(), 'X'));
    std::unique_ptr<TAxis> PtrYBack(TAxisTools::IntervalsToPoints(PtrYEdges.get(), 'Y'));
    // The ordinates along each axis come back unchanged, while the half-cell shift across it is
    // not undone: y stays 9.5 and x stays -0.5.
    EXPECT_EQ(Points(*PtrXBack), TPairs({{0.5, 9.5}, {1.5, 9.5}, {2.5, 9.5}}));
    EXPECT_EQ(Points(*PtrYBack), TPairs({{-0.5, 2.5}, {-0.5, 1.5}, {-0.5, 0.5}}));
}

TEST(TAxisTools, NullAndEmptyAxesAndEmptySlotsFail) {
    EXPECT_FAILS_WITH(std::unique_ptr<TAxis>(TAxisTools::PointsToIntervals(nullptr, 'X')),
                      "Axis is null in TAxisTools::PointsToIntervals");
    EXPECT_FAILS_WITH(std::unique_ptr<TAxis>(TAxisTools::IntervalsToPoints(nullptr, 'Y')),
                      "Axis is null in TAxisTools::IntervalsToPoints");
    TAxis AxsNone(1);
    // With no slots the failure comes from TAxis::GetPoint, so the message names TAxis rather than
    // TAxisTools.
    EXPECT_FAILS_WITH(std::unique_ptr<TAxis>(TAxisTools::PointsToIntervals(&AxsNone, 'X')),
                      "Index is out of range in TAxis::GetPoint");
    EXPECT_FAILS_WITH(std::unique_ptr<TAxis>(TAxisTools::IntervalsToPoints(&AxsNone, 'X')),
                      "Index is out of range in TAxis::GetPoint");

    // An empty slot anywhere, the inner ones included: a map keeps the centre axis it is given,
    // and a hole in it would be read as a point later on.
    for (const long LngHole : {0L, 1L, 2L}) {
        SCOPED_TRACE(LngHole);
        TAxis Axis(1, 3);
        for (long LngI = 0; LngI < 3; ++LngI)
            if (LngI != LngHole)
                Axis.SetPoint(LngI, new TPoint(0.5 + static_cast<double>(LngI), 0));
        EXPECT_FAILS_WITH(std::unique_ptr<TAxis>(TAxisTools::PointsToIntervals(&Axis, 'X')),
                          "Axis has an empty slot in TAxisTools::PointsToIntervals");
        EXPECT_FAILS_WITH(std::unique_ptr<TAxis>(TAxisTools::IntervalsToPoints(&Axis, 'X')),
                          "Axis has an empty slot in TAxisTools::IntervalsToPoints");
    }
}

} // namespace
