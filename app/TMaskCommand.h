#ifndef VEILGRID_APP_TMASKCOMMAND_H
#define VEILGRID_APP_TMASKCOMMAND_H

#include <ostream>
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
        /// Write the result with the no-data value MbrDblNoData: every result cell without data
        /// after the recoding (equal to the mask's no-data value) and every NaN cell becomes it.
        bool MbrBlnNoData = false;
        double MbrDblNoData = -9999;
        /// Where the progress through the mask's rows goes, as 0...10...20 ... 100 - done. and a
        /// line end; none when null. A run that fails ends the line before it reports.
        std::ostream* MbrPtrProgress = nullptr;
        /// A PNG picture of the result (TPngPreview) to write beside the grid; none when empty.
        /// It must name another file than the output.
        std::string MbrStrPreviewFile;
        /// The longer side of the picture in pixels at most; at least 1.
        long MbrLngPreviewSize = 1024;
        /// Threads that check the source's body of a regular file that is not compressed,
        /// beside the one streaming the mask; 0 for GetDefaultThreads.
        unsigned MbrIntThreads = 0;
    };

    /// The threads a run uses when none are asked for: VEILGRID_THREADS when it is a whole
    /// number of at least 1, else the cores available; at most MaxThreads.
    static unsigned GetDefaultThreads();
    /// Most threads a run uses; more are taken as this many. Each holds blocks of a few MiB of
    /// text, so this keeps the command's memory within its bound of 64 MiB.
    static constexpr unsigned MaxThreads = 16;

    /// Runs the command. Fails with the command's messages: those of the grid reader (the mask
    /// first), "Resolution of the mask does not match resolution of the source map", "Cell edges
    /// of the mask do not line up with the cells of the source map", "Maps do not intersect in
    /// TMapTools::Intersection", and those of the grid writer. Nothing is written unless every
    /// check passed. Cells line up when the west edges and the north edges (corner + rows x cell
    /// size) lie a whole number of cells apart to a thousandth of a cell; the grids then share
    /// the cells they would share at the whole offset. Read tolerantly, cell sizes within a
    /// millionth of the larger are one size: the mask is read with the source's cell size.
    ///
    /// Streams: the result is written row by row while the mask is read, and the source is read,
    /// its body only checked, on a second thread; memory does not grow with the grids. A grid too
    /// large for the machine's memory, which the library's reader refuses, is therefore masked
    /// too. A failure of the mask is reported without waiting for a source that blocks, when the
    /// mask is a regular file.
    ///
    /// With a preview file, its picture is built from the rows as they are written and encoded
    /// once the grid is complete, before anything is replaced; the grid (with its .prj) is put
    /// in place first and the picture last, so that no picture stays after a failure. Its own
    /// failures are those of TOutputFile for its name and of TPngPreview.
    static void Run(const TArguments& Arguments);

    /// Fails with "Preview file is the output file: " + the preview's name when the picture would
    /// replace the grid: the same name, one existing file (/dev/stdout and /dev/fd/1 too), or the
    /// same name in the same folder (./out.asc and out.asc, before either exists); and with
    /// "Preview size is not a whole number of at least 1: " + the size below 1. Nothing to check
    /// without a preview. Callers check before anything is opened.
    static void CheckPreview(const TArguments& Arguments);
};

#endif
