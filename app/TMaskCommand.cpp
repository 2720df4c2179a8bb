#include "app/TMaskCommand.h"

#include "app/TProjectionFile.h"
#include "grid/TGridHeader.h"
#include "grid/TGridRowReader.h"
#include "grid/TGridRowWriter.h"
#include "grid/TGridTokenizer.h"
#include "grid/TPngPreview.h"
#include "model/TGridGeometry.h"
#include "ops/TOverlap.h"
#include "util/TException.h"
#include "util/TNumberTools.h"
#include "util/TOutputFile.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

// Whether two doubles are the same to the bit: a NaN keeps its sign, and 0 and -0 differ.
bool SameBits(double DblA, double DblB) {
    return std::bit_cast<unsigned long long>(DblA) == std::bit_cast<unsigned long long>(DblB);
}

// The part of the mask the result takes, and the result's header.
struct TWindow {
    TGridGeometry::TCells Cells;
    TGridHeader Header;
};

TGridHeader ReadHeader(TGridTokenizer& Tokenizer, bool BlnTolerant) {
    TGridHeader Header =
        BlnTolerant ? TGridHeader::ReadTolerant(Tokenizer) : TGridHeader::Read(Tokenizer);
    // A grid without cells has an empty body: what it claims fails at once, as it would loaded.
    if (Header.ClaimsAxesWithoutCells())
        TGridHeader::ThrowTooLarge();
    return Header;
}

unsigned long long CellsOf(const TGridHeader& Header) {
    return static_cast<unsigned long long>(Header.MbrLngXDim) *
           static_cast<unsigned long long>(Header.MbrLngYDim);
}

// Whether the rest of a file is too short for the body its header claims: every value but the
// last takes a character and a separator. Such a body fails, whatever else is found, and the
// cells of a header claiming billions of rows are not worth placing then. Only a regular file
// can tell.
bool CannotHold(const TGridTokenizer& Tokenizer, const TGridHeader& Header) {
    const unsigned long long LngCells = CellsOf(Header);
    return Tokenizer.IsRemainingBounded() && LngCells > 0 &&
           Tokenizer.GetRemainingHint() < 2 * LngCells - 1;
}

// Whether two cell sizes differ by no more than float conversions leave behind: a millionth of
// the larger.
bool IsFloatNoise(double DblA, double DblB) {
    return std::fabs(DblA - DblB) <= 1e-6 * std::max(DblA, DblB);
}

// The checks of the pipeline after loading (resolution, line-up, Intersection, Mask) on the two
// headers, and the header the result is written with.
TWindow FindCells(const TGridHeader& HdrMask, const TGridHeader& HdrSource,
                  const TMaskCommand::TArguments& Arguments) {
    // Read tolerantly, a cell size off by float noise is the source's.
    TGridHeader HdrMaskRead = HdrMask;
    if (Arguments.MbrBlnTolerant && IsFloatNoise(HdrMask.MbrDblCellSize, HdrSource.MbrDblCellSize))
        HdrMaskRead.MbrDblCellSize = HdrSource.MbrDblCellSize;
    const TGridGeometry GeoMask = HdrMaskRead.Geometry();
    const TGridGeometry GeoSource = HdrSource.Geometry();
    // Exact equality; a NaN resolution is unequal to everything.
    if (!(GeoMask.GetCellSize() == GeoSource.GetCellSize()))
        throw TException("Resolution of the mask does not match resolution of the source map");
    if (!GeoMask.LinesUpWith(GeoSource))
        throw TException("Cell edges of the mask do not line up with the cells of the source map");
    TWindow Window;
    TGridGeometry::TCells CellsSource;
    TOverlap::SharedCells(GeoMask, GeoSource, Window.Cells, CellsSource);
    // Mask lays the result on the clipped source's cells; the cells are the mask's, so their
    // no-data value is the mask's too.
    Window.Header =
        TGridHeader::Of(GeoSource.OfBlock(CellsSource),
                        Arguments.MbrBlnNoData ? Arguments.MbrDblNoData : HdrMask.MbrDblNoData);
    return Window;
}

