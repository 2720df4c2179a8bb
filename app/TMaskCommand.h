#ifndef VEILGRID_APP_TMASKCOMMAND_H
#define VEILGRID_APP_TMASKCOMMAND_H

#include <string>

class TProjectionFile;

/// The work of the veilgrid command once its operands are read: cuts the mask grid to the cells
/// it shares with the source grid, recodes the flag value and writes the result grid.
class TMaskCommand {
  public:
    /// The operands of one run.
    struct TArguments {
        std::string MbrStrMaskFile;
        double MbrDblFlag = 0;
        double MbrDblExclude = 0;
        std::string MbrStrSourceFile;
        std::string MbrStrOutputFile;
        /// Read both grids with TARCGISFileTools::LoadARCGISFileTolerant.
        bool MbrBlnTolerant = false;
        /// A .prj staged and put in place together with the result; none when null. Not owned.
        TProjectionFile* MbrPtrProjection = nullptr;
        /// Threads that check the source's body of a regular file that is not compressed,
        /// beside the one streaming the mask; 0 for GetDefaultThreads.
        unsigned MbrIntThreads = 0;
    };

    /// The threads a run uses when none are asked for: VEILGRID_THREADS when it is a whole
    /// number of at least 1, else the cores available.
    static unsigned GetDefaultThreads();
    /// Most threads a run uses; more are taken as this many.
    static constexpr unsigned MaxThreads = 256;

    /// Runs the command. Fails with the command's messages: those of the grid reader (the mask
    /// first), "Resolution of the mask does not match resolution of the source map", "Cell edges
    /// of the mask do not line up with the cells of the source map", "Maps do not intersect in
    /// TMapTools::Intersection", and those of the grid writer. Nothing is written unless every
    /// check passed. Cells line up when the west edges and the north edges (corner + rows x cell
    /// size) lie a whole number of cells apart to a thousandth of a cell; the grids then share
    /// the cells they would share at the whole offset.
    ///
    /// Streams: the result is written row by row while the mask is read, and the source is read,
    /// its body only checked, on a second thread; memory does not grow with the grids. A grid too
    /// large for the machine's memory, which the library's reader refuses, is therefore masked
    /// too. A failure of the mask is reported without waiting for a source that blocks, when the
    /// mask is a regular file.
    static void Run(const TArguments& Arguments);
};

#endif
