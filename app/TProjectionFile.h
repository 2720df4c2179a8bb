#ifndef VEILGRID_APP_TPROJECTIONFILE_H
#define VEILGRID_APP_TPROJECTIONFILE_H

#include <exception>
#include <memory>
#include <optional>
#include <string>

class TOutputFile;

/// The projection that travels with a grid: the file beside it with the same name, its extension
/// replaced by ".prj" (mask.asc: mask.prj; a name without extension gets ".prj" appended).
///
/// The command copies the mask grid's .prj beside the output grid, or the source grid's when the
/// mask has none. The copy is read before anything is written and put in place together with
/// the grid, so that a failure of either leaves both as they were.
class TProjectionFile {
  public:
    /// The .prj name beside StrGridFile.
    static std::string NameFor(const std::string& StrGridFile);

    /// Reads the .prj to copy beside StrOutputFile, at most 1 MiB. There is none to copy when
    /// neither grid has one, when the output is not a regular file (a device such as /dev/null,
    /// a pipe, a descriptor such as /dev/stdout), when the output is its own .prj (result.prj),
    /// or when the .prj is already in place. A failure to read is kept for Stage, so that the
    /// grids' failures are met first.
    TProjectionFile(const std::string& StrMaskFile, const std::string& StrSourceFile,
                    const std::string& StrOutputFile);
    ~TProjectionFile();
    TProjectionFile(const TProjectionFile&) = delete;
    TProjectionFile& operator=(const TProjectionFile&) = delete;

    /// Writes the copy through TOutputFile into a temporary file beside its place and closes it;
    /// nothing is replaced yet. Fails with the failure kept from reading: "Unable to open file
    /// <prj>" (a .prj that exists but cannot be opened, or a folder of that name), "Unable to read
    /// file <prj>" (a .prj that is not a regular file, is larger than 1 MiB, or fails to read);
    /// or with the messages of TOutputFile for the copy.
    void Stage();
    /// Puts the staged copy in place; fails with the messages of TOutputFile::Commit.
    void Commit();

  private:
    std::string MbrStrTarget;
    std::optional<std::string> MbrStrText;
    std::exception_ptr MbrExcRead;
    std::unique_ptr<TOutputFile> MbrPtrOutput;
};

#endif
