/*
 * Gives the tests an assertion that a statement throws an exact message, and a temporary folder
 * owned by one scope. The folder is made when the object is built and removed with all its
 * contents when it goes out of scope; ReadBytes and WriteBytes take names relative to it.
 */
#ifndef VEILGRID_TESTS_TESTSUPPORT_H
#define VEILGRID_TESTS_TESTSUPPORT_H

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <stdlib.h>

// Expects the statement to throw an exception whose what() is exactly the message. A call that
// returns a new object goes into a std::unique_ptr inside the statement, so nothing leaks when it
// unexpectedly succeeds.
#define EXPECT_FAILS_WITH(Statement, Message)                                                      \
    do {                                                                                           \
        std::string StrCaught_;                                                                    \
        bool BlnThrown_ = false;                                                                   \
        try {                                                                                      \
            Statement;                                                                             \
        } catch (const std::exception& E_) {                                                       \
            BlnThrown_ = true;                                                                     \
            StrCaught_ = E_.what();                                                                \
        }                                                                                          \
        EXPECT_TRUE(BlnThrown_) << "no exception from: " #Statement;                               \
        if (BlnThrown_) {                                                                          \
            EXPECT_EQ(StrCaught_, std::string(Message));                                           \
        }                                                                                          \
    } while (false)

// A fresh folder, removed with everything in it at the end of the scope.
class TTempFolder {
  public:
    TTempFolder() {
        // mkdtemp overwrites the trailing XXXXXX in place, so the template must be a writable
        // string; data() gives it the buffer, and the finished name is taken from there.
        std::string StrTemplate =
            (std::filesystem::temp_directory_path() / "veilgrid-test-XXXXXX").string();
        EXPECT_NE(mkdtemp(StrTemplate.data()), nullptr);
        MbrPthDir = StrTemplate;
    }
    ~TTempFolder() {
        // The error_code overload keeps remove_all from throwing inside a destructor; a folder
        // that cannot be removed is silently left.
        std::error_code Error;
        std::filesystem::remove_all(MbrPthDir, Error);
    }
    // Copies are deleted so that only one object ever removes the folder.
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    const std::filesystem::path& Get() const { return MbrPthDir; }
    // Binary mode keeps the bytes unchanged; a file that cannot be opened, like an empty one,
    // reads as an empty string.
    std::string ReadBytes(const std::string& StrName) const {
        std::ifstream In(MbrPthDir / StrName, std::ios::binary);
        std::ostringstream Bytes;
        Bytes << In.rdbuf();
        return Bytes.str();
    }
    void WriteBytes(const std::string& StrName, const std::string& StrBytes) const {
        // Opening truncates any existing file of that name, so the file holds exactly StrBytes
        // afterwards.
        std::ofstream Out(MbrPthDir / StrName, std::ios::binary);
        Out << StrBytes;
    }

  private:
    std::filesystem::path MbrPthDir;
};

#endif