// The source grid, read on a thread of its own: its header, then its body, which is only
// checked. It owns everything it reads with, so that a run that fails while the source still
// blocks (a pipe without a writer) can end without waiting for it.
class TSourceReader {
  public:
    TSourceReader(std::string StrFileName, bool BlnTolerant, unsigned IntThreads)
        : MbrStrFileName(std::move(StrFileName)), MbrBlnTolerant(BlnTolerant),
          MbrIntThreads(IntThreads) {}

    // Opens the source and reads its header.
    void ReadHeader() {
        try {
            MbrPtrTokens = std::make_unique<TGridTokenizer>(MbrStrFileName);
            MbrHeader = ::ReadHeader(*MbrPtrTokens, MbrBlnTolerant);
            MbrBlnShort = CannotHold(*MbrPtrTokens, MbrHeader);
        } catch (...) {
            MbrExcHeader = std::current_exception();
        }
        Publish(MbrBlnHeaderRead);
    }
    // Checks the body, unless the header failed.
    void CheckBody() {
        if (!MbrExcHeader) {
            try {
                TGridRowReader(*MbrPtrTokens, MbrBlnTolerant)
                    .SkipValuesInParallel(CellsOf(MbrHeader), MbrIntThreads, &MbrBlnStop);
            } catch (...) {
                MbrExcBody = std::current_exception();
            }
        }
        Publish(MbrBlnDone);
    }
    void Run() {
        ReadHeader();
        CheckBody();
    }

    bool IsHeaderRead() {
        const std::lock_guard<std::mutex> Lock(MbrMutex);
        return MbrBlnHeaderRead;
    }
    bool IsDone() {
        const std::lock_guard<std::mutex> Lock(MbrMutex);
        return MbrBlnDone;
    }
    void WaitForHeader() { Wait(MbrBlnHeaderRead); }
    void WaitUntilDone() { Wait(MbrBlnDone); }
    void Stop() { MbrBlnStop.store(true, std::memory_order_relaxed); }

    // Valid once the header was read.
    const TGridHeader& GetHeader() const { return MbrHeader; }
    std::exception_ptr GetHeaderFailure() const { return MbrExcHeader; }
    bool IsShort() const { return MbrBlnShort; }
    // Valid once done.
    std::exception_ptr GetBodyFailure() const { return MbrExcBody; }

  private:
    void Publish(bool& BlnFlag) {
        {
            const std::lock_guard<std::mutex> Lock(MbrMutex);
            BlnFlag = true;
        }
        MbrCondition.notify_all();
    }
    void Wait(const bool& BlnFlag) {
        std::unique_lock<std::mutex> Lock(MbrMutex);
        MbrCondition.wait(Lock, [&BlnFlag] { return BlnFlag; });
    }

    const std::string MbrStrFileName;
    const bool MbrBlnTolerant;
    const unsigned MbrIntThreads;
    std::unique_ptr<TGridTokenizer> MbrPtrTokens;
    TGridHeader MbrHeader;
    bool MbrBlnShort = false;
    std::exception_ptr MbrExcHeader;
    std::exception_ptr MbrExcBody;
    std::atomic<bool> MbrBlnStop{false};
    std::mutex MbrMutex;
    std::condition_variable MbrCondition;
    bool MbrBlnHeaderRead = false;
    bool MbrBlnDone = false;
};

bool IsRegularFile(const std::string& StrFileName) {
    struct stat StatFile {};
    return stat(StrFileName.c_str(), &StatFile) == 0 && S_ISREG(StatFile.st_mode);
}

