#include "grid/TTokenScan.h"

#include "util/TException.h"
#include "util/TNumberTools.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define VEILGRID_X86_KERNELS 1
#endif

namespace {

using TScan = TTokenScan::TScan;
using EStop = TTokenScan::EStop;

constexpr std::size_t KSizWord = 64;
constexpr std::uint64_t KUlgAll = ~std::uint64_t{0};

// The classes of 64 bytes of text, bit i standing for byte i.
struct TMasks {
    std::uint64_t UlgBlank;
    std::uint64_t UlgDigit;
    std::uint64_t UlgMinus;
    std::uint64_t UlgPoint;
};

// What lies beyond the scanned text: blanks only.
constexpr TMasks KMasksBeyond = {KUlgAll, 0, 0, 0};

bool IsBlank(char ChrValue) {
    return ChrValue == ' ' || static_cast<unsigned char>(ChrValue - '\t') <= '\r' - '\t';
}

// Bits below bit IntBit.
std::uint64_t BitsBelow(int IntBit) { return (std::uint64_t{1} << IntBit) - 1; }

// Bits at and above offset LngFrom of the word at LngWord.
std::uint64_t BitsFrom(std::size_t LngFrom, std::size_t LngWord) {
    if (LngFrom <= LngWord)
        return KUlgAll;
    const std::size_t LngSkip = LngFrom - LngWord;
    return LngSkip >= KSizWord ? 0 : ~BitsBelow(static_cast<int>(LngSkip));
}

// The class bits of each byte value for the scalar kernel.
enum : unsigned char { ClassBlank = 1, ClassDigit = 2, ClassMinus = 4, ClassPoint = 8 };

constexpr std::array<unsigned char, 256> MakeClasses() {
    std::array<unsigned char, 256> ArrClasses{};
    for (int IntChar = '\t'; IntChar <= '\r'; ++IntChar)
        ArrClasses[static_cast<std::size_t>(IntChar)] = ClassBlank;
    ArrClasses[' '] = ClassBlank;
    for (int IntChar = '0'; IntChar <= '9'; ++IntChar)
        ArrClasses[static_cast<std::size_t>(IntChar)] = ClassDigit;
    ArrClasses['-'] = ClassMinus;
    ArrClasses['.'] = ClassPoint;
    return ArrClasses;
}

constexpr std::array<unsigned char, 256> KArrClasses = MakeClasses();

// Counts bits without the popcnt instruction, which older x86-64 processors lack.
int CountBitsPortable(std::uint64_t UlgBits) {
    UlgBits = UlgBits - ((UlgBits >> 1) & 0x5555555555555555ULL);
    UlgBits = (UlgBits & 0x3333333333333333ULL) + ((UlgBits >> 2) & 0x3333333333333333ULL);
    UlgBits = (UlgBits + (UlgBits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((UlgBits * 0x0101010101010101ULL) >> 56);
}

constexpr std::uint64_t KUlgOnes = 0x0101010101010101ULL;

// The top bit of each byte of UlgWord above IntLow and below IntHigh (0 <= IntLow < IntHigh <=
// 128); exact for every byte, since no sum or difference crosses into the next byte.
std::uint64_t BytesBetween(std::uint64_t UlgWord, unsigned IntLow, unsigned IntHigh) {
    const std::uint64_t UlgLow7 = UlgWord & (KUlgOnes * 127);
    return (KUlgOnes * (127 + IntHigh) - UlgLow7) & ~UlgWord &
           (UlgLow7 + KUlgOnes * (127 - IntLow)) & (KUlgOnes * 128);
}

// The top bits of the eight bytes as eight bits, byte 0 lowest.
std::uint64_t GatherTopBits(std::uint64_t UlgTop) {
    return ((UlgTop >> 7) * 0x0102040810204080ULL) >> 56;
}

// Each kernel classifies 64 bytes at PtrText, all of which are readable. The scalar one takes
// eight bytes at a time as one integer, where its byte order allows.
struct TScalarKernel {
    static constexpr bool BlnWords = std::endian::native == std::endian::little;

    static std::uint64_t Word(const char* PtrText, std::size_t LngPart) {
        std::uint64_t UlgWord = 0;
        std::memcpy(&UlgWord, PtrText + 8 * LngPart, sizeof UlgWord);
        return UlgWord;
    }
    static std::uint64_t Blanks(std::uint64_t UlgWord) {
        return BytesBetween(UlgWord, '\t' - 1, '\r' + 1) | BytesBetween(UlgWord, ' ' - 1, ' ' + 1);
    }
    static TMasks Classify(const char* PtrText) {
        TMasks Masks{0, 0, 0, 0};
        if constexpr (BlnWords) {
            for (std::size_t LngPart = 0; LngPart < 8; ++LngPart) {
                const std::uint64_t UlgWord = Word(PtrText, LngPart);
                const std::size_t LngShift = 8 * LngPart;
                Masks.UlgBlank |= GatherTopBits(Blanks(UlgWord)) << LngShift;
                Masks.UlgDigit |= GatherTopBits(BytesBetween(UlgWord, '0' - 1, '9' + 1))
                                  << LngShift;
                Masks.UlgMinus |= GatherTopBits(BytesBetween(UlgWord, '-' - 1, '-' + 1))
                                  << LngShift;
                Masks.UlgPoint |= GatherTopBits(BytesBetween(UlgWord, '.' - 1, '.' + 1))
                                  << LngShift;
            }
            return Masks;
        }
        for (std::size_t LngI = 0; LngI < KSizWord; ++LngI) {
            const unsigned IntClass = KArrClasses[static_cast<unsigned char>(PtrText[LngI])];
            Masks.UlgBlank |= std::uint64_t{IntClass & ClassBlank} << LngI;
            Masks.UlgDigit |= std::uint64_t{(IntClass & ClassDigit) >> 1} << LngI;
            Masks.UlgMinus |= std::uint64_t{(IntClass & ClassMinus) >> 2} << LngI;
            Masks.UlgPoint |= std::uint64_t{(IntClass & ClassPoint) >> 3} << LngI;
        }
        return Masks;
    }
    static std::uint64_t ClassifyBlank(const char* PtrText) {
        std::uint64_t UlgBlank = 0;
        if constexpr (BlnWords) {
            for (std::size_t LngPart = 0; LngPart < 8; ++LngPart)
                UlgBlank |= GatherTopBits(Blanks(Word(PtrText, LngPart))) << (8 * LngPart);
            return UlgBlank;
        }
        for (std::size_t LngI = 0; LngI < KSizWord; ++LngI)
            UlgBlank |= std::uint64_t{IsBlank(PtrText[LngI])} << LngI;
        return UlgBlank;
    }
    static int CountBits(std::uint64_t UlgBits) { return CountBitsPortable(UlgBits); }
};

#ifdef VEILGRID_X86_KERNELS
struct TSse2Kernel {
    // Bytes from Lo to Lo + Span, as unsigned values.
    static __m128i InRange(__m128i VecText, char ChrLo, char ChrSpan) {
        const __m128i VecShifted = _mm_sub_epi8(VecText, _mm_set1_epi8(ChrLo));
        return _mm_cmpeq_epi8(_mm_min_epu8(VecShifted, _mm_set1_epi8(ChrSpan)), VecShifted);
    }
    static std::uint64_t Bits(__m128i VecMatch, int IntPart) {
        return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(VecMatch))}
               << (16 * IntPart);
    }
    static __m128i Load(const char* PtrText, int IntPart) {
        return _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(PtrText + std::ptrdiff_t{16} * IntPart));
    }
    static __m128i Blanks(__m128i VecText) {
        return _mm_or_si128(_mm_cmpeq_epi8(VecText, _mm_set1_epi8(' ')),
                            InRange(VecText, '\t', '\r' - '\t'));
    }
    static TMasks Classify(const char* PtrText) {
        TMasks Masks{0, 0, 0, 0};
        for (int IntPart = 0; IntPart < 4; ++IntPart) {
            const __m128i VecText = Load(PtrText, IntPart);
            Masks.UlgBlank |= Bits(Blanks(VecText), IntPart);
            Masks.UlgDigit |= Bits(InRange(VecText, '0', 9), IntPart);
            Masks.UlgMinus |= Bits(_mm_cmpeq_epi8(VecText, _mm_set1_epi8('-')), IntPart);
            Masks.UlgPoint |= Bits(_mm_cmpeq_epi8(VecText, _mm_set1_epi8('.')), IntPart);
        }
        return Masks;
    }
    static std::uint64_t ClassifyBlank(const char* PtrText) {
        std::uint64_t UlgBlank = 0;
        for (int IntPart = 0; IntPart < 4; ++IntPart)
            UlgBlank |= Bits(Blanks(Load(PtrText, IntPart)), IntPart);
        return UlgBlank;
    }
    static int CountBits(std::uint64_t UlgBits) { return CountBitsPortable(UlgBits); }
};

