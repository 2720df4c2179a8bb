// The streaming command where its inputs are pipes: what it waits for and what memory it takes.

#include "app/CommandSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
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

class VeilgridStream : public TCommandTest {
  protected:
    void SetUp() override {
        TCommandTest::SetUp();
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
    const TRun Run = RunBounded({StrMask, "1", "0", StrSource, Path("out.asc")});
    MaskWriter.Release();
    SourceWriter.Release();
    EXPECT_EQ(Run.StrOutput, StrEndOfFile);
    EXPECT_EQ(Run.IntStatus, 1);
    const long LngLongestToken = 9;
    EXPECT_LE(Run.LngMaxRssKb, 64 * 1024 + 2 * LngLongestToken / 1024);
    EXPECT_EQ(Files(), (std::vector<std::string>{"mask.pipe", "source.pipe"}));
}

} // namespace
