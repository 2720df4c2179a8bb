#include "grid/TGridTokenizer.h"

#include "util/TNumberTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Every token, with TooLong written as "<too long>".
std::vector<std::string> AllTokens(TGridTokenizer& Tokenizer) {
    std::vector<std::string> VecTokens;
    const char* PtrBegin = nullptr;
    const char* PtrEnd = nullptr;
    for (;;) {
        const TGridTokenizer::EToken Kind = Tokenizer.Next(PtrBegin, PtrEnd);
        if (Kind == TGridTokenizer::EToken::End)
            return VecTokens;
        VecTokens.push_back(Kind == TGridTokenizer::EToken::TooLong
                                ? std::string("<too long>")
                                : std::string(PtrBegin, PtrEnd));
    }
}

// Every token as AllTokens, each handed back once and read again.
std::vector<std::string> TokensReadTwice(TGridTokenizer& Tokenizer) {
    std::vector<std::string> VecTokens;
    const char* PtrBegin = nullptr;
    const char* PtrEnd = nullptr;
    while (Tokenizer.Next(PtrBegin, PtrEnd) == TGridTokenizer::EToken::Token) {
        const std::string StrFirst(PtrBegin, PtrEnd);
        Tokenizer.PutBack();
        EXPECT_FALSE(Tokenizer.IsAtEnd());
        if (Tokenizer.Next(PtrBegin, PtrEnd) != TGridTokenizer::EToken::Token ||
            std::string(PtrBegin, PtrEnd) != StrFirst) {
            ADD_FAILURE() << "token " << VecTokens.size() << " not handed out again";
            break;
        }
        VecTokens.push_back(StrFirst);
    }
    return VecTokens;
}

std::vector<std::string> StreamTokens(const std::string& StrText) {
    std::istringstream In(StrText);
    TGridTokenizer Tokenizer(In.rdbuf());
    return AllTokens(Tokenizer);
}

unsigned long long AllTokensOf(const std::string& StrText) { return StreamTokens(StrText).size(); }

std::vector<std::string> FileTokens(const std::string& StrText) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> PtrFile(std::tmpfile(), &std::fclose);
    EXPECT_TRUE(PtrFile);
    std::fwrite(StrText.data(), 1, StrText.size(), PtrFile.get());
    std::fflush(PtrFile.get());
    const int IntDescriptor = fileno(PtrFile.get());
    lseek(IntDescriptor, 0, SEEK_SET);
    TGridTokenizer Tokenizer(IntDescriptor, "temporary");
    EXPECT_EQ(Tokenizer.GetRemainingHint(), StrText.size());
    EXPECT_TRUE(Tokenizer.IsRemainingBounded());
    return AllTokens(Tokenizer);
}

TEST(TGridTokenizerTest, TokensAcrossBlockBoundaries) {
    // Tokens of every length from 1 to 61 and every kind of blank, over several blocks, so that
    // tokens and runs of blanks straddle each block boundary at different offsets.
    const char ArrBlanks[] = {' ', '\t', '\r', '\n', '\v', '\f'};
    std::string StrText = "\n\n";
    std::vector<std::string> VecExpected;
    for (int IntI = 0; StrText.size() < 1500000; ++IntI) {
        std::string StrToken(static_cast<std::size_t>(1 + IntI % 61), 'a');
        StrToken[0] = static_cast<char>('0' + IntI % 10);
        VecExpected.push_back(StrToken);
        StrText += StrToken;
        StrText.append(static_cast<std::size_t>(1 + IntI % 3), ArrBlanks[IntI % 6]);
    }
    StrText += "last";
    VecExpected.push_back("last");
    EXPECT_EQ(StreamTokens(StrText), VecExpected);
    EXPECT_EQ(FileTokens(StrText), VecExpected);

    // A token handed back is handed out again, also where it straddles a block boundary or ends
    // the input.
    std::istringstream In(StrText);
    TGridTokenizer Tokenizer(In.rdbuf());
    EXPECT_EQ(TokensReadTwice(Tokenizer), VecExpected);
    EXPECT_TRUE(Tokenizer.IsAtEnd());
}

