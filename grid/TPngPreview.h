#ifndef VEILGRID_GRID_TPNGPREVIEW_H
#define VEILGRID_GRID_TPNGPREVIEW_H

#include <ostream>
#include <string>
#include <vector>

class TMap;

/// A quicklook of a grid as a PNG picture (8-bit RGBA), built from the grid's rows as they come,
/// north row first, so that its memory is bounded by the picture, not by the grid.
///
/// Size: a grid of at most LngMaxSize cells on each side gives one pixel per cell. A larger grid
/// gives a picture of its proportions whose longer side is exactly LngMaxSize pixels (the shorter
/// side rounded to the nearest whole pixel, at least 1). Column x of the grid falls in pixel
/// column floor(x * Width / XDim) and row y in pixel row floor(y * Height / YDim): every cell lies
/// wholly in one pixel, and each pixel covers a block of whole cells whose side is XDim / Width
/// (YDim / Height) rounded down or up. A grid without cells gives one transparent pixel.
///
/// Values: a cell equal to the no-data value, or NaN, has no data. A pixel holding any data shows
/// the mean of its data cells; a pixel without data is transparent. The colours follow the
/// 256-colour viridis ramp from the smallest to the largest finite pixel value (the block means,
/// which are the cell values at one pixel per cell): the smallest gets the first colour, the
/// largest the last, and the range between is cut into 256 equal parts. Where all finite pixel
/// values are equal they all get the first colour. Infinite cells count as data but stay out of
/// the range: a pixel whose mean is -inf gets the first colour, +inf the last, and a pixel holding
/// both infinities has no mean and is transparent.
///
/// Text chunks (tEXt): "veilgrid:min" and "veilgrid:max" give the values at the two ends of the
/// ramp, written so that they read back as the identical doubles; both are left out when the
/// picture holds no finite value. "Description" says in words how the picture was made.
class TPngPreview {
  public:
    /// A picture for a grid of LngXDim x LngYDim cells with the no-data value DblNoData, at most
    /// LngMaxSize pixels on its longer side. Fails with "Dimensions must not be negative in
    /// TPngPreview::TPngPreview", "Dimensions are too large in TPngPreview::TPngPreview" (above
    /// 2147483647), "Preview size must be at least 1 in TPngPreview::TPngPreview", and, when the
    /// picture cannot be held in memory, "Preview is too large in TPngPreview::TPngPreview".
    TPngPreview(long LngXDim, long LngYDim, double DblNoData, long LngMaxSize = 1024);
    ~TPngPreview();
    TPngPreview(const TPngPreview&) = delete;
    TPngPreview& operator=(const TPngPreview&) = delete;

    /// Takes the next grid row, west to east: PtrValues points to LngXDim values, which are read
    /// during the call only (null only when LngXDim is 0). Fails with "Row is null in
    /// TPngPreview::AddRow", or with "Too many rows in TPngPreview::AddRow" once all LngYDim rows
    /// were taken; the picture is then unchanged.
    void AddRow(const double* PtrValues);

    /// Encodes the picture as PNG into Out. A failed write to Out ends the encoding and shows in
    /// Out's state, for the caller to check (TOutputFile::Commit does). Fails with "Rows are
    /// missing in TPngPreview::Write" before all rows were taken, and with "PNG error: " + the
    /// encoder's reason + " in TPngPreview::Write" when the encoder fails otherwise (out of
    /// memory); Out may then hold part of a PNG.
    void Write(std::ostream& Out) const;

    long GetWidth() const { return MbrLngWidth; }
    long GetHeight() const { return MbrLngHeight; }

    /// Writes the quicklook of PtrMap (not changed, not taken over), its no-data value its own,
    /// as the PNG file StrFileName, at most LngMaxSize pixels on its longer side. The file is
    /// written through a temporary file and appears only when complete: on failure it is as it
    /// was. Fails with "Map is null in TPngPreview::WriteMap", "Preview size must be at least 1 in
    /// TPngPreview::WriteMap", "Unable to open file " + StrFileName, "Unable to write file " +
    /// StrFileName, or a failure of the constructor or of Write.
    static void WriteMap(const TMap* PtrMap, const std::string& StrFileName,
                         long LngMaxSize = 1024);

  private:
    // Turns the sums of the pending pixel row into the means of row LngPixelRow and clears them.
    void FlushRow(long LngPixelRow);

    long MbrLngXDim;
    long MbrLngYDim;
    double MbrDblNoData;
    long MbrLngWidth;
    long MbrLngHeight;
    long MbrLngRowsAdded;
    // The first grid column of each pixel column, and XDim at the end (Width + 1 entries).
    std::vector<long> MbrVecColumnStarts;
    // The pixel row being gathered: sums and counts of the data cells of each pixel.
    std::vector<long double> MbrVecSums;
    std::vector<long> MbrVecCounts;
    // The mean of every finished pixel, row after row from north to south; NaN where none.
    std::vector<double> MbrVecMeans;
    // The smallest and largest finite mean so far; MbrBlnHasRange once there is one.
    bool MbrBlnHasRange;
    double MbrDblMin;
    double MbrDblMax;
};

#endif
