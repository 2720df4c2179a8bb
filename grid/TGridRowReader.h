#ifndef VEILGRID_GRID_TGRIDROWREADER_H
#define VEILGRID_GRID_TGRIDROWREADER_H

#include "grid/TGridTokenizer.h"
#include "util/TNumberTools.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

/// Reads the cells of a grid's body, one token each, in file order: the one cell loop of the
/// library's loader and the command. Values go wherever the caller wants them, also straight into
/// a buffer of its own. Every read fails with "Unexpected end of file found in
/// TARCGISFileTools::LoadARCGISFile" when the input has ended and with "File format error: invalid
/// cell value in TARCGISFileTools::LoadARCGISFile" for a token that is not a number. Internal to
/// the grid reader and the command.
class TGridRowReader {
  public:
    /// Reads from the tokens of Tokenizer, which stays the caller's. With BlnDecimalComma, a cell
    /// written with a decimal comma ("1,5") is a number too (TNumberTools::ParseDecimalComma).
    explicit TGridRowReader(TGridTokenizer& Tokenizer, bool BlnDecimalComma = false)
        : MbrTokenizer(Tokenizer), MbrBlnDecimalComma(BlnDecimalComma) {}

    /// The value of the next cell.
    double ReadValue() {
        const char* PtrBegin = nullptr;
        const char* PtrEnd = nullptr;
        NextToken(PtrBegin, PtrEnd);
        double DblValue = 0;
        // Short whole numbers, the cells of class and code grids, without a call.
        if (!ParseShortWhole(PtrBegin, PtrEnd, DblValue) &&
            !TNumberTools::ParseDouble(PtrBegin, PtrEnd, DblValue) &&
            !ParseDecimalComma(PtrBegin, PtrEnd, DblValue))
            ThrowInvalid();
        return DblValue;
    }
    /// The values of the next LngCount cells into PtrValues, which holds at least that many.
    void ReadValues(double* PtrValues, std::size_t LngCount) {
        while (LngCount > 0) {
            const std::size_t LngTaken = NextTokens(LngCount);
            for (std::size_t LngI = 0; LngI < LngTaken; ++LngI) {
                const char* PtrBegin = MbrPtrBase + MbrArrBegins[LngI];
                const char* PtrEnd = MbrPtrBase + MbrArrEnds[LngI];
                // A single digit, the cell of a class grid.
                const auto IntDigit = static_cast<unsigned char>(*PtrBegin - '0');
                if (PtrEnd - PtrBegin == 1 && IntDigit <= 9) {
                    PtrValues[LngI] = IntDigit;
                    continue;
                }
                if (!ParseShortWhole(PtrBegin, PtrEnd, PtrValues[LngI]) &&
                    !TNumberTools::ParseDouble(PtrBegin, PtrEnd, PtrValues[LngI]) &&
                    !ParseDecimalComma(PtrBegin, PtrEnd, PtrValues[LngI]))
                    ThrowInvalid();
            }
            PtrValues += LngTaken;
            LngCount -= LngTaken;
        }
    }
    /// Most tokens NextTokens takes at once.
    static constexpr std::size_t BatchSize = 1024;
    /// Takes up to min(LngMax, BatchSize) of the next cells' tokens at once, at least one:
    /// GetToken gives them, valid until the next read. Fails as the reads do where the input
    /// ends or a token is too long for a number; the tokens are not checked otherwise.
    std::size_t NextTokens(std::size_t LngMax) {
        TGridTokenizer::EToken Kind = TGridTokenizer::EToken::Token;
        const std::size_t LngTaken = MbrTokenizer.NextTokens(
            LngMax < BatchSize ? LngMax : BatchSize, MbrPtrBase, MbrArrBegins, MbrArrEnds, Kind);
        if (Kind == TGridTokenizer::EToken::End)
            ThrowEndOfFile();
        if (Kind != TGridTokenizer::EToken::Token)
            ThrowInvalid();
        return LngTaken;
    }
    /// Token LngIndex of those the last NextTokens took.
    void GetToken(std::size_t LngIndex, const char*& PtrBegin, const char*& PtrEnd) const {
        PtrBegin = MbrPtrBase + MbrArrBegins[LngIndex];
        PtrEnd = MbrPtrBase + MbrArrEnds[LngIndex];
    }
    [[noreturn]] static void ThrowEndOfFile();
    [[noreturn]] static void ThrowInvalid();
    /// The next cell, its value and its text [PtrBegin, PtrEnd) (valid until the next read).
    /// Returns true when the text is the one TNumberTools::FormatDouble writes for the value, so
    /// that a writer may copy it as it stands: a short whole number ("7", "-9999"). Only that
    /// common case is recognised; false says nothing about the text.
    bool ReadCell(double& DblValue, const char*& PtrBegin, const char*& PtrEnd) {
        NextToken(PtrBegin, PtrEnd);
        if (ParseShortWhole(PtrBegin, PtrEnd, DblValue))
            return true;
        if (!TNumberTools::ParseDouble(PtrBegin, PtrEnd, DblValue) &&
            !ParseDecimalComma(PtrBegin, PtrEnd, DblValue))
            ThrowInvalid();
        return false;
    }
    /// Whether the token is a whole number written exactly as TNumberTools::FormatDouble writes its
    /// value: an optional minus and one to six digits without a leading zero, or a single zero
    /// ("7",
    /// "-9999", "-0"; not "007", "+5", "5." or "1e2"). Gives the value, as
    /// TNumberTools::ParseDouble would.
    static bool ParseShortWhole(const char* PtrBegin, const char* PtrEnd, double& DblValue) {
        const char* PtrText = PtrBegin;
        const bool BlnNegative = PtrText != PtrEnd && *PtrText == '-';
        if (BlnNegative)
            ++PtrText;
        const long LngLength = PtrEnd - PtrText;
        if (LngLength < 1 || LngLength > 6 || (*PtrText == '0' && LngLength > 1))
            return false;
        long LngWhole = 0;
        for (; PtrText != PtrEnd; ++PtrText) {
            const unsigned IntDigit = static_cast<unsigned char>(*PtrText - '0');
            if (IntDigit > 9)
                return false;
            LngWhole = LngWhole * 10 + static_cast<long>(IntDigit);
        }
        const double DblWhole = static_cast<double>(LngWhole);
        DblValue = BlnNegative ? -DblWhole : DblWhole;
        return true;
    }
    /// Checks the next LngCount cells (present and numbers) without their values, a block of text
    /// at a time. Gives up and returns false once PtrStop, when given, is set; it is looked at
    /// every 65536 cells.
    bool SkipValues(unsigned long long LngCount, const std::atomic<bool>* PtrStop = nullptr) {
        if (MbrBlnDecimalComma)
            return SkipValuesOneByOne(LngCount, PtrStop);
        return SkipValuesInParallel(LngCount, 1, PtrStop);
    }
    /// As SkipValues, the rest of a regular file checked by IntThreads threads at once (see
    /// TGridTokenizer::CheckNumbersInParallel); the tokenizer's position is undefined afterwards.
    bool SkipValuesInParallel(unsigned long long LngCount, unsigned IntThreads,
                              const std::atomic<bool>* PtrStop = nullptr,
                              std::size_t LngPiece = PieceSize) {
        // Cells with a decimal comma are not numbers to the block scanner.
        if (MbrBlnDecimalComma)
            return SkipValuesOneByOne(LngCount, PtrStop);
        const TGridTokenizer::ECheck Check =
            MbrTokenizer.CheckNumbersInParallel(LngCount, IntThreads, LngPiece, PtrStop);
        if (Check == TGridTokenizer::ECheck::End)
            ThrowEndOfFile();
        if (Check == TGridTokenizer::ECheck::Invalid)
            ThrowInvalid();
        return PtrStop == nullptr || !PtrStop->load(std::memory_order_relaxed);
    }
    /// Bytes of a file each thread of SkipValuesInParallel takes at a time.
    static constexpr std::size_t PieceSize = std::size_t(1) << 22;