TEST(TGridTokenizerTest, TokenLengthIsBoundedExceptForNumbers) {
    const std::string StrMax(TGridTokenizer::MaxTokenLength, 'x');
    const std::string StrOver(TGridTokenizer::MaxTokenLength + 1, 'x');
    EXPECT_EQ(StreamTokens(" " + StrMax + " x"), (std::vector<std::string>{StrMax, "x"}));
    EXPECT_EQ(StreamTokens(StrOver).front(), "<too long>");
    // The same near the end of the first block, where the token has to be carried over.
    const std::string StrPad((std::size_t(1) << 18) - 100, ' ');
    EXPECT_EQ(StreamTokens(StrPad + StrMax), std::vector<std::string>{StrMax});
    EXPECT_EQ(FileTokens(StrPad + StrOver).front(), "<too long>");
    EXPECT_TRUE(StreamTokens("").empty());
    EXPECT_TRUE(StreamTokens(" \t\r\n\v\f").empty());

    // A number may be of any length, also longer than a block; a long token stops being followed
    // where it can no longer be one, however late.
    const std::string StrNumber = "-1." + std::string(600000, '0') + "e+" + std::string(5000, '0');
    EXPECT_EQ(StreamTokens(StrPad + StrNumber + " x"), (std::vector<std::string>{StrNumber, "x"}));
    EXPECT_EQ(FileTokens(StrNumber), std::vector<std::string>{StrNumber});
    EXPECT_EQ(StreamTokens(StrNumber + "x").front(), "<too long>");
    EXPECT_EQ(StreamTokens(std::string(600000, '1') + "-1").front(), "<too long>");
}

TEST(TGridTokenizerTest, GivesBackWhatWasReadAhead) {
    std::istringstream In("one two  three");
    {
        TGridTokenizer Tokenizer(In.rdbuf());
        const char* PtrBegin = nullptr;
        const char* PtrEnd = nullptr;
        ASSERT_EQ(Tokenizer.Next(PtrBegin, PtrEnd), TGridTokenizer::EToken::Token);
        ASSERT_EQ(Tokenizer.Next(PtrBegin, PtrEnd), TGridTokenizer::EToken::Token);
        EXPECT_FALSE(Tokenizer.IsAtEnd());
        EXPECT_TRUE(Tokenizer.GiveBackUnread());
    }
    EXPECT_EQ(In.rdbuf()->sgetc(), ' ');
    std::string StrRest;
    std::getline(In, StrRest);
    EXPECT_EQ(StrRest, "  three");
}

