#ifndef VEILGRID_GRID_TGRIDROWREADER_H
#define VEILGRID_GRID_TGRIDROWREADER_H

#include "grid/TGridTokenizer.h"
#include "util/TNumberTools.h"

#include <atomic>
#include <cstddef>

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
        for (std::size_t LngI = 0; LngI < LngCount; ++LngI)
            PtrValues[LngI] = ReadValue();
    }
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
    /// Checks the next LngCount cells (present and numbers) without their values. Gives up and
    /// returns false once PtrStop, when given, is set; it is looked at every 65536 cells.
    bool SkipValues(unsigned long long LngCount, const std::atomic<bool>* PtrStop = nullptr) {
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
    [[noreturn]] static void ThrowEndOfFile();
    [[noreturn]] static void ThrowInvalid();

    TGridTokenizer& MbrTokenizer;
    bool MbrBlnDecimalComma;
};

#endif