// Compiled for AVX2 alone; only the functions that carry the same target may inline it.
#define VEILGRID_AVX2 __attribute__((target("avx2,popcnt,bmi,bmi2")))

struct TAvx2Kernel {
    VEILGRID_AVX2 static __m256i InRange(__m256i VecText, char ChrLo, char ChrSpan) {
        const __m256i VecShifted = _mm256_sub_epi8(VecText, _mm256_set1_epi8(ChrLo));
        return _mm256_cmpeq_epi8(_mm256_min_epu8(VecShifted, _mm256_set1_epi8(ChrSpan)),
                                 VecShifted);
    }
    VEILGRID_AVX2 static std::uint64_t Bits(__m256i VecMatch, int IntPart) {
        return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(VecMatch))}
               << (32 * IntPart);
    }
    VEILGRID_AVX2 static __m256i Load(const char* PtrText, int IntPart) {
        return _mm256_loadu_si256(
            reinterpret_cast<const __m256i*>(PtrText + std::ptrdiff_t{32} * IntPart));
    }
    VEILGRID_AVX2 static __m256i Blanks(__m256i VecText) {
        return _mm256_or_si256(_mm256_cmpeq_epi8(VecText, _mm256_set1_epi8(' ')),
                               InRange(VecText, '\t', '\r' - '\t'));
    }
    VEILGRID_AVX2 static TMasks Classify(const char* PtrText) {
        TMasks Masks{0, 0, 0, 0};
        for (int IntPart = 0; IntPart < 2; ++IntPart) {
            const __m256i VecText = Load(PtrText, IntPart);
            Masks.UlgBlank |= Bits(Blanks(VecText), IntPart);
            Masks.UlgDigit |= Bits(InRange(VecText, '0', 9), IntPart);
            Masks.UlgMinus |= Bits(_mm256_cmpeq_epi8(VecText, _mm256_set1_epi8('-')), IntPart);
            Masks.UlgPoint |= Bits(_mm256_cmpeq_epi8(VecText, _mm256_set1_epi8('.')), IntPart);
        }
        return Masks;
    }
    VEILGRID_AVX2 static std::uint64_t ClassifyBlank(const char* PtrText) {
        return Bits(Blanks(Load(PtrText, 0)), 0) | Bits(Blanks(Load(PtrText, 1)), 1);
    }
    VEILGRID_AVX2 static int CountBits(std::uint64_t UlgBits) {
        return __builtin_popcountll(UlgBits);
    }
};
#endif

