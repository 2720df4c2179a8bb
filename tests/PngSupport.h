#ifndef VEILGRID_TESTS_PNGSUPPORT_H
#define VEILGRID_TESTS_PNGSUPPORT_H

// PNG files decoded with libpng, for the tests of the quicklook pictures.

#include <gtest/gtest.h>

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PngSupport {

using TColour = std::array<int, 4>;
using TPixels = std::vector<std::vector<TColour>>;

// Reference colours of the published viridis ramp: its first, middle (index 128) and last.
inline const TColour First = {68, 1, 84, 255};
inline const TColour Middle = {33, 145, 140, 255};
inline const TColour Last = {253, 231, 37, 255};
inline const TColour Clear = {0, 0, 0, 0};

// A PNG file as libpng decodes it: its header, its pixels as 8-bit RGBA and its text chunks.
struct TPicture {
    png_uint_32 Width = 0;
    png_uint_32 Height = 0;
    int IntColourType = -1;
    int IntBitDepth = -1;
    std::vector<unsigned char> VecPixels;
    std::map<std::string, std::string> Texts;

    TColour At(png_uint_32 LngX, png_uint_32 LngY) const {
        const unsigned char* PtrPixel = VecPixels.data() + (LngY * Width + LngX) * 4;
        return {PtrPixel[0], PtrPixel[1], PtrPixel[2], PtrPixel[3]};
    }
    // Every pixel, rows north first.
    TPixels Pixels() const {
        TPixels VecRows(Height);
        for (png_uint_32 LngY = 0; LngY < Height; ++LngY)
            for (png_uint_32 LngX = 0; LngX < Width; ++LngX)
                VecRows[LngY].push_back(At(LngX, LngY));
        return VecRows;
    }
    // The ramp's ends as the text chunks give them, "min max", or "none" without them.
    std::string Range() const {
        const auto ItMin = Texts.find("veilgrid:min");
        const auto ItMax = Texts.find("veilgrid:max");
        if (ItMin == Texts.end() && ItMax == Texts.end())
            return "none";
        return (ItMin == Texts.end() ? "?" : ItMin->second) + " " +
               (ItMax == Texts.end() ? "?" : ItMax->second);
    }
};

// Reads the header and the text chunks ahead of the image data into Picture; false when libpng
// fails. Nothing here needs a destructor across libpng's longjmp.
inline bool ReadPngHeader(FILE* PtrFile, TPicture& Picture) {
    png_structp PtrPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop PtrInfo = png_create_info_struct(PtrPng);
    if (setjmp(png_jmpbuf(PtrPng))) {
        png_destroy_read_struct(&PtrPng, &PtrInfo, nullptr);
        return false;
    }
    png_init_io(PtrPng, PtrFile);
    png_read_info(PtrPng, PtrInfo);
    Picture.IntColourType = png_get_color_type(PtrPng, PtrInfo);
    Picture.IntBitDepth = png_get_bit_depth(PtrPng, PtrInfo);
    png_textp PtrTexts = nullptr;
    const int IntCount = png_get_text(PtrPng, PtrInfo, &PtrTexts, nullptr);
    for (int IntI = 0; IntI < IntCount; ++IntI)
        Picture.Texts[PtrTexts[IntI].key] =
            std::string(PtrTexts[IntI].text, PtrTexts[IntI].text_length);
    png_destroy_read_struct(&PtrPng, &PtrInfo, nullptr);
    return true;
}

// The picture in StrFileName; a test failure, and an empty picture, when libpng cannot decode it.
inline TPicture ReadPicture(const std::string& StrFileName) {
    TPicture Picture;
    png_image Image{};
    Image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&Image, StrFileName.c_str())) {
        ADD_FAILURE() << "libpng cannot read " << StrFileName << ": " << Image.message;
        return Picture;
    }
    Image.format = PNG_FORMAT_RGBA;
    Picture.VecPixels.resize(PNG_IMAGE_SIZE(Image));
    if (!png_image_finish_read(&Image, nullptr, Picture.VecPixels.data(), 0, nullptr)) {
        ADD_FAILURE() << "libpng cannot decode " << StrFileName << ": " << Image.message;
        return Picture;
    }
    Picture.Width = Image.width;
    Picture.Height = Image.height;
    std::unique_ptr<FILE, decltype(&std::fclose)> PtrFile(std::fopen(StrFileName.c_str(), "rb"),
                                                          &std::fclose);
    EXPECT_TRUE(PtrFile && ReadPngHeader(PtrFile.get(), Picture));
    return Picture;
}

} // namespace PngSupport

#endif
