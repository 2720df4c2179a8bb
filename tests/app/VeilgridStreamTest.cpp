// The streaming command where its inputs are pipes: what it waits for and what memory it takes.

#include "app/CommandSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

const std::string StrEndOfFile =
    "Unexpected end of file found in TARCGISFileTools::LoadARCGISFile\n";
const std::string StrInvalidCell =
    "File format error: invalid cell value in TARCGISFileTools::LoadARCGISFile\n";

std::string Header(const std::string& StrCols, const std::string& StrRows) {
    return "ncols " + StrCols + "\nnrows " + StrRows +
           "\nxllcorner 0\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n";
}

// Writes StrText into the FIFO once a reader opened it; then, unless BlnClose, holds it open
// until Release, a pipe that stalls. Release also frees a writer whose reader never came.
class TFifoWriter {
  public:
    TFifoWriter(std::string StrFifo, std::string StrText, bool BlnClose)
        : MbrStrFifo(std::move(StrFifo)), MbrThread([this, StrText, BlnClose] {
              const int IntFd = open(MbrStrFifo.c_str(), O_WRONLY);
              if (IntFd < 0)
                  return;
              [[maybe_unused]] const ssize_t LngWritten =
                  write(IntFd, StrText.data(), StrText.size());
              while (!BlnClose && !MbrBlnReleased.load())
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              close(IntFd);
          }) {}
    ~TFifoWriter() { Release(); }
    void Release() {
        if (!MbrThread.joinable())
            return;
        MbrBlnReleased.store(true);
        // A writer still waiting for its reader is let through by one that opens without waiting.
        const int IntRelease = open(MbrStrFifo.c_str(), O_RDONLY | O_NONBLOCK);
        MbrThread.join();
        if (IntRelease >= 0)
            close(IntRelease);
    }

  private:
    std::string MbrStrFifo;
    std::atomic<bool> MbrBlnReleased{false};
    std::thread MbrThread;
};

