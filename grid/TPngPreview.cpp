#include "grid/TPngPreview.h"

#include "model/TMap.h"
#include "util/TException.h"
#include "util/TNumberTools.h"
#include "util/TOutputFile.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

// The viridis ramp in 8-bit sRGB, 256 colours from the smallest value to the largest.
const unsigned char ArrViridis[256][3] = {
    {68, 1, 84},    {68, 2, 86},    {69, 4, 87},    {69, 5, 89},    {70, 7, 90},    {70, 8, 92},
    {70, 10, 93},   {70, 11, 94},   {71, 13, 96},   {71, 14, 97},   {71, 16, 99},   {71, 17, 100},
    {71, 19, 101},  {72, 20, 103},  {72, 22, 104},  {72, 23, 105},  {72, 24, 106},  {72, 26, 108},
    {72, 27, 109},  {72, 28, 110},  {72, 29, 111},  {72, 31, 112},  {72, 32, 113},  {72, 33, 115},
    {72, 35, 116},  {72, 36, 117},  {72, 37, 118},  {72, 38, 119},  {72, 40, 120},  {72, 41, 121},
    {71, 42, 122},  {71, 44, 122},  {71, 45, 123},  {71, 46, 124},  {71, 47, 125},  {70, 48, 126},
    {70, 50, 126},  {70, 51, 127},  {70, 52, 128},  {69, 53, 129},  {69, 55, 129},  {69, 56, 130},
    {68, 57, 131},  {68, 58, 131},  {68, 59, 132},  {67, 61, 132},  {67, 62, 133},  {66, 63, 133},
    {66, 64, 134},  {66, 65, 134},  {65, 66, 135},  {65, 68, 135},  {64, 69, 136},  {64, 70, 136},
    {63, 71, 136},  {63, 72, 137},  {62, 73, 137},  {62, 74, 137},  {62, 76, 138},  {61, 77, 138},
    {61, 78, 138},  {60, 79, 138},  {60, 80, 139},  {59, 81, 139},  {59, 82, 139},  {58, 83, 139},
    {58, 84, 140},  {57, 85, 140},  {57, 86, 140},  {56, 88, 140},  {56, 89, 140},  {55, 90, 140},
    {55, 91, 141},  {54, 92, 141},  {54, 93, 141},  {53, 94, 141},  {53, 95, 141},  {52, 96, 141},
    {52, 97, 141},  {51, 98, 141},  {51, 99, 141},  {50, 100, 142}, {50, 101, 142}, {49, 102, 142},
    {49, 103, 142}, {49, 104, 142}, {48, 105, 142}, {48, 106, 142}, {47, 107, 142}, {47, 108, 142},
    {46, 109, 142}, {46, 110, 142}, {46, 111, 142}, {45, 112, 142}, {45, 113, 142}, {44, 113, 142},
    {44, 114, 142}, {44, 115, 142}, {43, 116, 142}, {43, 117, 142}, {42, 118, 142}, {42, 119, 142},
    {42, 120, 142}, {41, 121, 142}, {41, 122, 142}, {41, 123, 142}, {40, 124, 142}, {40, 125, 142},
    {39, 126, 142}, {39, 127, 142}, {39, 128, 142}, {38, 129, 142}, {38, 130, 142}, {38, 130, 142},
    {37, 131, 142}, {37, 132, 142}, {37, 133, 142}, {36, 134, 142}, {36, 135, 142}, {35, 136, 142},
    {35, 137, 142}, {35, 138, 141}, {34, 139, 141}, {34, 140, 141}, {34, 141, 141}, {33, 142, 141},
    {33, 143, 141}, {33, 144, 141}, {33, 145, 140}, {32, 146, 140}, {32, 146, 140}, {32, 147, 140},
    {31, 148, 140}, {31, 149, 139}, {31, 150, 139}, {31, 151, 139}, {31, 152, 139}, {31, 153, 138},
    {31, 154, 138}, {30, 155, 138}, {30, 156, 137}, {30, 157, 137}, {31, 158, 137}, {31, 159, 136},
    {31, 160, 136}, {31, 161, 136}, {31, 161, 135}, {31, 162, 135}, {32, 163, 134}, {32, 164, 134},
    {33, 165, 133}, {33, 166, 133}, {34, 167, 133}, {34, 168, 132}, {35, 169, 131}, {36, 170, 131},
    {37, 171, 130}, {37, 172, 130}, {38, 173, 129}, {39, 173, 129}, {40, 174, 128}, {41, 175, 127},
    {42, 176, 127}, {44, 177, 126}, {45, 178, 125}, {46, 179, 124}, {47, 180, 124}, {49, 181, 123},
    {50, 182, 122}, {52, 182, 121}, {53, 183, 121}, {55, 184, 120}, {56, 185, 119}, {58, 186, 118},
    {59, 187, 117}, {61, 188, 116}, {63, 188, 115}, {64, 189, 114}, {66, 190, 113}, {68, 191, 112},
    {70, 192, 111}, {72, 193, 110}, {74, 193, 109}, {76, 194, 108}, {78, 195, 107}, {80, 196, 106},
    {82, 197, 105}, {84, 197, 104}, {86, 198, 103}, {88, 199, 101}, {90, 200, 100}, {92, 200, 99},
    {94, 201, 98},  {96, 202, 96},  {99, 203, 95},  {101, 203, 94}, {103, 204, 92}, {105, 205, 91},
    {108, 205, 90}, {110, 206, 88}, {112, 207, 87}, {115, 208, 86}, {117, 208, 84}, {119, 209, 83},
    {122, 209, 81}, {124, 210, 80}, {127, 211, 78}, {129, 211, 77}, {132, 212, 75}, {134, 213, 73},
    {137, 213, 72}, {139, 214, 70}, {142, 214, 69}, {144, 215, 67}, {147, 215, 65}, {149, 216, 64},
    {152, 216, 62}, {155, 217, 60}, {157, 217, 59}, {160, 218, 57}, {162, 218, 55}, {165, 219, 54},
    {168, 219, 52}, {170, 220, 50}, {173, 220, 48}, {176, 221, 47}, {178, 221, 45}, {181, 222, 43},
    {184, 222, 41}, {186, 222, 40}, {189, 223, 38}, {192, 223, 37}, {194, 223, 35}, {197, 224, 33},
    {200, 224, 32}, {202, 225, 31}, {205, 225, 29}, {208, 225, 28}, {210, 226, 27}, {213, 226, 26},
    {216, 226, 25}, {218, 227, 25}, {221, 227, 24}, {223, 227, 24}, {226, 228, 24}, {229, 228, 25},
    {231, 228, 25}, {234, 229, 26}, {236, 229, 27}, {239, 229, 28}, {241, 229, 29}, {244, 230, 30},
    {246, 230, 32}, {248, 230, 33}, {251, 231, 35}, {253, 231, 37},
};

