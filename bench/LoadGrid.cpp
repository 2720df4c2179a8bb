// Loads a grid with the library's reader in a fresh process and prints the wall time it took,
// the cells and the MB/s of the file, for bench/run_command.sh to compare builds with.

#include "grid/TARCGISFileTools.h"
#include "model/TMap.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>

int main(int IntArgc, char** PtrArgv) {
    if (IntArgc != 2) {
        std::fputs("usage: veilgrid_load grid_file\n", stderr);
        return 2;
    }
    try {
        const auto TimBegin = std::chrono::steady_clock::now();
        const std::unique_ptr<TMap> PtrMap(TARCGISFileTools::LoadARCGISFile(PtrArgv[1]));
        const double DblSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - TimBegin).count();
        const double DblBytes = static_cast<double>(std::filesystem::file_size(PtrArgv[1]));
        std::printf("%.4f s %ld cells %.0f MB/s\n", DblSeconds,
                    PtrMap->GetXDim() * PtrMap->GetYDim(), DblBytes / 1e6 / DblSeconds);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s\n", E.what());
        return 1;
    }
    return 0;
}
