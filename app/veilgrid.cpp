// veilgrid: cuts a mask grid to the cells it shares with a source grid and recodes one value.

#include "app/TMaskCommand.h"
#include "app/TProjectionFile.h"
#include "util/TException.h"
#include "util/TOutputFile.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {
const char* const StrUsage =
    "usage: veilgrid mask_file flag_value exclude_value input_map_file output_map_file";

const char* const StrHelp =
    "usage: veilgrid [options] mask_file flag_value exclude_value input_map_file "
    "output_map_file\n"
    "\n"
    "The values come from the mask grid (mask_file); the extent and the cells come from the\n"
    "source grid (input_map_file), whose values are never used.\n"
    "\n"
    "Cuts the mask grid to the cells it shares with the source grid, replaces every mask value\n"
    "equal to flag_value by exclude_value and writes the result over the common cells to\n"
    "output_map_file. Both grids are ArcGIS ASCII grids with the same cell size. A .prj file\n"
    "beside the mask grid, or else beside the source grid, is copied beside the output.\n"
    "\n"
    "Options (only before the operands):\n"
    "  -h, --help   print this help and exit\n"
    "  --version    print the version and exit\n"
    "  --tolerant   also read the header forms other tools write: tags in any letter case,\n"
    "               the lines in any order, xllcenter/yllcenter, equal dx/dy, and no\n"
    "               NODATA_value line (no-data -9999); numbers with a decimal comma (1,5);\n"
    "               cell sizes that differ by at most a millionth count as equal\n"
    "  --nodata V   write V as the no-data value, in place of every cell without data\n"
    "               after the recoding (the mask's no-data value) and of every NaN cell\n"
    "  --progress   show the progress through the mask on standard error\n"
    "  --preview FILE.png\n"
    "               also write a picture of the result: one pixel per cell, or the mean of\n"
    "               a block of cells when the result is larger, coloured from its smallest\n"
    "               to its largest value; no-data is transparent\n"
    "  --preview-size N\n"
    "               the longer side of the picture in pixels at most (default 1024)\n"
    "  --threads N  threads that check the source grid and format the mask's cells, at\n"
    "               most 16 (default: VEILGRID_THREADS, else the cores available)\n"
    "  --           end of the options (for a mask file whose name starts with '-')\n"
    "\n"
    "Exit status: 0 on success (nothing is printed), 1 on failure (one line on standard output).\n"
    "\n"
    "Examples:\n"
    "  veilgrid mask.asc 5 0 source.asc out.asc\n"
    "      the mask's values over the cells it shares with source.asc, 5 replaced by 0\n"
    "  veilgrid --nodata -9999 grid.asc nan nan grid.asc fixed.asc\n"
    "      the whole grid, its nan cells and no-data cells written as -9999\n";

// An operand is a number only when strtod reads all of it.
double ParseOperand(const char* PtrText, const char* PtrMessage) {
    char* PtrEnd = nullptr;
    const double DblValue = std::strtod(PtrText, &PtrEnd);
    if (PtrEnd == PtrText || *PtrEnd != '\0')
        throw TException(std::string(PtrMessage) + PtrText);
    return DblValue;
}

// A thread count is a whole number of at least 1, in decimal digits; beyond the most a run
// uses it means that many.
unsigned ParseThreads(const char* PtrText) {
    unsigned long long LngThreads = 0;
    const char* PtrChar = PtrText;
    for (; *PtrChar >= '0' && *PtrChar <= '9'; ++PtrChar)
        LngThreads = std::min<unsigned long long>(10 * LngThreads + unsigned(*PtrChar - '0'),
                                                  TMaskCommand::MaxThreads);
    if (PtrChar == PtrText || *PtrChar != '\0' || LngThreads == 0)
        throw TException(std::string("Thread count is not a whole number: ") + PtrText);
    return static_cast<unsigned>(LngThreads);
}

// Status 0 only when the text reached standard output (a full device takes none of it).
int Print(const char* PtrText) {
    const bool BlnWritten = std::fputs(PtrText, stdout) >= 0;
    return BlnWritten && std::fflush(stdout) == 0 ? 0 : 1;
}

// Holds a descriptor that is not open with a read-only /dev/null, so that no file the command
// opens takes its number: a name such as /dev/stdout then fails to be written instead of
// writing into an input.
void HoldIfClosed(int IntDescriptor) {
    if (IntDescriptor < 0 || fcntl(IntDescriptor, F_GETFD) >= 0)
        return;
    const int IntNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (IntNull >= 0 && IntNull != IntDescriptor) {
        dup2(IntNull, IntDescriptor);
        close(IntNull);
    }
}

// Ends the run on an interrupt: the temporary files go, then the signal ends the process as it
// would have, so that the caller sees it.
void OnEndingSignal(int IntSignal) {
    TOutputFile::RemoveTemporaryFiles();
    std::signal(IntSignal, SIG_DFL);
    std::raise(IntSignal);
}

void SetUpSignals() {
    // A reader that leaves, or a file size limit, fails a write with a message instead.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    for (const int IntSignal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction Action {};
        // A signal the caller had ignored (nohup) stays ignored.
        if (sigaction(IntSignal, nullptr, &Action) != 0 || Action.sa_handler == SIG_IGN)
            continue;
        Action.sa_handler = OnEndingSignal;
        sigemptyset(&Action.sa_mask);
        Action.sa_flags = 0;
        sigaction(IntSignal, &Action, nullptr);
    }
}

// The value of the option at IntIndex, the next argument whatever it looks like; IntIndex moves
// on to it. An empty value is none.
const char* OptionValue(int IntArgc, char** PtrArgv, int& IntIndex) {
    if (IntIndex + 1 >= IntArgc || PtrArgv[IntIndex + 1][0] == '\0')
        throw TException(std::string("Option needs a value: ") + PtrArgv[IntIndex]);
    return PtrArgv[++IntIndex];
}