// Runs a TSourceReader on its own thread. A run that ends early stops the reader; one whose source
// is no regular file, and may block without end, leaves a thread that has not finished behind,
// holding its reader, instead of waiting for it. Where no thread can be started, the source is
// read when first asked for.
class TSourceThread {
  public:
    TSourceThread(const std::string& StrFileName, bool BlnTolerant, unsigned IntThreads)
        : MbrPtrReader(std::make_shared<TSourceReader>(StrFileName, BlnTolerant, IntThreads)),
          MbrBlnRegular(IsRegularFile(StrFileName)) {
        try {
            MbrThread = std::thread([PtrReader = MbrPtrReader] { PtrReader->Run(); });
        } catch (const std::system_error&) {
            // Read on this thread instead.
        }
    }
    ~TSourceThread() {
        if (!MbrThread.joinable())
            return;
        MbrPtrReader->Stop();
        if (MbrBlnRegular || MbrPtrReader->IsDone())
            MbrThread.join();
        else
            MbrThread.detach();
    }
    TSourceThread(const TSourceThread&) = delete;
    TSourceThread& operator=(const TSourceThread&) = delete;

    TSourceReader& Header() {
        if (!MbrThread.joinable() && !MbrPtrReader->IsHeaderRead())
            MbrPtrReader->ReadHeader();
        MbrPtrReader->WaitForHeader();
        return *MbrPtrReader;
    }
    bool IsHeaderRead() const { return MbrPtrReader->IsHeaderRead(); }
    bool IsRegular() const { return MbrBlnRegular; }
    TSourceReader& Join() {
        if (MbrThread.joinable())
            MbrThread.join();
        else if (!MbrPtrReader->IsDone()) {
            Header();
            MbrPtrReader->CheckBody();
        }
        return *MbrPtrReader;
    }

  private:
    std::shared_ptr<TSourceReader> MbrPtrReader;
    // Whether the source was a regular file when the run began.
    bool MbrBlnRegular;
    std::thread MbrThread;
};

// Checks the body of the mask, read again from its start: for a mask that is a regular file,
// while the source has not given its header yet, so that a failure of the mask is not held up
// by a source that blocks.
void CheckMaskFirst(const TMaskCommand::TArguments& Arguments) {
    TGridTokenizer Tokens(Arguments.MbrStrMaskFile);
    const TGridHeader Header = ReadHeader(Tokens, Arguments.MbrBlnTolerant);
    TGridRowReader(Tokens, Arguments.MbrBlnTolerant).SkipValues(CellsOf(Header));
}

// The progress through the mask's rows: "0" at the start, then each of "...10" to "...100" once
// its share of the rows is read, and " - done." with a line end. A run that fails before the end
// has its line ended, so that the message stands on a line of its own.
class TProgress {
  public:
    explicit TProgress(std::ostream* PtrOut) : MbrPtrOut(PtrOut) { Write("0"); }
    ~TProgress() {
        if (MbrPtrOut != nullptr && !MbrBlnDone)
            Write("\n");
    }
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;

    bool IsShown() const { return MbrPtrOut != nullptr; }
    // The rows to come; a mark is due once LngRead x 10 reaches its number x LngRows.
    void SetRows(unsigned long long LngRows) { MbrLngRows = LngRows; }
    // LngRead rows of the mask read so far.
    void RowsRead(unsigned long long LngRead) {
        while (MbrIntMarks < 10 &&
               LngRead * 10 >= static_cast<unsigned long long>(MbrIntMarks + 1) * MbrLngRows)
            WriteMark();
    }
    // Every mark not yet written (all of them for a grid without rows), and the end.
    void Finish() {
        if (MbrPtrOut == nullptr)
            return;
        while (MbrIntMarks < 10)
            WriteMark();
        Write(" - done.\n");
        MbrBlnDone = true;
    }

  private:
    void WriteMark() {
        ++MbrIntMarks;
        Write(("..." + std::to_string(MbrIntMarks * 10)).c_str());
    }
    void Write(const char* PtrText) {
        if (MbrPtrOut != nullptr)
            MbrPtrOut->write(PtrText, static_cast<std::streamsize>(std::strlen(PtrText))).flush();
    }

