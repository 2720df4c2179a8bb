#include "app/TProjectionFile.h"

#include "util/TException.h"
#include "util/TFileDescriptor.h"
#include "util/TOutputFile.h"

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// A projection is a line or two of text; anything larger is not one.
constexpr std::size_t MaxSize = std::size_t(1) << 20;

// The text of the named file, or nothing when there is no such file. Only a regular file is
// read, and no more than MaxSize of it: a pipe, a device or an endless file fails at once.
std::optional<std::string> ReadIfPresent(const std::string& StrFileName) {
    struct stat StatFile {};
    if (stat(StrFileName.c_str(), &StatFile) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        throw TException("Unable to open file " + StrFileName);
    }
    // A device is not even opened, since opening some has effects of its own.
    if (!S_ISREG(StatFile.st_mode) && !S_ISDIR(StatFile.st_mode))
        throw TException("Unable to read file " + StrFileName);
    // Not blocking: should a pipe have taken the file's place meanwhile, opening it cannot hang.
    TFileDescriptor Descriptor(open(StrFileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (Descriptor.Get() < 0 || fstat(Descriptor.Get(), &StatFile) != 0 ||
        S_ISDIR(StatFile.st_mode))
        throw TException("Unable to open file " + StrFileName);
    if (!S_ISREG(StatFile.st_mode) || static_cast<std::size_t>(StatFile.st_size) > MaxSize)
        throw TException("Unable to read file " + StrFileName);
    std::string StrText;
    char ArrBlock[8192];
    for (;;) {
        const ssize_t LngRead =
            TFileDescriptor::ReadSome(Descriptor.Get(), ArrBlock, sizeof ArrBlock);
        if (LngRead == 0)
            return StrText;
        // A file that grows while it is read is held to the same bound.
        if (LngRead < 0 || StrText.size() + static_cast<std::size_t>(LngRead) > MaxSize)
            throw TException("Unable to read file " + StrFileName);
        StrText.append(ArrBlock, static_cast<std::size_t>(LngRead));
    }
}

} // namespace

std::string TProjectionFile::NameFor(const std::string& StrGridFile) {
    return std::filesystem::path(StrGridFile).replace_extension(".prj").string();
}

TProjectionFile::TProjectionFile(const std::string& StrMaskFile, const std::string& StrSourceFile,
                                 const std::string& StrOutputFile)
    : MbrStrTarget(NameFor(StrOutputFile)) {
    // Only a regular file, or one yet to be made, gets a .prj beside it.
    if (TOutputFile::DescriptorNamed(StrOutputFile) >= 0)
        return;
    struct stat StatOutput {};
    if (stat(StrOutputFile.c_str(), &StatOutput) == 0 && !S_ISREG(StatOutput.st_mode))
        return;
    // An output named like its own .prj is the grid: the grid is not overwritten with a copy.
    std::error_code ErrIgnored;
    if (MbrStrTarget == StrOutputFile ||
        std::filesystem::equivalent(MbrStrTarget, StrOutputFile, ErrIgnored))
        return;
    try {
        std::string StrFrom = NameFor(StrMaskFile);
        MbrStrText = ReadIfPresent(StrFrom);
        if (!MbrStrText) {
            StrFrom = NameFor(StrSourceFile);
            MbrStrText = ReadIfPresent(StrFrom);
        }
        // The output beside its own mask or source: its .prj is already in place.
        if (MbrStrText && std::filesystem::equivalent(StrFrom, MbrStrTarget, ErrIgnored))
            MbrStrText.reset();
    } catch (const TException&) {
        MbrStrText.reset();
        MbrExcRead = std::current_exception();
    }
}

TProjectionFile::~TProjectionFile() = default;

void TProjectionFile::Stage() {
    if (MbrExcRead)
        std::rethrow_exception(MbrExcRead);
    if (!MbrStrText)
        return;
    MbrPtrOutput = std::make_unique<TOutputFile>(MbrStrTarget);
    MbrPtrOutput->GetStream().write(MbrStrText->data(),
                                    static_cast<std::streamsize>(MbrStrText->size()));
    MbrPtrOutput->Close();
}

void TProjectionFile::Commit() {
    if (MbrPtrOutput)
        MbrPtrOutput->Commit();
}
