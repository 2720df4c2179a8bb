// The command's output meets the user's shell and file system: descriptors given by name,
// links in shared folders, projections, pipes that close, file size limits and signals. Each
// mechanism is real: a shell's redirections and limits, a FIFO, a signal sent to the running
// command.

#include "app/CommandSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace {

// The mask, also used as the source: with flag 5 and exclude 0 each cell holding 5 comes out as 0,
// so "5 1 5 / 2 5 3" becomes "0 1 0 / 2 0 3" in StrResult.
const std::string StrMask = "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
                            "NODATA_value -9999\n5 1 5\n2 5 3\n";
// The expected grid, byte for byte: the corners are padded and each row ends with a space before
// its newline.
const std::string StrResult = "ncols 3\nnrows 2\nxllcorner        0\nyllcorner        0\n"
                              "cellsize 1\nNODATA_value -9999\n0 1 0 \n2 0 3 \n";

// A grid whose written form (some 1 MB) is larger than any pipe's buffer.
std::string LargeGrid() {
    // 500 by 500 cells, 250000 tokens of "1.5 " at four bytes each, so about 1,000,000 bytes
    // follow the header, all on one line.
    std::string StrText = "ncols 500\nnrows 500\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
                          "NODATA_value -9999\n";
    for (int IntI = 0; IntI < 250000; ++IntI)
        StrText += "1.5 ";
    return StrText + "\n";
}

class VeilgridOutput : public TCommandTest {
  protected:
    // Every test starts with m.asc and its projection m.prj, which is why each Files() listing
    // below names both.
    void SetUp() override {
        TCommandTest::SetUp();
        WriteFile(Path("m.asc"), StrMask);
        WriteFile(Path("m.prj"), "PROJCS[\"m\"]\n");
    }
};

// The scripts start the command as "$0" with mask m.asc, flag 5, exclude 0, source m.asc and a
// descriptor name as output; the shell's redirections decide where that descriptor leads, so f
// must hold exactly the shell's own text around the result.
TEST_F(VeilgridOutput, DescriptorNamesAreWrittenThroughTheirDescriptor) {
    // Each script leaves its result in the file "f"; the mask has a .prj, which never goes
    // beside a descriptor.
    struct TCase {
        const char* PtrName;
        const char* PtrScript;
        std::string StrFile;
    };
    const TCase Cases[] = {
        {"appended to", "echo old > f; \"$0\" m.asc 5 0 m.asc /dev/stdout >> f",
         "old\n" + StrResult},
        {"between two writes of the shell",
         "{ echo A; \"$0\" m.asc 5 0 m.asc /dev/stdout; echo B; } > f", "A\n" + StrResult + "B\n"},
        {"a descriptor of its own", "\"$0\" m.asc 5 0 m.asc /dev/fd/3 3> f", StrResult},
        {"through /proc", "echo old > f; \"$0\" m.asc 5 0 m.asc /proc/self/fd/4 4>> f",
         "old\n" + StrResult},
        {"standard error", "\"$0\" m.asc 5 0 m.asc /dev/stderr 2> f", StrResult},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.PtrName);
        const TRun Run = RunShell(Case.PtrScript);
        EXPECT_EQ(Run.StrOutput, "");
        EXPECT_EQ(Run.IntStatus, 0);
        EXPECT_EQ(ReadFile(Path("f")), Case.StrFile);
        // Only f besides the inputs: no projection was copied next to the descriptor's name.
        EXPECT_EQ(Files(), (std::vector<std::string>{"f", "m.asc", "m.prj"}));
        fs::remove(Path("f"));
    }

    // A name of no open descriptor writes nothing, least of all into a file the command reads.
    const TRun Closed = RunShell("\"$0\" m.asc 5 0 m.asc /dev/stdout >&-");
    EXPECT_EQ(Closed.IntStatus, 1);
    // The shell closes descriptor 3 before starting the command, so /dev/fd/3 cannot be opened.
    const TRun NotOpen = RunShell("exec 3>&-; \"$0\" m.asc 5 0 m.asc /dev/fd/3");
    EXPECT_EQ(NotOpen.StrOutput, "Unable to open file /dev/fd/3\n");
    EXPECT_EQ(NotOpen.IntStatus, 1);
    // Both failures leave the mask, which is also the source, unchanged.
    EXPECT_EQ(ReadFile(Path("m.asc")), StrMask);
    EXPECT_EQ(Files(), (std::vector<std::string>{"m.asc", "m.prj"}));
}

