#ifndef VEILGRID_GRID_TGRIDHEADER_H
#define VEILGRID_GRID_TGRIDHEADER_H

#include "model/TGridGeometry.h"

#include <string>

class TGridTokenizer;

/// The six header values of a grid file: what a reader found or what a writer writes. One
/// implementation of the header for the grid reader, the grid writer and the command.
class TGridHeader {
  public:
    long MbrLngXDim = 0;
    long MbrLngYDim = 0;
    double MbrDblXll = 0;
    double MbrDblYll = 0;
    double MbrDblCellSize = 1;
    double MbrDblNoData = -9999;

    /// Reads the six tag/value pairs in their fixed order from the tokens of a grid and leaves
    /// the tokenizer directly after the no-data value. Fails with the header messages of
    /// TARCGISFileTools::LoadARCGISFile ("File format error: expected to find ncols tag", ...,
    /// "File format error: invalid value for <tag> tag"). The no-data value is -9999 when the
    /// input ends where it belongs.
    static TGridHeader Read(TGridTokenizer& Tokenizer);

    /// Reads the header forms that other tools write as well: tags in any letter case (NCOLS,
    /// nCols), the pairs in any order, xllcenter and yllcenter in place of the corners (the corner
    /// is the centre less half a cell), dx and dy in place of cellsize when the two are equal, and
    /// no NODATA_value pair at all (no-data -9999). The header ends at the first token that is not
    /// one of these tags: that token is handed back to the tokenizer as the first cell value. Fails
    /// with the messages of Read where they apply (a missing pair with the message of its tag in
    /// the strict order, "File format error: invalid value for <tag> tag" naming the tag as the
    /// writer writes it), and with "File format error: duplicate <tag> tag", "File format error:
    /// both xllcorner and xllcenter tags" (and for y), "File format error: cellsize tag together
    /// with dx or dy tag", "File format error: expected to find dx and dy tags" (one without the
    /// other), "File format error: dx and dy differ, cells are not square" and "File format error:
    /// missing value for <tag> tag" (the input ends after a tag). A header read by Read reads the
    /// same here. A value with a decimal comma in place of the point (0,100000E+06) is read too
    /// (TNumberTools::ParseDecimalComma).
    static TGridHeader ReadTolerant(TGridTokenizer& Tokenizer);

    /// Parses the whole token as a whole number from 0 to 2147483647 (an optional sign, digits):
    /// "-0", "+3" and "007" are numbers; "1.5", "-1", "1e3" and "2147483648" are not, and make it
    /// return false with LngValue unchanged.
    static bool ParseCount(const char* PtrBegin, const char* PtrEnd, long& LngValue);

    /// Whether the header claims no cells but more than 65536 rows or columns: axes that no value
    /// of the file accounts for, refused with "File format error: grid is too large in
    /// TARCGISFileTools::LoadARCGISFile" once the (empty) body is read.
    bool ClaimsAxesWithoutCells() const;
    /// Fails with "File format error: grid is too large in TARCGISFileTools::LoadARCGISFile".
    [[noreturn]] static void ThrowTooLarge();
    /// Fails unless the cells the header places are distinct (TGridGeometry::HasDistinctCells),
    /// with "File format error: cell edges are not distinct finite numbers in
    /// TARCGISFileTools::LoadARCGISFile", or naming TARCGISFileTools::LoadARCGISFileTolerant for
    /// a header read by ReadTolerant (BlnTolerant).
    void RequireDistinctCells(bool BlnTolerant) const;

    /// Appends the header as the grid writer writes it: six lines, the counts as whole numbers,
    /// the corners right-aligned in 8 characters with TNumberTools::FormatCorner, the cell size
    /// and no-data value with TNumberTools::FormatDouble.
    void AppendTo(std::string& StrText) const;

    /// Where the header places the cells.
    TGridGeometry Geometry() const {
        return {MbrLngXDim, MbrLngYDim, MbrDblXll, MbrDblYll, MbrDblCellSize};
    }
    /// The header of a grid of that geometry and no-data value.
    static TGridHeader Of(const TGridGeometry& Geometry, double DblNoData);
};

#endif
