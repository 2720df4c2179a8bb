#include "grid/TGridRowWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A row is read at any stride in bytes, backwards and in place included, from values that need
// not be aligned, and each value is written as the double it converts to.
TEST(TGridRowWriter, AppendRowReadsStridedValuesOfAnyType) {
    // Three int16 values at odd addresses, four bytes apart: 7, -32768, 65535 as unsigned.
    std::vector<unsigned char> VecBytes(16, 0xAA);
    const std::int16_t ArrShorts[] = {7, -32768, -1};
    for (int IntI = 0; IntI < 3; ++IntI)
        std::memcpy(VecBytes.data() + 1 + 4 * IntI, &ArrShorts[IntI], sizeof(std::int16_t));
    const double ArrDoubles[] = {0.1, -0.0, 1e300};
    const std::int64_t LngBig = (std::int64_t(1) << 53) + 1;

    std::ostringstream Out;
    TGridRowWriter Rows(Out, ';');
    Rows.AppendRow<std::int16_t>(VecBytes.data() + 1, 3, 4);
    Rows.AppendRow<std::uint16_t>(VecBytes.data() + 1 + 8, 3, -4);
    Rows.AppendRow<double>(ArrDoubles, 3);
    Rows.AppendRow<double>(ArrDoubles + 2, 2, 0);
    Rows.AppendRow<std::int64_t>(&LngBig, 1);
    Rows.AppendRow<float>(nullptr, 0);
    Rows.Flush();
    EXPECT_EQ(Out.str(), "7;-32768;-1;\n"
                         "65535;32768;7;\n"
                         "0.1;-0;1e+300;\n"
                         "1e+300;1e+300;\n"
                         "9007199254740992;\n"
                         "\n");
}

} // namespace
