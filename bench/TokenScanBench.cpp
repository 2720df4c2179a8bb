// The check of a grid body, every cell present and a number, by the block scanner with each kernel
// against the tokenizer's token-by-token loop (TGridTokenizer::Next and TNumberTools::IsNumber),
// on the same text in the same run. Both take the text in blocks of 256 KiB copied into a buffer
// of their own, as from a file. Bytes processed are the body's, so the rate is in bytes of text.

#include "grid/TGridTokenizer.h"
#include "grid/TTokenScan.h"
#include "util/TNumberTools.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <streambuf>
#include <string>
#include <vector>

namespace {

constexpr long KLngSide = 2000;
constexpr std::size_t KSizBlock = std::size_t(1) << 18;

enum : long { KindClassCodes = 0, KindDecimals = 1 };

// A body of KLngSide x KLngSide cells: class codes with some no-data cells ("3 0 7 -9999 "), or
// two-place decimals like an elevation model.
const std::string& BodyText(long LngKind) {
    static std::string ArrTexts[2];
    std::string& StrText = ArrTexts[LngKind];
    if (!StrText.empty())
        return StrText;
    std::mt19937 Random(42);
    std::uniform_int_distribution<int> PickCode(0, 10);
    std::uniform_int_distribution<int> PickCents(0, 400000);
    char ArrValue[32];
    for (long LngY = 0; LngY < KLngSide; ++LngY) {
        for (long LngX = 0; LngX < KLngSide; ++LngX) {
            int IntLength = 0;
            if (LngKind == KindClassCodes) {
                const int IntCode = PickCode(Random);
                IntLength = std::snprintf(ArrValue, sizeof ArrValue, "%d ",
                                          IntCode == 10 ? -9999 : IntCode);
            } else {
                IntLength =
                    std::snprintf(ArrValue, sizeof ArrValue, "%.2f ", PickCents(Random) / 100.0);
            }
            StrText.append(ArrValue, static_cast<std::size_t>(IntLength));
        }
        StrText += '\n';
    }
    return StrText;
}

const char* KindName(long LngKind) {
    return LngKind == KindClassCodes ? "class codes" : "decimals";
}

// Hands the text out in place; it cannot seek, so the tokenizer copies it block by block.
class TMemoryBuffer : public std::streambuf {
  public:
    explicit TMemoryBuffer(const std::string& StrText) {
        char* PtrBegin = const_cast<char*>(StrText.data());
        setg(PtrBegin, PtrBegin, PtrBegin + StrText.size());
    }
};

void BM_CheckBodyTokenizer(benchmark::State& State) {
    const std::string& StrText = BodyText(State.range(0));
    const unsigned long long LngCells = KLngSide * KLngSide;
    for (auto _ : State) {
        TMemoryBuffer Buffer(StrText);
        TGridTokenizer Tokenizer(&Buffer);
        unsigned long long LngValid = 0;
        for (unsigned long long LngI = 0; LngI < LngCells; ++LngI) {
            const char* PtrBegin = nullptr;
            const char* PtrEnd = nullptr;
            if (Tokenizer.Next(PtrBegin, PtrEnd) == TGridTokenizer::EToken::Token &&
                TNumberTools::IsNumber(PtrBegin, PtrEnd))
                ++LngValid;
        }
        if (LngValid != LngCells)
            State.SkipWithError("invalid cell");
        benchmark::DoNotOptimize(LngValid);
    }
    State.SetLabel(KindName(State.range(0)));
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * StrText.size()));
}

// The kernel a scanning case runs, named in its label; false, and the case skipped, where the
// processor lacks it.
bool TakeKernel(benchmark::State& State, TTokenScan::EKernel& Kernel) {
    Kernel = static_cast<TTokenScan::EKernel>(State.range(1));
    State.SetLabel(std::string(KindName(State.range(0))) + ", " +
                   TTokenScan::GetKernelName(Kernel));
    if (TTokenScan::IsSupported(Kernel))
        return true;
    State.SkipWithError("kernel not supported by this processor");
    return false;
}

