#include "app/TProjectionFile.h"

#include "util/TException.h"
#include "util/TFileDescriptor.h"
#include "util/TOutputFile.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include <dirent.h>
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

// Letters compared in ASCII, whatever the locale.
bool SameIgnoringCase(const std::string& StrA, const std::string& StrB) {
    if (StrA.size() != StrB.size())
        return false;
    const auto Lower = [](char ChrByte) {
        return ChrByte >= 'A' && ChrByte <= 'Z' ? static_cast<char>(ChrByte - 'A' + 'a') : ChrByte;
    };
    for (std::size_t LngI = 0; LngI < StrA.size(); ++LngI)
        if (Lower(StrA[LngI]) != Lower(StrB[LngI]))
            return false;
    return true;
}

// The projection file to read beside a grid whose .prj is StrExact: StrExact itself when
// anything has that name; otherwise, as grids from systems that ignore case come
// (DEM.ASC with DEM.PRJ), a regular file in the same folder whose name differs from it in
// letter case only: StrExact's name with ".PRJ" first, else the first such name in byte order.
// StrExact when there is none.
std::string FindProjection(const std::string& StrExact) {
    struct stat StatFile {};
    if (stat(StrExact.c_str(), &StatFile) == 0 || (errno != ENOENT && errno != ENOTDIR))
        return StrExact;
    const std::size_t LngSlash = StrExact.rfind('/');
    const std::string StrPrefix =
        LngSlash == std::string::npos ? "" : StrExact.substr(0, LngSlash + 1);
    const std::string StrLast = StrExact.substr(StrPrefix.size());
    std::unique_ptr<DIR, int (*)(DIR*)> PtrFolder(
        opendir(StrPrefix.empty() ? "." : StrPrefix.c_str()), &closedir);
    if (!PtrFolder)
        return StrExact;
    const std::string StrUpper = StrLast.substr(0, StrLast.size() - 4) + ".PRJ";
    std::vector<std::string> VecNames;
    while (const dirent* PtrEntry = readdir(PtrFolder.get())) {
        const std::string StrName = PtrEntry->d_name;
        if (SameIgnoringCase(StrName, StrLast) &&
            stat((StrPrefix + StrName).c_str(), &StatFile) == 0 && S_ISREG(StatFile.st_mode))
            VecNames.push_back(StrName);
    }
    if (VecNames.empty())
        return StrExact;
    for (const std::string& StrName : VecNames)
        if (StrName == StrUpper)
            return StrPrefix + StrName;
    return StrPrefix + *std::min_element(VecNames.begin(), VecNames.end());
}

} // namespace

std::string TProjectionFile::NameFor(const std::string& StrGridFile) {
    // A compressed grid's projection is that of the grid it holds: out.asc.gz, out.prj.
    const std::string StrGrid = TOutputFile::IsCompressedName(StrGridFile)
                                    ? StrGridFile.substr(0, StrGridFile.size() - 3)
                                    : StrGridFile;
    return std::filesystem::path(StrGrid).replace_extension(".prj").string();
}

TProjectionFile::TProjectionFile(const std::string& StrMaskFile, const std::string& StrSourceFile,
                                 const std::string& StrOutputFile, bool BlnAnyCase)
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
    const auto Find = [BlnAnyCase](const std::string& StrGrid) {
        return BlnAnyCase ? FindProjection(NameFor(StrGrid)) : NameFor(StrGrid);
    };
    try {
        std::string StrFrom = Find(StrMaskFile);
        MbrStrText = ReadIfPresent(StrFrom);
        if (!MbrStrText) {
            StrFrom = Find(StrSourceFile);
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
    const std::string& StrText = *MbrStrText;
    MbrPtrOutput->GetStream().write(StrText.data(), static_cast<std::streamsize>(StrText.size()));
    MbrPtrOutput->Close();
}

void TProjectionFile::Commit() {
    if (MbrPtrOutput)
        MbrPtrOutput->Commit();
}