// The largest grid dimension, and the largest side a PNG picture may have.
constexpr long MaxDimension = 2147483647;

// What the colouring of a row needs to know about the picture's values.
struct TRange {
    bool BlnHasRange;
    double DblMin;
    double DblMax;
};

// The ramp colour (0 to 255) of a pixel's mean DblValue, which is not NaN.
int RampIndex(double DblValue, const TRange& Range) noexcept {
    if (std::isinf(DblValue))
        return DblValue < 0 ? 0 : 255;
    // A picture of one finite value has no span to divide by: it takes the first colour.
    if (!Range.BlnHasRange || !(Range.DblMax > Range.DblMin))
        return 0;
    const double DblSpan = Range.DblMax - Range.DblMin;
    // A span beyond the largest double is measured in halves.
    const double DblShare = std::isfinite(DblSpan) ? (DblValue - Range.DblMin) / DblSpan
                                                   : (DblValue * 0.5 - Range.DblMin * 0.5) /
                                                         (Range.DblMax * 0.5 - Range.DblMin * 0.5);
    const double DblIndex = std::floor(DblShare * 256.0);
    if (!(DblIndex > 0))
        return 0;
    return DblIndex >= 255 ? 255 : static_cast<int>(DblIndex);
}

// Writes the RGBA pixels of LngWidth means into PtrRow: transparent black where a mean is NaN.
void ColourRow(const double* PtrMeans, long LngWidth, const TRange& Range,
               unsigned char* PtrRow) noexcept {
    for (long LngP = 0; LngP < LngWidth; ++LngP, PtrRow += 4) {
        const double DblMean = PtrMeans[LngP];
        if (std::isnan(DblMean)) {
            PtrRow[0] = PtrRow[1] = PtrRow[2] = PtrRow[3] = 0;
            continue;
        }
        const unsigned char* PtrColour = ArrViridis[RampIndex(DblMean, Range)];
        PtrRow[0] = PtrColour[0];
        PtrRow[1] = PtrColour[1];
        PtrRow[2] = PtrColour[2];
        PtrRow[3] = 255;
    }
}