void BM_CheckBodyScan(benchmark::State& State) {
    TTokenScan::EKernel Kernel{};
    if (!TakeKernel(State, Kernel))
        return;
    const TTokenScan Scan(Kernel);
    const std::string& StrText = BodyText(State.range(0));
    const std::size_t LngCells = KLngSide * KLngSide;
    std::vector<char> VecBuffer(KSizBlock);
    for (auto _ : State) {
        std::size_t LngRead = 0;
        std::size_t LngKept = 0;
        std::size_t LngValid = 0;
        for (;;) {
            // The cut token moves to the buffer's start and the next block goes behind it.
            const std::size_t LngMore = std::min(KSizBlock - LngKept, StrText.size() - LngRead);
            std::memcpy(VecBuffer.data() + LngKept, StrText.data() + LngRead, LngMore);
            LngRead += LngMore;
            const std::size_t LngFilled = LngKept + LngMore;
            const TTokenScan::TScan Result =
                Scan.CheckNumbers(VecBuffer.data(), VecBuffer.data() + LngFilled,
                                  LngRead == StrText.size(), LngCells - LngValid);
            LngValid += Result.LngTokens;
            if (Result.Stop == TTokenScan::EStop::Counted ||
                Result.Stop == TTokenScan::EStop::Invalid || LngRead == StrText.size())
                break;
            LngKept = LngFilled - Result.LngPos;
            std::memmove(VecBuffer.data(), VecBuffer.data() + Result.LngPos, LngKept);
        }
        if (LngValid != LngCells)
            State.SkipWithError("invalid cell");
        benchmark::DoNotOptimize(LngValid);
    }
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * StrText.size()));
}

// Token boundaries alone, a row's worth at a time, as a row reader streaming the mask needs them.
void BM_FindRowTokensScan(benchmark::State& State) {
    TTokenScan::EKernel Kernel{};
    if (!TakeKernel(State, Kernel))
        return;
    const TTokenScan Scan(Kernel);
    const std::string& StrText = BodyText(State.range(0));
    std::vector<std::uint32_t> VecBegins(KLngSide);
    std::vector<std::uint32_t> VecEnds(KLngSide);
    for (auto _ : State) {
        std::size_t LngFound = 0;
        const char* PtrPos = StrText.data();
        const char* PtrEnd = StrText.data() + StrText.size();
        for (long LngY = 0; LngY < KLngSide; ++LngY) {
            const TTokenScan::TScan Result =
                Scan.FindTokens(PtrPos, PtrEnd, true, KLngSide, VecBegins.data(), VecEnds.data());
            LngFound += Result.LngTokens;
            PtrPos += Result.LngPos;
        }
        benchmark::DoNotOptimize(LngFound);
    }
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * StrText.size()));
}

void BM_FindRowTokensTokenizer(benchmark::State& State) {
    const std::string& StrText = BodyText(State.range(0));
    for (auto _ : State) {
        TMemoryBuffer Buffer(StrText);
        TGridTokenizer Tokenizer(&Buffer);
        std::size_t LngLength = 0;
        for (long LngI = 0; LngI < KLngSide * KLngSide; ++LngI) {
            const char* PtrBegin = nullptr;
            const char* PtrEnd = nullptr;
            if (Tokenizer.Next(PtrBegin, PtrEnd) == TGridTokenizer::EToken::Token)
                LngLength += static_cast<std::size_t>(PtrEnd - PtrBegin);
        }
        benchmark::DoNotOptimize(LngLength);
    }
    State.SetLabel(KindName(State.range(0)));
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * StrText.size()));
}

void KernelArgs(benchmark::internal::Benchmark* PtrBench) {
    for (const long LngKind : {KindClassCodes, KindDecimals})
        for (const TTokenScan::EKernel Kernel :
             {TTokenScan::EKernel::Scalar, TTokenScan::EKernel::Sse2, TTokenScan::EKernel::Avx2})
            PtrBench->Args({LngKind, static_cast<long>(Kernel)});
}

} // namespace

BENCHMARK(BM_CheckBodyTokenizer)
    ->Arg(KindClassCodes)
    ->Arg(KindDecimals)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckBodyScan)->Apply(KernelArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindRowTokensTokenizer)
    ->Arg(KindClassCodes)
    ->Arg(KindDecimals)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindRowTokensScan)->Apply(KernelArgs)->Unit(benchmark::kMillisecond);