// The classes of the word at LngWord of the first LngScan bytes, all beyond them blank; only
// the blank bits where BlnBlanksOnly. A word reaching past them is classified from a copy, so that
// nothing past the block is read.
template <class TKernel, bool BlnBlanksOnly> TMasks ClassifyWord(const char* PtrWord) {
    if constexpr (BlnBlanksOnly)
        return TMasks{TKernel::ClassifyBlank(PtrWord), 0, 0, 0};
    else
        return TKernel::Classify(PtrWord);
}

template <class TKernel, bool BlnBlanksOnly = false>
TMasks LoadMasks(const char* PtrText, std::size_t LngScan, std::size_t LngWord) {
    if (LngWord + KSizWord <= LngScan)
        return ClassifyWord<TKernel, BlnBlanksOnly>(PtrText + LngWord);
    if (LngWord >= LngScan)
        return KMasksBeyond;
    char ArrWord[KSizWord];
    std::memset(ArrWord, ' ', KSizWord);
    std::memcpy(ArrWord, PtrText + LngWord, LngScan - LngWord);
    return ClassifyWord<TKernel, BlnBlanksOnly>(ArrWord);
}

// How much of a block of LngLength bytes holds complete tokens only: all of the last block, and
// of any other everything up to its last blank.
std::size_t ScanLength(const char* PtrText, std::size_t LngLength, bool BlnLast) {
    if (BlnLast)
        return LngLength;
    std::size_t LngScan = LngLength;
    while (LngScan > 0 && !IsBlank(PtrText[LngScan - 1]))
        --LngScan;
    return LngScan;
}

