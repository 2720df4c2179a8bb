#include "grid/TARCGISFileTools.h"

#include "grid/TGridHeader.h"
#include "grid/TGridRowReader.h"
#include "grid/TGridRowWriter.h"
#include "grid/TGridTokenizer.h"
#include "model/TAxis.h"
#include "model/TGridGeometry.h"
#include "model/TPoint.h"
#include "util/TException.h"
#include "util/TOutputFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Cells reserved up front when the input cannot tell how much it still holds.
constexpr unsigned long long InitialCells = 1ULL << 16;
// Memory an axis point costs the loaded map at its peak: the owning pointer and the point itself
// in the reader's axis, the map's copy and the derived centre axis, with allocator overhead.
constexpr unsigned long long BytesPerAxisPoint = 4 * (sizeof(void*) + 32);

// The machine's memory in bytes; no request beyond it can be met without paging the system to
// death, and many small ones beyond it would not fail cleanly but end the process.
unsigned long long PhysicalMemory() {
    const long LngPages = sysconf(_SC_PHYS_PAGES);
    const long LngPageSize = sysconf(_SC_PAGE_SIZE);
    if (LngPages <= 0 || LngPageSize <= 0)
        return ULLONG_MAX;
    return static_cast<unsigned long long>(LngPages) * static_cast<unsigned long long>(LngPageSize);
}

// Makes room for more cells, doubling the capacity up to the cell count of the header but never
// beyond the machine's memory: cells are only held for values actually read.
void GrowCells(std::vector<double>& VecCells, unsigned long long LngCells,
               unsigned long long LngLimit) {
    const unsigned long long LngCapacity = VecCells.capacity();
    unsigned long long LngWanted = std::min(std::max(2 * LngCapacity, InitialCells), LngCells);
    if (LngWanted > LngLimit) {
        if (LngCapacity >= LngLimit)
            TGridHeader::ThrowTooLarge();
        LngWanted = LngLimit;
    }
    VecCells.reserve(static_cast<std::size_t>(LngWanted));
}

// Whether the loader may use a thread beside the one reading: not where VEILGRID_THREADS is 1, nor
// on a machine of one core.
bool MayUseThreads() {
    const char* PtrThreads = std::getenv("VEILGRID_THREADS");
    if (PtrThreads != nullptr && std::strcmp(PtrThreads, "1") == 0)
        return false;
    return std::thread::hardware_concurrency() > 1;
}

// Touches the cells' memory for the first time on a thread of its own, a little ahead of the
// values read into it, so that the system provides it while the text is read instead of in
// between. Nothing is written: the system only maps the pages as if they had been. Memory is never
// touched further than LookAhead beyond the values read, so that a body that ends early costs
// hardly more than without it.
class TPrefault {
  public:
    explicit TPrefault(std::vector<double>& VecCells)
        : MbrPtrBase(reinterpret_cast<char*>(VecCells.data())),
          MbrLngBegin(RoundUp(Address(MbrPtrBase)) - Address(MbrPtrBase)),
          MbrLngEnd(RoundDown(Address(MbrPtrBase) + VecCells.capacity() * sizeof(double)) -
                    Address(MbrPtrBase)),
          MbrLngRead(0) {
        if (MbrLngEnd < MbrLngBegin + MinSize || !MayUseThreads())
            return;
        try {
            MbrThread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            // The reader touches the memory itself then.
        }
    }
    ~TPrefault() {
        MbrBlnStop.store(true);
        if (MbrThread.joinable())
            MbrThread.join();
    }
    TPrefault(const TPrefault&) = delete;
    TPrefault& operator=(const TPrefault&) = delete;
    // The first LngCells cells have been read.
    void Publish(std::size_t LngCells) {
        MbrLngRead.store(LngCells * sizeof(double), std::memory_order_relaxed);
    }

