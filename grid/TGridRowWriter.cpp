#include "grid/TGridRowWriter.h"

void TGridRowWriter::MakeRoom() {
    const std::size_t LngUsed = static_cast<std::size_t>(MbrPtrPos - MbrVecBlock.data());
    if (MbrVecBlock.size() < BlockSize) {
        MbrVecBlock.resize(2 * MbrVecBlock.size());
        MbrPtrPos = MbrVecBlock.data() + LngUsed;
        MbrPtrLimit = LimitOf(MbrVecBlock);
        return;
    }
    Flush();
}

void TGridRowWriter::Flush() {
    // A stream that failed takes nothing more; its state tells the caller.
    if (MbrOut)
        MbrOut.write(MbrVecBlock.data(), MbrPtrPos - MbrVecBlock.data());
    MbrPtrPos = MbrVecBlock.data();
}

void TGridRowWriter::AppendLongRun(const char* PtrBegin, const char* PtrEnd) {
    // Fills the block, and writes it out as often as the text needs.
    for (;;) {
        Reserve();
        const auto LngRoom = static_cast<std::size_t>(MbrPtrLimit - MbrPtrPos);
        const auto LngLeft = static_cast<std::size_t>(PtrEnd - PtrBegin);
        if (LngLeft < LngRoom) {
            std::memcpy(MbrPtrPos, PtrBegin, LngLeft);
            MbrPtrPos += LngLeft;
            *MbrPtrPos++ = MbrChrSeparator;
            return;
        }
        std::memcpy(MbrPtrPos, PtrBegin, LngRoom);
        MbrPtrPos += LngRoom;
        PtrBegin += LngRoom;
        MakeRoom();
    }
}
