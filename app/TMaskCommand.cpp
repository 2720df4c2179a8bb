#include "app/TMaskCommand.h"

#include "app/TProjectionFile.h"
#include "grid/TGridHeader.h"
#include "grid/TGridRowReader.h"
#include "grid/TGridRowWriter.h"
#include "grid/TGridTokenizer.h"
#include "grid/TPngPreview.h"
#include "grid/TTokenScan.h"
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
#include <limits>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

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

// Mask's rule on the cells of the window, as they are written: the flag's recoding, the run's own
// no-data value, and the texts of unchanged cells copied as they were read. Shared by the
// streaming on one thread and on several.
class TCellRule {
  public:
    TCellRule(const TGridHeader& HdrMask, const TMaskCommand::TArguments& Arguments)
        : MbrDblFlag(Arguments.MbrDblFlag), MbrDblExclude(Arguments.MbrDblExclude),
          MbrBlnNoData(Arguments.MbrBlnNoData), MbrBlnTolerant(Arguments.MbrBlnTolerant),
          MbrDblMaskNoData(HdrMask.MbrDblNoData), MbrDblNoData(Arguments.MbrDblNoData) {
        MbrPtrExcludeEnd = TNumberTools::FormatDouble(MbrDblExclude, MbrArrExclude);
        MbrPtrNoDataEnd = TNumberTools::FormatDouble(MbrDblNoData, MbrArrNoData);
        for (int IntDigit = 0; IntDigit <= 9; ++IntDigit)
            MbrArrDigitKept[IntDigit] = SameBits(ResultOf(IntDigit), double(IntDigit));
    }

    // With a no-data value of the run's own, a cell without data after the recoding (the mask's
    // no-data value) or a NaN cell takes it.
    double ResultOf(double DblValue) const {
        const double DblRecoded = TOverlap::MaskValue(DblValue, MbrDblFlag, MbrDblExclude);
        return MbrBlnNoData && (DblRecoded == MbrDblMaskNoData || std::isnan(DblRecoded))
                   ? MbrDblNoData
                   : DblRecoded;
    }

    // Writes LngCount cells of one row in order, the first in column LngColumn; GetToken(i, Begin,
    // End) gives the text of cell i. A text that is no number fails.
    template <class TGetToken>
    void Write(TGridRowWriter& Writer, TPreviewRows& Preview, long& LngColumn, std::size_t LngCount,
               const TGetToken& GetToken) const {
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
        for (std::size_t LngI = 0; LngI < LngCount; ++LngI, ++LngColumn) {
            const char* PtrBegin = nullptr;
            const char* PtrEnd = nullptr;
            GetToken(LngI, PtrBegin, PtrEnd);
            // A single digit, the cell of a class grid, as its value would be written.
            const auto IntDigit = static_cast<unsigned char>(*PtrBegin - '0');
            if (PtrEnd - PtrBegin == 1 && IntDigit <= 9 && MbrArrDigitKept[IntDigit]) {
                Keep(PtrBegin, PtrEnd);
                Preview.Take(LngColumn, IntDigit);
                continue;
            }
            double DblValue = 0;
            const bool BlnAsWritten = TGridRowReader::ParseShortWhole(PtrBegin, PtrEnd, DblValue);
            // Read tolerantly, a decimal comma is a decimal point; such a text is never kept.
            if (!BlnAsWritten && !TNumberTools::ParseDouble(PtrBegin, PtrEnd, DblValue) &&
                !(MbrBlnTolerant && TNumberTools::ParseDecimalComma(PtrBegin, PtrEnd, DblValue)))
                TGridRowReader::ThrowInvalid();
            const double DblResult = ResultOf(DblValue);
            Preview.Take(LngColumn, DblResult);
            // A value that the rule leaves as it is keeps the text it was read with, when that is
            // the text it would be written with; the exclude and no-data values are formatted
            // once.
            if (BlnAsWritten && SameBits(DblResult, DblValue)) {
                Keep(PtrBegin, PtrEnd);
                continue;
            }
            if (PtrRun != nullptr)
                Writer.AppendRun(PtrRun, PtrRunEnd);
            PtrRun = nullptr;
            if (SameBits(DblResult, MbrDblExclude))
                Writer.AppendText(MbrArrExclude, MbrPtrExcludeEnd);
            else if (MbrBlnNoData && SameBits(DblResult, MbrDblNoData))
                Writer.AppendText(MbrArrNoData, MbrPtrNoDataEnd);
            else
                Writer.AppendValue(DblResult);
        }
        if (PtrRun != nullptr)
            Writer.AppendRun(PtrRun, PtrRunEnd);
    }