// Everything the encoder's callbacks reach. libpng leaves Encode by longjmp on failure, so this
// holds nothing that needs destruction: plain values and borrowed pointers only.
struct TEncoder {
    std::ostream* PtrOut;
    bool BlnStreamFailed;
    char ArrReason[200];
    const double* PtrMeans;
    long LngWidth;
    long LngHeight;
    TRange Range;
    // One RGBA row, LngWidth * 4 bytes.
    unsigned char* PtrRow;
    png_text* PtrTexts;
    int IntTexts;
};

[[noreturn]] void OnError(png_structp PtrPng, png_const_charp PtrMessage) {
    auto* PtrEncoder = static_cast<TEncoder*>(png_get_error_ptr(PtrPng));
    std::snprintf(PtrEncoder->ArrReason, sizeof PtrEncoder->ArrReason, "%s", PtrMessage);
    png_longjmp(PtrPng, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp PtrPng, png_bytep PtrData, png_size_t LngLength) {
    auto* PtrEncoder = static_cast<TEncoder*>(png_get_io_ptr(PtrPng));
    bool BlnWritten = false;
    // Nothing may leave this function as an exception: libpng's own frames lie below it.
    try {
        PtrEncoder->PtrOut->write(reinterpret_cast<const char*>(PtrData),
                                  static_cast<std::streamsize>(LngLength));
        BlnWritten = static_cast<bool>(*PtrEncoder->PtrOut);
    } catch (...) {
        // A stream set to throw shows the failure in its state all the same.
    }
    if (!BlnWritten) {
        PtrEncoder->BlnStreamFailed = true;
        png_error(PtrPng, "write failed");
    }
}

// The stream is flushed by whoever owns it.
void OnFlush(png_structp) {}

// Encodes the picture into the encoder's stream; false when libpng failed, with its reason in
// ArrReason. libpng unwinds by longjmp to the setjmp below: nothing in this function may need a
// destructor, and nothing changed after setjmp is used after it.
bool Encode(TEncoder* PtrEncoder) {
    png_structp PtrPng =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, PtrEncoder, OnError, OnWarning);
    if (PtrPng == nullptr) {
        std::snprintf(PtrEncoder->ArrReason, sizeof PtrEncoder->ArrReason, "out of memory");
        return false;
    }
    png_infop PtrInfo = png_create_info_struct(PtrPng);
    if (PtrInfo == nullptr) {
        png_destroy_write_struct(&PtrPng, nullptr);
        std::snprintf(PtrEncoder->ArrReason, sizeof PtrEncoder->ArrReason, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(PtrPng))) {
        png_destroy_write_struct(&PtrPng, &PtrInfo);
        return false;
    }
    // Any side a PNG allows, not libpng's default limit of a million pixels.
    png_set_user_limits(PtrPng, MaxDimension, MaxDimension);
    png_set_write_fn(PtrPng, PtrEncoder, OnWrite, OnFlush);
    png_set_IHDR(PtrPng, PtrInfo, static_cast<png_uint_32>(PtrEncoder->LngWidth),
                 static_cast<png_uint_32>(PtrEncoder->LngHeight), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_text(PtrPng, PtrInfo, PtrEncoder->PtrTexts, PtrEncoder->IntTexts);
    png_write_info(PtrPng, PtrInfo);
    for (long LngRow = 0; LngRow < PtrEncoder->LngHeight; ++LngRow) {
        ColourRow(PtrEncoder->PtrMeans + LngRow * PtrEncoder->LngWidth, PtrEncoder->LngWidth,
                  PtrEncoder->Range, PtrEncoder->PtrRow);
        png_write_row(PtrPng, PtrEncoder->PtrRow);
    }
    png_write_end(PtrPng, PtrInfo);
    png_destroy_write_struct(&PtrPng, &PtrInfo);
    return true;
}

// A text chunk whose key and text live in the strings given (libpng copies both).
png_text MakeText(std::string& StrKey, std::string& StrText) {
    png_text Text{};
    Text.compression = PNG_TEXT_COMPRESSION_NONE;
    Text.key = StrKey.data();
    Text.text = StrText.data();
    Text.text_length = StrText.size();
    return Text;
}

} // namespace

