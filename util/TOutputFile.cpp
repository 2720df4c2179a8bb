#include "util/TOutputFile.h"

#include "util/TException.h"
#include "util/TFileDescriptor.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// An output stream buffer over a descriptor that remembers any failed write.
class TDescriptorBuffer : public std::streambuf {
  public:
    explicit TDescriptorBuffer(int IntDescriptor)
        : MbrIntDescriptor(IntDescriptor), MbrPtrBuffer(new char[BufferSize]), MbrBlnFailed(false) {
        setp(MbrPtrBuffer.get(), MbrPtrBuffer.get() + BufferSize);
    }
    bool HasFailed() const { return MbrBlnFailed; }

  protected:
    int_type overflow(int_type IntChar) override {
        if (!Drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(IntChar, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(IntChar);
            pbump(1);
        }
        return traits_type::not_eof(IntChar);
    }
    std::streamsize xsputn(const char* PtrText, std::streamsize LngCount) override {
        // After a failed write nothing more is taken, so the stream shows the failure at once.
        if (MbrBlnFailed)
            return 0;
        const std::streamsize LngRoom = epptr() - pptr();
        if (LngCount <= LngRoom) {
            std::memcpy(pptr(), PtrText, static_cast<std::size_t>(LngCount));
            pbump(static_cast<int>(LngCount));
            return LngCount;
        }
        if (!Drain())
            return 0;
        if (LngCount < static_cast<std::streamsize>(BufferSize)) {
            std::memcpy(pptr(), PtrText, static_cast<std::size_t>(LngCount));
            pbump(static_cast<int>(LngCount));
            return LngCount;
        }
        return WriteAll(PtrText, static_cast<std::size_t>(LngCount))
                   ? LngCount
                   : static_cast<std::streamsize>(0);
    }
    int sync() override { return Drain() ? 0 : -1; }

  private:
    static constexpr std::size_t BufferSize = std::size_t(1) << 18;

    bool Drain() {
        const std::size_t LngPending = static_cast<std::size_t>(pptr() - pbase());
        setp(MbrPtrBuffer.get(), MbrPtrBuffer.get() + BufferSize);
        return WriteAll(MbrPtrBuffer.get(), LngPending);
    }
    bool WriteAll(const char* PtrText, std::size_t LngCount) {
        if (!MbrBlnFailed && !TFileDescriptor::WriteAll(MbrIntDescriptor, PtrText, LngCount))
            MbrBlnFailed = true;
        return !MbrBlnFailed;
    }

    int MbrIntDescriptor;
    std::unique_ptr<char[]> MbrPtrBuffer;
    bool MbrBlnFailed;
};

// The temporary files not yet put in place, for a signal handler to remove: a fixed table, since
// a handler may neither allocate nor lock. A slot is claimed before its file is made and marked
// live once the file exists, so that the handler never removes a name that is not ours.
enum ESlot : int { SlotFree, SlotClaimed, SlotLive };
struct TSlot {
    std::atomic<int> IntState{SlotFree};
    int IntFolder = -1;
    char ArrName[NAME_MAX + 1] = {};
};
TSlot ArrSlots[16];

// A claimed slot holding StrName in the folder IntFolder; nullptr when every slot is taken (the
// file is then only removed by its owner, not on a signal).
TSlot* ClaimSlot(int IntFolder, const std::string& StrName) {
    if (StrName.size() > NAME_MAX)
        return nullptr;
    for (TSlot& Slot : ArrSlots) {
        int IntFree = SlotFree;
        if (Slot.IntState.compare_exchange_strong(IntFree, SlotClaimed)) {
            Slot.IntFolder = IntFolder;
            std::memcpy(Slot.ArrName, StrName.c_str(), StrName.size() + 1);
            return &Slot;
        }
    }
    return nullptr;
}

int DescriptorOf(const std::string& StrFileName) {
    const std::string StrPath = std::filesystem::path(StrFileName).lexically_normal().string();
    if (StrPath == "/dev/stdin")
        return 0;
    if (StrPath == "/dev/stdout")
        return 1;
    if (StrPath == "/dev/stderr")
        return 2;
    std::string StrNumber;
    for (const char* PtrPrefix : {"/dev/fd/", "/proc/self/fd/"})
        if (StrPath.rfind(PtrPrefix, 0) == 0)
            StrNumber = StrPath.substr(std::strlen(PtrPrefix));
    if (StrNumber.empty() || StrNumber.size() > 9 ||
        StrNumber.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::atoi(StrNumber.c_str());
}

// Splits a name into its folder (opened for looking up names in it, relative to IntFrom) and
// its last part; false when the folder cannot be opened or the last part names no file.
bool OpenFolderOf(int IntFrom, const std::string& StrName, TFileDescriptor& Folder,
                  std::string& StrLast) {
    const std::size_t LngSlash = StrName.rfind('/');
    const std::string StrFolder = LngSlash == std::string::npos ? "."
                                  : LngSlash == 0               ? "/"
                                                                : StrName.substr(0, LngSlash);
    StrLast = LngSlash == std::string::npos ? StrName : StrName.substr(LngSlash + 1);
    if (StrLast.empty() || StrLast == "." || StrLast == "..")
        return false;
    Folder.Reset(openat(IntFrom, StrFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return Folder.Get() >= 0;
}

// True when this user may follow a link (its owner in StatLink) in the folder IntFolder: where
// the folder is sticky and writable by all, only a link of the user or of the folder's owner.
bool MayFollow(int IntFolder, const struct stat& StatLink) {
    struct stat StatFolder {};
    if (fstat(IntFolder, &StatFolder) != 0)
        return false;
    const bool BlnShared =
        (StatFolder.st_mode & S_ISVTX) != 0 && (StatFolder.st_mode & S_IWOTH) != 0;
    return !BlnShared || StatLink.st_uid == geteuid() || StatLink.st_uid == StatFolder.st_uid;
}

bool IsProcess(int IntFolder) {
    struct statfs StatSystem {};
    return fstatfs(IntFolder, &StatSystem) == 0 && StatSystem.f_type == PROC_SUPER_MAGIC;
}

// Writes the text of an unnamed file, from its start, to IntTo; false when a read or write
// failed.
bool CopyAll(int IntFrom, int IntTo) {
    if (lseek(IntFrom, 0, SEEK_SET) != 0)
        return false;
    constexpr std::size_t BlockSize = std::size_t(1) << 18;
    std::unique_ptr<char[]> PtrBlock(new char[BlockSize]);
    for (;;) {
        const ssize_t LngRead = TFileDescriptor::ReadSome(IntFrom, PtrBlock.get(), BlockSize);
        if (LngRead <= 0)
            return LngRead == 0;
        if (!TFileDescriptor::WriteAll(IntTo, PtrBlock.get(), static_cast<std::size_t>(LngRead)))
            return false;
    }
}

// Blocks the signals that end a run while a temporary name exists without being in the table.
class TSignalsHeld {
  public:
    TSignalsHeld() {
        sigset_t SetEnding;
        sigemptyset(&SetEnding);
        for (const int IntSignal : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&SetEnding, IntSignal);
        pthread_sigmask(SIG_BLOCK, &SetEnding, &MbrSetOld);
    }
    ~TSignalsHeld() { pthread_sigmask(SIG_SETMASK, &MbrSetOld, nullptr); }
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

  private:
    sigset_t MbrSetOld;
};

// A file without a name in the folder TMPDIR (/tmp when unset) that keeps text for later;
// StrName is set to the name it had, for messages. -1 when none can be made.
int OpenKeeper(std::string& StrName) {
    const char* PtrFolder = std::getenv("TMPDIR");
    StrName = std::string(PtrFolder != nullptr && *PtrFolder != '\0' ? PtrFolder : P_tmpdir) +
              "/veilgrid-XXXXXX";
    std::string StrTemplate = StrName;
    const TSignalsHeld Held;
    const int IntDescriptor = mkostemp(StrTemplate.data(), O_CLOEXEC);
    if (IntDescriptor >= 0) {
        unlink(StrTemplate.c_str());
        StrName = StrTemplate;
    }
    return IntDescriptor;
}

} // namespace

struct TOutputFile::TState {
    enum EKind {
        // A temporary file beside the target, renamed over it at Commit.
        Replace,
        // A device or pipe, written directly.
        InPlace,
        // A device or pipe opened at Commit; the text waits in a keeper file.
        Held,
        // A descriptor of the process written at Commit; the text waits in a keeper file.
        Descriptor
    };
    explicit TState(const std::string& StrName) : MbrStrFileName(StrName) {}
    ~TState() {
        MbrFile.Reset(-1);
        if (MbrPtrSlot != nullptr) {
            if (MbrPtrSlot->IntState.load() == SlotLive)
                unlinkat(MbrFolder.Get(), MbrStrTemporary.c_str(), 0);
            MbrPtrSlot->IntState.store(SlotFree);
        } else if (!MbrStrTemporary.empty()) {
            unlinkat(MbrFolder.Get(), MbrStrTemporary.c_str(), 0);
        }
    }
    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;

    // Creates the temporary file beside the target with the permissions IntMode (less the
    // umask): the target's name + ".tmp" + six random characters, or ".tmp" + six characters
    // where that name is too long. False when none can be created.
    bool CreateTemporary(mode_t IntMode) {
        static const char ArrChars[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        // Names only need to differ between processes and calls; a clash is tried again.
        const unsigned long long LngSeed =
            static_cast<unsigned long long>(
                std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (static_cast<unsigned long long>(getpid()) << 32);
        std::mt19937 Generator(static_cast<std::mt19937::result_type>(LngSeed ^ (LngSeed >> 32)));
        std::uniform_int_distribution<int> Pick(0, static_cast<int>(sizeof ArrChars) - 2);
        std::string StrPrefix = MbrStrLast + ".tmp";
        for (int IntTry = 0; IntTry < 100; ++IntTry) {
            std::string StrName = StrPrefix;
            for (int IntI = 0; IntI < 6; ++IntI)
                StrName += ArrChars[Pick(Generator)];
            if (StrName.size() > NAME_MAX && StrPrefix != ".tmp") {
                StrPrefix = ".tmp";
                continue;
            }
            // The file and its entry in the table appear together for a signal of this thread.
            const TSignalsHeld SignalsHeld;
            TSlot* PtrSlot = ClaimSlot(MbrFolder.Get(), StrName);
            MbrFile.Reset(openat(MbrFolder.Get(), StrName.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, IntMode));
            if (MbrFile.Get() >= 0) {
                if (PtrSlot != nullptr)
                    PtrSlot->IntState.store(SlotLive);
                MbrPtrSlot = PtrSlot;
                MbrStrTemporary = StrName;
                return true;
            }
            const int IntError = errno;
            if (PtrSlot != nullptr)
                PtrSlot->IntState.store(SlotFree);
            if (IntError == ENAMETOOLONG && StrPrefix != ".tmp") {
                StrPrefix = ".tmp";
                continue;
            }
            if (IntError != EEXIST)
                return false;
        }
        return false;
    }

    std::string MbrStrFileName;
    EKind MbrKind = Replace;
    // The folder of the target, and the target's name in it.
    TFileDescriptor MbrFolder;
    std::string MbrStrLast;
    std::string MbrStrTemporary;
    TSlot* MbrPtrSlot = nullptr;
    // The file the text goes to: the temporary file, the device, or the keeper file.
    TFileDescriptor MbrFile;
    std::string MbrStrKeeper;
    int MbrIntTarget = -1;
    std::unique_ptr<TDescriptorBuffer> MbrPtrBuffer;
    std::unique_ptr<std::ostream> MbrPtrStream;
    bool MbrBlnClosed = false;
};

TOutputFile::TOutputFile(const std::string& StrFileName) : TOutputFile(StrFileName, false) {}

TOutputFile::TOutputFile(const std::string& StrFileName, bool BlnHoldDevices)
    : MbrPtrState(std::make_unique<TState>(StrFileName)) {
    TState& State = *MbrPtrState;
    const std::string StrCannotOpen = "Unable to open file " + StrFileName;
    // The last part of the name is looked at link by link; the folders on the way are the
    // kernel's to resolve.
    int IntDescriptor = DescriptorOf(StrFileName);
    if (IntDescriptor < 0 &&
        !OpenFolderOf(AT_FDCWD, StrFileName, State.MbrFolder, State.MbrStrLast))
        throw TException(StrCannotOpen);
    struct stat StatTarget {};
    bool BlnExists = false;
    for (int IntHop = 0; IntDescriptor < 0; ++IntHop) {
        if (IntHop == 40)
            throw TException(StrCannotOpen);
        if (fstatat(State.MbrFolder.Get(), State.MbrStrLast.c_str(), &StatTarget,
                    AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                throw TException(StrCannotOpen);
            break;
        }
        if (!S_ISLNK(StatTarget.st_mode)) {
            BlnExists = true;
            break;
        }
        // A link of another user planted in a shared folder is not followed, nor one of the
        // kernel's links to what a process holds open.
        if (!MayFollow(State.MbrFolder.Get(), StatTarget) || IsProcess(State.MbrFolder.Get()))
            throw TException(StrCannotOpen);
        char ArrText[PATH_MAX];
        const ssize_t LngLength =
            readlinkat(State.MbrFolder.Get(), State.MbrStrLast.c_str(), ArrText, sizeof ArrText);
        if (LngLength <= 0 || static_cast<std::size_t>(LngLength) == sizeof ArrText)
            throw TException(StrCannotOpen);
        const std::string StrText(ArrText, static_cast<std::size_t>(LngLength));
        // A link to /dev/stdout is a name of that descriptor, like /dev/stdout itself.
        IntDescriptor = StrText[0] == '/' ? DescriptorOf(StrText) : -1;
        if (IntDescriptor >= 0)
            break;
        // A relative link is relative to the folder that holds it.
        TFileDescriptor Next;
        if (!OpenFolderOf(State.MbrFolder.Get(), StrText, Next, State.MbrStrLast))
            throw TException(StrCannotOpen);
        State.MbrFolder.Reset(Next.Release());
    }

    if (IntDescriptor >= 0) {
        // Only a descriptor open for writing can be written; nothing else is opened in its place.
        const int IntFlags = fcntl(IntDescriptor, F_GETFL);
        if (IntFlags < 0 || (IntFlags & O_PATH) != 0 || (IntFlags & O_ACCMODE) == O_RDONLY)
            throw TException(StrCannotOpen);
        State.MbrKind = TState::Descriptor;
        State.MbrIntTarget = IntDescriptor;
    } else if (BlnExists && S_ISDIR(StatTarget.st_mode)) {
        throw TException(StrCannotOpen);
    } else if (BlnExists && !S_ISREG(StatTarget.st_mode)) {
        // A device or a pipe is written in place: there is nothing to rename over and no
        // content to keep.
        State.MbrKind = BlnHoldDevices ? TState::Held : TState::InPlace;
        if (!BlnHoldDevices) {
            State.MbrFile.Reset(openat(State.MbrFolder.Get(), State.MbrStrLast.c_str(),
                                       O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
            if (State.MbrFile.Get() < 0)
                throw TException(StrCannotOpen);
        }
    } else {
        // A file that may not be written is not replaced either, though its folder would
        // allow it.
        if (BlnExists &&
            faccessat(State.MbrFolder.Get(), State.MbrStrLast.c_str(), W_OK, AT_EACCESS) != 0)
            throw TException(StrCannotOpen);
        // Until its permissions are set, a replacement is private to its owner.
        if (!State.CreateTemporary(BlnExists ? 0600 : 0666))
            throw TException(StrCannotOpen);
        // A replaced file keeps its owner (where allowed) and its permissions; a new file has
        // those its creation gave it (0666 less the umask).
        if (BlnExists) {
            if (fchown(State.MbrFile.Get(), StatTarget.st_uid, StatTarget.st_gid) != 0) {
                // Only the superuser may give a file away; the new file stays the writer's.
            }
            if (fchmod(State.MbrFile.Get(), StatTarget.st_mode & 07777) != 0)
                throw TException("Unable to write file " + StrFileName);
        }
    }
    if (State.MbrKind == TState::Held || State.MbrKind == TState::Descriptor) {
        State.MbrFile.Reset(OpenKeeper(State.MbrStrKeeper));
        if (State.MbrFile.Get() < 0)
            throw TException("Unable to open file " + State.MbrStrKeeper);
    }
    State.MbrPtrBuffer = std::make_unique<TDescriptorBuffer>(State.MbrFile.Get());
    State.MbrPtrStream = std::make_unique<std::ostream>(State.MbrPtrBuffer.get());
}

TOutputFile::~TOutputFile() = default;

std::ostream& TOutputFile::GetStream() { return *MbrPtrState->MbrPtrStream; }

int TOutputFile::DescriptorNamed(const std::string& StrFileName) {
    return DescriptorOf(StrFileName);
}

void TOutputFile::RemoveTemporaryFiles() {
    for (TSlot& Slot : ArrSlots)
        if (Slot.IntState.load() == SlotLive)
            unlinkat(Slot.IntFolder, Slot.ArrName, 0);
}

void TOutputFile::Close() {
    TState& State = *MbrPtrState;
    if (State.MbrBlnClosed)
        return;
    State.MbrPtrStream->flush();
    const bool BlnWritten = State.MbrPtrStream->good() && !State.MbrPtrBuffer->HasFailed();
    if (State.MbrKind == TState::Held || State.MbrKind == TState::Descriptor) {
        // The keeper stays open: Commit copies from it.
        if (!BlnWritten)
            throw TException("Unable to write file " + State.MbrStrKeeper);
    } else if (!State.MbrFile.Close() || !BlnWritten) {
        throw TException("Unable to write file " + State.MbrStrFileName);
    }
    State.MbrBlnClosed = true;
}

void TOutputFile::Commit() {
    Close();
    TState& State = *MbrPtrState;
    const std::string StrCannotWrite = "Unable to write file " + State.MbrStrFileName;
    switch (State.MbrKind) {
    case TState::Replace:
        if (renameat(State.MbrFolder.Get(), State.MbrStrTemporary.c_str(), State.MbrFolder.Get(),
                     State.MbrStrLast.c_str()) != 0)
            throw TException(StrCannotWrite);
        State.MbrStrTemporary.clear();
        if (State.MbrPtrSlot != nullptr)
            State.MbrPtrSlot->IntState.store(SlotFree);
        State.MbrPtrSlot = nullptr;
        break;
    case TState::InPlace:
        break;
    case TState::Held: {
        TFileDescriptor Target(openat(State.MbrFolder.Get(), State.MbrStrLast.c_str(),
                                      O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        if (Target.Get() < 0)
            throw TException("Unable to open file " + State.MbrStrFileName);
        if (!CopyAll(State.MbrFile.Get(), Target.Get()) || !Target.Close())
            throw TException(StrCannotWrite);
        break;
    }
    case TState::Descriptor:
        if (!CopyAll(State.MbrFile.Get(), State.MbrIntTarget))
            throw TException(StrCannotWrite);
        break;
    }
}
