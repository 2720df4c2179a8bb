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
