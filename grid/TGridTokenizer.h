#ifndef VEILGRID_GRID_TGRIDTOKENIZER_H
#define VEILGRID_GRID_TGRIDTOKENIZER_H

#include "grid/TTokenScan.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

class TGzipReader;

/// Splits grid text into tokens separated by blank, tab, CR, LF, vertical tab or form feed. The
/// source, a stream buffer or an open file descriptor, is read in large blocks and scanned in
/// place, so a token costs no allocation. Internal to the grid reader.
class TGridTokenizer {
  public:
    /// What Next found.
    enum class EToken {
        Token,   ///< a token of at most MaxTokenLength characters, or a number of any length
        TooLong, ///< a longer token that cannot be a number (not read to its end)
        End      ///< the end of the input: no further token
    };

    /// Longest token handed out that cannot be a number (TNumberTools::FollowDecimal); no tag
    /// comes near it, and the bound keeps binary input (a device of zeros) from being read
    /// without end. A number may be longer: the buffer grows to hold it.
    static constexpr std::size_t MaxTokenLength = 4096;

    /// Reads from PtrSource, which stays the caller's. The bytes read ahead of the last token
    /// can be handed back with GiveBackUnread. A source that can seek is read in large blocks; one
    /// that cannot (a pipe, a console) only as far as it has already buffered, and one character
    /// at a time when it has no buffer, so that nothing is waited for beyond the token in hand.
    explicit TGridTokenizer(std::streambuf* PtrSource);
    /// Reads from the open descriptor IntDescriptor, which stays the caller's. Data that starts
    /// as gzip data does is read through decompression, every member of it. A failed read, and
    /// compressed data that is truncated or corrupt, fails with "Unable to read file " followed
    /// by StrFileName.
    TGridTokenizer(int IntDescriptor, const std::string& StrFileName);
    /// Opens the file StrFileName for reading and reads from it; closes it when destroyed. Fails
    /// with "Unable to open file " followed by StrFileName when it cannot be opened or is a
    /// folder, and reads fail as above.
    explicit TGridTokenizer(const std::string& StrFileName);
    ~TGridTokenizer();
    TGridTokenizer(const TGridTokenizer&) = delete;
    TGridTokenizer& operator=(const TGridTokenizer&) = delete;

    /// The next token [PtrBegin, PtrEnd), valid until the next call; PtrBegin and PtrEnd are set
    /// only for EToken::Token. The scan stops directly after the token.
    EToken Next(const char*& PtrBegin, const char*& PtrEnd) {
        const char* PtrPos = MbrPtrPos;
        while (PtrPos < MbrPtrEnd && IsBlank(*PtrPos))
            ++PtrPos;
        if (PtrPos == MbrPtrEnd || !ScanToken(PtrPos))
            return NextSlow(PtrBegin, PtrEnd);
        PtrBegin = PtrPos;
        PtrEnd = MbrPtrPos;
        MbrPtrLast = PtrPos;
        return EToken::Token;
    }

    /// How CheckNumbers ended.
    enum class ECheck {
        Checked, ///< every token requested is a number
        Invalid, ///< a token is not a number (or is longer than MaxTokenLength and not a number)
        End      ///< the input ended before the tokens requested
    };

    /// Takes the next LngCount tokens and checks that each is a number as TNumberTools::IsNumber
    /// sees it, a block at a time; LngCount is reduced by the tokens taken. The scan stands
    /// directly after the last token taken, as Next leaves it, the one that is not a number
    /// included.
    ECheck CheckNumbers(unsigned long long& LngCount);

    /// As CheckNumbers, with the rest of a regular file that is not compressed split among
    /// IntThreads threads: it is cut into pieces of about LngPiece bytes at blanks, the pieces
    /// are read on their own (positioned reads) and checked in parallel, and their counts joined
    /// in file order, so that the result and LngCount are those CheckNumbers gives. Any other
    /// source, a single thread, or a rest shorter than two pieces is checked by CheckNumbers.
    /// Gives up and returns ECheck::Checked with LngCount left as it is once PtrStop, when given,
    /// is set. The scan position is undefined afterwards: only for a body that nothing follows
    /// that matters.
    ECheck CheckNumbersInParallel(unsigned long long& LngCount, unsigned IntThreads,
                                  std::size_t LngPiece, const std::atomic<bool>* PtrStop = nullptr);

