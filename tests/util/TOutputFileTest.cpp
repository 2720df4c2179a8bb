// The output file by itself: names of descriptors, the commit, the temporary files and the
// text kept for later. Its use by the grid writer and the command is tested with them.

#include "util/TOutputFile.h"

#include "TestSupport.h"
#include "app/CommandSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using TOutputFileTest = TCommandTest;

// A name of a standard stream, /dev/fd/N or /proc/self/fd/N gives that descriptor, and anything
// else gives -1.
TEST(TOutputFileNames, DescriptorNamesAreRecognisedAsWritten) {
    struct TCase {
        const char* PtrName;
        int IntDescriptor;
    };
    // Doubled slashes and "." parts are accepted. The descriptor must be written as a number; "-1"
    // and "x" are refused, a ten-digit one gives -1, and so do relative names and other processes'
    // descriptors.
    const TCase Cases[] = {
        {"/dev/stdin", 0},  {"/dev/stdout", 1}, {"/dev/stderr", 2},         {"/dev//stdout", 1},
        {"/dev/./fd/7", 7}, {"/dev/fd/12", 12}, {"/proc/self/fd/3", 3},     {"/dev/fd/", -1},
        {"/dev/fd/x", -1},  {"/dev/fd/-1", -1}, {"/dev/fd/1234567890", -1}, {"/dev/null", -1},
        {"dev/stdout", -1}, {"out.asc", -1},    {"/proc/1/fd/1", -1},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.PtrName);
        EXPECT_EQ(TOutputFile::DescriptorNamed(Case.PtrName), Case.IntDescriptor);
    }
}

TEST_F(TOutputFileTest, ReplacesOnlyAtCommitAndLeavesNothingWithout) {
    const std::string StrOut = Path("out.asc");
    WriteFile(StrOut, "old");
    ASSERT_EQ(chmod(StrOut.c_str(), 0640), 0);
    {
        TOutputFile Output(StrOut);
        Output.GetStream() << "abandoned";
        // The target and a temporary holding the text both exist while the output is open.
        EXPECT_EQ(Files().size(), 2u);
    }
    // Destroyed without Commit, the output removes its temporary and leaves the old file as it
    // was.
    EXPECT_EQ(ReadFile(StrOut), "old");
    EXPECT_EQ(Files(), std::vector<std::string>{"out.asc"});

    // Close checks the text but replaces nothing; Commit puts it in place with the old mode.
    TOutputFile Output(StrOut);
    Output.GetStream() << "new";
    Output.Close();
    EXPECT_EQ(ReadFile(StrOut), "old");
    Output.Commit();
    EXPECT_EQ(ReadFile(StrOut), "new");
    struct stat StatOut {};
    ASSERT_EQ(stat(StrOut.c_str(), &StatOut), 0);
    // The replacement keeps the mode of the file it replaces.
    EXPECT_EQ(StatOut.st_mode & 07777, 0640u);
    EXPECT_EQ(Files(), std::vector<std::string>{"out.asc"});
}

TEST_F(TOutputFileTest, TemporaryFilesGoWhenASignalHandlerAsks) {
    const std::string StrOut = Path("out.asc");
    TOutputFile Output(StrOut);
    Output.GetStream() << "text";
    // Only the temporary exists, since the target was never written.
    ASSERT_EQ(Files().size(), 1u);
    TOutputFile::RemoveTemporaryFiles();
    EXPECT_TRUE(Files().empty());
    // With the temporary gone, Commit fails and the error names the target.
    EXPECT_FAILS_WITH(Output.Commit(), "Unable to write file " + StrOut);
    EXPECT_TRUE(Files().empty());
}

TEST_F(TOutputFileTest, DescriptorIsWrittenThroughAtCommitOnly) {
    // A file opened for appending: the text goes after what it holds, through the same
    // descriptor, which stays open and usable.
    const std::string StrLog = Path("log");
    WriteFile(StrLog, "A\n");
    const int IntLog = open(StrLog.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(IntLog, 0);
    const std::string StrName = "/dev/fd/" + std::to_string(IntLog);
    {
        TOutputFile Output(StrName);
        Output.GetStream() << "grid\n";
        Output.Close();
        // Before Commit nothing reaches the descriptor.
        EXPECT_EQ(ReadFile(StrLog), "A\n");
        Output.Commit();
    }
    // The descriptor stays open after the output is destroyed, and later writes go after the grid.
    ASSERT_EQ(write(IntLog, "B\n", 2), 2);
    close(IntLog);
    EXPECT_EQ(ReadFile(StrLog), "A\ngrid\nB\n");
    EXPECT_EQ(Files(), std::vector<std::string>{"log"});

    // Closed, or open only for reading: nothing to write through.
    const int IntReadOnly = open(StrLog.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(IntReadOnly, 0);
    // IntLog is already closed and IntReadOnly cannot be written, so the constructor fails for
    // both.
    for (const int IntDescriptor : {IntLog, IntReadOnly}) {
        const std::string StrOther = "/proc/self/fd/" + std::to_string(IntDescriptor);
        EXPECT_FAILS_WITH(TOutputFile Output(StrOther), "Unable to open file " + StrOther);
    }
    close(IntReadOnly);
    EXPECT_EQ(ReadFile(StrLog), "A\ngrid\nB\n");
}

TEST_F(TOutputFileTest, KeptTextWaitsInTmpdirAndFailuresNameItsFile) {
    const char* PtrOld = std::getenv("TMPDIR");
    const std::string StrOld = PtrOld != nullptr ? PtrOld : "";
    const std::string StrMissing = Path("missing");
    // With TMPDIR naming a missing folder, the kept-text output cannot make its temporary and
    // throws.
    setenv("TMPDIR", StrMissing.c_str(), 1);
    std::string StrCaught;
    try {
        TOutputFile Output("/dev/null", true);
    } catch (const std::exception& E) {
        StrCaught = E.what();
    }
    fs::create_directory(Path("kept"));
    setenv("TMPDIR", Path("kept").c_str(), 1);
    {
        TOutputFile Output("/dev/null", true);
        Output.GetStream() << "text";
        Output.Commit();
    }
    // TMPDIR is restored before any check, so later tests see the old value.
    if (PtrOld != nullptr)
        setenv("TMPDIR", StrOld.c_str(), 1);
    else
        unsetenv("TMPDIR");
    // The error names the temporary's pattern under TMPDIR.
    EXPECT_EQ(StrCaught, "Unable to open file " + StrMissing + "/veilgrid-XXXXXX");
    // After Commit the kept text's temporary is gone from TMPDIR.
    EXPECT_TRUE(fs::is_empty(Path("kept")));
}

} // namespace
