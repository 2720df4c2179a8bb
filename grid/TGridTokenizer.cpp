#include "grid/TGridTokenizer.h"

#include "util/TException.h"
#include "util/TFileDescriptor.h"
#include "util/TGzipReader.h"
#include "util/TNumberTools.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ios>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Bytes read from the source at a time: large enough to make the read calls negligible, small
// enough to stay in the cache while it is scanned.
constexpr std::size_t BlockSize = std::size_t(1) << 18;

// The characters a stream buffer holds in its get area, read ahead of its position: the only
// ones that can be taken without waiting and put back afterwards. in_avail() cannot tell them,
// since it asks the source itself once that area is empty.
class TGetArea : public std::streambuf {
  public:
    static std::streamsize Held(std::streambuf* PtrBuffer) {
        return (PtrBuffer->*&TGetArea::egptr)() - (PtrBuffer->*&TGetArea::gptr)();
    }
};

// Reads what the descriptor has, up to LngCount bytes; 0 at its end.
std::size_t ReadDescriptor(int IntDescriptor, const std::string& StrFileName, char* PtrTarget,
                           std::size_t LngCount) {
    const ssize_t LngRead = TFileDescriptor::ReadSome(IntDescriptor, PtrTarget, LngCount);
    if (LngRead < 0)
        throw TException("Unable to read file " + StrFileName);
    return static_cast<std::size_t>(LngRead);
}

bool CanSeek(std::streambuf* PtrSource) {
    return PtrSource != nullptr &&
           PtrSource->pubseekoff(0, std::ios_base::cur, std::ios_base::in) !=
               std::streampos(std::streamoff(-1));
}
} // namespace

TGridTokenizer::TGridTokenizer(std::streambuf* PtrSource)
    : MbrPtrBuffer(new char[BlockSize]), MbrLngCapacity(BlockSize), MbrPtrPos(MbrPtrBuffer.get()),
      MbrPtrEnd(MbrPtrBuffer.get()), MbrPtrLast(MbrPtrBuffer.get()), MbrPtrSource(PtrSource),
      MbrBlnSeekable(CanSeek(PtrSource)), MbrIntDescriptor(-1), MbrLngFileSize(-1),
      MbrLngBytesRead(0), MbrBlnSourceEnded(PtrSource == nullptr) {}

TGridTokenizer::TGridTokenizer(int IntDescriptor, const std::string& StrFileName)
    : MbrPtrBuffer(new char[BlockSize]), MbrLngCapacity(BlockSize), MbrPtrPos(MbrPtrBuffer.get()),
      MbrPtrEnd(MbrPtrBuffer.get()), MbrPtrLast(MbrPtrBuffer.get()), MbrPtrSource(nullptr),
      MbrBlnSeekable(false), MbrIntDescriptor(IntDescriptor), MbrStrFileName(StrFileName),
      MbrLngFileSize(-1), MbrLngBytesRead(0), MbrBlnSourceEnded(false) {
    struct stat StatFile {};
    if (fstat(IntDescriptor, &StatFile) == 0 && S_ISREG(StatFile.st_mode))
        MbrLngFileSize = static_cast<long long>(StatFile.st_size);
}