TEST_F(VeilgridOutput, LinksInSharedFoldersAreFollowedOnlyByTheKernelsRule) {
    // A link of another user can only be made by the superuser.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to give a link to the user nobody";
    // The user nobody on common Linux systems, given as the owner of the folder or the link.
    const uid_t IntNobody = 65534;
    struct TCase {
        const char* PtrName;
        mode_t IntFolderMode;
        uid_t IntFolderOwner;
        uid_t IntLinkOwner;
        bool BlnFollowed;
    };
    // These follow the Linux rule for protected symlinks: in a sticky world-writable folder a link
    // is followed only when its owner is the follower or the folder's owner.
    const TCase Cases[] = {
        {"another user's link in a shared sticky folder", 01777, 0, IntNobody, false},
        {"own link in a shared sticky folder", 01777, 0, 0, true},
        {"the folder owner's link", 01777, IntNobody, IntNobody, true},
        {"another user's link in a folder without the sticky bit", 0777, 0, IntNobody, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.PtrName);
        const std::string StrVictim = Path("victim.asc");
        WriteFile(StrVictim, "precious\n");
        fs::create_directory(Path("shared"));
        ASSERT_EQ(chmod(Path("shared").c_str(), Case.IntFolderMode), 0);
        // The group is 0 in every case; only the owner varies.
        ASSERT_EQ(chown(Path("shared").c_str(), Case.IntFolderOwner, 0), 0);
        const std::string StrLink = Path("shared/out.asc");
        fs::create_symlink(StrVictim, StrLink);
        // lchown changes the link itself, not the victim it points to.
        ASSERT_EQ(lchown(StrLink.c_str(), Case.IntLinkOwner, 0), 0);
        const TRun Run = RunCommand({Path("m.asc"), "5", "0", Path("m.asc"), StrLink});
        if (Case.BlnFollowed) {
            EXPECT_EQ(Run.StrOutput, "");
            EXPECT_EQ(Run.IntStatus, 0);
            EXPECT_EQ(ReadFile(StrVictim), StrResult);
            // The result went through the link into the victim, and the link is still a link.
            EXPECT_TRUE(fs::is_symlink(StrLink));
        } else {
            EXPECT_EQ(Run.StrOutput, "Unable to open file " + StrLink + "\n");
            EXPECT_EQ(Run.IntStatus, 1);
            EXPECT_EQ(ReadFile(StrVictim), "precious\n");
            // The refused link is still the folder's first entry, so nothing replaced it.
            EXPECT_EQ(fs::directory_iterator(Path("shared"))->path().filename(), "out.asc");
        }
        fs::remove_all(Path("shared"));
    }
}

TEST_F(VeilgridOutput, OutputNamedLikeItsProjectionIsTheGrid) {
    const TRun Run = RunCommand({Path("m.asc"), "5", "0", Path("m.asc"), Path("result.prj")});
    EXPECT_EQ(Run.IntStatus, 0);
    // A name ending in .prj still receives the grid, not a copy of the mask's projection.
    EXPECT_EQ(ReadFile(Path("result.prj")), StrResult);
}

TEST_F(VeilgridOutput, ProjectionFailureLeavesNoOutput) {
    // The old output and its .prj stay as they were, whatever fails; nothing hangs or grows.
    const std::string StrOut = Path("out.asc");
    const std::string StrPrj = Path("m.prj");
    struct TCase {
        const char* PtrName;
        std::function<void()> FncPrepare;
        std::string StrExpected;
    };
    const TCase Cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(StrPrj.c_str(), 0600), 0); },
         "Unable to read file " + StrPrj},
        {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", StrPrj); },
         "Unable to read file " + StrPrj},
        {"larger than 1 MiB",
         [&] { WriteFile(StrPrj, std::string((std::size_t(1) << 20) + 1, ' ')); },
         "Unable to read file " + StrPrj},
        {"a folder", [&] { fs::create_directory(StrPrj); }, "Unable to open file " + StrPrj},
        {"the copy cannot be written",
         [&] {
             WriteFile(StrPrj, "PROJCS\n");
             fs::remove(Path("out.prj"));
             fs::create_directory(Path("out.prj"));
         },
         "Unable to open file " + Path("out.prj")},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.PtrName);
        // remove_all because the previous case may have left a FIFO, a link or a folder under
        // these names.
        fs::remove_all(StrPrj);
        fs::remove_all(Path("out.prj"));
        WriteFile(StrOut, "old grid\n");
        WriteFile(Path("out.prj"), "old prj\n");
        // Each case replaces m.prj, or out.prj, with something that makes copying the projection
        // fail.
        Case.FncPrepare();
        const TRun Run =
            RunCommand({Path("m.asc"), "5", "0", Path("m.asc"), StrOut}, [] { alarm(60); });
        EXPECT_EQ(Run.StrOutput, Case.StrExpected + "\n");
        EXPECT_EQ(Run.IntStatus, 1);
        EXPECT_EQ(ReadFile(StrOut), "old grid\n");
        // In the last case out.prj is a folder, so it can only be read where it is still a file.
        if (fs::is_regular_file(Path("out.prj"))) {
            EXPECT_EQ(ReadFile(Path("out.prj")), "old prj\n");
        }
        EXPECT_EQ(Files(), (std::vector<std::string>{"m.asc", "m.prj", "out.asc", "out.prj"}));
    }
}