  private:
    double MbrDblFlag;
    double MbrDblExclude;
    bool MbrBlnNoData;
    bool MbrBlnTolerant;
    double MbrDblMaskNoData;
    double MbrDblNoData;
    char MbrArrExclude[TNumberTools::MaxFormattedLength] = {};
    const char* MbrPtrExcludeEnd = nullptr;
    char MbrArrNoData[TNumberTools::MaxFormattedLength] = {};
    const char* MbrPtrNoDataEnd = nullptr;
    // The digits that the rule leaves as they are.
    bool MbrArrDigitKept[10] = {};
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
    const TCellRule Rule(HdrMask, Arguments);
    SkipRows(Cells.LngY0);
    for (long LngY = Cells.LngY0; LngY < LngY1; ++LngY) {
        Rows.SkipValues(static_cast<unsigned long long>(Cells.LngX0));
        long LngColumn = 0;
        for (std::size_t LngLeft = static_cast<std::size_t>(Cells.LngXDim); LngLeft > 0;) {
            // Every token taken is written before the next are taken, which may move them.
            const std::size_t LngTaken = Rows.NextTokens(LngLeft);
            LngLeft -= LngTaken;
            Rule.Write(Writer, Preview, LngColumn, LngTaken,
                       [&Rows](std::size_t LngI, const char*& PtrBegin, const char*& PtrEnd) {
                           Rows.GetToken(LngI, PtrBegin, PtrEnd);
                       });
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

// Gathers what a stream writes in a string: the text of one piece of the mask.
class TStringSink : public std::streambuf {
  public:
    std::string& Text() { return MbrStrText; }

  protected:
    int_type overflow(int_type IntChar) override {
        if (!traits_type::eq_int_type(IntChar, traits_type::eof()))
            MbrStrText.push_back(traits_type::to_char_type(IntChar));
        return traits_type::not_eof(IntChar);
    }
    std::streamsize xsputn(const char* PtrText, std::streamsize LngCount) override {
        MbrStrText.append(PtrText, static_cast<std::size_t>(LngCount));
        return LngCount;
    }

  private:
    std::string MbrStrText;
};

// Bytes of the mask's body a thread takes at a time when several stream it.
constexpr std::size_t MaskPieceSize = std::size_t(1) << 20;

// One piece of the mask's body on its way through the threads, in one of a few slots.
struct TMaskPiece {
    std::vector<char> VecText;
    std::size_t LngLength = 0;
    // The numbers before the first token that is not one, or all of the piece's tokens.
    unsigned long long LngTokens = 0;
    bool BlnInvalid = false;
    bool BlnReadFailed = false;
    // The piece's text of the result, or why it could not be written.
    TStringSink Sink;
    std::exception_ptr ExcWrite;
    bool BlnDone = false;
};

// Writes the cells of the window among the LngCount cells of Piece's text, the first of them
// cell LngFirst of the mask, into the piece's own text.
void WritePiece(const TTokenScan& Scan, TMaskPiece& Piece, unsigned long long LngFirst,
                unsigned long long LngCount, long LngXDim, const TGridGeometry::TCells& Cells,
                const TCellRule& Rule) {
    const auto LngWidth = static_cast<unsigned long long>(LngXDim);
    const auto LngX0 = static_cast<unsigned long long>(Cells.LngX0);
    const auto LngY0 = static_cast<unsigned long long>(Cells.LngY0);
    const unsigned long long LngX1 = LngX0 + static_cast<unsigned long long>(Cells.LngXDim);
    const unsigned long long LngY1 = LngY0 + static_cast<unsigned long long>(Cells.LngYDim);
    const unsigned long long LngLast = LngFirst + LngCount;
    if (LngFirst >= (LngY1 - 1) * LngWidth + LngX1 || LngLast <= LngY0 * LngWidth + LngX0)
        return;
    std::ostream Out(&Piece.Sink);
    TGridRowWriter Writer(Out);
    TPreviewRows NoPreview(nullptr, 0);
    std::uint32_t ArrBegins[TGridRowReader::BatchSize];
    std::uint32_t ArrEnds[TGridRowReader::BatchSize];
    const char* const PtrText = Piece.VecText.data();
    const char* const PtrEnd = PtrText + Piece.LngLength;
    std::size_t LngPos = 0;
    for (unsigned long long LngCell = LngFirst; LngCell < LngLast;) {
        const unsigned long long LngY = LngCell / LngWidth;
        const unsigned long long LngX = LngCell % LngWidth;
        if (LngY >= LngY1)
            break;
        unsigned long long LngSkip = 0;
        if (LngY < LngY0)
            LngSkip = LngY0 * LngWidth + LngX0 - LngCell;
        else if (LngX < LngX0)
            LngSkip = LngX0 - LngX;
        else if (LngX >= LngX1)
            LngSkip = LngWidth - LngX + LngX0;
        if (LngSkip > 0) {
            // Cells outside the window, already checked.
            LngSkip = std::min(LngSkip, LngLast - LngCell);
            const TTokenScan::TScan Skipped =
                Scan.CheckNumbers(PtrText + LngPos, PtrEnd, true, LngSkip);
            if (Skipped.LngTokens == 0)
                break;
            LngPos += Skipped.LngPos;
            LngCell += Skipped.LngTokens;
            continue;
        }
        const std::size_t LngWanted =
            std::min({LngX1 - LngX, LngLast - LngCell,
                      static_cast<unsigned long long>(TGridRowReader::BatchSize)});
        const char* const PtrBase = PtrText + LngPos;
        const TTokenScan::TScan Found =
            Scan.FindTokens(PtrBase, PtrEnd, true, LngWanted, ArrBegins, ArrEnds);
        if (Found.LngTokens == 0)
            break;
        auto LngColumn = static_cast<long>(LngX - LngX0);
        Rule.Write(Writer, NoPreview, LngColumn, Found.LngTokens,
                   [&](std::size_t LngI, const char*& PtrBegin, const char*& PtrTokenEnd) {
                       PtrBegin = PtrBase + ArrBegins[LngI];
                       PtrTokenEnd = PtrBase + ArrEnds[LngI];
                   });
        LngPos += Found.LngPos;
        LngCell += Found.LngTokens;
        if (LngX + Found.LngTokens == LngX1)
            Writer.EndRow();
    }
    Writer.Flush();
}

// Streams the mask's body as StreamMask does into Out, with IntThreads threads, for a mask that
// is a regular file and not compressed: the rest of the file is cut into pieces at blanks. Each
// thread reads a piece of its own, counts and checks its cells, and once the pieces before it are
// counted, which gives the number of its first cell, writes the cells of the window in it into a
// text of its own. The texts go to Out in file order; a few pieces per thread are in flight at
// most. Every failure is the first in file order, with the message of the reading in order.
// Returns false, having read nothing, where this does not apply.
bool StreamMaskInParallel(TGridTokenizer& Tokenizer, const TGridHeader& HdrMask,
                          const TWindow& Window, const TMaskCommand::TArguments& Arguments,
                          std::ostream& Out, unsigned IntThreads) {
    int IntDescriptor = -1;
    long long LngStart = 0;
    long long LngSize = 0;
    if (IntThreads < 2 || Window.Cells.LngXDim <= 0 || Window.Cells.LngYDim <= 0 ||
        !Tokenizer.GetPlainFile(IntDescriptor, LngStart, LngSize) ||
        LngSize - LngStart < 2 * static_cast<long long>(MaskPieceSize))
        return false;
    const TTokenScan Scan(TTokenScan::GetChosenKernel());
    std::vector<long long> VecBounds;
    if (!TGridTokenizer::CutAtBlanks(Scan, IntDescriptor, LngStart, LngSize, MaskPieceSize,
                                     VecBounds))
        return false;
    const std::size_t LngPieces = VecBounds.size() - 1;
    // No more threads than pieces, and two pieces in flight per thread.
    const auto IntWorkers = static_cast<unsigned>(std::min<std::size_t>(IntThreads, LngPieces));
    const std::size_t LngSlots = 2 * static_cast<std::size_t>(IntWorkers);
    const unsigned long long LngCells = CellsOf(HdrMask);
    const long LngXDim = HdrMask.MbrLngXDim;
    const TCellRule Rule(HdrMask, Arguments);

    std::unique_ptr<TMaskPiece[]> PtrSlots(new TMaskPiece[LngSlots]);
    // The number of each piece's first cell, known for the pieces before LngKnown.
    std::vector<unsigned long long> VecFirst(LngPieces + 1, 0);
    std::vector<char> VecCounted(LngPieces, 0);
    std::vector<unsigned long long> VecCounts(LngPieces, 0);
    std::vector<char> VecDeciding(LngPieces, 0);
    std::size_t LngKnown = 1;
    // Pieces taken by the threads, written to Out, and needed: the last one needed holds the
    // body's last cell or its first failure.
    std::size_t LngTaken = 0;
    std::size_t LngWritten = 0;
    std::size_t LngNeeded = LngPieces;
    bool BlnStop = false;
    std::mutex Mutex;
    std::condition_variable Condition;

    const auto Work = [&]() noexcept {
        for (;;) {
            std::size_t LngIndex = 0;
            {
                std::unique_lock<std::mutex> Lock(Mutex);
                LngIndex = LngTaken++;
                Condition.wait(Lock, [&] {
                    return BlnStop || LngIndex >= LngNeeded || LngIndex < LngWritten + LngSlots;
                });
                if (BlnStop || LngIndex >= LngNeeded)
                    return;
            }
            TMaskPiece& Piece = PtrSlots[LngIndex % LngSlots];
            Piece.ExcWrite = nullptr;
            Piece.Sink.Text().clear();
            unsigned long long LngFirst = 0;
            try {
                const auto LngLength =
                    static_cast<std::size_t>(VecBounds[LngIndex + 1] - VecBounds[LngIndex]);
                if (Piece.VecText.size() < LngLength)
                    Piece.VecText.resize(LngLength);
                bool BlnFailed = false;
                // A file that shrank ends early.
                Piece.LngLength = TGridTokenizer::ReadAt(IntDescriptor, Piece.VecText.data(),
                                                         LngLength, VecBounds[LngIndex], BlnFailed);
                Piece.BlnReadFailed = BlnFailed;
                const TTokenScan::TScan Checked =
                    Scan.CheckNumbers(Piece.VecText.data(), Piece.VecText.data() + Piece.LngLength,
                                      true, std::numeric_limits<std::size_t>::max());
                Piece.LngTokens = Checked.LngTokens;
                Piece.BlnInvalid = Checked.Stop == TTokenScan::EStop::Invalid;
            } catch (...) {
                Piece.ExcWrite = std::current_exception();
                Piece.LngTokens = 0;
                Piece.BlnReadFailed = true;
            }
            {
                std::unique_lock<std::mutex> Lock(Mutex);
                VecCounts[LngIndex] = Piece.LngTokens;
                VecDeciding[LngIndex] = Piece.BlnInvalid || Piece.BlnReadFailed ? 1 : 0;
                VecCounted[LngIndex] = 1;
                for (; LngKnown <= LngPieces && VecCounted[LngKnown - 1] != 0; ++LngKnown) {
                    VecFirst[LngKnown] = VecFirst[LngKnown - 1] + VecCounts[LngKnown - 1];
                    if (VecDeciding[LngKnown - 1] != 0 || VecFirst[LngKnown] >= LngCells)
                        LngNeeded = std::min(LngNeeded, LngKnown);
                }
                Condition.notify_all();
                Condition.wait(Lock, [&] { return BlnStop || LngKnown > LngIndex; });
                // Another thread sets it while this one waits.
                // cppcheck-suppress knownConditionTrueFalse
                if (BlnStop)
                    return;
                LngFirst = VecFirst[LngIndex];
            }
            if (!Piece.ExcWrite && LngFirst < LngCells) {
                try {
                    WritePiece(Scan, Piece, LngFirst,
                               std::min(Piece.LngTokens, LngCells - LngFirst), LngXDim,
                               Window.Cells, Rule);
                } catch (...) {
                    Piece.ExcWrite = std::current_exception();
                }
            }
            {
                const std::lock_guard<std::mutex> Lock(Mutex);
                Piece.BlnDone = true;
            }
            Condition.notify_all();
        }
    };

    // Stops and joins the threads however this ends.
    struct TThreads {
        std::vector<std::thread> VecThreads;
        std::mutex& Mutex;
        std::condition_variable& Condition;
        bool& BlnStop;
        ~TThreads() {
            {
                const std::lock_guard<std::mutex> Lock(Mutex);
                BlnStop = true;
            }
            Condition.notify_all();
            for (std::thread& Thread : VecThreads)
                Thread.join();
        }
    } Threads{{}, Mutex, Condition, BlnStop};
    try {
        for (unsigned IntI = 0; IntI < IntWorkers; ++IntI)
            Threads.VecThreads.emplace_back(Work);
    } catch (const std::system_error&) {
        // Fewer threads then.
    }
    if (Threads.VecThreads.empty())
        return false;

    for (std::size_t LngIndex = 0; LngIndex < LngPieces; ++LngIndex) {
        TMaskPiece& Piece = PtrSlots[LngIndex % LngSlots];
        unsigned long long LngFirst = 0;
        {
            std::unique_lock<std::mutex> Lock(Mutex);
            Condition.wait(Lock, [&Piece] { return Piece.BlnDone; });
            LngFirst = VecFirst[LngIndex];
        }
        if (Piece.ExcWrite)
            std::rethrow_exception(Piece.ExcWrite);
        Out.write(Piece.Sink.Text().data(), static_cast<std::streamsize>(Piece.Sink.Text().size()));
        if (LngFirst + Piece.LngTokens >= LngCells)
            return true;
        if (Piece.BlnInvalid)
            TGridRowReader::ThrowInvalid();
        if (Piece.BlnReadFailed)
            throw TException("Unable to read file " + Arguments.MbrStrMaskFile);
        {
            const std::lock_guard<std::mutex> Lock(Mutex);
            Piece.BlnDone = false;
            ++LngWritten;
        }
        Condition.notify_all();
    }
    TGridRowReader::ThrowEndOfFile();
}

} // namespace

unsigned TMaskCommand::GetDefaultThreads() {
    const char* PtrThreads = std::getenv("VEILGRID_THREADS");
    if (PtrThreads != nullptr) {
        char* PtrEnd = nullptr;
        errno = 0;
        const unsigned long LngThreads = std::strtoul(PtrThreads, &PtrEnd, 10);
        if (PtrEnd != PtrThreads && *PtrEnd == '\0' && errno == 0 && *PtrThreads != '-' &&
            LngThreads >= 1)
            return static_cast<unsigned>(std::min<unsigned long>(LngThreads, MaxThreads));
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

    const unsigned IntThreads =
        Arguments.MbrIntThreads != 0 ? Arguments.MbrIntThreads : GetDefaultThreads();
    TSourceThread SourceThread(Arguments.MbrStrSourceFile, Arguments.MbrBlnTolerant, IntThreads);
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

    // Without progress or picture, which follow the rows in order, the window is written by
    // several threads where the mask allows it.
    const bool BlnInParallel = PtrOutput && Arguments.MbrPtrProgress == nullptr &&
                               Arguments.MbrStrPreviewFile.empty() && !Arguments.MbrBlnTolerant &&
                               StreamMaskInParallel(MaskTokens, HdrMask, Window, Arguments,
                                                    PtrOutput->GetStream(), IntThreads);
    if (!BlnInParallel)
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