// The offset of bit number LngRank (from 0) among the set bits of UlgBits.
int NthBit(std::uint64_t UlgBits, std::size_t LngRank) {
    for (; LngRank > 0; --LngRank)
        UlgBits &= UlgBits - 1;
    return std::countr_zero(UlgBits);
}

// How a scan ends that went through the whole block.
TScan EndOfBlock(std::size_t LngTokens, std::size_t LngScan, std::size_t LngLength) {
    return LngScan < LngLength ? TScan{EStop::Cut, LngTokens, LngScan}
                               : TScan{EStop::Exhausted, LngTokens, LngLength};
}

// Each word's tokens are found from its blank bits: a token starts at a non-blank after a blank
// and ends at a blank after a non-blank, the byte before the block counting as a blank. A plain
// decimal is valid without a look at its value, so the word's bytes are checked in bulk, and only
// the tokens holding a byte that breaks the plain form are handed to TNumberTools::IsNumber. Those
// bytes are: anything but a digit, a minus or a point; a minus not at a token's start, or at its
// end; a point with no digit on either side; and a point after another in the same token. A token
// free of them is an optional minus, then digits with at most one point and at least one digit.
template <class TKernel>
TScan CheckWith(const char* PtrText, std::size_t LngLength, bool BlnLast, std::size_t LngMax) {
    if (LngMax == 0)
        return TScan{EStop::Counted, 0, 0};
    const std::size_t LngScan = ScanLength(PtrText, LngLength, BlnLast);
    std::uint64_t UlgBlankBefore = 1;
    std::uint64_t UlgDigitBefore = 0;
    bool BlnPointRun = false;
    std::size_t LngTokens = 0;
    // Start of the last token begun in an earlier word.
    std::size_t LngLastStart = 0;
    // Bytes before this offset belong to tokens IsNumber has accepted.
    std::size_t LngAccepted = 0;
    TMasks Masks = LoadMasks<TKernel>(PtrText, LngScan, 0);
    // The last word holds the blank that ends the last token, beyond LngScan if need be.
    for (std::size_t LngWord = 0; LngWord <= LngScan; LngWord += KSizWord) {
        const TMasks Next = LoadMasks<TKernel>(PtrText, LngScan, LngWord + KSizWord);
        const std::uint64_t UlgToken = ~Masks.UlgBlank;
        const std::uint64_t UlgAfterBlank = (Masks.UlgBlank << 1) | UlgBlankBefore;
        const std::uint64_t UlgBeforeBlank = (Masks.UlgBlank >> 1) | (Next.UlgBlank << 63);
        const std::uint64_t UlgStarts = UlgToken & UlgAfterBlank;
        const std::uint64_t UlgEnds = Masks.UlgBlank & ~UlgAfterBlank;
        const std::uint64_t UlgOther =
            UlgToken & ~(Masks.UlgDigit | Masks.UlgMinus | Masks.UlgPoint);
        const std::uint64_t UlgNearDigit =
            (Masks.UlgDigit << 1) | UlgDigitBefore | (Masks.UlgDigit >> 1) | (Next.UlgDigit << 63);
        // Adding the points to the token bits carries from each point to the blank after it and
        // flips every bit on the way; a second point in the same token is met by the carry and
        // stays unflipped.
        std::uint64_t UlgSum = 0;
        bool BlnCarry = __builtin_add_overflow(UlgToken, Masks.UlgPoint, &UlgSum);
        BlnCarry |= __builtin_add_overflow(UlgSum, std::uint64_t{BlnPointRun}, &UlgSum);
        const std::uint64_t UlgFlipped = UlgSum ^ UlgToken;
        std::uint64_t UlgSuspect =
            UlgOther | (Masks.UlgMinus & ~UlgStarts) | (Masks.UlgMinus & UlgBeforeBlank) |
            (Masks.UlgPoint & ~UlgNearDigit) | (Masks.UlgPoint & ~UlgFlipped);
        UlgSuspect &= BitsFrom(LngAccepted, LngWord);
        while (UlgSuspect != 0) {
            const int IntBit = std::countr_zero(UlgSuspect);
            const std::uint64_t UlgStartsUpTo = UlgStarts & (BitsBelow(IntBit) | (1ULL << IntBit));
            const std::size_t LngStart =
                UlgStartsUpTo != 0
                    ? LngWord + 63 - static_cast<std::size_t>(std::countl_zero(UlgStartsUpTo))
                    : LngLastStart;
            std::size_t LngEnd = LngWord + static_cast<std::size_t>(IntBit);
            while (LngEnd < LngScan && !IsBlank(PtrText[LngEnd]))
                ++LngEnd;
            if (!TNumberTools::IsNumber(PtrText + LngStart, PtrText + LngEnd)) {
                const std::size_t LngIndex =
                    LngTokens +
                    static_cast<std::size_t>(TKernel::CountBits(UlgEnds & BitsBelow(IntBit)));
                if (LngIndex < LngMax)
                    return TScan{EStop::Invalid, LngIndex, LngStart};
                // The tokens requested end before it, in this word.
                break;
            }
            LngAccepted = LngEnd;
            UlgSuspect &= BitsFrom(LngAccepted, LngWord);
        }
        const std::size_t LngEnded = static_cast<std::size_t>(TKernel::CountBits(UlgEnds));
        if (LngEnded >= LngMax - LngTokens)
            return TScan{EStop::Counted, LngMax,
                         LngWord +
                             static_cast<std::size_t>(NthBit(UlgEnds, LngMax - LngTokens - 1))};
        LngTokens += LngEnded;
        if (UlgStarts != 0)
            LngLastStart = LngWord + 63 - static_cast<std::size_t>(std::countl_zero(UlgStarts));
        UlgBlankBefore = Masks.UlgBlank >> 63;
        UlgDigitBefore = Masks.UlgDigit >> 63;
        BlnPointRun = BlnCarry;
        Masks = Next;
    }
    return EndOfBlock(LngTokens, LngScan, LngLength);
}