TEST_F(VeilgridOutput, ReaderThatLeavesFailsTheWriteWithoutKillingTheCommand) {
    // About 1 MB, more than any pipe's buffer, so the command is still writing when the reader
    // leaves.
    WriteFile(Path("big.asc"), LargeGrid());
    // A pipeline's reader that stops early; the command's status is kept in a file.
    const TRun Piped = RunShell(
        "{ \"$0\" big.asc 1 0 big.asc /dev/stdout; echo $? > status; } | head -c 100 > /dev/null");
    // A status of 1 is the command's own failure; death by SIGPIPE would leave 141 in the shell's
    // $?.
    EXPECT_EQ(ReadFile(Path("status")), "1\n");

    // A FIFO whose reader leaves after 100 bytes.
    const std::string StrFifo = Path("out.pipe");
    ASSERT_EQ(mkfifo(StrFifo.c_str(), 0600), 0);
    // open blocks until the command opens the FIFO for writing; the reader then takes at most 100
    // bytes and closes its end.
    std::thread Reader([&StrFifo] {
        const int IntFd = open(StrFifo.c_str(), O_RDONLY);
        if (IntFd < 0)
            return;
        char ArrBlock[100];
        [[maybe_unused]] const ssize_t LngRead = read(IntFd, ArrBlock, sizeof ArrBlock);
        close(IntFd);
    });
    const TRun Run =
        RunCommand({Path("big.asc"), "1", "0", Path("big.asc"), StrFifo}, [] { alarm(60); });
    // Joined only after the command ended, since the reader's open waits for the command's.
    Reader.join();
    EXPECT_EQ(Run.StrOutput, "Unable to write file " + StrFifo + "\n");
    EXPECT_EQ(Run.IntStatus, 1);
    EXPECT_EQ(Files(),
              (std::vector<std::string>{"big.asc", "m.asc", "m.prj", "out.pipe", "status"}));
}

TEST_F(VeilgridOutput, FileSizeLimitOfTheShellFailsTheWrite) {
    WriteFile(Path("big.asc"), LargeGrid());
    fs::create_directory(Path("tmp"));
    // A new output, an existing one (its .prj stays too), and text kept for a device in TMPDIR,
    // whose failure names the file that kept it.
    WriteFile(Path("old.asc"), "old grid\n");
    WriteFile(Path("old.prj"), "old prj\n");
    struct TCase {
        const char* PtrOutput;
        std::string StrExpected;
    };
    const TCase Cases[] = {
        {"new.asc", "Unable to write file new.asc\n"},
        {"old.asc", "Unable to write file old.asc\n"},
        {"/dev/null", "Unable to write file " + Path("tmp") + "/veilgrid-"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.PtrOutput);
        // ulimit -f caps the size of every file the command writes far below the grid's 1 MB, so
        // each write fails partway.
        const TRun Run = RunShell("ulimit -f 64; TMPDIR=" + Path("tmp") +
                                  " \"$0\" big.asc 1 0 big.asc " + Case.PtrOutput);
        // Only the prefix is compared, since the temporary file's name ends in characters that
        // vary.
        EXPECT_EQ(Run.StrOutput.substr(0, Case.StrExpected.size()), Case.StrExpected);
        EXPECT_EQ(Run.IntStatus, 1);
        EXPECT_EQ(Files(), (std::vector<std::string>{"big.asc", "m.asc", "m.prj", "old.asc",
                                                     "old.prj", "tmp"}));
        // The temporary file made in TMPDIR is gone after the failure.
        EXPECT_TRUE(fs::is_empty(Path("tmp")));
    }
    EXPECT_EQ(ReadFile(Path("old.asc")), "old grid\n");
    EXPECT_EQ(ReadFile(Path("old.prj")), "old prj\n");
    // Where TMPDIR leads nowhere, the message names the file that could not be made there.
    const TRun Missing =
        RunShell("TMPDIR=" + Path("missing") + " \"$0\" m.asc 5 0 m.asc /dev/null");
    // The message names the template, its XXXXXX not filled in, because no file could be made.
    EXPECT_EQ(Missing.StrOutput, "Unable to open file " + Path("missing") + "/veilgrid-XXXXXX\n");
    EXPECT_EQ(Missing.IntStatus, 1);
}