// How a check of LngCount tokens ends, from the tokens one at a time: the result, the tokens
// still wanted and the token after those taken.
struct TCheckEnd {
    TGridTokenizer::ECheck Check;
    unsigned long long LngLeft;
    std::string StrNext;
    bool operator==(const TCheckEnd&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TCheckEnd& End) {
    return Out << static_cast<int>(End.Check) << " left " << End.LngLeft << " next \""
               << End.StrNext.substr(0, 20) << "\"";
}

std::string NextToken(TGridTokenizer& Tokenizer) {
    const char* PtrBegin = nullptr;
    const char* PtrEnd = nullptr;
    const TGridTokenizer::EToken Kind = Tokenizer.Next(PtrBegin, PtrEnd);
    return Kind == TGridTokenizer::EToken::Token ? std::string(PtrBegin, PtrEnd)
           : Kind == TGridTokenizer::EToken::End ? "<end>"
                                                 : "<too long>";
}

TCheckEnd CheckOneByOne(const std::string& StrText, unsigned long long LngCount) {
    std::istringstream In(StrText);
    TGridTokenizer Tokenizer(In.rdbuf());
    for (; LngCount > 0; --LngCount) {
        const char* PtrBegin = nullptr;
        const char* PtrEnd = nullptr;
        const TGridTokenizer::EToken Kind = Tokenizer.Next(PtrBegin, PtrEnd);
        if (Kind == TGridTokenizer::EToken::End)
            return {TGridTokenizer::ECheck::End, LngCount, "<end>"};
        if (Kind == TGridTokenizer::EToken::TooLong || !TNumberTools::IsNumber(PtrBegin, PtrEnd))
            return {TGridTokenizer::ECheck::Invalid, LngCount - 1, NextToken(Tokenizer)};
    }
    return {TGridTokenizer::ECheck::Checked, 0, NextToken(Tokenizer)};
}

// A temporary file holding the text, the tokenizer reading it from its start.
struct TTextFile {
    explicit TTextFile(const std::string& StrText) : MbrPtrFile(std::tmpfile(), &std::fclose) {
        EXPECT_TRUE(MbrPtrFile);
        std::fwrite(StrText.data(), 1, StrText.size(), MbrPtrFile.get());
        std::fflush(MbrPtrFile.get());
        lseek(fileno(MbrPtrFile.get()), 0, SEEK_SET);
    }
    int Descriptor() const { return fileno(MbrPtrFile.get()); }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> MbrPtrFile;
};

// The texts of the bulk checks: numbers of every form, across block boundaries, with tokens
// that are no numbers at several places, numbers longer than a block and an end directly after
// a token.
std::vector<std::pair<std::string, std::string>> CheckTexts() {
    std::string StrMany;
    const char* const ArrForms[] = {"7",   "-12",     "3.25", "-0.5", ".5", "5.",
                                    "1e5", "-2.5E-3", "nan",  "-inf", "+4", "123456789012"};
    for (int IntI = 0; StrMany.size() < 700000; ++IntI) {
        StrMany += ArrForms[IntI % 12];
        StrMany += IntI % 7 == 0 ? "\n" : IntI % 5 == 0 ? " \t " : " ";
    }
    const std::string StrLong = "-1." + std::string(300000, '0') + "e+" + std::string(500, '0');
    return {
        {"short", "1 2 3 4.5e-1 y 7"},
        {"no blank at the end", "1 2\n3"},
        {"blanks only", " \t\r\n\v\f"},
        {"many", StrMany},
        {"many, then no number", StrMany + "1-2 " + StrMany},
        {"no number near a block boundary",
         StrMany.substr(0, (std::size_t(1) << 18) - 2) + " 1..2 " + StrMany},
        {"a number longer than a block", StrMany + StrLong + " " + StrMany},
        {"a long token that is no number", StrMany + std::string(5000, '6') + "x 1"},
    };
}

// The bulk check ends where the check token by token ends, for any count, from a stream and
// from a file, also split among threads in small pieces.
TEST(TGridTokenizerTest, BulkCheckEndsWhereTheTokensEnd) {
    for (const auto& [StrName, StrText] : CheckTexts()) {
        std::vector<unsigned long long> VecCounts = {0, 1, 3, 4, 5, 6, 7};
        const unsigned long long LngTokens = AllTokensOf(StrText);
        for (const unsigned long long LngNear :
             {LngTokens / 2, LngTokens - 1, LngTokens, LngTokens + 1})
            VecCounts.push_back(LngNear);
        for (const unsigned long long LngCount : VecCounts) {
            SCOPED_TRACE(StrName + ", count " + std::to_string(LngCount));
            const TCheckEnd Expected = CheckOneByOne(StrText, LngCount);

            std::istringstream In(StrText);
            TGridTokenizer Streamed(In.rdbuf());
            unsigned long long LngLeft = LngCount;
            const TGridTokenizer::ECheck Check = Streamed.CheckNumbers(LngLeft);
            EXPECT_EQ((TCheckEnd{Check, LngLeft, NextToken(Streamed)}), Expected);

            for (const std::size_t LngPiece :
                 {std::size_t(0), std::max<std::size_t>(7, StrText.size() / 40),
                  std::size_t(1) << 16}) {
                SCOPED_TRACE("pieces of " + std::to_string(LngPiece));
                const TTextFile File(StrText);
                TGridTokenizer Tokenizer(File.Descriptor(), "temporary");
                // The first token is read as a header's would be, and checked in the pieces.
                unsigned long long LngHead = LngCount > 0 ? 1 : 0;
                TGridTokenizer::ECheck Split = Tokenizer.CheckNumbers(LngHead);
                unsigned long long LngSplit = LngCount - (LngCount > 0 ? 1 : 0) + LngHead;
                if (Split == TGridTokenizer::ECheck::Checked)
                    Split = Tokenizer.CheckNumbersInParallel(LngSplit, 3, LngPiece);
                EXPECT_EQ(Split, Expected.Check);
                EXPECT_EQ(LngSplit, Expected.LngLeft);
            }
        }
    }
}

// Tokens taken in batches are those Next hands out, each batch from the block in hand.
TEST(TGridTokenizerTest, TokensInBatchesAreTheTokens) {
    for (const auto& [StrName, StrText] : CheckTexts()) {
        SCOPED_TRACE(StrName);
        std::istringstream In(StrText);
        TGridTokenizer Tokenizer(In.rdbuf());
        std::vector<std::string> VecTokens;
        std::uint32_t ArrBegins[37];
        std::uint32_t ArrEnds[37];
        for (;;) {
            const char* PtrBase = nullptr;
            TGridTokenizer::EToken Kind = TGridTokenizer::EToken::Token;
            const std::size_t LngTaken =
                Tokenizer.NextTokens(37, PtrBase, ArrBegins, ArrEnds, Kind);
            if (Kind == TGridTokenizer::EToken::End)
                break;
            if (Kind == TGridTokenizer::EToken::TooLong)
                VecTokens.emplace_back("<too long>");
            for (std::size_t LngI = 0; LngI < LngTaken; ++LngI)
                VecTokens.emplace_back(PtrBase + ArrBegins[LngI], PtrBase + ArrEnds[LngI]);
        }
        std::vector<std::string> VecExpected = StreamTokens(StrText);
        // A long token that is no number is handed out whole when it lies in the block in hand.
        for (std::size_t LngI = 0; LngI < VecTokens.size() && LngI < VecExpected.size(); ++LngI)
            if (VecExpected[LngI] == "<too long>" && VecTokens[LngI].size() > 4096)
                VecTokens[LngI] = "<too long>";
        EXPECT_EQ(VecTokens, VecExpected);
    }
}

} // namespace