template <class TKernel>
TScan FindWith(const char* PtrText, std::size_t LngLength, bool BlnLast, std::size_t LngMax,
               std::uint32_t* ArrBegins, std::uint32_t* ArrEnds) {
    if (LngMax == 0)
        return TScan{EStop::Counted, 0, 0};
    if (LngLength > TTokenScan::MaxFindLength) {
        LngLength = TTokenScan::MaxFindLength;
        BlnLast = false;
    }
    const std::size_t LngScan = ScanLength(PtrText, LngLength, BlnLast);
    std::uint64_t UlgBlankBefore = 1;
    std::size_t LngBegun = 0;
    std::size_t LngTokens = 0;
    for (std::size_t LngWord = 0; LngWord <= LngScan; LngWord += KSizWord) {
        const std::uint64_t UlgBlank = LoadMasks<TKernel, true>(PtrText, LngScan, LngWord).UlgBlank;
        const std::uint64_t UlgAfterBlank = (UlgBlank << 1) | UlgBlankBefore;
        std::uint64_t UlgStarts = ~UlgBlank & UlgAfterBlank;
        std::uint64_t UlgEnds = UlgBlank & ~UlgAfterBlank;
        // Starts and ends alternate, so each array can be filled on its own; a start after the
        // last token requested has no room and is left out.
        for (; UlgStarts != 0 && LngBegun < LngMax; UlgStarts &= UlgStarts - 1)
            ArrBegins[LngBegun++] = static_cast<std::uint32_t>(
                LngWord + static_cast<std::size_t>(std::countr_zero(UlgStarts)));
        for (; UlgEnds != 0; UlgEnds &= UlgEnds - 1) {
            const std::size_t LngEnd =
                LngWord + static_cast<std::size_t>(std::countr_zero(UlgEnds));
            ArrEnds[LngTokens++] = static_cast<std::uint32_t>(LngEnd);
            if (LngTokens == LngMax)
                return TScan{EStop::Counted, LngTokens, LngEnd};
        }
        UlgBlankBefore = UlgBlank >> 63;
    }
    return EndOfBlock(LngTokens, LngScan, LngLength);
}