TEST_F(VeilgridOutput, SignalDuringARunLeavesNoTemporaryFile) {
    // The source comes through a FIFO that the test holds open: the command has written its
    // result to a temporary file and waits for the rest of the source when the signal comes.
    const std::string StrFifo = Path("source.pipe");
    ASSERT_EQ(mkfifo(StrFifo.c_str(), 0600), 0);
    for (const int IntSignal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(IntSignal);
        // O_RDWR lets the open return without a reader and keeps a writer on the FIFO, so the
        // command never sees its end; O_CLOEXEC keeps this descriptor out of the command.
        const int IntWriter = open(StrFifo.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(IntWriter, 0);
        // Only the header reaches the command, which then waits for the first row "5 1 5".
        const std::string StrHeader = StrMask.substr(0, StrMask.find("5 1 5"));
        ASSERT_EQ(write(IntWriter, StrHeader.data(), StrHeader.size()),
                  static_cast<ssize_t>(StrHeader.size()));
        std::vector<std::string> VecArgs = {VEILGRID_EXE, Path("m.asc"), "5",
                                            "0",          StrFifo,       Path("out.asc")};
        std::vector<char*> VecArgv;
        for (auto& StrArg : VecArgs)
            VecArgv.push_back(StrArg.data());
        VecArgv.push_back(nullptr);
        const pid_t IntPid = fork();
        if (IntPid == 0) {
            StartLikeAShell();
            alarm(60);
            // Output out.asc in the test folder, source read through the FIFO; 127 below marks a
            // failed execv.
            execv(VEILGRID_EXE, VecArgv.data());
            _exit(127);
        }
        bool BlnStarted = false;
        // Up to 2000 tries of 5 ms, about 10 seconds, for a file whose name begins with
        // out.asc.tmp.
        for (int IntTry = 0; IntTry < 2000 && !BlnStarted; ++IntTry) {
            for (const auto& StrName : Files())
                BlnStarted = BlnStarted || StrName.rfind("out.asc.tmp", 0) == 0;
            if (!BlnStarted)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(BlnStarted);
        kill(IntPid, IntSignal);
        int IntWait = 0;
        waitpid(IntPid, &IntWait, 0);
        close(IntWriter);
        // The command must die by the signal itself, yet leave no temporary file, as the listing
        // below checks.
        EXPECT_TRUE(WIFSIGNALED(IntWait) && WTERMSIG(IntWait) == IntSignal) << IntWait;
        EXPECT_EQ(Files(), (std::vector<std::string>{"m.asc", "m.prj", "source.pipe"}));
    }
}

TEST_F(VeilgridOutput, MessagesStayOnOneLine) {
    struct TCase {
        std::vector<std::string> VecArgs;
        std::string StrExpected;
    };
    // Control characters in arguments come back escaped, so a newline, tab, 0x01 or ESC shows as
    // \n, \t, \x01 or \x1b and each message keeps one line.
    const TCase Cases[] = {
        {{Path("m.asc"), "5", "0", Path("m.asc"), Path("no\nfolder/out.asc")},
         "Unable to open file " + Path("no\\nfolder/out.asc")},
        {{"--x\ty"}, "Unknown option: --x\\ty"},
        {{Path("m.asc"), "1\x01", "0", Path("m.asc"), Path("o.asc")},
         "Flag value is not a number: 1\\x01"},
        {{Path("m\x1b[2J.asc"), "1", "0", Path("m.asc"), Path("o.asc")},
         "Unable to open file " + Path("m\\x1b[2J.asc")},
    };
    for (const auto& Case : Cases) {
        const TRun Run = RunCommand(Case.VecArgs);
        EXPECT_EQ(Run.StrOutput, Case.StrExpected + "\n");
        EXPECT_EQ(Run.IntStatus, 1);
    }
    // Help and version that cannot be written are failures.
    for (const char* PtrOption : {"--help", "--version"}) {
        SCOPED_TRACE(PtrOption);
        // Writes to /dev/full fail, so help or version that cannot be written must end with status
        // 1, while /dev/null accepts them.
        EXPECT_EQ(RunShell(std::string("\"$0\" ") + PtrOption + " > /dev/full").IntStatus, 1);
        EXPECT_EQ(RunShell(std::string("\"$0\" ") + PtrOption + " > /dev/null").IntStatus, 0);
    }
}

} // namespace
