#ifndef VEILGRID_UTIL_TFILEDESCRIPTOR_H
#define VEILGRID_UTIL_TFILEDESCRIPTOR_H

#include <cstddef>

#include <sys/types.h>

/// An owned file descriptor, closed when it goes, and the read and write loops over descriptors
/// that survive interrupted calls.
class TFileDescriptor {
  public:
    TFileDescriptor() = default;
    /// Takes over IntDescriptor (-1: none).
    explicit TFileDescriptor(int IntDescriptor) : MbrIntDescriptor(IntDescriptor) {}
    ~TFileDescriptor();
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const { return MbrIntDescriptor; }
    /// Takes over IntDescriptor; one held before is closed.
    void Reset(int IntDescriptor);
    /// Gives the descriptor up to the caller, who closes it.
    int Release() {
        const int IntDescriptor = MbrIntDescriptor;
        MbrIntDescriptor = -1;
        return IntDescriptor;
    }
    /// Closes now; false when the close reports an error (a write that failed late) or nothing
    /// was held.
    bool Close();

    /// One read of at most LngCount bytes, tried again when a signal interrupts it: the count
    /// read, 0 at the end, -1 on an error (errno tells which).
    static ssize_t ReadSome(int IntDescriptor, char* PtrTarget, std::size_t LngCount);
    /// Writes all LngCount bytes, however many calls that takes; false on an error (errno tells
    /// which).
    static bool WriteAll(int IntDescriptor, const char* PtrText, std::size_t LngCount);

  private:
    int MbrIntDescriptor = -1;
};

#endif