  private:
    static constexpr std::size_t Step = std::size_t(1) << 21;
    static constexpr std::size_t LookAhead = std::size_t(1) << 25;
    static constexpr std::size_t MinSize = std::size_t(1) << 23;
    static std::uintptr_t Address(const char* PtrByte) {
        return reinterpret_cast<std::uintptr_t>(PtrByte);
    }
    static std::uintptr_t PageSize() { return static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)); }
    static std::uintptr_t RoundUp(std::uintptr_t LngAddress) {
        return (LngAddress + PageSize() - 1) & ~(PageSize() - 1);
    }
    static std::uintptr_t RoundDown(std::uintptr_t LngAddress) {
        return LngAddress & ~(PageSize() - 1);
    }
    void Run() {
        for (std::size_t LngDone = MbrLngBegin; LngDone < MbrLngEnd;) {
            if (MbrBlnStop.load(std::memory_order_relaxed))
                return;
            const std::size_t LngTo = std::min(LngDone + Step, MbrLngEnd);
            if (LngTo > MbrLngRead.load(std::memory_order_relaxed) + LookAhead) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                continue;
            }
            // A system that cannot do it leaves the touching to the reader.
            if (madvise(MbrPtrBase + LngDone, LngTo - LngDone, MADV_POPULATE_WRITE) != 0)
                return;
            LngDone = LngTo;
        }
    }

    // The cells' memory, and the offsets of its first and after its last whole page.
    char* const MbrPtrBase;
    const std::size_t MbrLngBegin;
    const std::size_t MbrLngEnd;
    // Bytes of cells read so far.
    std::atomic<std::size_t> MbrLngRead;
    std::atomic<bool> MbrBlnStop{false};
    std::thread MbrThread;
};

// The reader proper: the header (strict or tolerant), the body and the axes, from the tokens of
// one grid.
TMap* LoadGrid(TGridTokenizer& Tokenizer, bool BlnTolerant) {
    TGridRowReader Rows(Tokenizer, BlnTolerant);
    const TGridHeader Header =
        BlnTolerant ? TGridHeader::ReadTolerant(Tokenizer) : TGridHeader::Read(Tokenizer);
    const long LngXDim = Header.MbrLngXDim;
    const long LngYDim = Header.MbrLngYDim;
    const double DblXll = Header.MbrDblXll;
    const double DblCellSize = Header.MbrDblCellSize;

    const unsigned long long LngCells =
        static_cast<unsigned long long>(LngXDim) * static_cast<unsigned long long>(LngYDim);
    const unsigned long long LngMemory = PhysicalMemory();
    const unsigned long long LngCellLimit =
        std::min<unsigned long long>(LngMemory / sizeof(double), std::vector<double>().max_size());
    try {
        std::vector<double> VecCells;
        // Reserve no more than the rest of the input can hold: every value but the last takes
        // a character and a separator. A header may claim far more cells than follow.
        unsigned long long LngReserve = (Tokenizer.GetRemainingHint() + 1) / 2;
        if (!Tokenizer.IsRemainingBounded())
            LngReserve = std::max(LngReserve, InitialCells);
        LngReserve = std::min({LngReserve, LngCells, LngCellLimit});
        VecCells.reserve(static_cast<std::size_t>(LngReserve));
        auto PtrPrefault = std::make_unique<TPrefault>(VecCells);

        // Values are read a batch at a time and appended in one piece; a batch never goes beyond
        // the room reserved, so that a value is read before more room is asked for, one at a time
        // where none is left.
        std::unique_ptr<double[]> PtrBatch(new double[TGridRowReader::BatchSize]);
        for (unsigned long long LngRead = 0; LngRead < LngCells;) {
            const std::size_t LngRoom = VecCells.capacity() - VecCells.size();
            const std::size_t LngBatch = static_cast<std::size_t>(
                std::min<unsigned long long>({TGridRowReader::BatchSize, LngCells - LngRead,
                                              std::max<std::size_t>(LngRoom, 1)}));
            Rows.ReadValues(PtrBatch.get(), LngBatch);
            if (LngRoom == 0) {
                PtrPrefault.reset();
                GrowCells(VecCells, LngCells, LngCellLimit);
                PtrPrefault = std::make_unique<TPrefault>(VecCells);
            }
            VecCells.insert(VecCells.end(), PtrBatch.get(), PtrBatch.get() + LngBatch);
            PtrPrefault->Publish(VecCells.size());
            LngRead += LngBatch;
        }

        PtrPrefault.reset();

        // Axes are real memory too: a header of 0 columns and two billion rows needs no body
        // but an axis of two billion points, which no machine holds.
        // A grid with cells holds at least as many values as its axes hold points; one without
        // cells holds none, so its axes are bounded here, not by what its header claims.
        const unsigned long long LngAxisPoints =
            static_cast<unsigned long long>(LngXDim) + static_cast<unsigned long long>(LngYDim) + 2;
        if (LngAxisPoints > LngMemory / BytesPerAxisPoint || Header.ClaimsAxesWithoutCells())
            TGridHeader::ThrowTooLarge();

        Header.RequireDistinctCells(BlnTolerant);
        const TGridGeometry Geometry = Header.Geometry();

        auto PtrMap = std::make_unique<TMap>(DblCellSize);
        PtrMap->SetNoData(Header.MbrDblNoData);
        PtrMap->SetCells(LngXDim, LngYDim, std::move(VecCells));

        // Edges by successive addition, from the south edge northward and from the west edge
        // eastward; index 0 of the Y interval axis is the north edge.
        TGridGeometry::TEdges EdgesY = Geometry.YEdges();
        auto PtrYEdges = std::make_unique<TAxis>(DblCellSize, LngYDim + 1);
        for (long LngJ = LngYDim; LngJ >= 0; --LngJ)
            PtrYEdges->SetPoint(LngJ, new TPoint(DblXll, EdgesY.At(LngJ)));
        const double DblNorth = EdgesY.At(0);
        TGridGeometry::TEdges EdgesX = Geometry.XEdges();
        auto PtrXEdges = std::make_unique<TAxis>(DblCellSize, LngXDim + 1);
        for (long LngI = 0; LngI <= LngXDim; ++LngI)
            PtrXEdges->SetPoint(LngI, new TPoint(EdgesX.At(LngI), DblNorth));
        PtrMap->SetXAxisInterval(PtrXEdges.get());
        PtrMap->SetYAxisInterval(PtrYEdges.get());
        return PtrMap.release();
    } catch (const std::bad_alloc&) {
        TGridHeader::ThrowTooLarge();
    }
}