TPngPreview::TPngPreview(long LngXDim, long LngYDim, double DblNoData, long LngMaxSize)
    : MbrLngXDim(LngXDim), MbrLngYDim(LngYDim), MbrDblNoData(DblNoData), MbrLngWidth(1),
      MbrLngHeight(1), MbrLngRowsAdded(0), MbrBlnHasRange(false), MbrDblMin(0), MbrDblMax(0) {
    if (LngXDim < 0 || LngYDim < 0)
        throw TException("Dimensions must not be negative in TPngPreview::TPngPreview");
    if (LngXDim > MaxDimension || LngYDim > MaxDimension)
        throw TException("Dimensions are too large in TPngPreview::TPngPreview");
    if (LngMaxSize < 1)
        throw TException("Preview size must be at least 1 in TPngPreview::TPngPreview");
    const long LngLonger = std::max(LngXDim, LngYDim);
    if (LngLonger <= LngMaxSize) {
        MbrLngWidth = LngXDim;
        MbrLngHeight = LngYDim;
    } else {
        // The longer side gets LngMaxSize pixels, the other its share rounded to the nearest;
        // LngMaxSize < LngLonger <= 2^31 keeps the products within 64 bits.
        MbrLngWidth = (LngXDim * LngMaxSize + LngLonger / 2) / LngLonger;
        MbrLngHeight = (LngYDim * LngMaxSize + LngLonger / 2) / LngLonger;
    }
    // A grid without cells still makes a picture, of one transparent pixel.
    MbrLngWidth = std::max(MbrLngWidth, 1L);
    MbrLngHeight = std::max(MbrLngHeight, 1L);
    const auto LngWidth = static_cast<std::size_t>(MbrLngWidth);
    const auto LngHeight = static_cast<std::size_t>(MbrLngHeight);
    try {
        if (LngHeight > MbrVecMeans.max_size() / LngWidth)
            throw TException("Preview is too large in TPngPreview::TPngPreview");
        MbrVecColumnStarts.resize(LngWidth + 1);
        MbrVecSums.assign(LngWidth, 0.0L);
        MbrVecCounts.assign(LngWidth, 0);
        MbrVecMeans.assign(LngWidth * LngHeight, std::numeric_limits<double>::quiet_NaN());
    } catch (const std::bad_alloc&) {
        throw TException("Preview is too large in TPngPreview::TPngPreview");
    } catch (const std::length_error&) {
        throw TException("Preview is too large in TPngPreview::TPngPreview");
    }
    // Pixel column p starts at the first column x with floor(x * Width / XDim) = p, which is
    // ceil(p * XDim / Width).
    for (long LngP = 0; LngP <= MbrLngWidth; ++LngP)
        MbrVecColumnStarts[static_cast<std::size_t>(LngP)] =
            (LngP * MbrLngXDim + MbrLngWidth - 1) / MbrLngWidth;
}

TPngPreview::~TPngPreview() = default;

void TPngPreview::AddRow(const double* PtrValues) {
    // A row of no columns is read nowhere, and an empty row's data may well be null: a stand-in
    // then takes its place, so that no null pointer reaches the loop below.
    static constexpr double DblNoColumns = 0;
    if (PtrValues == nullptr) {
        if (MbrLngXDim > 0)
            throw TException("Row is null in TPngPreview::AddRow");
        PtrValues = &DblNoColumns;
    }
    if (MbrLngRowsAdded >= MbrLngYDim)
        throw TException("Too many rows in TPngPreview::AddRow");
    const long LngPixelRow = MbrLngRowsAdded * MbrLngHeight / MbrLngYDim;
    for (std::size_t LngP = 0; LngP < MbrVecSums.size(); ++LngP) {
        long double DblSum = 0;
        long LngCount = 0;
        for (long LngX = MbrVecColumnStarts[LngP]; LngX < MbrVecColumnStarts[LngP + 1]; ++LngX) {
            const double DblValue = PtrValues[LngX];
            // No-data cells and NaN stay out of the mean.
            if (DblValue == MbrDblNoData || std::isnan(DblValue))
                continue;
            DblSum += DblValue;
            ++LngCount;
        }
        MbrVecSums[LngP] += DblSum;
        MbrVecCounts[LngP] += LngCount;
    }
    ++MbrLngRowsAdded;
    if (MbrLngRowsAdded == MbrLngYDim || MbrLngRowsAdded * MbrLngHeight / MbrLngYDim != LngPixelRow)
        FlushRow(LngPixelRow);
}