    std::ostream* MbrPtrOut;
    unsigned long long MbrLngRows = 0;
    int MbrIntMarks = 0;
    bool MbrBlnDone = false;
};

// The picture's share of the streaming: the values of each result row as the grid receives them,
// handed to the picture once the row is complete. Holds nothing without a picture.
class TPreviewRows {
  public:
    TPreviewRows(TPngPreview* PtrPreview, long LngXDim)
        : MbrPtrPreview(PtrPreview),
          MbrVecRow(PtrPreview != nullptr ? static_cast<std::size_t>(LngXDim) : 0) {}
    void Take(long LngX, double DblValue) {
        if (MbrPtrPreview != nullptr)
            MbrVecRow[static_cast<std::size_t>(LngX)] = DblValue;
    }
    void EndRow() {
        if (MbrPtrPreview != nullptr)
            MbrPtrPreview->AddRow(MbrVecRow.data());
    }

  private:
    TPngPreview* MbrPtrPreview;
    std::vector<double> MbrVecRow;
};

// Streams the mask's body: every cell is checked, and the cells of the window are written through
// Mask's rule, row by row, into Out when it is given, and into the picture when there is one.
void StreamMask(TGridTokenizer& Tokenizer, const TGridHeader& HdrMask, const TWindow& Window,
                const TMaskCommand::TArguments& Arguments, std::ostream* PtrOut,
                TPngPreview* PtrPreview, TProgress& Progress) {
    TGridRowReader Rows(Tokenizer, Arguments.MbrBlnTolerant);
    const long LngXDim = HdrMask.MbrLngXDim;
    const TGridGeometry::TCells& Cells = Window.Cells;
    const long LngX1 = Cells.LngX0 + Cells.LngXDim;
    const long LngY1 = Cells.LngY0 + Cells.LngYDim;
    const double DblFlag = Arguments.MbrDblFlag;
    const double DblExclude = Arguments.MbrDblExclude;
    Progress.SetRows(static_cast<unsigned long long>(HdrMask.MbrLngYDim));
    // Rows outside the window, checked only; one at a time when their progress is shown.
    long LngRowsRead = 0;
    const auto SkipRows = [&](long LngRows) {
        if (!Progress.IsShown()) {
            Rows.SkipValues(static_cast<unsigned long long>(LngRows) *
                            static_cast<unsigned long long>(LngXDim));
            LngRowsRead += LngRows;
            return;
        }
        for (long LngRow = 0; LngRow < LngRows; ++LngRow) {
            Rows.SkipValues(static_cast<unsigned long long>(LngXDim));
            Progress.RowsRead(static_cast<unsigned long long>(++LngRowsRead));
        }
    };
    if (PtrOut == nullptr) {
        SkipRows(HdrMask.MbrLngYDim);
        Progress.Finish();
        return;
    }
    TGridRowWriter Writer(*PtrOut);
    TPreviewRows Preview(PtrPreview, Cells.LngXDim);
    char ArrExclude[TNumberTools::MaxFormattedLength];
    const char* const PtrExcludeEnd = TNumberTools::FormatDouble(DblExclude, ArrExclude);
    // With a no-data value of the run's own, a cell without data after the recoding (the mask's
    // no-data value) or a NaN cell takes it; its text is formatted once too.
    const bool BlnNoData = Arguments.MbrBlnNoData;
    const double DblMaskNoData = HdrMask.MbrDblNoData;
    const double DblNoData = Arguments.MbrDblNoData;
    char ArrNoData[TNumberTools::MaxFormattedLength];
    const char* const PtrNoDataEnd = TNumberTools::FormatDouble(DblNoData, ArrNoData);
    const auto ResultOf = [&](double DblValue) {
        const double DblRecoded = TOverlap::MaskValue(DblValue, DblFlag, DblExclude);
        return BlnNoData && (DblRecoded == DblMaskNoData || std::isnan(DblRecoded)) ? DblNoData
                                                                                    : DblRecoded;
    };
    // The digits that the rule leaves as they are.
    bool ArrDigitKept[10] = {};
    for (int IntDigit = 0; IntDigit <= 9; ++IntDigit)
        ArrDigitKept[IntDigit] = SameBits(ResultOf(IntDigit), double(IntDigit));
    SkipRows(Cells.LngY0);
    for (long LngY = Cells.LngY0; LngY < LngY1; ++LngY) {
        Rows.SkipValues(static_cast<unsigned long long>(Cells.LngX0));
        long LngColumn = 0;
        for (std::size_t LngLeft = static_cast<std::size_t>(Cells.LngXDim); LngLeft > 0;) {
            // Every token taken is written before the next are taken, which may move them.
            const std::size_t LngTaken = Rows.NextTokens(LngLeft);
            LngLeft -= LngTaken;
            // Unchanged values that lie one blank apart go out as one run of text.
            const char* PtrRun = nullptr;
            const char* PtrRunEnd = nullptr;
            const auto Keep = [&](const char* PtrBegin, const char* PtrEnd) {
                if (PtrRun != nullptr && PtrRunEnd + 1 == PtrBegin && *PtrRunEnd == ' ') {
                    PtrRunEnd = PtrEnd;
                    return;
                }
                if (PtrRun != nullptr)
                    Writer.AppendRun(PtrRun, PtrRunEnd);
                PtrRun = PtrBegin;
                PtrRunEnd = PtrEnd;
            };
            for (std::size_t LngI = 0; LngI < LngTaken; ++LngI, ++LngColumn) {
                const char* PtrBegin = nullptr;
                const char* PtrEnd = nullptr;
                Rows.GetToken(LngI, PtrBegin, PtrEnd);
                // A single digit, the cell of a class grid, as its value would be written.
                const auto IntDigit = static_cast<unsigned char>(*PtrBegin - '0');
                if (PtrEnd - PtrBegin == 1 && IntDigit <= 9 && ArrDigitKept[IntDigit]) {
                    Keep(PtrBegin, PtrEnd);
                    Preview.Take(LngColumn, IntDigit);
                    continue;
                }
                double DblValue = 0;
                const bool BlnAsWritten =
                    TGridRowReader::ParseShortWhole(PtrBegin, PtrEnd, DblValue);
                // Read tolerantly, a decimal comma is a decimal point; such a text is never kept.
                if (!BlnAsWritten && !TNumberTools::ParseDouble(PtrBegin, PtrEnd, DblValue) &&
                    !(Arguments.MbrBlnTolerant &&
                      TNumberTools::ParseDecimalComma(PtrBegin, PtrEnd, DblValue)))
                    TGridRowReader::ThrowInvalid();
                const double DblResult = ResultOf(DblValue);
                Preview.Take(LngColumn, DblResult);
                // A value that the rule leaves as it is keeps the text it was read with, when
                // that is the text it would be written with; the exclude and no-data values are
                // formatted once.
                if (BlnAsWritten && SameBits(DblResult, DblValue)) {
                    Keep(PtrBegin, PtrEnd);
                    continue;
                }
                if (PtrRun != nullptr)
                    Writer.AppendRun(PtrRun, PtrRunEnd);
                PtrRun = nullptr;
                if (SameBits(DblResult, DblExclude))
                    Writer.AppendText(ArrExclude, PtrExcludeEnd);
                else if (BlnNoData && SameBits(DblResult, DblNoData))
                    Writer.AppendText(ArrNoData, PtrNoDataEnd);
                else
                    Writer.AppendValue(DblResult);
            }
            if (PtrRun != nullptr)
                Writer.AppendRun(PtrRun, PtrRunEnd);
        }
        Writer.EndRow();
        Preview.EndRow();
        Rows.SkipValues(static_cast<unsigned long long>(LngXDim - LngX1));
        Progress.RowsRead(static_cast<unsigned long long>(++LngRowsRead));
    }
    // A failed write shows in the stream's state, which the output reports on Commit.
    Writer.Flush();
    SkipRows(HdrMask.MbrLngYDim - LngY1);
    Progress.Finish();
}

} // namespace