template <class TKernel> const char* FindBlankWith(const char* PtrBegin, const char* PtrEnd) {
    const char* PtrText = PtrBegin;
    for (; PtrEnd - PtrText >= static_cast<std::ptrdiff_t>(KSizWord); PtrText += KSizWord) {
        const std::uint64_t UlgBlank = TKernel::ClassifyBlank(PtrText);
        if (UlgBlank != 0)
            return PtrText + std::countr_zero(UlgBlank);
    }
    while (PtrText != PtrEnd && !IsBlank(*PtrText))
        ++PtrText;
    return PtrText;
}

// One entry point per kernel and operation. An AVX2 one takes in the whole scan, so that its
// kernel's functions are inlined into code compiled for AVX2.
TScan CheckScalar(const char* PtrText, std::size_t LngLength, bool BlnLast, std::size_t LngMax) {
    return CheckWith<TScalarKernel>(PtrText, LngLength, BlnLast, LngMax);
}
TScan FindScalar(const char* PtrText, std::size_t LngLength, bool BlnLast, std::size_t LngMax,
                 std::uint32_t* ArrBegins, std::uint32_t* ArrEnds) {
    return FindWith<TScalarKernel>(PtrText, LngLength, BlnLast, LngMax, ArrBegins, ArrEnds);
}

#ifdef VEILGRID_X86_KERNELS
TScan CheckSse2(const char* PtrText, std::size_t LngLength, bool BlnLast, std::size_t LngMax) {
    return CheckWith<TSse2Kernel>(PtrText, LngLength, BlnLast, LngMax);
}
TScan FindSse2(const char* PtrText, std::size_t LngLength, bool BlnLast, std::size_t LngMax,
               std::uint32_t* ArrBegins, std::uint32_t* ArrEnds) {
    return FindWith<TSse2Kernel>(PtrText, LngLength, BlnLast, LngMax, ArrBegins, ArrEnds);
}

VEILGRID_AVX2 __attribute__((flatten)) TScan CheckAvx2(const char* PtrText, std::size_t LngLength,
                                                       bool BlnLast, std::size_t LngMax) {
    return CheckWith<TAvx2Kernel>(PtrText, LngLength, BlnLast, LngMax);
}
VEILGRID_AVX2 __attribute__((flatten)) TScan FindAvx2(const char* PtrText, std::size_t LngLength,
                                                      bool BlnLast, std::size_t LngMax,
                                                      std::uint32_t* ArrBegins,
                                                      std::uint32_t* ArrEnds) {
    return FindWith<TAvx2Kernel>(PtrText, LngLength, BlnLast, LngMax, ArrBegins, ArrEnds);
}
VEILGRID_AVX2 __attribute__((flatten)) const char* FindBlankAvx2(const char* PtrBegin,
                                                                 const char* PtrEnd) {
    return FindBlankWith<TAvx2Kernel>(PtrBegin, PtrEnd);
}
#endif

} // namespace