// A whole number of at least 1, as the text of --preview-size.
long ParsePreviewSize(const char* PtrText) {
    char* PtrEnd = nullptr;
    errno = 0;
    const long LngSize = std::strtol(PtrText, &PtrEnd, 10);
    // Digits only: no sign, no blanks, nothing left over, nothing beyond a long.
    if (*PtrText < '0' || *PtrText > '9' || *PtrEnd != '\0' || errno == ERANGE || LngSize < 1)
        throw TException(std::string("Preview size is not a whole number of at least 1: ") +
                         PtrText);
    return LngSize;
}

// Options come before the operands: the first argument that is not an option, "-" included, is
// the first operand, and everything after it is an operand too (flag and exclude values such as
// -9999 among them). "--" ends the options. Returns the exit status.
int Run(int IntArgc, char** PtrArgv) {
    TMaskCommand::TArguments Arguments;
    bool BlnPreviewSized = false;
    int IntFirst = 1;
    for (; IntFirst < IntArgc; ++IntFirst) {
        const char* PtrArg = PtrArgv[IntFirst];
        if (PtrArg[0] != '-' || PtrArg[1] == '\0')
            break;
        if (std::strcmp(PtrArg, "--") == 0) {
            ++IntFirst;
            break;
        }
        if (std::strcmp(PtrArg, "-h") == 0 || std::strcmp(PtrArg, "--help") == 0)
            return Print(StrHelp);
        if (std::strcmp(PtrArg, "--version") == 0)
            return Print("veilgrid " VEILGRID_VERSION "\n");
        if (std::strcmp(PtrArg, "--tolerant") == 0)
            Arguments.MbrBlnTolerant = true;
        else if (std::strcmp(PtrArg, "--nodata") == 0) {
            Arguments.MbrBlnNoData = true;
            Arguments.MbrDblNoData = ParseOperand(OptionValue(IntArgc, PtrArgv, IntFirst),
                                                  "No-data value is not a number: ");
        } else if (std::strcmp(PtrArg, "--progress") == 0)
            Arguments.MbrPtrProgress = &std::cerr;
        else if (std::strcmp(PtrArg, "--preview") == 0)
            Arguments.MbrStrPreviewFile = OptionValue(IntArgc, PtrArgv, IntFirst);
        else if (std::strcmp(PtrArg, "--preview-size") == 0) {
            Arguments.MbrLngPreviewSize = ParsePreviewSize(OptionValue(IntArgc, PtrArgv, IntFirst));
            BlnPreviewSized = true;
        } else if (std::strcmp(PtrArg, "--threads") == 0)
            Arguments.MbrIntThreads = ParseThreads(OptionValue(IntArgc, PtrArgv, IntFirst));
        else
            throw TException(std::string("Unknown option: ") + PtrArg);
    }
    // Operands after the fifth are ignored.
    if (IntArgc - IntFirst < 5)
        throw TException(StrUsage);
    char** PtrOperands = PtrArgv + IntFirst;
    Arguments.MbrStrMaskFile = PtrOperands[0];
    Arguments.MbrDblFlag = ParseOperand(PtrOperands[1], "Flag value is not a number: ");
    Arguments.MbrDblExclude = ParseOperand(PtrOperands[2], "Exclude value is not a number: ");
    Arguments.MbrStrSourceFile = PtrOperands[3];
    Arguments.MbrStrOutputFile = PtrOperands[4];
    if (BlnPreviewSized && Arguments.MbrStrPreviewFile.empty())
        throw TException("Option --preview-size needs --preview");
    TMaskCommand::CheckPreview(Arguments);
    HoldIfClosed(TOutputFile::DescriptorNamed(Arguments.MbrStrOutputFile));
    HoldIfClosed(TOutputFile::DescriptorNamed(Arguments.MbrStrPreviewFile));
    // The .prj is read before anything is written, and written together with the grid.
    TProjectionFile Projection(Arguments.MbrStrMaskFile, Arguments.MbrStrSourceFile,
                               Arguments.MbrStrOutputFile, Arguments.MbrBlnTolerant);
    Arguments.MbrPtrProjection = &Projection;
    TMaskCommand::Run(Arguments);
    return 0;
}

// The message on one line: control characters of the names and operands it echoes are written
// as escapes (\n, \t, \xNN).
int Report(const char* PtrMessage) {
    std::string StrLine;
    for (const char* PtrChar = PtrMessage; *PtrChar != '\0'; ++PtrChar) {
        const unsigned char ChrByte = static_cast<unsigned char>(*PtrChar);
        if (ChrByte == '\n') {
            StrLine += "\\n";
        } else if (ChrByte == '\t') {
            StrLine += "\\t";
        } else if (ChrByte < 0x20 || ChrByte == 0x7f) {
            char ArrEscape[5];
            std::snprintf(ArrEscape, sizeof ArrEscape, "\\x%02x", ChrByte);
            StrLine += ArrEscape;
        } else {
            StrLine += static_cast<char>(ChrByte);
        }
    }
    StrLine += '\n';
    std::fputs(StrLine.c_str(), stdout);
    std::fflush(stdout);
    return 1;
}
} // namespace

int main(int IntArgc, char** PtrArgv) {
    // Standard descriptors that are closed are held, so that no file takes their place.
    for (const int IntDescriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        HoldIfClosed(IntDescriptor);
    SetUpSignals();
    try {
        return Run(IntArgc, PtrArgv);
    } catch (const TException& E) {
        return Report(E.what());
    } catch (const std::bad_alloc&) {
        return Report("Out of memory");
    } catch (const std::exception& E) {
        return Report(E.what());
    }
}
