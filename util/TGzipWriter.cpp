#include "util/TGzipWriter.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <libdeflate.h>

namespace {
// The fastest level: grid text of digits and blanks gains only a few percent from the higher
// ones, which cost several times the time.
constexpr int CompressionLevel = 1;

struct TCompressorDeleter {
    void operator()(libdeflate_compressor* PtrCompressor) const {
        libdeflate_free_compressor(PtrCompressor);
    }
};
using TCompressor = std::unique_ptr<libdeflate_compressor, TCompressorDeleter>;

// One block of text and the member it is compressed into.
struct TBlock {
    std::unique_ptr<char[]> PtrText;
    std::size_t LngText = 0;
    std::unique_ptr<char[]> PtrPacked;
    std::size_t LngPacked = 0;
    bool BlnDone = false;
};
} // namespace

// Blocks are numbered in the order of the text; block N lives in slot N % the slot count.
// Blocks [MbrLngOldest, MbrLngFilling) are queued or compressed and wait to be passed on in
// order, block MbrLngFilling is the one being written; workers take the queued ones from
// MbrLngNextJob on. Only the writing thread touches the sink.
struct TGzipWriter::TState {
    std::streambuf* MbrPtrSink = nullptr;
    std::vector<TBlock> MbrVecBlocks;
    std::size_t MbrLngPackedSize = 0;
    std::vector<TCompressor> MbrVecCompressors;
    std::vector<std::thread> MbrVecWorkers;
    std::mutex MbrMutex;
    std::condition_variable MbrCondWork;
    std::condition_variable MbrCondDone;
    unsigned long long MbrLngFilling = 0;
    unsigned long long MbrLngOldest = 0;
    unsigned long long MbrLngNextJob = 0;
    bool MbrBlnStop = false;
    bool MbrBlnFailed = false;
    bool MbrBlnFinished = false;

    TBlock& Slot(unsigned long long LngBlock) {
        return MbrVecBlocks[static_cast<std::size_t>(LngBlock % MbrVecBlocks.size())];
    }

    void Compress(libdeflate_compressor* PtrCompressor, TBlock& Block) const {
        // The bound holds any text of the block's size, so 0 (no room) cannot happen; it would
        // show as a failed write.
        Block.LngPacked =
            libdeflate_gzip_compress(PtrCompressor, Block.PtrText.get(), Block.LngText,
                                     Block.PtrPacked.get(), MbrLngPackedSize);
    }

    void Work(libdeflate_compressor* PtrCompressor) {
        std::unique_lock<std::mutex> Lock(MbrMutex);
        for (;;) {
            MbrCondWork.wait(Lock, [this] { return MbrBlnStop || MbrLngNextJob < MbrLngFilling; });
            if (MbrBlnStop)
                return;
            TBlock& Block = Slot(MbrLngNextJob++);
            Lock.unlock();
            Compress(PtrCompressor, Block);
            Lock.lock();
            Block.BlnDone = true;
            MbrCondDone.notify_all();
        }
    }

    // Queues the block being written and starts the next one, in a slot passed on before.
    void Submit(std::size_t LngText) {
        TBlock& Block = Slot(MbrLngFilling);
        Block.LngText = LngText;
        Block.BlnDone = false;
        if (MbrVecWorkers.empty()) {
            Compress(MbrVecCompressors.front().get(), Block);
            Block.BlnDone = true;
            ++MbrLngFilling;
        } else {
            const std::lock_guard<std::mutex> Lock(MbrMutex);
            ++MbrLngFilling;
            MbrCondWork.notify_one();
        }
        PassOn(MbrLngFilling - MbrLngOldest >= MbrVecBlocks.size() ? MbrLngOldest + 1 : 0);
    }

    // Passes on the compressed blocks at the front in order, waiting for those before
    // LngWaitUntil.
    void PassOn(unsigned long long LngWaitUntil) {
        while (MbrLngOldest < MbrLngFilling) {
            TBlock& Block = Slot(MbrLngOldest);
            if (!MbrVecWorkers.empty()) {
                std::unique_lock<std::mutex> Lock(MbrMutex);
                if (MbrLngOldest < LngWaitUntil)
                    MbrCondDone.wait(Lock, [&Block] { return Block.BlnDone; });
                else if (!Block.BlnDone)
                    return;
            }
            if (!MbrBlnFailed) {
                const auto LngPacked = static_cast<std::streamsize>(Block.LngPacked);
                if (LngPacked == 0 ||
                    MbrPtrSink->sputn(Block.PtrPacked.get(), LngPacked) != LngPacked)
                    MbrBlnFailed = true;
            }
            ++MbrLngOldest;
        }
    }

