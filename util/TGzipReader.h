#ifndef VEILGRID_UTIL_TGZIPREADER_H
#define VEILGRID_UTIL_TGZIPREADER_H

#include <cstddef>
#include <memory>
#include <string>

/// The text of gzip data read from an open descriptor: every member in turn, so that files of
/// several members (as parallel compressors write them) read whole. Reads the descriptor in
/// blocks and holds no more than one block and the decompressor's window, whatever the size of
/// the data. Internal to the grid reader.
class TGzipReader {
  public:
    /// Reads from IntDescriptor, which stays the caller's. The LngPrefix bytes at PtrPrefix were
    /// already read from it and come first (the bytes that told the data is compressed).
    /// Failures name StrFileName.
    TGzipReader(int IntDescriptor, const std::string& StrFileName, const char* PtrPrefix,
                std::size_t LngPrefix);
    ~TGzipReader();
    TGzipReader(const TGzipReader&) = delete;
    TGzipReader& operator=(const TGzipReader&) = delete;

    /// Fills PtrTarget with up to LngCount bytes of text and returns how many; fewer only when
    /// the data has ended, and then the end has been checked: the last member is complete and
    /// nothing but members stands before it. Fails with "Unable to read file " followed by the
    /// name when the descriptor cannot be read or the data is truncated or corrupt (a bad
    /// check sum, a bad length, anything after a member that does not start another).
    std::size_t Read(char* PtrTarget, std::size_t LngCount);

    /// Whether the LngCount bytes at PtrBytes start as gzip data does.
    static bool HasMagic(const char* PtrBytes, std::size_t LngCount) {
        return LngCount >= 2 && static_cast<unsigned char>(PtrBytes[0]) == 0x1f &&
               static_cast<unsigned char>(PtrBytes[1]) == 0x8b;
    }

  private:
    struct TState;
    std::unique_ptr<TState> MbrPtrState;
};

#endif
