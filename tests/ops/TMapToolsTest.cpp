/*
 * Runs a table of TMapTools calls, each wrapped in a std::function, and checks the failure message
 * each gives for one null map or point. A call that returns a map or list passes it to a small
 * helper that takes ownership, so a call that succeeds when it should fail does not leak. The
 * shared output stream and the Intersection out-pointers are checked after the loop, to show that
 * no failing call wrote or handed out anything.
 */
#include "TestSupport.h"

#include "MapFixtures.h"
#include "ops/TMapTools.h"

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using MapFixtures::MakeFilled;
using MapFixtures::Own;

namespace {

// Every operation meets a null map or point with its own message instead of reading through it;
// the other arguments are valid, so only the null one can be the cause.
TEST(TMapTools, NullArgumentsFailWithTheOperationsMessage) {
    // A 2 x 2 map of cells of 1 from (0, 0), every cell holding 1, is the valid map wherever one
    // is needed.
    auto PtrMap = MakeFilled(0, 0, 1, 2, 2, 1);
    TMap* PtrValid = PtrMap.get();
    TMap* PtrNull = nullptr;
    // The centre of the south-west cell, so Extract's failure can come only from its null second
    // point.
    TPoint PntInside(0.5, 0.5);
    // The centre of the north-west cell with value 1, used as the valid point for the point-based
    // calls.
    TMapPoint PntA(0.5, 1.5, 1);
    TMapPoint* PtrNoPoint = nullptr;
    // The list's first entry is valid, so a list operation passes this case only if it notices the
    // null beyond the first map.
    const std::vector<TMap*> VecWithNull{PtrValid, nullptr};
    // The writers write here, and it must still be empty after the loop, so a null map has to be
    // caught before any output.
    std::ostringstream Out;
    long LngN = 0, LngS = 0, LngW = 0, LngE = 0;
    // Intersection's outputs start null and are checked after the loop to see that they stay null.
    TMap* PtrOutA = nullptr;
    TMap* PtrOutB = nullptr;
    // Takes ownership of a single returned map, so it is freed if a call returns instead of
    // failing.
    const auto Map = [](TMap* PtrResult) { std::unique_ptr<TMap> PtrOwned(PtrResult); };
    // Does the same for a returned list of maps through Own, dropping the owner at once.
    const auto Maps = [](const std::vector<TMap*>& VecMaps) { static_cast<void>(Own(VecMaps)); };

    struct TCase {
        const char* Name;
        // The call is held back in a lambda so that EXPECT_FAILS_WITH can run it inside its own
        // check.
        std::function<void()> Call;
        std::string StrMessage;
    };
    // Average and MovingAverage are expected to report TMapTools::Sum as the failing operation,
    // not themselves.
    const TCase Cases[] = {
        {"WriteFlatFile", [&] { TMapTools::WriteFlatFile(PtrNull, Out, ' '); },
         "Map is null in TMapTools::WriteFlatFile"},
        {"WriteCSVFile", [&] { TMapTools::WriteCSVFile(PtrNull, Out); },
         "Map is null in TMapTools::WriteCSVFile"},
        {"Extract map", [&] { Map(TMapTools::Extract(PtrNull, &PntInside, &PntInside)); },
         "Map is null in TMapTools::Extract"},
        {"Extract second point", [&] { Map(TMapTools::Extract(PtrValid, &PntInside, nullptr)); },
         "Point is null in TMapTools::Extract"},
        {"Intersection B", [&] { TMapTools::Intersection(PtrValid, PtrNull, PtrOutA, PtrOutB); },
         "Map is null in TMapTools::Intersection"},
        {"Mask A", [&] { Map(TMapTools::Mask(PtrNull, PtrValid, 1, 2)); },
         "Map is null in TMapTools::Mask"},
        {"Add B", [&] { Map(TMapTools::Add(PtrValid, PtrNull)); }, "Map is null in TMapTools::Add"},
        {"Subtract A", [&] { Map(TMapTools::Subtract(PtrNull, PtrValid)); },
         "Map is null in TMapTools::Subtract"},
        {"Multiply by a map", [&] { Map(TMapTools::Multiply(PtrValid, PtrNull)); },
         "Map is null in TMapTools::Multiply"},
        {"Multiply by a factor", [&] { Map(TMapTools::Multiply(PtrNull, 2.0)); },
         "Map is null in TMapTools::Multiply"},
        {"Divide by a map", [&] { Map(TMapTools::Divide(PtrNull, PtrValid)); },
         "Map is null in TMapTools::Divide"},
        {"Divide by a number", [&] { Map(TMapTools::Divide(PtrNull, 2.0)); },
         "Map is null in TMapTools::Divide"},
        {"RoundContents", [&] { Map(TMapTools::RoundContents(PtrNull)); },
         "Map is null in TMapTools::RoundContents"},
        {"Threshold", [&] { Map(TMapTools::Threshold(PtrNull, 1)); },
         "Map is null in TMapTools::Threshold"},
        {"Threshold of a list", [&] { Maps(TMapTools::Threshold(VecWithNull, 1)); },
         "Map is null in TMapTools::Threshold"},
        {"ThresholdReplace", [&] { Map(TMapTools::ThresholdReplace(PtrNull, 1, 2)); },
         "Map is null in TMapTools::ThresholdReplace"},
        {"ReplaceValue", [&] { Map(TMapTools::ReplaceValue(PtrNull, {}, 0)); },
         "Map is null in TMapTools::ReplaceValue"},
        {"CountValues", [&] { static_cast<void>(TMapTools::CountValues(PtrNull)); },
         "Map is null in TMapTools::CountValues"},
        {"CountValues of one value", [&] { static_cast<void>(TMapTools::CountValues(PtrNull, 1)); },
         "Map is null in TMapTools::CountValues"},
        {"Sum", [&] { Map(TMapTools::Sum(VecWithNull)); }, "Map is null in TMapTools::Sum"},
        {"DataCounts", [&] { Map(TMapTools::DataCounts(VecWithNull)); },
         "Map is null in TMapTools::DataCounts"},
        {"Average", [&] { Map(TMapTools::Average(VecWithNull)); }, "Map is null in TMapTools::Sum"},
        {"MovingAverage", [&] { Maps(TMapTools::MovingAverage(VecWithNull, 2)); },
         "Map is null in TMapTools::Sum"},
        {"ValueGradients", [&] { Maps(TMapTools::ValueGradients(VecWithNull, 1)); },
         "Map is null in TMapTools::ValueGradients"},
        {"GetValuesVector",
         [&] { static_cast<void>(TMapTools::GetValuesVector(VecWithNull, 0, 0, 0, 1)); },
         "Map is null in TMapTools::GetValuesVector"},
        {"FindNonzeroNeighbourVal",
         [&] { static_cast<void>(TMapTools::FindNonzeroNeighbourVal(PtrNull, 0, 0)); },
         "Map is null in TMapTools::FindNonzeroNeighbourVal"},
        {"BilinearInterpolate first corner",
         [&] { TMapTools::BilinearInterpolate(PtrNoPoint, &PntA, &PntA, &PntA, &PntA); },
         "Point is null in TMapTools::BilinearInterpolate"},
        {"BilinearInterpolate target",
         [&] { TMapTools::BilinearInterpolate(&PntA, &PntA, &PntA, &PntA, PtrNoPoint); },
         "Point is null in TMapTools::BilinearInterpolate"},
        {"BilinearInterpolate of a map", [&] { Map(TMapTools::BilinearInterpolate(PtrNull, 0.5)); },
         "Map is null in TMapTools::BilinearInterpolate"},
        {"Downscale", [&] { Map(TMapTools::Downscale(PtrNull, 0.5)); },
         "Map is null in TMapTools::Downscale"},
        {"Subdivide", [&] { Map(TMapTools::Subdivide(PtrNull, 2)); },
         "Map is null in TMapTools::Subdivide"},
        {"Insert destination", [&] { TMapTools::Insert(PtrNull, PtrValid); },
         "Map is null in TMapTools::Insert"},
        {"Insert map", [&] { TMapTools::Insert(PtrValid, PtrNull); },
         "Map is null in TMapTools::Insert"},
        {"FillBlock", [&] { TMapTools::FillBlock(PtrNull, 1, 0, 0, 0, 0); },
         "Map is null in TMapTools::FillBlock"},
        {"FindPatchExtent", [&] { TMapTools::FindPatchExtent(PtrNull, 1, LngN, LngS, LngW, LngE); },
         "Map is null in TMapTools::FindPatchExtent"},
        {"BufferIndices", [&] { TMapTools::BufferIndices(PtrNull, 1, LngN, LngS, LngW, LngE); },
         "Map is null in TMapTools::BufferIndices"},
        {"FetchMapValues map",
         [&] {
             // One entry pairing 1.0 with a valid point, so only the null map can cause the
             // failure.
             static_cast<void>(TMapTools::FetchMapValues(PtrNull, {{1.0, &PntA}}));
         },
         "Map is null in TMapTools::FetchMapValues"},
        {"FetchMapValues point",
         [&] {
             // Here the map is valid and the entry's point is null.
             static_cast<void>(TMapTools::FetchMapValues(PtrValid, {{1.0, PtrNoPoint}}));
         },
         "Point is null in TMapTools::FetchMapValues"},
        {"FetchMapValues of a list",
         [&] {
             // One list of entries for each map; the null map's list is empty, yet the null map
             // must still be reported.
             static_cast<void>(TMapTools::FetchMapValues(VecWithNull, {{{1.0, &PntA}}, {}}));
         },
         "Map is null in TMapTools::FetchMapValues"},
        {"GetFirstValues", [&] { static_cast<void>(Own(TMapTools::GetFirstValues(PtrNull, {}))); },
         "Map is null in TMapTools::GetFirstValues"},
        {"GetFirstValues of a list",
         [&] { static_cast<void>(Own(TMapTools::GetFirstValues(VecWithNull, {}))); },
         "Map is null in TMapTools::GetFirstValues"},
        {"GetValuesOverlay zones",
         [&] { static_cast<void>(TMapTools::GetValuesOverlay(PtrValid, PtrNull, {})); },
         "Map is null in TMapTools::GetValuesOverlay"},
    };
    // Each case is traced by name, so a wrong message says which call gave it.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_FAILS_WITH(Case.Call(), Case.StrMessage);
    }
    // A failed Intersection hands nothing out.
    EXPECT_EQ(PtrOutA, nullptr);
    EXPECT_EQ(PtrOutB, nullptr);
    // Neither writer put out anything before it failed.
    EXPECT_EQ(Out.str(), "");
}

} // namespace