TTokenScan::TTokenScan() : MbrKernel(GetBestKernel()) {}

TTokenScan::TTokenScan(EKernel Kernel) : MbrKernel(Kernel) {
    if (!IsSupported(Kernel))
        throw TException("Kernel is not supported by the processor in TTokenScan::TTokenScan");
}

bool TTokenScan::IsSupported(EKernel Kernel) {
    if (Kernel == EKernel::Scalar)
        return true;
    switch (Kernel) {
#ifdef VEILGRID_X86_KERNELS
    case EKernel::Sse2:
        return true;
    case EKernel::Avx2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
               __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
#endif
    default:
        return false;
    }
}

TTokenScan::EKernel TTokenScan::GetBestKernel() {
    static const EKernel KernelBest = IsSupported(EKernel::Avx2)   ? EKernel::Avx2
                                      : IsSupported(EKernel::Sse2) ? EKernel::Sse2
                                                                   : EKernel::Scalar;
    return KernelBest;
}

TTokenScan::EKernel TTokenScan::GetChosenKernel() {
    static const EKernel KernelChosen = [] {
        const char* PtrName = std::getenv("VEILGRID_SCAN_KERNEL");
        if (PtrName != nullptr)
            for (const EKernel Kernel : {EKernel::Scalar, EKernel::Sse2, EKernel::Avx2})
                if (std::strcmp(PtrName, GetKernelName(Kernel)) == 0 && IsSupported(Kernel))
                    return Kernel;
        return GetBestKernel();
    }();
    return KernelChosen;
}

const char* TTokenScan::GetKernelName(EKernel Kernel) {
    switch (Kernel) {
    case EKernel::Sse2:
        return "sse2";
    case EKernel::Avx2:
        return "avx2";
    default:
        return "scalar";
    }
}

TTokenScan::TScan TTokenScan::CheckNumbers(const char* PtrBegin, const char* PtrEnd, bool BlnLast,
                                           std::size_t LngMax) const {
    const auto LngLength = static_cast<std::size_t>(PtrEnd - PtrBegin);
    switch (MbrKernel) {
#ifdef VEILGRID_X86_KERNELS
    case EKernel::Avx2:
        return CheckAvx2(PtrBegin, LngLength, BlnLast, LngMax);
    case EKernel::Sse2:
        return CheckSse2(PtrBegin, LngLength, BlnLast, LngMax);
#endif
    default:
        return CheckScalar(PtrBegin, LngLength, BlnLast, LngMax);
    }
}

TTokenScan::TScan TTokenScan::FindTokens(const char* PtrBegin, const char* PtrEnd, bool BlnLast,
                                         std::size_t LngMax, std::uint32_t* ArrBegins,
                                         std::uint32_t* ArrEnds) const {
    const auto LngLength = static_cast<std::size_t>(PtrEnd - PtrBegin);
    switch (MbrKernel) {
#ifdef VEILGRID_X86_KERNELS
    case EKernel::Avx2:
        return FindAvx2(PtrBegin, LngLength, BlnLast, LngMax, ArrBegins, ArrEnds);
    case EKernel::Sse2:
        return FindSse2(PtrBegin, LngLength, BlnLast, LngMax, ArrBegins, ArrEnds);
#endif
    default:
        return FindScalar(PtrBegin, LngLength, BlnLast, LngMax, ArrBegins, ArrEnds);
    }
}

const char* TTokenScan::FindBlank(const char* PtrBegin, const char* PtrEnd) const {
    switch (MbrKernel) {
#ifdef VEILGRID_X86_KERNELS
    case EKernel::Avx2:
        return FindBlankAvx2(PtrBegin, PtrEnd);
    case EKernel::Sse2:
        return FindBlankWith<TSse2Kernel>(PtrBegin, PtrEnd);
#endif
    default:
        return FindBlankWith<TScalarKernel>(PtrBegin, PtrEnd);
    }
}
