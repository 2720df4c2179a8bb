/*
 * Tests TTokenScan, which scans a block of text for tokens split by blanks and either checks each
 * token as a number (CheckNumbers) or records its bounds (FindTokens), and which also finds the
 * first blank (FindBlank). Each kernel that IsSupported accepts is compared with ScanOneByOne, a
 * plain token-by-token reference built from IsBlank and TNumberTools::IsNumber that gives the
 * expected TScan: why the scan stopped, how many tokens it took and where it stopped. Texts come
 * from fixed cases, word-edge cases and RandomText. Two further tests check that results from
 * partial blocks, carried over or checked in separate pieces, join up to the result for the whole
 * text.
 */
#include "grid/TTokenScan.h"

#include "util/TNumberTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using EKernel = TTokenScan::EKernel;
using EStop = TTokenScan::EStop;
using TScan = TTokenScan::TScan;

// Only kernels that IsSupported accepts are listed, so no test calls a kernel it refuses;
// ChoosesASupportedKernel expects Scalar always to be among them.
std::vector<EKernel> SupportedKernels() {
    std::vector<EKernel> VecKernels;
    for (const EKernel Kernel : {EKernel::Scalar, EKernel::Sse2, EKernel::Avx2})
        if (TTokenScan::IsSupported(Kernel))
            VecKernels.push_back(Kernel);
    return VecKernels;
}

// A blank is a space or any byte from '\t' to '\r' ('\t', '\n', '\v', '\f', '\r'); bytes such as
// '\0' or 0xFF are token bytes, so "2\0" is one token, and an invalid one.
bool IsBlank(char ChrValue) { return ChrValue == ' ' || (ChrValue >= '\t' && ChrValue <= '\r'); }

// The block in memory of exactly its size, so that the sanitizer sees any read beyond it.
class TBlock {
  public:
    // An empty text gives a zero-sized array whose Begin equals End, and the copy is skipped.
    explicit TBlock(const std::string& StrText)
        : MbrPtrText(new char[StrText.size()]), MbrLngSize(StrText.size()) {
        if (!StrText.empty())
            std::memcpy(MbrPtrText.get(), StrText.data(), StrText.size());
    }
    const char* Begin() const { return MbrPtrText.get(); }
    const char* End() const { return MbrPtrText.get() + MbrLngSize; }

  private:
    std::unique_ptr<char[]> MbrPtrText;
    std::size_t MbrLngSize;
};

// Token by token, as the tokenizer and TNumberTools::IsNumber see the text.
struct TReference {
    // Scan is the expected stop, count and position; VecBegins and VecEnds are parallel offsets
    // from the text's start, one pair per token taken.
    TScan Scan;
    std::vector<std::uint32_t> VecBegins;
    std::vector<std::uint32_t> VecEnds;
};

// Walks the text: it stops with Counted once LngMax tokens are taken, Exhausted when only blanks
// remain (position at the end), Cut when a token touches the end of a block that is not the last,
// and Invalid at the first non-number when BlnCheck is set. With BlnCheck false every token is
// taken.
TReference ScanOneByOne(const std::string& StrText, bool BlnLast, std::size_t LngMax,
                        bool BlnCheck) {
    TReference Reference{{EStop::Counted, 0, 0}, {}, {}};
    std::size_t LngPos = 0;
    const std::size_t LngSize = StrText.size();
    for (;;) {
        // This is tested before blanks are skipped, so a Counted stop lies directly after the last
        // token taken: "1 2 x" with LngMax 2 stops at 3, not at 4.
        if (Reference.VecEnds.size() == LngMax) {
            Reference.Scan = {EStop::Counted, LngMax, LngPos};
            return Reference;
        }
        while (LngPos < LngSize && IsBlank(StrText[LngPos]))
            ++LngPos;
        if (LngPos == LngSize) {
            Reference.Scan = {EStop::Exhausted, Reference.VecEnds.size(), LngSize};
            return Reference;
        }
        const std::size_t LngStart = LngPos;
        while (LngPos < LngSize && !IsBlank(StrText[LngPos]))
            ++LngPos;
        // A token that touches the end of a block that is not the last may continue in the next
        // block, so it is not counted and the position is its start: "3 0 7 -99" gives Cut, 3
        // tokens, position 6.
        if (LngPos == LngSize && !BlnLast) {
            Reference.Scan = {EStop::Cut, Reference.VecEnds.size(), LngStart};
            return Reference;
        }
        // The failing token is not counted and the position is its start: "1 2 x 4 " gives
        // Invalid, 2, 4.
        if (BlnCheck &&
            !TNumberTools::IsNumber(StrText.data() + LngStart, StrText.data() + LngPos)) {
            Reference.Scan = {EStop::Invalid, Reference.VecEnds.size(), LngStart};
            return Reference;
        }
        Reference.VecBegins.push_back(static_cast<std::uint32_t>(LngStart));
        Reference.VecEnds.push_back(static_cast<std::uint32_t>(LngPos));
    }
}