    /// For a regular file that is not compressed, read through a descriptor once the first token
    /// was taken: the descriptor, the offset in the file of the scan position (a token boundary)
    /// and the file's size. False for any other source.
    bool GetPlainFile(int& IntDescriptor, long long& LngPosition, long long& LngSize) const;
    /// Cuts [LngStart, LngSize) of the file open as IntDescriptor, LngStart a token boundary, into
    /// pieces of about LngPiece bytes: each after the first starts directly after the first blank
    /// at or past its nominal start, so that no token lies across a cut. VecBounds gets the
    /// pieces' starts and LngSize. False when the file cannot be read.
    static bool CutAtBlanks(const TTokenScan& Scan, int IntDescriptor, long long LngStart,
                            long long LngSize, std::size_t LngPiece,
                            std::vector<long long>& VecBounds);
    /// Reads up to LngCount bytes at LngOffset of the file open as IntDescriptor into PtrTarget;
    /// returns how many, fewer at the end of the file, and sets BlnFailed where a read failed.
    static std::size_t ReadAt(int IntDescriptor, char* PtrTarget, std::size_t LngCount,
                              long long LngOffset, bool& BlnFailed);

    /// Takes up to LngMax tokens at once, all from the buffer in hand: token i is
    /// [PtrBase + ArrBegins[i], PtrBase + ArrEnds[i]), valid until the next call; both arrays hold
    /// LngMax offsets. Returns how many, at least one unless Kind says otherwise: Kind is
    /// EToken::Token then, and EToken::End or EToken::TooLong, with nothing taken, where Next
    /// would return those. The scan stops directly after the last token taken.
    std::size_t NextTokens(std::size_t LngMax, const char*& PtrBase, std::uint32_t* ArrBegins,
                           std::uint32_t* ArrEnds, EToken& Kind);

    /// Hands the token that the last call of Next returned back, so that the next call returns it
    /// again; for a reader that learns only from a token that it belongs to what comes next. It
    /// is still in the buffer, so this costs nothing. Only once after a call of Next that
    /// returned EToken::Token.
    void PutBack() { MbrPtrPos = MbrPtrLast; }

    /// Bytes that the input probably still holds after the scan position: exact for a regular
    /// file, at least what the stream buffer reports as available otherwise.
    std::size_t GetRemainingHint() const;
    /// Whether GetRemainingHint is an upper bound (a regular file, unless compressed: known once
    /// the first token was taken).
    bool IsRemainingBounded() const { return MbrLngFileSize >= 0; }
    /// Whether the last token ended at the end of the input.
    bool IsAtEnd() const { return MbrBlnSourceEnded && MbrPtrPos == MbrPtrEnd; }

    /// For a stream buffer source: seeks the buffer back over the bytes read but not scanned, or,
    /// where it cannot seek, puts them back into its buffer, so that it stands directly after the
    /// last token. Returns false when neither works (a source without a buffer that cannot put
    /// back the blank after the last token); that blank is then consumed.
    bool GiveBackUnread();

  private:
    static bool IsBlank(char ChrValue) {
        return ChrValue == ' ' || static_cast<unsigned char>(ChrValue - '\t') <= '\r' - '\t';
    }
    // Scans the token starting at PtrPos up to the next blank within the buffer; when the buffer
    // ends inside it, returns false and leaves the scan position alone.
    bool ScanToken(const char* PtrPos) {
        const char* PtrScan = PtrPos;
        while (PtrScan < MbrPtrEnd && !IsBlank(*PtrScan))
            ++PtrScan;
        if (PtrScan == MbrPtrEnd || static_cast<std::size_t>(PtrScan - PtrPos) > MaxTokenLength)
            return false;
        MbrPtrPos = PtrScan;
        return true;
    }
    EToken NextSlow(const char*& PtrBegin, const char*& PtrEnd);
    // CheckNumbers in parts, looking at PtrStop before each.
    ECheck CheckInParts(unsigned long long& LngCount, const std::atomic<bool>* PtrStop);
    // Keeps [PtrKeep, MbrPtrEnd) at the start of the buffer and reads more behind it; returns
    // false when the source has ended.
    bool Refill(const char* PtrKeep);
    // Moves [PtrKeep, MbrPtrEnd) to the start of a buffer twice as large; false when memory
    // cannot hold it.
    bool Grow(const char* PtrKeep);
    std::size_t ReadSource(char* PtrTarget, std::size_t LngCount);
    // Reads from a stream buffer that cannot seek: no more than it holds in its buffer.
    std::size_t ReadBuffered(char* PtrTarget, std::size_t LngCount);

    std::unique_ptr<char[]> MbrPtrBuffer;
    std::size_t MbrLngCapacity;
    const char* MbrPtrPos;
    const char* MbrPtrEnd;
    // Start of the last token handed out, for PutBack.
    const char* MbrPtrLast;
    std::streambuf* MbrPtrSource;
    bool MbrBlnSeekable;
    int MbrIntDescriptor;
    std::string MbrStrFileName;
    // Size of a regular file, -1 for any other source; and the bytes read from it so far.
    long long MbrLngFileSize;
    long long MbrLngBytesRead;
    bool MbrBlnSourceEnded;
    bool MbrBlnOwnsDescriptor = false;
    // Decompresses a descriptor's data once its first bytes showed it compressed.
    std::unique_ptr<TGzipReader> MbrPtrGzip;
    TTokenScan MbrScan{TTokenScan::GetChosenKernel()};
};

#endif
