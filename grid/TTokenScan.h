#ifndef VEILGRID_GRID_TTOKENSCAN_H
#define VEILGRID_GRID_TTOKENSCAN_H

#include <cstddef>
#include <cstdint>

/// Scans a block of grid text 64 bytes at a time with vector instructions: finds where its tokens
/// begin and end (blank, tab, CR, LF, vertical tab and form feed separate them, as for
/// TGridTokenizer) and checks that they are numbers. The kernel is chosen once at run time: AVX2
/// where the processor has it, SSE2 on any other x86-64 processor, and a portable scalar kernel
/// elsewhere; every kernel gives the same results. Internal to the grid reader and the command.
///
/// A block [PtrBegin, PtrEnd) must start at a token boundary: at a blank or at the first
/// character of a token. Nothing outside it is read. BlnLast says that the input ends with the
/// block, so that a token reaching its end is complete; otherwise such a token is cut, and the
/// scan stops at its start, where the caller continues once more text is behind it.
class TTokenScan {
  public:
    enum class EKernel { Scalar, Sse2, Avx2 };

    /// Why a scan stopped.
    enum class EStop {
        Counted,  ///< the requested number of tokens was reached
        Invalid,  ///< CheckNumbers only: the next token is not a number
        Cut,      ///< the next token runs past the end of a block that is not the last
        Exhausted ///< the block holds no further token
    };

    struct TScan {
        EStop Stop;
        /// Complete tokens taken, all numbers for CheckNumbers; for EStop::Invalid also the index
        /// of the invalid token among the tokens of the block.
        std::size_t LngTokens;
        /// Offset in the block where the scan stopped: directly after the last token taken
        /// (Counted), at the start of the invalid or the cut token (Invalid, Cut), or the block's
        /// length (Exhausted). The next block starts here.
        std::size_t LngPos;
    };

    /// Longest block FindTokens takes at once; it scans a longer one up to this length only, and
    /// stops there as at the end of a block that is not the last.
    static constexpr std::size_t MaxFindLength = 0xFFFFFFFFu;

    /// Scans with the best kernel the processor supports.
    TTokenScan();
    /// Scans with Kernel. Fails with "Kernel is not supported by the processor in
    /// TTokenScan::TTokenScan" where IsSupported(Kernel) is false.
    explicit TTokenScan(EKernel Kernel);

    static bool IsSupported(EKernel Kernel);
    /// The kernel the default constructor chooses.
    static EKernel GetBestKernel();
    /// The kernel the grid readers scan with: the one named by the environment variable
    /// VEILGRID_SCAN_KERNEL ("scalar", "sse2" or "avx2"), for diagnosis and for comparing the
    /// kernels on the same input, where the processor supports it; GetBestKernel otherwise.
    /// Read once.
    static EKernel GetChosenKernel();
    static const char* GetKernelName(EKernel Kernel);
    EKernel GetKernel() const { return MbrKernel; }

    /// Takes up to LngMax tokens from the block and checks that each is a number as
    /// TNumberTools::IsNumber sees it; stops before the first that is not. Plain decimals (an
    /// optional minus, digits and at most one point) are checked in bulk; any other token, signs
    /// and exponents, nan and inf included, goes to TNumberTools::IsNumber.
    TScan CheckNumbers(const char* PtrBegin, const char* PtrEnd, bool BlnLast,
                       std::size_t LngMax) const;

    /// Takes up to LngMax tokens from the block without checking them: token i is
    /// [PtrBegin + ArrBegins[i], PtrBegin + ArrEnds[i]) for i below LngTokens. Both arrays hold
    /// LngMax offsets. Stops as CheckNumbers does, never with EStop::Invalid.
    TScan FindTokens(const char* PtrBegin, const char* PtrEnd, bool BlnLast, std::size_t LngMax,
                     std::uint32_t* ArrBegins, std::uint32_t* ArrEnds) const;

    /// The first blank in [PtrBegin, PtrEnd), or PtrEnd when there is none; PtrBegin may lie
    /// anywhere in the text. Text cut directly after that blank splits into blocks that each
    /// start and end at a token boundary, a token lying across the cut going wholly to the block
    /// before it.
    const char* FindBlank(const char* PtrBegin, const char* PtrEnd) const;

  private:
    EKernel MbrKernel;
};

#endif
