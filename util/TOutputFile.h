#ifndef VEILGRID_UTIL_TOUTPUTFILE_H
#define VEILGRID_UTIL_TOUTPUTFILE_H

#include <memory>
#include <ostream>
#include <string>

/// A file written safely: the text goes to a temporary file beside it, which replaces the file
/// only when Commit finds everything written and closed. An existing file is never left
/// half-written and keeps its permissions (and its owner where allowed); a new file gets 0666
/// less the umask. Without Commit, or when it fails, no temporary file remains and the file is
/// as it was.
///
/// Names are resolved by the kernel, relative to the folder that holds them. A symbolic link as
/// the last part of the name is followed (the file it names is replaced, or created, and the
/// link stays) only where the kernel's rule for shared folders allows it: the link belongs to
/// the user, or its folder is not sticky and writable by all, or the link belongs to the
/// folder's owner. A name of an open descriptor (/dev/stdout, /dev/stderr, /dev/stdin,
/// /dev/fd/N, /proc/self/fd/N) is that descriptor: the text is kept in a temporary file and
/// written through it at Commit, at its position and with its flags; it is never reopened,
/// truncated or renamed over. An existing device or pipe (/dev/null) is written in place. Text
/// kept for a descriptor, device or pipe waits in a file without a name in the folder TMPDIR
/// (/tmp when unset).
class TOutputFile {
  public:
    /// Opens the output for StrFileName. Fails with "Unable to open file " + StrFileName for an
    /// empty name, a folder, a missing folder, no permission to create the file, an existing
    /// file that may not be written, a link the rule above does not let it follow, or a
    /// descriptor that is not open for writing.
    explicit TOutputFile(const std::string& StrFileName);
    /// As above; with BlnHoldDevices, a device or pipe is not opened now but at Commit, which then
    /// writes it the text kept meanwhile, so that nothing reaches it before Commit. Its failure
    /// to open is then met at Commit. When no file can be made to keep the text, this fails with
    /// "Unable to open file " + that file's name.
    TOutputFile(const std::string& StrFileName, bool BlnHoldDevices);
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    /// The stream to write the file's text to. Once a write failed it takes nothing more and
    /// shows the failure in its state.
    std::ostream& GetStream();
    /// Flushes and closes the text without putting it in place, so that several outputs can be
    /// checked before any of them is committed. Fails with "Unable to write file " + the name
    /// (for kept text, the name of the file keeping it) when a write or the close failed.
    void Close();
    /// Closes (as above) and puts the file in place. Fails with "Unable to write file " + the
    /// name when a write, the close or the rename failed; the file is then as it was.
    void Commit();

    /// The descriptor that StrFileName names (/dev/stdout: 1, /dev/fd/7: 7); -1 for a file.
    static int DescriptorNamed(const std::string& StrFileName);
    /// Removes the temporary files of every output not yet committed. Safe in a signal handler.
    static void RemoveTemporaryFiles();

  private:
    struct TState;
    std::unique_ptr<TState> MbrPtrState;
};

#endif
