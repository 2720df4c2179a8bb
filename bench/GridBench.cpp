// Grid reading and writing against bare std::from_chars and std::to_chars passes over the same
// text and values in the same run. Inputs are generated in memory: an N x N grid of cells with
// two decimals, like an elevation model.

#include "grid/TARCGISFileTools.h"
#include "model/TMap.h"
#include "ops/TMapTools.h"
#include "util/TGzipWriter.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <streambuf>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Builds the text of an ASCII grid: six header lines, then LngSize rows of LngSize cells. The
// generator has the fixed seed 42, so every benchmark and every run parses the same text. Each
// cell is "%.2f " of a draw from 0 to 400000 divided by 100, so 123456 becomes "1234.56 ", and
// each row ends in a space and then a newline. Side 500 gives 250,000 cells.
std::string GridText(long LngSize) {
    std::mt19937 Generator(42);
    std::uniform_int_distribution<int> Pick(0, 400000);
    std::string StrText = "ncols " + std::to_string(LngSize) + "\nnrows " +
                          std::to_string(LngSize) +
                          "\nxllcorner 500000\nyllcorner 4100000\ncellsize 10\n"
                          "NODATA_value -9999\n";
    char ArrValue[64];
    for (long LngY = 0; LngY < LngSize; ++LngY) {
        for (long LngX = 0; LngX < LngSize; ++LngX) {
            // Each cell is at most "4000.00 ", eight characters, so the 64-byte buffer always fits
            // and IntLength is the exact count to append.
            const int IntLength =
                std::snprintf(ArrValue, sizeof ArrValue, "%.2f ", Pick(Generator) / 100.0);
            StrText.append(ArrValue, static_cast<std::size_t>(IntLength));
        }
        StrText += '\n';
    }
    return StrText;
}

// Reads the text in place, without the copy an istringstream makes; it cannot seek.
class TMemoryBuffer : public std::streambuf {
  public:
    // setg takes char*, which is why the const is cast away. The get area points into StrText, so
    // the string must outlive the buffer.
    explicit TMemoryBuffer(const std::string& StrText) {
        char* PtrBegin = const_cast<char*>(StrText.data());
        setg(PtrBegin, PtrBegin, PtrBegin + StrText.size());
    }
};

// Takes everything written and keeps only its size.
class TCountingBuffer : public std::streambuf {
  public:
    std::size_t Count = 0;

  protected:
    // Bulk writes are counted and discarded, so the write benchmarks time formatting alone,
    // without storage.
    std::streamsize xsputn(const char*, std::streamsize LngCount) override {
        Count += static_cast<std::size_t>(LngCount);
        return LngCount;
    }
    // No put area is ever set, so every single character written, such as a separator, comes
    // through here.
    int_type overflow(int_type IntChar) override {
        ++Count;
        return IntChar;
    }
};

// The map of the grid text.
std::unique_ptr<TMap> LoadMap(const std::string& StrText) {
    // Gives the write benchmarks their map, built once outside the timed loop.
    TMemoryBuffer Source(StrText);
    std::istream In(&Source);
    return std::unique_ptr<TMap>(TARCGISFileTools::LoadARCGISFile(In));
}

void BM_FromCharsBaseline(benchmark::State& State) {
    const std::string StrText = GridText(State.range(0));
    // The offset just past the header's "NODATA_value -9999\n" line; 6 is the length of "-9999\n".
    // Body values are never negative, so the first match is the header's.
    const std::size_t LngBody = StrText.find("-9999\n") + 6;
    for (auto _ : State) {
        std::vector<double> VecCells;
        // Reserving all N x N cells keeps push_back from reallocating inside the timed loop.
        VecCells.reserve(static_cast<std::size_t>(State.range(0) * State.range(0)));
        const char* PtrPos = StrText.data() + LngBody;
        const char* PtrEnd = StrText.data() + StrText.size();
        for (;;) {
            // Spaces and newlines are the only separators GridText emits.
            while (PtrPos < PtrEnd && (*PtrPos == ' ' || *PtrPos == '\n'))
                ++PtrPos;
            if (PtrPos == PtrEnd)
                break;
            double DblValue = 0;
            PtrPos = std::from_chars(PtrPos, PtrEnd, DblValue).ptr;
            VecCells.push_back(DblValue);
        }
        benchmark::DoNotOptimize(VecCells.data());
    }
    // The rate counts the whole text, header included, like the loader cases.
    State.SetBytesProcessed(static_cast<long>(State.iterations() * StrText.size()));
}

void BM_LoadARCGISFile(benchmark::State& State) {
    const std::string StrText = GridText(State.range(0));
    for (auto _ : State) {
        // The buffer and stream are rebuilt each iteration, because reading consumes the get area.
        TMemoryBuffer Buffer(StrText);
        std::istream In(&Buffer);
        std::unique_ptr<TMap> PtrMap(TARCGISFileTools::LoadARCGISFile(In));
        benchmark::DoNotOptimize(PtrMap.get());
    }
    State.SetBytesProcessed(static_cast<long>(State.iterations() * StrText.size()));
}

