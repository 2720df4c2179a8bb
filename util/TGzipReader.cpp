#include "util/TGzipReader.h"

#include "util/TException.h"
#include "util/TFileDescriptor.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include <zlib.h>

namespace {
// Compressed bytes read from the descriptor at a time.
constexpr std::size_t InputSize = std::size_t(1) << 17;
// Window bits for gzip members only: raw deflate data or a zlib stream is not taken.
constexpr int GzipWindowBits = 16 + MAX_WBITS;
} // namespace

struct TGzipReader::TState {
    z_stream MbrStream{};
    std::unique_ptr<unsigned char[]> MbrPtrInput;
    int MbrIntDescriptor = -1;
    std::string MbrStrFileName;
    // Inside a member: its end, and with it the check sum, is still to come.
    bool MbrBlnInMember = false;
    bool MbrBlnEnded = false;
    bool MbrBlnSourceEnded = false;

    [[noreturn]] void Fail() const { throw TException("Unable to read file " + MbrStrFileName); }

    // Reads the next compressed block behind what is left of the last; false at the end of the
    // descriptor's data.
    bool FillInput() {
        if (MbrBlnSourceEnded)
            return false;
        const ssize_t LngRead = TFileDescriptor::ReadSome(
            MbrIntDescriptor, reinterpret_cast<char*>(MbrPtrInput.get()), InputSize);
        if (LngRead < 0)
            Fail();
        if (LngRead == 0) {
            MbrBlnSourceEnded = true;
            return false;
        }
        MbrStream.next_in = MbrPtrInput.get();
        MbrStream.avail_in = static_cast<uInt>(LngRead);
        return true;
    }
};

TGzipReader::TGzipReader(int IntDescriptor, const std::string& StrFileName, const char* PtrPrefix,
                         std::size_t LngPrefix)
    : MbrPtrState(std::make_unique<TState>()) {
    TState& State = *MbrPtrState;
    State.MbrIntDescriptor = IntDescriptor;
    State.MbrStrFileName = StrFileName;
    State.MbrPtrInput.reset(new unsigned char[InputSize > LngPrefix ? InputSize : LngPrefix]);
    if (LngPrefix > 0)
        std::memcpy(State.MbrPtrInput.get(), PtrPrefix, LngPrefix);
    State.MbrStream.next_in = State.MbrPtrInput.get();
    State.MbrStream.avail_in = static_cast<uInt>(LngPrefix);
    const int IntResult = inflateInit2(&State.MbrStream, GzipWindowBits);
    if (IntResult == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (IntResult != Z_OK)
        State.Fail();
}

TGzipReader::~TGzipReader() { inflateEnd(&MbrPtrState->MbrStream); }

std::size_t TGzipReader::Read(char* PtrTarget, std::size_t LngCount) {
    TState& State = *MbrPtrState;
    z_stream& Stream = State.MbrStream;
    std::size_t LngProduced = 0;
    // Fills the target as far as the data goes: a short result then means the data ended, its
    // last member checked, and never that the source had nothing more at hand.
    while (LngProduced < LngCount && !State.MbrBlnEnded) {
        if (Stream.avail_in == 0 && !State.FillInput()) {
            // The data may end only between members.
            if (State.MbrBlnInMember)
                State.Fail();
            State.MbrBlnEnded = true;
            break;
        }
        const std::size_t LngRoom =
            std::min<std::size_t>(LngCount - LngProduced, std::numeric_limits<uInt>::max());
        Stream.next_out = reinterpret_cast<unsigned char*>(PtrTarget + LngProduced);
        Stream.avail_out = static_cast<uInt>(LngRoom);
        State.MbrBlnInMember = true;
        const int IntResult = inflate(&Stream, Z_NO_FLUSH);
        LngProduced += LngRoom - Stream.avail_out;
        if (IntResult == Z_STREAM_END) {
            // The member's check sum and length were right; another member may follow.
            State.MbrBlnInMember = false;
            if (inflateReset(&Stream) != Z_OK)
                State.Fail();
        } else if (IntResult == Z_MEM_ERROR) {
            throw std::bad_alloc();
        } else if ((IntResult != Z_OK && IntResult != Z_BUF_ERROR) ||
                   (IntResult == Z_BUF_ERROR && Stream.avail_in > 0 && Stream.avail_out > 0)) {
            // Corrupt data, or no progress with input and room to spare.
            State.Fail();
        }
    }
    return LngProduced;
}
