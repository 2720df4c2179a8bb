#ifndef VEILGRID_GRID_TGRIDROWWRITER_H
#define VEILGRID_GRID_TGRIDROWWRITER_H

#include "util/TNumberTools.h"

#include <cstddef>
#include <cstring>
#include <ostream>
#include <vector>

/// Writes the cells of a grid's body as text: each value followed by the separator, each row by a
/// line end, numbers as TNumberTools::FormatDouble writes them or copied from the text they were
/// read from. The one cell loop of the grid writer and the command. Text is gathered in a block
/// that grows as values arrive, up to a fixed size, and goes to the stream a block at a time, so
/// memory does not follow the width of a row. A failed write shows in the stream's state.
/// Internal to the library's writers, the command and the Python module.
class TGridRowWriter {
  public:
    explicit TGridRowWriter(std::ostream& Out, char ChrSeparator = ' ')
        : MbrOut(Out), MbrChrSeparator(ChrSeparator), MbrVecBlock(InitialSize),
          MbrPtrPos(MbrVecBlock.data()), MbrPtrLimit(LimitOf(MbrVecBlock)) {}
    TGridRowWriter(const TGridRowWriter&) = delete;
    TGridRowWriter& operator=(const TGridRowWriter&) = delete;

    /// Appends DblValue as FormatDouble writes it, and the separator.
    void AppendValue(double DblValue) {
        Reserve();
        MbrPtrPos = TNumberTools::FormatDouble(DblValue, MbrPtrPos);
        *MbrPtrPos++ = MbrChrSeparator;
    }
    /// Appends the text [PtrBegin, PtrEnd) of at most TNumberTools::MaxFormattedLength characters
    /// as it stands, and the separator.
    void AppendText(const char* PtrBegin, const char* PtrEnd) {
        Reserve();
        char* PtrOut = MbrPtrPos;
        while (PtrBegin != PtrEnd) {
            // Keeps the compiler from making a call of this loop: the texts are a few characters.
            __asm__("" : "+r"(PtrOut));
            *PtrOut++ = *PtrBegin++;
        }
        *PtrOut++ = MbrChrSeparator;
        MbrPtrPos = PtrOut;
    }
    /// Appends the text [PtrBegin, PtrEnd) of any length as it stands, and the separator: a run of
    /// values copied in one piece, with the separators it holds.
    void AppendRun(const char* PtrBegin, const char* PtrEnd) {
        const auto LngLength = static_cast<std::size_t>(PtrEnd - PtrBegin);
        if (MbrPtrLimit - MbrPtrPos <= static_cast<std::ptrdiff_t>(LngLength)) {
            AppendLongRun(PtrBegin, PtrEnd);
            return;
        }
        std::memcpy(MbrPtrPos, PtrBegin, LngLength);
        MbrPtrPos += LngLength;
        *MbrPtrPos++ = MbrChrSeparator;
    }
    /// Ends the row with a line end.
    void EndRow() {
        Reserve();
        *MbrPtrPos++ = '\n';
    }
    /// Appends a whole row of LngCount values of type TValue, as AppendValue writes them once
    /// converted to double, and ends it. The first value is at PtrFirst and each next one
    /// LngStride bytes further (any sign, zero included); values need not be aligned.
    template <class TValue>
    void AppendRow(const void* PtrFirst, long LngCount,
                   std::ptrdiff_t LngStride = static_cast<std::ptrdiff_t>(sizeof(TValue))) {
        const char* PtrBytes = static_cast<const char*>(PtrFirst);
        for (long LngI = 0; LngI < LngCount; ++LngI) {
            TValue Value;
            std::memcpy(&Value, PtrBytes + LngI * LngStride, sizeof Value);
            AppendValue(static_cast<double>(Value));
        }
        EndRow();
    }
    /// Writes what is gathered to the stream.
    void Flush();

  private:
    static constexpr std::size_t InitialSize = std::size_t(1) << 12;
    static constexpr std::size_t BlockSize = std::size_t(1) << 16;
    // Room for one more value, its separator and a line end; grows the block or writes it out.
    void Reserve() {
        if (MbrPtrPos > MbrPtrLimit)
            MakeRoom();
    }
    void MakeRoom();
    void AppendLongRun(const char* PtrBegin, const char* PtrEnd);
    static char* LimitOf(std::vector<char>& VecBlock) {
        return VecBlock.data() + VecBlock.size() - (TNumberTools::MaxFormattedLength + 2);
    }

    std::ostream& MbrOut;
    char MbrChrSeparator;
    std::vector<char> MbrVecBlock;
    char* MbrPtrPos;
    // The last position with room for one more value, its separator and a line end.
    char* MbrPtrLimit;
};

#endif