unsigned TMaskCommand::GetDefaultThreads() {
    const char* PtrThreads = std::getenv("VEILGRID_THREADS");
    if (PtrThreads != nullptr) {
        char* PtrEnd = nullptr;
        errno = 0;
        const unsigned long LngThreads = std::strtoul(PtrThreads, &PtrEnd, 10);
        if (PtrEnd != PtrThreads && *PtrEnd == '\0' && errno == 0 && *PtrThreads != '-' &&
            LngThreads >= 1 && LngThreads <= MaxThreads)
            return static_cast<unsigned>(LngThreads);
    }
    const unsigned IntCores = std::thread::hardware_concurrency();
    return IntCores == 0 ? 1 : std::min(IntCores, MaxThreads);
}

void TMaskCommand::Run(const TArguments& Arguments) {
    // Failures are reported in the order the library pipeline meets them: the mask (opening,
    // header, body, cells), the source (the same), the checks, the output. The source is read on
    // a thread of its own, and its header, the checks and the output are taken before the mask's
    // body, so that the result can be written while the mask is read; what fails there is kept
    // and raised once its turn has come.
    TProgress Progress(Arguments.MbrPtrProgress);
    TGridTokenizer MaskTokens(Arguments.MbrStrMaskFile);
    const TGridHeader HdrMask = ReadHeader(MaskTokens, Arguments.MbrBlnTolerant);
    const bool BlnMaskShort = CannotHold(MaskTokens, HdrMask);

    TSourceThread SourceThread(Arguments.MbrStrSourceFile, Arguments.MbrBlnTolerant,
                               Arguments.MbrIntThreads != 0 ? Arguments.MbrIntThreads
                                                            : GetDefaultThreads());
    // A source that is no regular file may block (a pipe without a writer): a mask that can be
    // read twice is checked first then, so that its failure is reported at once.
    if (MaskTokens.IsRemainingBounded() && !SourceThread.IsRegular() &&
        !SourceThread.IsHeaderRead()) {
        CheckMaskFirst(Arguments);
        if (!BlnMaskShort)
            HdrMask.RequireDistinctCells(Arguments.MbrBlnTolerant);
    }
    const TSourceReader& Source = SourceThread.Header();

    std::exception_ptr ExcMaskCells;
    std::exception_ptr ExcChecks;
    TWindow Window;
    std::unique_ptr<TOutputFile> PtrOutput;
    std::unique_ptr<TOutputFile> PtrPreviewOutput;
    std::unique_ptr<TPngPreview> PtrPreview;
    // A body that its file cannot hold fails before the cells or the checks would: they are
    // skipped then.
    if (!BlnMaskShort) {
        try {
            HdrMask.RequireDistinctCells(Arguments.MbrBlnTolerant);
        } catch (...) {
            ExcMaskCells = std::current_exception();
        }
    }
    if (!ExcMaskCells && !Source.GetHeaderFailure() && !BlnMaskShort && !Source.IsShort()) {
        try {
            Source.GetHeader().RequireDistinctCells(Arguments.MbrBlnTolerant);
            Window = FindCells(HdrMask, Source.GetHeader(), Arguments);
            // A device or pipe is held until everything passed, like the file it would replace.
            PtrOutput = std::make_unique<TOutputFile>(Arguments.MbrStrOutputFile, true);
            std::string StrHeader;
            Window.Header.AppendTo(StrHeader);
            PtrOutput->GetStream().write(StrHeader.data(),
                                         static_cast<std::streamsize>(StrHeader.size()));
            // The picture's file is held like the grid's, and its picture takes every row.
            if (!Arguments.MbrStrPreviewFile.empty()) {
                PtrPreviewOutput = std::make_unique<TOutputFile>(Arguments.MbrStrPreviewFile, true);
                PtrPreview = std::make_unique<TPngPreview>(
                    Window.Header.MbrLngXDim, Window.Header.MbrLngYDim, Window.Header.MbrDblNoData,
                    Arguments.MbrLngPreviewSize);
            }
        } catch (...) {
            ExcChecks = std::current_exception();
            PtrPreview.reset();
            PtrPreviewOutput.reset();
            PtrOutput.reset();
        }
    }

    StreamMask(MaskTokens, HdrMask, Window, Arguments,
               PtrOutput ? &PtrOutput->GetStream() : nullptr, PtrPreview.get(), Progress);
    if (ExcMaskCells)
        std::rethrow_exception(ExcMaskCells);

    const TSourceReader& Checked = SourceThread.Join();
    if (Checked.GetHeaderFailure())
        std::rethrow_exception(Checked.GetHeaderFailure());
    if (Checked.GetBodyFailure())
        std::rethrow_exception(Checked.GetBodyFailure());
    if (ExcChecks)
        std::rethrow_exception(ExcChecks);
    // The .prj and the result are both complete before either replaces anything.
    if (Arguments.MbrPtrProjection != nullptr)
        Arguments.MbrPtrProjection->Stage();
    PtrOutput->Close();
    // The picture is encoded and closed before anything is replaced, and put in place last: a
    // failure of either file leaves no picture.
    if (PtrPreview) {
        PtrPreview->Write(PtrPreviewOutput->GetStream());
        PtrPreviewOutput->Close();
    }
    if (Arguments.MbrPtrProjection != nullptr)
        Arguments.MbrPtrProjection->Commit();
    PtrOutput->Commit();
    if (PtrPreviewOutput)
        PtrPreviewOutput->Commit();
}