void ExpectScan(const TScan& Actual, const TScan& Expected) {
    // The stop is compared as an int so that gtest can print it on failure.
    EXPECT_EQ(static_cast<int>(Actual.Stop), static_cast<int>(Expected.Stop));
    EXPECT_EQ(Actual.LngTokens, Expected.LngTokens);
    EXPECT_EQ(Actual.LngPos, Expected.LngPos);
}

// Checks CheckNumbers and FindTokens of every kernel against the token-by-token scan.
void ExpectAsOneByOne(const std::string& StrText, bool BlnLast, std::size_t LngMax) {
    const TBlock Block(StrText);
    const TReference Checked = ScanOneByOne(StrText, BlnLast, LngMax, true);
    const TReference Found = ScanOneByOne(StrText, BlnLast, LngMax, false);
    for (const EKernel Kernel : SupportedKernels()) {
        SCOPED_TRACE(TTokenScan::GetKernelName(Kernel));
        const TTokenScan Scan(Kernel);
        ExpectScan(Scan.CheckNumbers(Block.Begin(), Block.End(), BlnLast, LngMax), Checked.Scan);
        // FindTokens may write at most LngMax entries; the vectors are then cut to the count it
        // reports, so entries it left unwritten are not compared.
        std::vector<std::uint32_t> VecBegins(LngMax);
        std::vector<std::uint32_t> VecEnds(LngMax);
        const TScan ScanFound = Scan.FindTokens(Block.Begin(), Block.End(), BlnLast, LngMax,
                                                VecBegins.data(), VecEnds.data());
        ExpectScan(ScanFound, Found.Scan);
        VecBegins.resize(ScanFound.LngTokens);
        VecEnds.resize(ScanFound.LngTokens);
        EXPECT_EQ(VecBegins, Found.VecBegins);
        EXPECT_EQ(VecEnds, Found.VecEnds);
    }
}

// Text of tokens of every kind the scan tells apart, with runs of every blank between them.
std::string RandomText(std::mt19937& Random) {
    // The first seven entries are valid numbers, which IntKind % 7 picks for 70 of every 100
    // tokens; the rest mix valid forms with invalid ones.
    static const char* const ArrTokens[] = {
        "3",       "0",  "-9999", "12.5", "-0.25", ".5", "5.",  "-.5",     "-",
        ".",       "-.", "1.2.3", "1..2", "--5",   "5-", "1-2", "+5",      "1e5",
        "-1.5E-3", "1e", "nan",   "-INF", "x",     "7x", "00",  "1.5e+300"};
    static const char ArrBlanks[] = {' ', '\t', '\n', '\v', '\f', '\r'};
    static const char ArrOdd[] = {'\0', '\xff', '\x80', '\x1f', '!', '/', ':', 'e', '.', '-'};
    std::uniform_int_distribution<int> Pick(0, 99);
    std::string StrText;
    // From 0 to 297 tokens, in steps of three, so some texts are empty.
    const int IntTokens = Pick(Random) * 3;
    for (int IntI = 0; IntI < IntTokens; ++IntI) {
        const int IntKind = Pick(Random);
        if (IntKind < 70) {
            // Mostly numbers, so that long stretches go through the bulk check.
            StrText += ArrTokens[IntKind % 7];
        } else if (IntKind < 85) {
            StrText += ArrTokens[static_cast<std::size_t>(IntKind) % std::size(ArrTokens)];
        } else if (IntKind < 95) {
            // A token longer than a word, its odd byte anywhere.
            std::string StrLong(static_cast<std::size_t>(Pick(Random) + 40), '7');
            if (Pick(Random) < 50)
                StrLong[static_cast<std::size_t>(Pick(Random)) % StrLong.size()] =
                    ArrOdd[static_cast<std::size_t>(Pick(Random)) % std::size(ArrOdd)];
            StrText += StrLong;
        } else {
            StrText += ArrOdd[static_cast<std::size_t>(Pick(Random)) % std::size(ArrOdd)];
        }
        // Four times in five one blank; otherwise 0 to 69 blanks. Zero blanks joins this token to
        // the next one and makes new forms.
        const int IntBlanks = Pick(Random) < 80 ? 1 : Pick(Random) % 70;
        for (int IntB = 0; IntB < IntBlanks; ++IntB)
            StrText += ArrBlanks[static_cast<std::size_t>(Pick(Random)) % std::size(ArrBlanks)];
    }
    // Blocks end anywhere: inside a token as well as after it.
    if (!StrText.empty() && Pick(Random) < 50)
        StrText.resize(static_cast<std::size_t>(Pick(Random)) * StrText.size() / 100);
    return StrText;
}