namespace {
int OpenForReading(const std::string& StrFileName) {
    const int IntDescriptor = open(StrFileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (IntDescriptor < 0)
        throw TException("Unable to open file " + StrFileName);
    struct stat StatFile {};
    if (fstat(IntDescriptor, &StatFile) != 0 || S_ISDIR(StatFile.st_mode)) {
        close(IntDescriptor);
        throw TException("Unable to open file " + StrFileName);
    }
    return IntDescriptor;
}
} // namespace

TGridTokenizer::TGridTokenizer(const std::string& StrFileName)
    : TGridTokenizer(OpenForReading(StrFileName), StrFileName) {
    MbrBlnOwnsDescriptor = true;
}

TGridTokenizer::~TGridTokenizer() {
    if (MbrBlnOwnsDescriptor)
        close(MbrIntDescriptor);
}

TGridTokenizer::EToken TGridTokenizer::NextSlow(const char*& PtrBegin, const char*& PtrEnd) {
    for (;;) {
        while (MbrPtrPos < MbrPtrEnd && IsBlank(*MbrPtrPos))
            ++MbrPtrPos;
        if (MbrPtrPos < MbrPtrEnd)
            break;
        if (!Refill(MbrPtrEnd))
            return EToken::End;
    }
    const char* PtrStart = MbrPtrPos;
    const char* PtrScan = PtrStart;
    // A token beyond MaxTokenLength is followed only while it can still be a number: IntForm is
    // the state of its form after its first LngFollowed characters.
    int IntForm = 0;
    std::size_t LngFollowed = 0;
    for (;;) {
        while (PtrScan < MbrPtrEnd && !IsBlank(*PtrScan))
            ++PtrScan;
        const std::size_t LngScanned = static_cast<std::size_t>(PtrScan - PtrStart);
        if (LngScanned > MaxTokenLength) {
            IntForm = TNumberTools::FollowDecimal(PtrStart + LngFollowed, PtrScan, IntForm);
            LngFollowed = LngScanned;
            if (IntForm < 0) {
                MbrPtrPos = PtrScan;
                return EToken::TooLong;
            }
        }
        if (PtrScan < MbrPtrEnd)
            break;
        // The block ends inside the token: keep its start and read on behind it, in a larger
        // buffer once the token fills half of it.
        const char* PtrKeep = PtrStart;
        if (LngScanned > MbrLngCapacity / 2) {
            if (!Grow(PtrStart)) {
                MbrPtrPos = PtrScan;
                return EToken::TooLong;
            }
            PtrKeep = MbrPtrBuffer.get();
        }
        const bool BlnMore = Refill(PtrKeep);
        PtrStart = MbrPtrBuffer.get();
        PtrScan = PtrStart + LngScanned;
        // A token followed directly by the end of the input ends there.
        if (!BlnMore)
            break;
    }
    MbrPtrPos = PtrScan;
    MbrPtrLast = PtrStart;
    PtrBegin = PtrStart;
    PtrEnd = PtrScan;
    return EToken::Token;
}

TGridTokenizer::ECheck TGridTokenizer::CheckNumbers(unsigned long long& LngCount) {
    using EStop = TTokenScan::EStop;
    while (LngCount > 0) {
        const TTokenScan::TScan Scan =
            MbrScan.CheckNumbers(MbrPtrPos, MbrPtrEnd, MbrBlnSourceEnded,
                                 static_cast<std::size_t>(std::min<unsigned long long>(
                                     LngCount, std::numeric_limits<std::size_t>::max())));
        LngCount -= Scan.LngTokens;
        MbrPtrPos += Scan.LngPos;
        switch (Scan.Stop) {
        case EStop::Counted:
            return ECheck::Checked;
        case EStop::Invalid:
            // Taken as Next takes it: the scan goes on after it.
            --LngCount;
            MbrPtrLast = MbrPtrPos;
            while (MbrPtrPos < MbrPtrEnd && !IsBlank(*MbrPtrPos))
                ++MbrPtrPos;
            return ECheck::Invalid;
        case EStop::Cut:
            if (static_cast<std::size_t>(MbrPtrEnd - MbrPtrPos) > MaxTokenLength) {
                // A token beyond the bound is followed only while it can be a number.
                const char* PtrBegin = nullptr;
                const char* PtrEnd = nullptr;
                --LngCount;
                if (NextSlow(PtrBegin, PtrEnd) != EToken::Token ||
                    !TNumberTools::IsNumber(PtrBegin, PtrEnd))
                    return ECheck::Invalid;
            } else {
                // Keeps the cut token and reads on behind it; once the source has ended, the
                // next scan takes it as complete.
                Refill(MbrPtrPos);
            }
            break;
        case EStop::Exhausted:
            if (!Refill(MbrPtrEnd))
                return ECheck::End;
            break;
        }
    }
    return ECheck::Checked;
}

TGridTokenizer::ECheck TGridTokenizer::CheckInParts(unsigned long long& LngCount,
                                                    const std::atomic<bool>* PtrStop) {
    while (LngCount > 0) {
        if (PtrStop != nullptr && PtrStop->load(std::memory_order_relaxed))
            return ECheck::Checked;
        unsigned long long LngPart = std::min<unsigned long long>(LngCount, 0x10000);
        LngCount -= LngPart;
        const ECheck Check = CheckNumbers(LngPart);
        if (Check != ECheck::Checked) {
            LngCount += LngPart;
            return Check;
        }
    }
    return ECheck::Checked;
}

namespace {
// What one piece of a file holds: its complete numbers up to the first token that is not one.
struct TPieceCheck {
    unsigned long long LngNumbers = 0;
    bool BlnInvalid = false;
    // A token longer than a whole block, or a failed read: the piece must be checked in order.
    bool BlnUnsure = false;
};

// Reads up to LngCount bytes at LngOffset; fewer only at the end of the file or after a failure.
// Checks [LngBegin, LngEnd) of the file, which starts and ends at token boundaries, a block at a
// time in PtrBlock of BlockSize bytes.
TPieceCheck CheckPiece(const TTokenScan& Scan, int IntDescriptor, long long LngBegin,
                       long long LngEnd, char* PtrBlock, const std::atomic<bool>* PtrStop) {
    using EStop = TTokenScan::EStop;
    TPieceCheck Check;
    std::size_t LngKept = 0;
    long long LngOffset = LngBegin;
    while (LngOffset < LngEnd || LngKept > 0) {
        if (PtrStop != nullptr && PtrStop->load(std::memory_order_relaxed)) {
            Check.BlnUnsure = true;
            return Check;
        }
        const std::size_t LngWanted = static_cast<std::size_t>(
            std::min<long long>(static_cast<long long>(BlockSize - LngKept), LngEnd - LngOffset));
        bool BlnFailed = false;
        const std::size_t LngRead = TGridTokenizer::ReadAt(IntDescriptor, PtrBlock + LngKept,
                                                           LngWanted, LngOffset, BlnFailed);
        LngOffset += static_cast<long long>(LngRead);
        // A file that shrank ends early; the reading in order tells what it holds.
        if (BlnFailed || LngRead < LngWanted) {
            Check.BlnUnsure = true;
            return Check;
        }
        const std::size_t LngLength = LngKept + LngRead;
        const bool BlnLast = LngOffset == LngEnd;
        const TTokenScan::TScan Result = Scan.CheckNumbers(PtrBlock, PtrBlock + LngLength, BlnLast,
                                                           std::numeric_limits<std::size_t>::max());
        Check.LngNumbers += Result.LngTokens;
        if (Result.Stop == EStop::Invalid) {
            Check.BlnInvalid = true;
            return Check;
        }
        LngKept = 0;
        if (Result.Stop == EStop::Cut) {
            LngKept = LngLength - Result.LngPos;
            if (Result.LngPos == 0) {
                Check.BlnUnsure = true;
                return Check;
            }
            std::memmove(PtrBlock, PtrBlock + Result.LngPos, LngKept);
        }
    }
    return Check;
}
} // namespace

std::size_t TGridTokenizer::ReadAt(int IntDescriptor, char* PtrTarget, std::size_t LngCount,
                                   long long LngOffset, bool& BlnFailed) {
    std::size_t LngDone = 0;
    while (LngDone < LngCount) {
        const ssize_t LngRead = pread(IntDescriptor, PtrTarget + LngDone, LngCount - LngDone,
                                      static_cast<off_t>(LngOffset) + static_cast<off_t>(LngDone));
        if (LngRead < 0 && errno == EINTR)
            continue;
        if (LngRead < 0)
            BlnFailed = true;
        if (LngRead <= 0)
            break;
        LngDone += static_cast<std::size_t>(LngRead);
    }
    return LngDone;
}

bool TGridTokenizer::CutAtBlanks(const TTokenScan& Scan, int IntDescriptor, long long LngStart,
                                 long long LngSize, std::size_t LngPiece,
                                 std::vector<long long>& VecBounds) {
    constexpr std::size_t LookSize = 512;
    char ArrLook[LookSize];
    VecBounds.assign(1, LngStart);
    for (long long LngNominal = LngStart + static_cast<long long>(LngPiece); LngNominal < LngSize;
         LngNominal += static_cast<long long>(LngPiece)) {
        long long LngBound = std::max(LngNominal, VecBounds.back());
        for (;;) {
            bool BlnFailed = false;
            const std::size_t LngRead =
                ReadAt(IntDescriptor, ArrLook, LookSize, LngBound, BlnFailed);
            if (BlnFailed)
                return false;
            const char* PtrBlank = Scan.FindBlank(ArrLook, ArrLook + LngRead);
            LngBound += PtrBlank - ArrLook;
            if (PtrBlank != ArrLook + LngRead) {
                ++LngBound;
                break;
            }
            if (LngRead < LookSize)
                break;
        }
        if (LngBound >= LngSize)
            break;
        VecBounds.push_back(LngBound);
    }
    VecBounds.push_back(LngSize);
    return true;
}

bool TGridTokenizer::GetPlainFile(int& IntDescriptor, long long& LngPosition,
                                  long long& LngSize) const {
    struct stat StatFile {};
    if (MbrPtrSource != nullptr || MbrPtrGzip || MbrLngFileSize < 0 || MbrLngBytesRead <= 0 ||
        fstat(MbrIntDescriptor, &StatFile) != 0 || !S_ISREG(StatFile.st_mode))
        return false;
    IntDescriptor = MbrIntDescriptor;
    LngPosition = MbrLngBytesRead - static_cast<long long>(MbrPtrEnd - MbrPtrPos);
    LngSize = static_cast<long long>(StatFile.st_size);
    return true;
}

TGridTokenizer::ECheck TGridTokenizer::CheckNumbersInParallel(unsigned long long& LngCount,
                                                              unsigned IntThreads,
                                                              std::size_t LngPiece,
                                                              const std::atomic<bool>* PtrStop) {
    int IntDescriptor = -1;
    long long LngStart = 0;
    long long LngSize = 0;
    const bool BlnPlainFile = GetPlainFile(IntDescriptor, LngStart, LngSize);
    if (IntThreads < 2 || LngPiece == 0 || !BlnPlainFile ||
        LngSize - LngStart < 2 * static_cast<long long>(LngPiece))
        return CheckInParts(LngCount, PtrStop);

    std::vector<long long> VecBounds;
    if (!CutAtBlanks(MbrScan, MbrIntDescriptor, LngStart, LngSize, LngPiece, VecBounds))
        return CheckInParts(LngCount, PtrStop);
    const std::size_t LngPieces = VecBounds.size() - 1;

    // Workers take the pieces in file order; one that is no longer needed, all numbers wanted
    // lying before it, is left alone.
    // A piece not checked to its end (a worker that failed) is checked in order.
    TPieceCheck Unchecked;
    Unchecked.BlnUnsure = true;
    std::vector<TPieceCheck> VecChecks(LngPieces, Unchecked);
    std::vector<char> VecDone(LngPieces, 0);
    std::atomic<std::size_t> LngNext{0};
    std::atomic<std::size_t> LngNeededUpTo{LngPieces};
    const unsigned long long LngWanted = LngCount;
    std::mutex MtxDone;
    // The pieces finished in a row from the first, and the numbers they hold.
    std::size_t LngJoined = 0;
    unsigned long long LngSum = 0;
    auto Work = [&]() noexcept {
        const std::unique_ptr<char[]> PtrBlock(new (std::nothrow) char[BlockSize]);
        if (!PtrBlock)
            return;
        for (;;) {
            const std::size_t LngPieceIndex = LngNext.fetch_add(1);
            if (LngPieceIndex >= LngNeededUpTo.load())
                return;
            VecChecks[LngPieceIndex] =
                CheckPiece(MbrScan, MbrIntDescriptor, VecBounds[LngPieceIndex],
                           VecBounds[LngPieceIndex + 1], PtrBlock.get(), PtrStop);
            // Once the pieces finished in a row from the first hold every number wanted, or a
            // failure, the later ones are not needed.
            const std::lock_guard<std::mutex> Lock(MtxDone);
            VecDone[LngPieceIndex] = 1;
            for (; LngJoined < LngPieces && VecDone[LngJoined] != 0; ++LngJoined) {
                const TPieceCheck& Check = VecChecks[LngJoined];
                LngSum += Check.LngNumbers;
                if (LngSum >= LngWanted || Check.BlnInvalid || Check.BlnUnsure) {
                    LngNeededUpTo.store(LngJoined + 1);
                    LngJoined = LngPieces;
                }
            }
        }
    };
    std::vector<std::thread> VecThreads;
    try {
        for (unsigned IntI = 1; IntI < IntThreads && IntI < LngPieces; ++IntI)
            VecThreads.emplace_back(Work);
    } catch (const std::system_error&) {
        // Fewer threads then; this one works too.
    }
    Work();
    for (std::thread& Thread : VecThreads)
        Thread.join();
    if (PtrStop != nullptr && PtrStop->load(std::memory_order_relaxed))
        return ECheck::Checked;

    // Joined in order: the first piece that reaches the count, holds the first token that is not
    // a number, or could not be checked on its own decides.
    unsigned long long LngTaken = 0;
    for (std::size_t LngI = 0; LngI < LngPieces; ++LngI) {
        const TPieceCheck& Check = VecChecks[LngI];
        if (LngTaken + Check.LngNumbers >= LngCount) {
            LngCount = 0;
            return ECheck::Checked;
        }
        if (Check.BlnUnsure)
            return CheckInParts(LngCount, PtrStop);
        LngTaken += Check.LngNumbers;
        if (Check.BlnInvalid) {
            LngCount -= LngTaken + 1;
            return ECheck::Invalid;
        }
    }
    LngCount -= LngTaken;
    return ECheck::End;
}

std::size_t TGridTokenizer::NextTokens(std::size_t LngMax, const char*& PtrBase,
                                       std::uint32_t* ArrBegins, std::uint32_t* ArrEnds,
                                       EToken& Kind) {
    Kind = EToken::Token;
    if (LngMax == 0)
        return 0;
    const TTokenScan::TScan Scan =
        MbrScan.FindTokens(MbrPtrPos, MbrPtrEnd, MbrBlnSourceEnded, LngMax, ArrBegins, ArrEnds);
    if (Scan.LngTokens > 0) {
        PtrBase = MbrPtrPos;
        MbrPtrLast = PtrBase + ArrBegins[Scan.LngTokens - 1];
        MbrPtrPos = PtrBase + ArrEnds[Scan.LngTokens - 1];
        return Scan.LngTokens;
    }
    // The buffer holds no complete token: one at a time, reading on as Next does.
    const char* PtrBegin = nullptr;
    const char* PtrEnd = nullptr;
    Kind = Next(PtrBegin, PtrEnd);
    if (Kind != EToken::Token)
        return 0;
    PtrBase = PtrBegin;
    ArrBegins[0] = 0;
    ArrEnds[0] = static_cast<std::uint32_t>(PtrEnd - PtrBegin);
    return 1;
}

bool TGridTokenizer::Refill(const char* PtrKeep) {
    char* PtrBuffer = MbrPtrBuffer.get();
    const std::size_t LngKept = static_cast<std::size_t>(MbrPtrEnd - PtrKeep);
    if (LngKept > 0 && PtrKeep != PtrBuffer)
        std::memmove(PtrBuffer, PtrKeep, LngKept);
    MbrPtrPos = PtrBuffer;
    MbrPtrEnd = PtrBuffer + LngKept;
    if (MbrBlnSourceEnded)
        return false;
    const std::size_t LngRead = ReadSource(PtrBuffer + LngKept, MbrLngCapacity - LngKept);
    if (LngRead == 0) {
        MbrBlnSourceEnded = true;
        return false;
    }
    MbrPtrEnd += LngRead;
    return true;
}

bool TGridTokenizer::Grow(const char* PtrKeep) {
    const std::size_t LngKept = static_cast<std::size_t>(MbrPtrEnd - PtrKeep);
    std::unique_ptr<char[]> PtrLarger(new (std::nothrow) char[2 * MbrLngCapacity]);
    if (!PtrLarger)
        return false;
    std::memcpy(PtrLarger.get(), PtrKeep, LngKept);
    MbrPtrBuffer = std::move(PtrLarger);
    MbrLngCapacity *= 2;
    MbrPtrPos = MbrPtrBuffer.get();
    MbrPtrEnd = MbrPtrPos + LngKept;
    return true;
}

std::size_t TGridTokenizer::ReadSource(char* PtrTarget, std::size_t LngCount) {
    if (MbrPtrSource != nullptr) {
        if (!MbrBlnSeekable)
            return ReadBuffered(PtrTarget, LngCount);
        const std::streamsize LngRead =
            MbrPtrSource->sgetn(PtrTarget, static_cast<std::streamsize>(LngCount));
        return LngRead > 0 ? static_cast<std::size_t>(LngRead) : 0;
    }
    if (MbrPtrGzip)
        return MbrPtrGzip->Read(PtrTarget, LngCount);
    const bool BlnFirst = MbrLngBytesRead == 0;
    std::size_t LngRead = ReadDescriptor(MbrIntDescriptor, MbrStrFileName, PtrTarget, LngCount);
    if (BlnFirst && LngRead > 0) {
        // The first two bytes tell compressed data; a pipe may hand them out one by one.
        while (LngRead < 2 && LngCount >= 2) {
            const std::size_t LngMore = ReadDescriptor(MbrIntDescriptor, MbrStrFileName,
                                                       PtrTarget + LngRead, LngCount - LngRead);
            if (LngMore == 0)
                break;
            LngRead += LngMore;
        }
        if (TGzipReader::HasMagic(PtrTarget, LngRead)) {
            MbrPtrGzip =
                std::make_unique<TGzipReader>(MbrIntDescriptor, MbrStrFileName, PtrTarget, LngRead);
            // The file's size says nothing of the text still to come.
            MbrLngFileSize = -1;
            return MbrPtrGzip->Read(PtrTarget, LngCount);
        }
    }
    MbrLngBytesRead += static_cast<long long>(LngRead);
    return LngRead;
}

std::size_t TGridTokenizer::ReadBuffered(char* PtrTarget, std::size_t LngCount) {
    using Traits = std::streambuf::traits_type;
    std::streamsize LngHeld = TGetArea::Held(MbrPtrSource);
    if (LngHeld <= 0) {
        // Waits for the source's next piece only now that everything before it was scanned.
        if (Traits::eq_int_type(MbrPtrSource->sgetc(), Traits::eof()))
            return 0;
        LngHeld = TGetArea::Held(MbrPtrSource);
        if (LngHeld <= 0) {
            // A source without a buffer: one character at a time.
            *PtrTarget = Traits::to_char_type(MbrPtrSource->sbumpc());
            return 1;
        }
    }
    const std::streamsize LngRead =
        MbrPtrSource->sgetn(PtrTarget, std::min(LngHeld, static_cast<std::streamsize>(LngCount)));
    return LngRead > 0 ? static_cast<std::size_t>(LngRead) : 0;
}

std::size_t TGridTokenizer::GetRemainingHint() const {
    std::size_t LngRemaining = static_cast<std::size_t>(MbrPtrEnd - MbrPtrPos);
    if (MbrBlnSourceEnded)
        return LngRemaining;
    if (MbrLngFileSize >= 0) {
        if (MbrLngFileSize > MbrLngBytesRead)
            LngRemaining += static_cast<std::size_t>(MbrLngFileSize - MbrLngBytesRead);
    } else if (MbrPtrSource != nullptr) {
        const std::streamsize LngAvailable = MbrPtrSource->in_avail();
        if (LngAvailable > 0)
            LngRemaining += static_cast<std::size_t>(LngAvailable);
    }
    return LngRemaining;
}

bool TGridTokenizer::GiveBackUnread() {
    const std::size_t LngUnread = static_cast<std::size_t>(MbrPtrEnd - MbrPtrPos);
    if (MbrPtrSource == nullptr || LngUnread == 0)
        return LngUnread == 0;
    if (MbrBlnSeekable) {
        const std::streampos PosFailed(std::streamoff(-1));
        if (MbrPtrSource->pubseekoff(-static_cast<std::streamoff>(LngUnread), std::ios_base::cur,
                                     std::ios_base::in) == PosFailed)
            return false;
    } else {
        // The unread bytes are the last ones taken from the source's buffer, which still holds
        // them; a source without a buffer has at most the blank after the last token unread.
        for (const char* PtrChar = MbrPtrEnd; PtrChar != MbrPtrPos;)
            if (std::streambuf::traits_type::eq_int_type(MbrPtrSource->sputbackc(*--PtrChar),
                                                         std::streambuf::traits_type::eof()))
                return false;
    }
    MbrPtrEnd = MbrPtrPos;
    MbrBlnSourceEnded = false;
    return true;
}
