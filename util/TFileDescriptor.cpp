/*
 * Implements the owning descriptor and its static read and write helpers. The destructor and Reset
 * close any descriptor still held before it is dropped or replaced, and Close reports whether
 * close succeeded. ReadSome and WriteAll retry calls that a signal interrupts.
 */
#include "util/TFileDescriptor.h"

#include <cerrno>

#include <unistd.h>

TFileDescriptor::~TFileDescriptor() {
    if (MbrIntDescriptor >= 0)
        close(MbrIntDescriptor);
}

void TFileDescriptor::Reset(int IntDescriptor) {
    if (MbrIntDescriptor >= 0)
        close(MbrIntDescriptor);
    MbrIntDescriptor = IntDescriptor;
}

bool TFileDescriptor::Close() {
    const int IntDescriptor = MbrIntDescriptor;
    // Cleared before close, so the descriptor is never closed twice, even when close fails.
    MbrIntDescriptor = -1;
    return IntDescriptor >= 0 && close(IntDescriptor) == 0;
}

ssize_t TFileDescriptor::ReadSome(int IntDescriptor, char* PtrTarget, std::size_t LngCount) {
    for (;;) {
        const ssize_t LngRead = read(IntDescriptor, PtrTarget, LngCount);
        if (LngRead >= 0 || errno != EINTR)
            return LngRead;
    }
}

bool TFileDescriptor::WriteAll(int IntDescriptor, const char* PtrText, std::size_t LngCount) {
    while (LngCount > 0) {
        const ssize_t LngWritten = write(IntDescriptor, PtrText, LngCount);
        if (LngWritten < 0 && errno == EINTR)
            continue;
        if (LngWritten <= 0) {
            // Zero bytes written makes no progress, so it ends the loop as a failure with errno
            // set to EIO.
            if (LngWritten == 0)
                errno = EIO;
            return false;
        }
        PtrText += LngWritten;
        LngCount -= static_cast<std::size_t>(LngWritten);
    }
    return true;
}