TEST(TTokenScanTest, ChoosesASupportedKernel) {
    EXPECT_TRUE(TTokenScan::IsSupported(EKernel::Scalar));
    EXPECT_TRUE(TTokenScan::IsSupported(TTokenScan::GetBestKernel()));
    EXPECT_EQ(TTokenScan().GetKernel(), TTokenScan::GetBestKernel());
#if defined(__x86_64__)
    EXPECT_TRUE(TTokenScan::IsSupported(EKernel::Sse2));
    EXPECT_NE(TTokenScan::GetBestKernel(), EKernel::Scalar);
#endif
}

TEST(TTokenScanTest, ChecksNumbersToTheFirstInvalidToken) {
    struct TCase {
        const char* Name;
        std::string StrText;
        bool BlnLast;
        std::size_t LngMax;
        TScan Expected;
    };
    // For Cut and Invalid the position is the start of the token not taken. The NUL case builds
    // its string with an explicit length of 7 so that the '\0' stays in, which makes "2\0" one
    // token at offset 2.
    const TCase Cases[] = {
        {"class codes", "3 0 7 -9999 \n", false, 100, {EStop::Exhausted, 4, 13}},
        {"a token cut by the block's end", "3 0 7 -99", false, 100, {EStop::Cut, 3, 6}},
        {"the same token at the input's end", "3 0 7 -99", true, 100, {EStop::Exhausted, 4, 9}},
        {"no blank in the block", "-9999", false, 100, {EStop::Cut, 0, 0}},
        {"empty block", "", true, 100, {EStop::Exhausted, 0, 0}},
        {"stops directly after the last token requested",
         "1 2 x",
         false,
         2,
         {EStop::Counted, 2, 3}},
        {"nothing requested", "1 2", true, 0, {EStop::Counted, 0, 0}},
        {"invalid token", "1 2 x 4 ", false, 100, {EStop::Invalid, 2, 4}},
        {"decimals of every form",
         "1.5 -2. .5 -.5 0.25\r\n",
         false,
         100,
         {EStop::Exhausted, 5, 21}},
        {"signs, exponents, nan, inf",
         "+5 1e5 -1.5E-3 nan -INF infinity ",
         false,
         100,
         {EStop::Exhausted, 6, 33}},
        {"every blank", "1\t2\n3\v4\f5\r6 7", true, 100, {EStop::Exhausted, 7, 13}},
        {"NUL inside a token", std::string("1 2\0 3 ", 7), false, 100, {EStop::Invalid, 1, 2}},
        {"high byte", "1 \xff 3 ", false, 100, {EStop::Invalid, 1, 2}},
        {"minus alone", "7 - ", false, 100, {EStop::Invalid, 1, 2}},
        {"point alone", "7 . ", false, 100, {EStop::Invalid, 1, 2}},
        {"minus and point", "7 -. ", false, 100, {EStop::Invalid, 1, 2}},
        {"two points", "7 1.2.3 ", false, 100, {EStop::Invalid, 1, 2}},
        {"two points side by side", "7 1..2 ", false, 100, {EStop::Invalid, 1, 2}},
        {"two minus signs", "7 --5 ", false, 100, {EStop::Invalid, 1, 2}},
        {"minus at the end", "7 5- ", false, 100, {EStop::Invalid, 1, 2}},
        {"minus inside", "7 1-2 ", false, 100, {EStop::Invalid, 1, 2}},
        {"exponent without digits", "7 1e ", false, 100, {EStop::Invalid, 1, 2}},
        // The tokens requested end before the invalid one, in the same word.
        {"invalid token after the last requested", "1 2 x ", false, 2, {EStop::Counted, 2, 3}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TBlock Block(Case.StrText);
        for (const EKernel Kernel : SupportedKernels()) {
            SCOPED_TRACE(TTokenScan::GetKernelName(Kernel));
            ExpectScan(TTokenScan(Kernel).CheckNumbers(Block.Begin(), Block.End(), Case.BlnLast,
                                                       Case.LngMax),
                       Case.Expected);
        }
    }
}

TEST(TTokenScanTest, TokensAcrossTheWordsOfABlock) {
    // Each text puts its interesting bytes at the edge of the 64-byte words the kernels scan.
    const std::string StrPad62(62, ' ');
    // 150 digits make one token that spans three words.
    const std::string StrDigits(150, '4');
    struct TCase {
        const char* Name;
        std::string StrText;
    };
    const TCase Cases[] = {
        {"point last in a word, digit first in the next", StrPad62 + " 1.5 "},
        {"point last in a word, blank first in the next", StrPad62 + "-. 3 "},
        {"digit last in a word, point first in the next", StrPad62 + "12.5 "},
        {"second point in the next word", StrPad62 + "1.234.5 "},
        {"points in two tokens across the word's end", StrPad62 + "1. .5 "},
        {"minus last in a word, blank after it", std::string(63, ' ') + "- 3 "},
        {"minus first in a word after a digit", StrPad62 + "12-3 "},
        {"long number", "1 " + StrDigits + " 2 "},
        {"long number with an exponent at its end", "1 " + StrDigits + "e5 2 "},
        {"long token with an odd byte past its first word", "1 " + StrDigits + "x4 2 "},
        {"long token with two points far apart", "1 4." + StrDigits + ".4 2 "},
        {"CRLF lines across words",
         [] {
             std::string StrLines;
             for (int IntRow = 0; IntRow < 20; ++IntRow)
                 StrLines += "3 0 7 -9999 12.25\r\n";
             return StrLines;
         }()},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        for (const bool BlnLast : {false, true})
            for (const std::size_t LngMax : {std::size_t{1}, std::size_t{2}, std::size_t{1000}}) {
                // Cuts at 63 to 67 end the block right around the word edge at 64; without
                // BlnLast, a token touching the cut must come back as Cut.
                ExpectAsOneByOne(Case.StrText, BlnLast, LngMax);
                // Cut inside the text as well, next to its word edges.
                for (const std::size_t LngCut : {63, 64, 65, 66, 67})
                    if (LngCut < Case.StrText.size())
                        ExpectAsOneByOne(Case.StrText.substr(0, LngCut), BlnLast, LngMax);
            }
    }
}

TEST(TTokenScanTest, RandomBlocksScanAsTokenByToken) {
    // A fixed seed makes a failing round happen again the same way.
    std::mt19937 Random(20261212);
    std::uniform_int_distribution<std::size_t> PickMax(0, 400);
    for (int IntRound = 0; IntRound < 800; ++IntRound) {
        const std::string StrText = RandomText(Random);
        const bool BlnLast = IntRound % 2 == 0;
        // Every third round takes a limit of 0 to 400 that may stop the scan early; 100000 is more
        // tokens than RandomText can make.
        const std::size_t LngMax = IntRound % 3 == 0 ? PickMax(Random) : 100000;
        SCOPED_TRACE("round " + std::to_string(IntRound));
        ExpectAsOneByOne(StrText, BlnLast, LngMax);
        // Stops at the first failing round so that one fault does not report hundreds of times.
        if (HasFailure())
            return;
    }
}

TEST(TTokenScanTest, FindsTokenBoundariesAcrossLineEnds) {
    // Offsets: "12" is 0 to 2, "-3" 5 to 7, "4" 8 to 9. The text ends in blanks, so even without
    // BlnLast nothing is cut and the scan is Exhausted at 11.
    const std::string StrText = "12 \r\n-3\t4\r\n";
    const TBlock Block(StrText);
    for (const EKernel Kernel : SupportedKernels()) {
        SCOPED_TRACE(TTokenScan::GetKernelName(Kernel));
        std::vector<std::uint32_t> VecBegins(8);
        std::vector<std::uint32_t> VecEnds(8);
        ExpectScan(TTokenScan(Kernel).FindTokens(Block.Begin(), Block.End(), false, 8,
                                                 VecBegins.data(), VecEnds.data()),
                   {EStop::Exhausted, 3, StrText.size()});
        EXPECT_EQ(std::vector<std::uint32_t>(VecBegins.begin(), VecBegins.begin() + 3),
                  (std::vector<std::uint32_t>{0, 5, 8}));
        EXPECT_EQ(std::vector<std::uint32_t>(VecEnds.begin(), VecEnds.begin() + 3),
                  (std::vector<std::uint32_t>{2, 7, 9}));
    }
}

TEST(TTokenScanTest, FindsTheFirstBlank) {
    // Every blank at every offset of a block longer than two words, and none at all.
    const char ArrBlanks[] = {' ', '\t', '\n', '\v', '\f', '\r'};
    for (const EKernel Kernel : SupportedKernels()) {
        SCOPED_TRACE(TTokenScan::GetKernelName(Kernel));
        const TTokenScan Scan(Kernel);
        for (std::size_t LngAt = 0; LngAt <= 140; ++LngAt) {
            // The '\0' at 7 and the 0xFF at 9 must not count as blanks; a blank placed at 7 or 9
            // overwrites them. With LngAt 140 the text has no blank at all.
            std::string StrText(140, '5');
            StrText[7] = '\0';
            StrText[9] = '\xff';
            if (LngAt < StrText.size())
                StrText[LngAt] = ArrBlanks[LngAt % std::size(ArrBlanks)];
            const TBlock Block(StrText);
            for (const std::size_t LngFrom : {std::size_t{0}, std::size_t{3}}) {
                // A blank before the start of the search is not found, so End is expected: a blank
                // at 2 searched from 3 gives offset 140.
                const std::size_t LngExpected = LngAt < LngFrom ? StrText.size() : LngAt;
                EXPECT_EQ(Scan.FindBlank(Block.Begin() + LngFrom, Block.End()) - Block.Begin(),
                          static_cast<std::ptrdiff_t>(LngExpected))
                    << "blank at " << LngAt << ", from " << LngFrom;
            }
        }
    }
}

// Checks a whole text in blocks of LngBlock bytes, as a reader fed block by block does: each
// cut token is carried into the next block. Gives the tokens checked and where it stopped.
TScan CheckInBlocks(const TTokenScan& Scan, const std::string& StrText, std::size_t LngBlock,
                    std::size_t LngMax) {
    std::size_t LngStart = 0;
    std::size_t LngTokens = 0;
    for (;;) {
        // A cut token longer than a block grows the block, as the reader's buffer does.
        std::size_t LngWide = std::min(StrText.size(), LngStart + LngBlock);
        TScan Part{EStop::Cut, 0, 0};
        for (;;) {
            const TBlock Block(StrText.substr(LngStart, LngWide - LngStart));
            // BlnLast is set only for a block that reaches the text's end, and the limit is what
            // is left of LngMax after earlier blocks.
            Part = Scan.CheckNumbers(Block.Begin(), Block.End(), LngWide == StrText.size(),
                                     LngMax - LngTokens);
            // Cut at position 0 means the block's first token is not whole; the block is widened
            // by LngBlock and scanned again. With blocks of 7, "1234567890 " is first seen as
            // "1234567", then as all 11 bytes.
            if (Part.Stop != EStop::Cut || Part.LngPos > 0)
                break;
            LngWide = std::min(StrText.size(), LngWide + LngBlock);
        }
        LngTokens += Part.LngTokens;
        // Counted and Invalid end the whole scan, as does a block that reached the end; the
        // position is turned from block offset into text offset.
        if (Part.Stop == EStop::Counted || Part.Stop == EStop::Invalid || LngWide == StrText.size())
            return {Part.Stop, LngTokens, LngStart + Part.LngPos};
        // The next block starts at the cut token, or at the end of this block after Exhausted,
        // since Exhausted reports the block's size.
        LngStart += Part.LngPos;
    }
}

TEST(TTokenScanTest, BlocksCarryingCutTokensScanAsOneBlock) {
    std::mt19937 Random(17);
    for (int IntRound = 0; IntRound < 200; ++IntRound) {
        std::string StrText = RandomText(Random);
        // Limit 5000 is more tokens than RandomText makes, so the reference never stops with
        // Counted.
        const TReference Whole = ScanOneByOne(StrText, true, 5000, true);
        for (const EKernel Kernel : SupportedKernels()) {
            SCOPED_TRACE(TTokenScan::GetKernelName(Kernel));
            for (const std::size_t LngBlock :
                 {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{100}}) {
                SCOPED_TRACE("block " + std::to_string(LngBlock));
                ExpectScan(CheckInBlocks(TTokenScan(Kernel), StrText, LngBlock, 5000), Whole.Scan);
            }
        }
        if (HasFailure())
            return;
    }
}

TEST(TTokenScanTest, BlocksCutAtBlanksKeepTheFirstFailureInScanOrder) {
    // Pieces checked on their own, in any order, then joined in order: the counts of the pieces
    // before the first failing piece add up to the failing token's index in the whole text.
    std::mt19937 Random(5);
    std::uniform_int_distribution<std::size_t> PickPieces(1, 9);
    for (int IntRound = 0; IntRound < 300; ++IntRound) {
        const std::string StrText = RandomText(Random);
        const TReference Whole = ScanOneByOne(StrText, true, 100000, true);
        for (const EKernel Kernel : SupportedKernels()) {
            const TTokenScan Scan(Kernel);
            const TBlock Block(StrText);
            const std::size_t LngPieces = PickPieces(Random);
            std::vector<const char*> VecCuts{Block.Begin()};
            // Each piece but the last ends directly after a blank.
            for (std::size_t LngI = 1; LngI < LngPieces; ++LngI) {
                const char* PtrBlank = Scan.FindBlank(
                    std::max(VecCuts.back(), Block.Begin() + LngI * StrText.size() / LngPieces),
                    Block.End());
                VecCuts.push_back(PtrBlank == Block.End() ? PtrBlank : PtrBlank + 1);
            }
            VecCuts.push_back(Block.End());
            std::vector<TScan> VecParts;
            // Pieces are checked from last to first but inserted at the front, so VecParts stays
            // in text order while the checking order differs from it.
            for (std::size_t LngI = VecCuts.size() - 1; LngI-- > 0;)
                VecParts.insert(VecParts.begin(),
                                Scan.CheckNumbers(VecCuts[LngI], VecCuts[LngI + 1],
                                                  VecCuts[LngI + 1] == Block.End(), 100000));
            // The first Invalid piece decides: its index in the whole text is the sum of the
            // earlier pieces' counts plus its own count, and its position is the piece's start
            // plus its offset. Without such a piece, the result is Exhausted at the text's size.
            TScan Joined{EStop::Exhausted, 0, StrText.size()};
            for (std::size_t LngI = 0; LngI < VecParts.size(); ++LngI) {
                // Only the last piece can end inside a token.
                ASSERT_NE(static_cast<int>(VecParts[LngI].Stop), static_cast<int>(EStop::Cut));
                if (VecParts[LngI].Stop == EStop::Invalid) {
                    Joined = {EStop::Invalid, Joined.LngTokens + VecParts[LngI].LngTokens,
                              static_cast<std::size_t>(VecCuts[LngI] - Block.Begin()) +
                                  VecParts[LngI].LngPos};
                    break;
                }
                Joined.LngTokens += VecParts[LngI].LngTokens;
            }
            SCOPED_TRACE(TTokenScan::GetKernelName(Kernel));
            ExpectScan(Joined, Whole.Scan);
        }
        if (HasFailure())
            return;
    }
}

} // namespace