// The peak resident memory of the command itself, in KiB, as its kernel records it since it
// started (VmHWM), with its output: the command's only output, the message of a failure, goes into
// a pipe filled up beforehand, so it stops there, its work done, until the peak is read. A child's
// ru_maxrss would include the test process it was forked from. Returns -1 when the command did not
// stop at its message.
TRun RunStoppedAtItsMessage(const std::vector<std::string>& VecOperands) {
    std::vector<char*> VecArgs;
    VecArgs.push_back(const_cast<char*>(VEILGRID_EXE));
    for (const auto& StrOperand : VecOperands)
        VecArgs.push_back(const_cast<char*>(StrOperand.c_str()));
    VecArgs.push_back(nullptr);
    int IntPipe[2];
    if (pipe(IntPipe) != 0)
        return {-1, "pipe failed", -1};
    const int IntFlags = fcntl(IntPipe[1], F_GETFL);
    fcntl(IntPipe[1], F_SETFL, IntFlags | O_NONBLOCK);
    const std::string StrFiller(4096, '.');
    std::size_t LngFiller = 0;
    for (ssize_t LngWritten = 0;
         (LngWritten = write(IntPipe[1], StrFiller.data(), StrFiller.size())) > 0;)
        LngFiller += static_cast<std::size_t>(LngWritten);
    fcntl(IntPipe[1], F_SETFL, IntFlags);
    const pid_t IntPid = fork();
    if (IntPid == 0) {
        dup2(IntPipe[1], STDOUT_FILENO);
        dup2(IntPipe[1], STDERR_FILENO);
        close(IntPipe[0]);
        close(IntPipe[1]);
        StartLikeAShell();
        alarm(20);
        execv(VEILGRID_EXE, VecArgs.data());
        _exit(127);
    }
    close(IntPipe[1]);
    // Waits until the command blocks in its write, then reads its peak.
    long LngPeakKb = -1;
    const std::string StrProc = "/proc/" + std::to_string(IntPid);
    for (int IntTry = 0; IntTry < 20000 && LngPeakKb < 0; ++IntTry) {
        std::ifstream InSyscall(StrProc + "/syscall");
        if (!InSyscall)
            break;
        // A running command shows "running" here, a blocked one its call's number.
        std::string StrCall;
        InSyscall >> StrCall;
        if (StrCall == std::to_string(SYS_write)) {
            std::ifstream InStatus(StrProc + "/status");
            for (std::string StrLine; std::getline(InStatus, StrLine);)
                if (StrLine.rfind("VmHWM:", 0) == 0)
                    LngPeakKb = std::stol(StrLine.substr(6));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::string StrOutput;
    char ChrBuffer[4096];
    for (ssize_t LngRead = 0; (LngRead = read(IntPipe[0], ChrBuffer, sizeof ChrBuffer)) > 0;)
        StrOutput.append(ChrBuffer, static_cast<std::size_t>(LngRead));
    close(IntPipe[0]);
    int IntWait = 0;
    waitpid(IntPid, &IntWait, 0);
    return {WIFEXITED(IntWait) ? WEXITSTATUS(IntWait) : 128 + WTERMSIG(IntWait),
            StrOutput.substr(std::min(LngFiller, StrOutput.size())), LngPeakKb};
}

class VeilgridStream : public TCommandTest {
  protected:
    void SetUp() override {
        TCommandTest::SetUp();
        // For the test's own writers into FIFOs whose reader may be gone; the commands it starts
        // get the action a shell gives them (StartLikeAShell).
        MbrPtrOldPipe = std::signal(SIGPIPE, SIG_IGN);
    }
    void TearDown() override {
        std::signal(SIGPIPE, MbrPtrOldPipe);
        TCommandTest::TearDown();
    }
    std::string Fifo(const std::string& StrName) {
        const std::string StrPath = Path(StrName);
        EXPECT_EQ(mkfifo(StrPath.c_str(), 0600), 0);
        return StrPath;
    }
    // The command, ended by an alarm should it hang, so that a hang fails the test.
    static TRun RunBounded(const std::vector<std::string>& VecOperands) {
        return RunCommand(VecOperands, [] { alarm(20); });
    }

    void (*MbrPtrOldPipe)(int) = nullptr;
};

// A failing mask is reported at once, though the source blocks: a FIFO that no one writes, or a
// pipe that gave its header and stalls.
TEST_F(VeilgridStream, FailingMaskDoesNotWaitForASourceThatBlocks) {
    WriteFile(Path("bad.asc"), Header("2", "2") + "1 2\n3 x\n");
    WriteFile(Path("short.asc"), Header("2", "2") + "1 2\n3\n");
    const std::string StrWaiting = Fifo("waiting.pipe");
    const std::string StrStalling = Fifo("stalling.pipe");
    const struct {
        const char* PtrMask;
        const char* PtrSource;
        const std::string* PtrMessage;
    } Cases[] = {
        {"bad.asc", "waiting.pipe", &StrInvalidCell},
        {"short.asc", "waiting.pipe", &StrEndOfFile},
        {"bad.asc", "stalling.pipe", &StrInvalidCell},
        {"short.asc", "stalling.pipe", &StrEndOfFile},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string(Case.PtrMask) + " with " + Case.PtrSource);
        std::unique_ptr<TFifoWriter> PtrWriter;
        if (std::string(Case.PtrSource) == "stalling.pipe")
            PtrWriter =
                std::make_unique<TFifoWriter>(StrStalling, Header("2", "2") + "1 2\n", false);
        const auto TimStart = std::chrono::steady_clock::now();
        const TRun Run =
            RunBounded({Path(Case.PtrMask), "1", "0", Path(Case.PtrSource), Path("out.asc")});
        const auto TimTaken = std::chrono::steady_clock::now() - TimStart;
        if (PtrWriter)
            PtrWriter->Release();
        EXPECT_EQ(Run.StrOutput, *Case.PtrMessage);
        EXPECT_EQ(Run.IntStatus, 1);
        EXPECT_LT(TimTaken, std::chrono::seconds(15));
    }
    EXPECT_EQ(Files(),
              (std::vector<std::string>{"bad.asc", "short.asc", "stalling.pipe", "waiting.pipe"}));
}

// A source that gives its grid late still gives the result.
TEST_F(VeilgridStream, SourceThroughAPipeGivesTheResult) {
    const std::string StrGrid = Header("2", "2") + "1 2\n3 4\n";
    WriteFile(Path("mask.asc"), StrGrid);
    const std::string StrSource = Fifo("source.pipe");
    TFifoWriter Writer(StrSource, StrGrid, true);
    const TRun Run = RunBounded({Path("mask.asc"), "1", "0", StrSource, Path("out.asc")});
    Writer.Release();
    EXPECT_EQ(Run.StrOutput, "");
    EXPECT_EQ(Run.IntStatus, 0);
    EXPECT_EQ(ReadFile(Path("out.asc")), "ncols 2\nnrows 2\nxllcorner        0\nyllcorner        "
                                         "0\ncellsize 1\nNODATA_value -9999\n0 2 \n3 4 \n");
}

// Memory follows the values present: a header claiming a hundred million columns over ten values,
// both grids through pipes, fails at the end of its values without taking what it claims. The
// bound is 64 MiB and twice the longest token.
TEST_F(VeilgridStream, ClaimedRowsThroughTwoPipesTakeNoMemory) {
    const std::string StrText = Header("100000000", "1") + "1 2 3 4 5 6 7 8 9 10\n";
    const std::string StrMask = Fifo("mask.pipe");
    const std::string StrSource = Fifo("source.pipe");
    TFifoWriter MaskWriter(StrMask, StrText, true);
    TFifoWriter SourceWriter(StrSource, StrText, true);
    const TRun Run = RunStoppedAtItsMessage({StrMask, "1", "0", StrSource, Path("out.asc")});
    MaskWriter.Release();
    SourceWriter.Release();
    EXPECT_EQ(Run.StrOutput, StrEndOfFile);
    EXPECT_EQ(Run.IntStatus, 1);
    const long LngLongestToken = 9;
    if (Run.LngMaxRssKb < 0)
        GTEST_SKIP() << "this system does not show what call a process waits in";
    EXPECT_LE(Run.LngMaxRssKb, 64 * 1024 + 2 * LngLongestToken / 1024);
    EXPECT_EQ(Files(), (std::vector<std::string>{"mask.pipe", "source.pipe"}));
}

} // namespace