    void Stop() {
        {
            const std::lock_guard<std::mutex> Lock(MbrMutex);
            MbrBlnStop = true;
        }
        MbrCondWork.notify_all();
        for (std::thread& Worker : MbrVecWorkers)
            Worker.join();
        MbrVecWorkers.clear();
    }
};

TGzipWriter::TGzipWriter(std::streambuf* PtrSink, unsigned IntWorkers)
    : MbrPtrState(std::make_unique<TState>()) {
    TState& State = *MbrPtrState;
    State.MbrPtrSink = PtrSink;
    const unsigned IntCompressors = std::max(IntWorkers, 1u);
    for (unsigned IntI = 0; IntI < IntCompressors; ++IntI) {
        TCompressor PtrCompressor(libdeflate_alloc_compressor(CompressionLevel));
        if (!PtrCompressor)
            throw std::bad_alloc();
        State.MbrVecCompressors.push_back(std::move(PtrCompressor));
    }
    State.MbrLngPackedSize =
        libdeflate_gzip_compress_bound(State.MbrVecCompressors.front().get(), BlockSize);
    // One block being written and one waiting to be passed on beside those being compressed.
    State.MbrVecBlocks.resize(IntWorkers == 0 ? 1 : IntWorkers + 2);
    for (TBlock& Block : State.MbrVecBlocks) {
        Block.PtrText.reset(new char[BlockSize]);
        Block.PtrPacked.reset(new char[State.MbrLngPackedSize]);
    }
    State.MbrVecWorkers.reserve(IntWorkers);
    try {
        for (unsigned IntI = 0; IntI < IntWorkers; ++IntI) {
            libdeflate_compressor* PtrCompressor = State.MbrVecCompressors[IntI].get();
            State.MbrVecWorkers.emplace_back(
                [&State, PtrCompressor] { State.Work(PtrCompressor); });
        }
    } catch (const std::system_error&) {
        // Fewer workers, or none: then the writing thread compresses.
    }
    char* PtrText = State.MbrVecBlocks.front().PtrText.get();
    setp(PtrText, PtrText + BlockSize);
}

TGzipWriter::~TGzipWriter() { MbrPtrState->Stop(); }

unsigned TGzipWriter::DefaultWorkers() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

bool TGzipWriter::HasFailed() const { return MbrPtrState->MbrBlnFailed; }

TGzipWriter::int_type TGzipWriter::overflow(int_type IntChar) {
    TState& State = *MbrPtrState;
    if (State.MbrBlnFailed || State.MbrBlnFinished)
        return traits_type::eof();
    if (pptr() == epptr()) {
        State.Submit(BlockSize);
        char* PtrText = State.Slot(State.MbrLngFilling).PtrText.get();
        setp(PtrText, PtrText + BlockSize);
        if (State.MbrBlnFailed)
            return traits_type::eof();
    }
    if (!traits_type::eq_int_type(IntChar, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(IntChar);
        pbump(1);
    }
    return traits_type::not_eof(IntChar);
}

std::streamsize TGzipWriter::xsputn(const char* PtrText, std::streamsize LngCount) {
    std::streamsize LngDone = 0;
    while (LngDone < LngCount) {
        if (pptr() == epptr() &&
            traits_type::eq_int_type(overflow(traits_type::eof()), traits_type::eof()))
            break;
        const std::streamsize LngPiece =
            std::min(LngCount - LngDone, static_cast<std::streamsize>(epptr() - pptr()));
        std::memcpy(pptr(), PtrText + LngDone, static_cast<std::size_t>(LngPiece));
        pbump(static_cast<int>(LngPiece));
        LngDone += LngPiece;
    }
    return LngDone;
}

int TGzipWriter::sync() {
    TState& State = *MbrPtrState;
    if (!State.MbrBlnFinished) {
        State.PassOn(State.MbrLngFilling);
        if (!State.MbrBlnFailed && State.MbrPtrSink->pubsync() != 0)
            State.MbrBlnFailed = true;
    }
    return State.MbrBlnFailed ? -1 : 0;
}

bool TGzipWriter::Finish() {
    TState& State = *MbrPtrState;
    if (State.MbrBlnFinished)
        return !State.MbrBlnFailed;
    const std::size_t LngText = static_cast<std::size_t>(pptr() - pbase());
    // The last block, or the only one, empty or not; then everything, in order.
    if (LngText > 0 || State.MbrLngFilling == 0)
        State.Submit(LngText);
    State.PassOn(State.MbrLngFilling);
    State.MbrBlnFinished = true;
    setp(nullptr, nullptr);
    State.Stop();
    if (!State.MbrBlnFailed && State.MbrPtrSink->pubsync() != 0)
        State.MbrBlnFailed = true;
    return !State.MbrBlnFailed;
}