void TPngPreview::FlushRow(long LngPixelRow) {
    double* PtrMeans = MbrVecMeans.data() + LngPixelRow * MbrLngWidth;
    for (std::size_t LngP = 0; LngP < MbrVecSums.size(); ++LngP) {
        const long LngCount = MbrVecCounts[LngP];
        // The sums are wide enough not to overflow; +inf and -inf together make NaN, no mean.
        const double DblMean =
            LngCount == 0
                ? std::numeric_limits<double>::quiet_NaN()
                : static_cast<double>(MbrVecSums[LngP] / static_cast<long double>(LngCount));
        PtrMeans[LngP] = DblMean;
        if (std::isfinite(DblMean)) {
            MbrDblMin = MbrBlnHasRange ? std::min(MbrDblMin, DblMean) : DblMean;
            MbrDblMax = MbrBlnHasRange ? std::max(MbrDblMax, DblMean) : DblMean;
            MbrBlnHasRange = true;
        }
        MbrVecSums[LngP] = 0;
        MbrVecCounts[LngP] = 0;
    }
}

void TPngPreview::Write(std::ostream& Out) const {
    if (MbrLngRowsAdded < MbrLngYDim)
        throw TException("Rows are missing in TPngPreview::Write");
    // The texts point into these strings, which must live until the picture is encoded.
    // cppcheck-suppress variableScope
    std::string StrMinKey = "veilgrid:min";
    // cppcheck-suppress variableScope
    std::string StrMaxKey = "veilgrid:max";
    std::string StrDescriptionKey = "Description";
    std::string StrMin = TNumberTools::ToText(MbrDblMin);
    std::string StrMax = TNumberTools::ToText(MbrDblMax);
    std::string StrDescription =
        "Quicklook of a grid of " + std::to_string(MbrLngXDim) + " x " +
        std::to_string(MbrLngYDim) + " cells in " + std::to_string(MbrLngWidth) + " x " +
        std::to_string(MbrLngHeight) +
        " pixels: each pixel shows the mean of the data cells it covers, coloured on the viridis "
        "ramp from veilgrid:min (first colour) to veilgrid:max (last colour); transparent "
        "pixels hold no data.";
    std::vector<png_text> VecTexts;
    VecTexts.push_back(MakeText(StrDescriptionKey, StrDescription));
    if (MbrBlnHasRange) {
        VecTexts.push_back(MakeText(StrMinKey, StrMin));
        VecTexts.push_back(MakeText(StrMaxKey, StrMax));
    }
    std::vector<unsigned char> VecRow(static_cast<std::size_t>(MbrLngWidth) * 4);

    TEncoder Encoder{};
    Encoder.PtrOut = &Out;
    Encoder.PtrMeans = MbrVecMeans.data();
    Encoder.LngWidth = MbrLngWidth;
    Encoder.LngHeight = MbrLngHeight;
    Encoder.Range = TRange{MbrBlnHasRange, MbrDblMin, MbrDblMax};
    Encoder.PtrRow = VecRow.data();
    Encoder.PtrTexts = VecTexts.data();
    Encoder.IntTexts = static_cast<int>(VecTexts.size());
    // A failed write is left in the stream's state for the caller to report.
    if (!Encode(&Encoder) && !Encoder.BlnStreamFailed)
        throw TException(std::string("PNG error: ") + Encoder.ArrReason + " in TPngPreview::Write");
}

void TPngPreview::WriteMap(const TMap* PtrMap, const std::string& StrFileName, long LngMaxSize) {
    if (PtrMap == nullptr)
        throw TException("Map is null in TPngPreview::WriteMap");
    if (LngMaxSize < 1)
        throw TException("Preview size must be at least 1 in TPngPreview::WriteMap");
    TPngPreview Preview(PtrMap->GetXDim(), PtrMap->GetYDim(), PtrMap->GetNoData(), LngMaxSize);
    for (long LngY = 0; LngY < PtrMap->GetYDim(); ++LngY)
        Preview.AddRow(PtrMap->GetRowData(LngY));
    // The file is opened only once the picture is complete, and appears only once written.
    TOutputFile Output(StrFileName);
    Preview.Write(Output.GetStream());
    Output.Commit();
}