TMap* LoadStream(std::istream& In, bool BlnTolerant) {
    const std::istream::sentry Sentry(In, true);
    TGridTokenizer Tokenizer(Sentry ? In.rdbuf() : nullptr);
    std::unique_ptr<TMap> PtrMap(LoadGrid(Tokenizer, BlnTolerant));
    // The tokenizer reads ahead in blocks; put the stream back directly after the last value.
    // A stream that cannot seek (a pipe) keeps what was read ahead consumed.
    Tokenizer.GiveBackUnread();
    if (Tokenizer.IsAtEnd() && (In.exceptions() & std::ios_base::eofbit) == 0)
        In.setstate(std::ios_base::eofbit);
    return PtrMap.release();
}

TMap* LoadNamedFile(const std::string& StrFileName, bool BlnTolerant) {
    TGridTokenizer Tokenizer(StrFileName);
    return LoadGrid(Tokenizer, BlnTolerant);
}

} // namespace

TMap* TARCGISFileTools::LoadARCGISFile(std::istream& In) { return LoadStream(In, false); }

TMap* TARCGISFileTools::LoadARCGISFile(const std::string& StrFileName) {
    return LoadNamedFile(StrFileName, false);
}

TMap* TARCGISFileTools::LoadARCGISFileTolerant(std::istream& In) { return LoadStream(In, true); }

TMap* TARCGISFileTools::LoadARCGISFileTolerant(const std::string& StrFileName) {
    return LoadNamedFile(StrFileName, true);
}

void TARCGISFileTools::WriteARCGISFile(TMap* PtrMap, std::ostream& Out) {
    if (PtrMap == nullptr)
        throw TException("Map is null in TARCGISFileTools::WriteARCGISFile");
    const char* PtrNoAxes = "Map has no axes in TARCGISFileTools::WriteARCGISFile";
    const TGridHeader Header =
        TGridHeader::Of(TGridGeometry::OfMap(PtrMap, PtrNoAxes), PtrMap->GetNoData());
    // The header goes out in one piece.
    std::string StrHeader;
    Header.AppendTo(StrHeader);
    Out.write(StrHeader.data(), static_cast<std::streamsize>(StrHeader.size()));
    TGridRowWriter Rows(Out);
    for (long LngY = 0; LngY < PtrMap->GetYDim(); ++LngY) {
        const double* PtrRow = PtrMap->GetRowData(LngY);
        for (long LngX = 0; LngX < PtrMap->GetXDim(); ++LngX)
            Rows.AppendValue(PtrRow[LngX]);
        Rows.EndRow();
    }
    Rows.Flush();
    Out.flush();
}

void TARCGISFileTools::WriteARCGISFile(TMap* PtrMap, const std::string& StrFileName) {
    // Checked before the file is touched.
    if (PtrMap == nullptr)
        throw TException("Map is null in TARCGISFileTools::WriteARCGISFile");
    TOutputFile Output(StrFileName);
    WriteARCGISFile(PtrMap, Output.GetStream());
    Output.Commit();
}