  private:
    // The next token; the end of the input and a token too long for a number fail.
    void NextToken(const char*& PtrBegin, const char*& PtrEnd) {
        const TGridTokenizer::EToken Kind = MbrTokenizer.Next(PtrBegin, PtrEnd);
        if (Kind != TGridTokenizer::EToken::Token) {
            if (Kind == TGridTokenizer::EToken::End)
                ThrowEndOfFile();
            ThrowInvalid();
        }
    }
    // A cell with a decimal comma, where those are read.
    bool ParseDecimalComma(const char* PtrBegin, const char* PtrEnd, double& DblValue) const {
        return MbrBlnDecimalComma && TNumberTools::ParseDecimalComma(PtrBegin, PtrEnd, DblValue);
    }
    // SkipValues a token at a time, for cells that only the full number test takes.
    bool SkipValuesOneByOne(unsigned long long LngCount, const std::atomic<bool>* PtrStop) {
        for (unsigned long long LngI = 0; LngI < LngCount; ++LngI) {
            if ((LngI & 0xFFFF) == 0 && PtrStop != nullptr &&
                PtrStop->load(std::memory_order_relaxed))
                return false;
            const char* PtrBegin = nullptr;
            const char* PtrEnd = nullptr;
            NextToken(PtrBegin, PtrEnd);
            double DblIgnored = 0;
            if (!TNumberTools::IsNumber(PtrBegin, PtrEnd) &&
                !ParseDecimalComma(PtrBegin, PtrEnd, DblIgnored))
                ThrowInvalid();
        }
        return true;
    }

    TGridTokenizer& MbrTokenizer;
    bool MbrBlnDecimalComma;
    const char* MbrPtrBase = nullptr;
    std::uint32_t MbrArrBegins[BatchSize] = {};
    std::uint32_t MbrArrEnds[BatchSize] = {};
};

#endif
