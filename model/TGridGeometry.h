#ifndef VEILGRID_MODEL_TGRIDGEOMETRY_H
#define VEILGRID_MODEL_TGRIDGEOMETRY_H

#include <vector>

class TMap;

/// Where the cells of a regular grid lie: its dimensions, lower-left corner and cell size, as a
/// grid header gives them. The one place of the arithmetic that places edges and centres: the
/// grid reader's axes, the axes a map derives from its centres (TAxisTools), the window two grids
/// share (TMapTools::Intersection) and the corners the grid writer writes all come from here.
/// Internal to the library.
class TGridGeometry {
  public:
    /// The cell edges along one axis by successive addition of a step to a start, as the map's
    /// axes place them (never start + k x step). Computed when asked for, so that an axis of any
    /// length costs a few thousand numbers; asking in order, forward or backward, costs one
    /// addition an edge.
    class TEdges {
      public:
        /// LngCount edges. Forward: edge 0 at DblStart, each next one DblStep further. Otherwise:
        /// the last edge at DblStart, each one before it DblStep further.
        TEdges(double DblStart, double DblStep, long LngCount, bool BlnForward);
        long GetSize() const { return MbrLngCount; }
        /// Edge LngIndex, 0 <= LngIndex < GetSize().
        double At(long LngIndex) {
            const long LngStep = MbrBlnForward ? LngIndex : MbrLngCount - 1 - LngIndex;
            if (LngStep / BlockSize != MbrLngBlock)
                FillBlock(LngStep / BlockSize);
            return MbrVecBlock[static_cast<unsigned long>(LngStep % BlockSize)];
        }

      private:
        static constexpr long BlockSize = 1024;
        // Makes MbrVecBlock the values after LngBlock * BlockSize ... additions.
        void FillBlock(long LngBlock);

        double MbrDblStep;
        long MbrLngCount;
        bool MbrBlnForward;
        // The value after every BlockSize-th addition so far, and the block of values in hand.
        std::vector<double> MbrVecMarks;
        std::vector<double> MbrVecBlock;
        long MbrLngBlock;
    };

    /// A block of cells: first column and row, and how many of each.
    struct TCells {
        long LngX0 = 0;
        long LngY0 = 0;
        long LngXDim = 0;
        long LngYDim = 0;
    };

    TGridGeometry() = default;
    TGridGeometry(long LngXDim, long LngYDim, double DblWest, double DblSouth, double DblCellSize)
        : MbrLngXDim(LngXDim), MbrLngYDim(LngYDim), MbrDblWest(DblWest), MbrDblSouth(DblSouth),
          MbrDblCellSize(DblCellSize) {}
    /// The geometry the grid writer gives a map: the west edge is point 0 of the X interval axis,
    /// the south edge the smaller Y of the two ends of the Y interval axis (a one-row map built
    /// from its centres has them south first). Fails with PtrNoAxes for a map without them.
    static TGridGeometry OfMap(const TMap* PtrMap, const char* PtrNoAxes);

    long GetXDim() const { return MbrLngXDim; }
    long GetYDim() const { return MbrLngYDim; }
    double GetWest() const { return MbrDblWest; }
    double GetSouth() const { return MbrDblSouth; }
    double GetCellSize() const { return MbrDblCellSize; }
    /// The north edge as the header places it: south + rows x cell size, in one step.
    double GetNorth() const;

    /// The X edges as the grid reader places them: west to east, ncols + 1 of them.
    TEdges XEdges() const;
    /// The Y edges as the grid reader places them: north first, nrows + 1, the last the south.
    TEdges YEdges() const;

    /// The X of the centre a map puts between two X edges.
    static double CentreX(double DblA, double DblB);
    /// The Y of the centre a map puts between two Y edges (the first the northern one).
    static double CentreY(double DblA, double DblB);
    /// The LngCount + 1 edges a map derives from an axis of LngCount centres, along the ordinate
    /// ChrLetter names ('X' the X, any other the Y), and in DblOtherOrdinate the other ordinate,
    /// which all of them share. DblFirstX and DblFirstY place the first centre, DblLastY is the Y
    /// of the last; a Y axis given as 'Y' that descends has its edges descend too.
    static TEdges EdgesOfCentres(double DblFirstX, double DblFirstY, double DblLastY,
                                 double DblResolution, long LngCount, char ChrLetter,
                                 double& DblOtherOrdinate);

    /// Whether every edge and every centre of both axes is a finite number, each further along
    /// its axis than the one before. Cells too small for their coordinates fail this.
    bool HasDistinctCells() const;

    /// Whether the cells of Other line up with these: the same cell size, and the west edges and
    /// the north edges (from the headers, not accumulated) a whole number of cells apart to a
    /// thousandth of a cell.
    bool LinesUpWith(const TGridGeometry& Other) const;

    /// The geometry of the map built on the centres of the block Cells of this grid, as Extract and
    /// Mask build it: its corners are those the map's axes derive from those centres.
    TGridGeometry OfBlock(const TCells& Cells) const;

  private:
    long MbrLngXDim = 0;
    long MbrLngYDim = 0;
    double MbrDblWest = 0;
    double MbrDblSouth = 0;
    double MbrDblCellSize = 1;
};

#endif