void BM_LoadARCGISFileByName(benchmark::State& State) {
    const std::string StrText = GridText(State.range(0));
    // The process id keeps runs that happen at the same time from sharing a file.
    const std::string StrFile =
        (std::filesystem::temp_directory_path() / ("veilgrid-bench-" + std::to_string(getpid())))
            .string();
    // The temporary stream is flushed and closed at the end of this statement, before timing
    // starts.
    std::ofstream(StrFile, std::ios::binary) << StrText;
    for (auto _ : State) {
        std::unique_ptr<TMap> PtrMap(TARCGISFileTools::LoadARCGISFile(StrFile));
        benchmark::DoNotOptimize(PtrMap.get());
    }
    std::remove(StrFile.c_str());
    State.SetBytesProcessed(static_cast<long>(State.iterations() * StrText.size()));
}

// The same file gzip-compressed, as the compressing writer gives it: decompression and reading
// together, beside BM_LoadARCGISFileByName.
void BM_LoadARCGISFileCompressed(benchmark::State& State) {
    const std::string StrText = GridText(State.range(0));
    const std::string StrFile =
        (std::filesystem::temp_directory_path() / ("veilgrid-bench-" + std::to_string(getpid())))
            .string();
    {
        // The block destroys Writer and Sink, closing the file, before the timed loop opens it by
        // name.
        std::filebuf Sink;
        Sink.open(StrFile, std::ios::out | std::ios::binary);
        TGzipWriter Writer(&Sink);
        std::ostream(&Writer) << StrText;
        Writer.Finish();
    }
    for (auto _ : State) {
        std::unique_ptr<TMap> PtrMap(TARCGISFileTools::LoadARCGISFile(StrFile));
        benchmark::DoNotOptimize(PtrMap.get());
    }
    std::remove(StrFile.c_str());
    // The rate uses the uncompressed text size, so it can be compared directly with
    // BM_LoadARCGISFileByName.
    State.SetBytesProcessed(static_cast<long>(State.iterations() * StrText.size()));
}

// The floor for writing: shortest-form to_chars into a 64 KiB block that is handed to the counting
// sink in pieces.
void BM_ToCharsBaseline(benchmark::State& State) {
    const std::string StrText = GridText(State.range(0));
    const std::unique_ptr<TMap> PtrMap = LoadMap(StrText);
    for (auto _ : State) {
        TCountingBuffer Sink;
        char ArrBlock[1 << 16];
        char* PtrPos = ArrBlock;
        for (long LngY = 0; LngY < PtrMap->GetYDim(); ++LngY) {
            const double* PtrRow = PtrMap->GetRowData(LngY);
            for (long LngX = 0; LngX < PtrMap->GetXDim(); ++LngX) {
                PtrPos = std::to_chars(PtrPos, ArrBlock + sizeof ArrBlock, PtrRow[LngX]).ptr;
                *PtrPos++ = ' ';
                // Flushes once fewer than 40 bytes remain, which leaves room for the longest
                // shortest-form double, its space and a newline.
                if (PtrPos > ArrBlock + sizeof ArrBlock - 40) {
                    Sink.sputn(ArrBlock, PtrPos - ArrBlock);
                    PtrPos = ArrBlock;
                }
            }
            *PtrPos++ = '\n';
        }
        // Hands over the partly filled last block.
        Sink.sputn(ArrBlock, PtrPos - ArrBlock);
        benchmark::DoNotOptimize(Sink.Count);
    }
}

void BM_WriteARCGISFile(benchmark::State& State) {
    const std::string StrText = GridText(State.range(0));
    const std::unique_ptr<TMap> PtrMap = LoadMap(StrText);
    for (auto _ : State) {
        TCountingBuffer Sink;
        // Writes go to the counting sink rather than a file, so disk time is left out.
        std::ostream Out(&Sink);
        TARCGISFileTools::WriteARCGISFile(PtrMap.get(), Out);
        benchmark::DoNotOptimize(Sink.Count);
    }
}

// Writing through the compressing writer with its default workers, beside BM_WriteARCGISFile;
// bytes are those of the grid text.
void BM_WriteARCGISFileCompressed(benchmark::State& State) {
    const std::string StrText = GridText(State.range(0));
    const std::unique_ptr<TMap> PtrMap = LoadMap(StrText);
    for (auto _ : State) {
        TCountingBuffer Sink;
        TGzipWriter Writer(&Sink);
        std::ostream Out(&Writer);
        TARCGISFileTools::WriteARCGISFile(PtrMap.get(), Out);
        // Finish runs inside the timed loop, so the writer's closing work is timed before Count is
        // read.
        Writer.Finish();
        benchmark::DoNotOptimize(Sink.Count);
    }
    State.SetBytesProcessed(static_cast<long>(State.iterations() * StrText.size()));
}

void BM_WriteARCGISFileByName(benchmark::State& State) {
    const std::string StrText = GridText(State.range(0));
    const std::unique_ptr<TMap> PtrMap = LoadMap(StrText);
    const std::string StrFile =
        (std::filesystem::temp_directory_path() / ("veilgrid-bench-" + std::to_string(getpid())))
            .string();
    // Each iteration rewrites the same file by name, so file creation and commit are part of the
    // time.
    for (auto _ : State)
        TARCGISFileTools::WriteARCGISFile(PtrMap.get(), StrFile);
    std::remove(StrFile.c_str());
}

} // namespace

// Each case runs at sides 500 and 2000, that is 250,000 and 4,000,000 cells, reported in
// milliseconds.
BENCHMARK(BM_FromCharsBaseline)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadARCGISFile)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadARCGISFileByName)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadARCGISFileCompressed)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToCharsBaseline)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteARCGISFile)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteARCGISFileCompressed)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteARCGISFileByName)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
