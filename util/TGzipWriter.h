#ifndef VEILGRID_UTIL_TGZIPWRITER_H
#define VEILGRID_UTIL_TGZIPWRITER_H

#include <cstddef>
#include <memory>
#include <streambuf>

/// An output stream buffer that compresses the text written to it into gzip data and passes
/// that on to another stream buffer, the sink. The text is cut into blocks of BlockSize bytes,
/// each compressed on a worker thread into a gzip member of its own, and the members reach the
/// sink in order: the whole reads back with any gzip reader as the text written. Memory stays a
/// few blocks per worker, whatever the length of the text.
class TGzipWriter : public std::streambuf {
  public:
    /// Text per member.
    static constexpr std::size_t BlockSize = std::size_t(1) << 20;

    /// Compresses into PtrSink, which stays the caller's and must outlive this buffer, with
    /// IntWorkers threads of its own (0: on the writing thread itself; where no thread can be
    /// started, the same). Fails with std::bad_alloc when the compressors cannot be made.
    explicit TGzipWriter(std::streambuf* PtrSink, unsigned IntWorkers = DefaultWorkers());
    /// Stops the workers; what Finish has not passed on is dropped.
    ~TGzipWriter() override;
    TGzipWriter(const TGzipWriter&) = delete;
    TGzipWriter& operator=(const TGzipWriter&) = delete;

    /// Compresses the rest of the text, passes every member to the sink in order and flushes it.
    /// Returns false when a write to the sink or its flush failed, then or before. Text without
    /// a single byte still gives one (empty) member, as a compressed empty file has. Nothing may
    /// be written after it.
    bool Finish();
    /// Whether a write to the sink failed; from then on the buffer takes nothing more, so the
    /// stream over it shows the failure.
    bool HasFailed() const;

    /// The number of workers used by default: the machine's cores, at most four.
    static unsigned DefaultWorkers();

  protected:
    int_type overflow(int_type IntChar) override;
    std::streamsize xsputn(const char* PtrText, std::streamsize LngCount) override;
    /// Passes on the member of every full block, waiting for its compression, and flushes the
    /// sink; the block being filled waits, so that flushes do not cut the text into small
    /// members.
    int sync() override;

  private:
    struct TState;
    std::unique_ptr<TState> MbrPtrState;
};

#endif