namespace {
// Whether two names are one file: the same name, one existing file (/dev/stdout and /dev/fd/1
// too), or the same name in the same folder (./out.asc and out.asc, before either exists).
bool NameTheSameFile(const std::string& StrFirst, const std::string& StrSecond) {
    if (StrFirst == StrSecond)
        return true;
    struct stat StatFirst {};
    struct stat StatSecond {};
    if (stat(StrFirst.c_str(), &StatFirst) == 0 && stat(StrSecond.c_str(), &StatSecond) == 0)
        return StatFirst.st_dev == StatSecond.st_dev && StatFirst.st_ino == StatSecond.st_ino;
    const auto Split = [](const std::string& StrName) {
        const std::size_t LngSlash = StrName.rfind('/');
        if (LngSlash == std::string::npos)
            return std::pair<std::string, std::string>(".", StrName);
        return std::pair<std::string, std::string>(StrName.substr(0, LngSlash + 1),
                                                   StrName.substr(LngSlash + 1));
    };
    const auto [StrFirstFolder, StrFirstBase] = Split(StrFirst);
    const auto [StrSecondFolder, StrSecondBase] = Split(StrSecond);
    return StrFirstBase == StrSecondBase && stat(StrFirstFolder.c_str(), &StatFirst) == 0 &&
           stat(StrSecondFolder.c_str(), &StatSecond) == 0 &&
           StatFirst.st_dev == StatSecond.st_dev && StatFirst.st_ino == StatSecond.st_ino;
}
} // namespace

void TMaskCommand::CheckPreview(const TArguments& Arguments) {
    if (Arguments.MbrStrPreviewFile.empty())
        return;
    if (Arguments.MbrLngPreviewSize < 1)
        throw TException("Preview size is not a whole number of at least 1: " +
                         std::to_string(Arguments.MbrLngPreviewSize));
    // The picture would replace the grid.
    if (NameTheSameFile(Arguments.MbrStrPreviewFile, Arguments.MbrStrOutputFile))
        throw TException("Preview file is the output file: " + Arguments.MbrStrPreviewFile);
}
