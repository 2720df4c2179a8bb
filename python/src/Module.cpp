// veilgrid._veilgrid: grid files straight into and out of numpy arrays, and the mask command, for
// the veilgrid Python package. File names arrive as bytes (os.fsencode), so that any name the
// system allows reaches the library unchanged.

#include "app/TMaskCommand.h"
#include "app/TProjectionFile.h"
#include "grid/TGridHeader.h"
#include "grid/TGridRowReader.h"
#include "grid/TGridRowWriter.h"
#include "grid/TGridTokenizer.h"
#include "python/src/PythonError.h"
#include "util/TException.h"
#include "util/TOutputFile.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace py = pybind11;

namespace {

const char* const StrTooLarge =
    "File format error: grid is too large in TARCGISFileTools::LoadARCGISFile";

// ---- The body of a grid: tokens to cell values ----
// Reads the next LngCount cell values into PtrValues and fails as TARCGISFileTools::LoadARCGISFile
// does: the end of the input is "Unexpected end of file ...", a token that is not a number
// "... invalid cell value ...". This is the one place where the module turns body text into
// values. Read tolerantly, a number with a decimal comma (1,5) is a cell value too.
void ReadCells(TGridTokenizer& Tokenizer, double* PtrValues, std::size_t LngCount,
               bool BlnTolerant) {
    TGridRowReader(Tokenizer, BlnTolerant).ReadValues(PtrValues, LngCount);
}

// Reads LngCount cell values without keeping them, for a body that no array is made for: its
// failures come first, as in the library's reader, which fails on the values it reads before it
// runs out of memory.
void SkipCells(TGridTokenizer& Tokenizer, unsigned long long LngCount, bool BlnTolerant) {
    constexpr unsigned long long BlockCells = 1ULL << 14;
    std::vector<double> VecBlock(static_cast<std::size_t>(std::min(LngCount, BlockCells)));
    while (LngCount > 0) {
        const unsigned long long LngPart = std::min(LngCount, BlockCells);
        ReadCells(Tokenizer, VecBlock.data(), static_cast<std::size_t>(LngPart), BlnTolerant);
        LngCount -= LngPart;
    }
}

// The most cells the library's reader holds: no more than the machine's memory, nor than a vector
// can.
unsigned long long CellLimit() {
    const long LngPages = sysconf(_SC_PHYS_PAGES);
    const long LngPageSize = sysconf(_SC_PAGE_SIZE);
    unsigned long long LngLimit = std::vector<double>().max_size();
    if (LngPages > 0 && LngPageSize > 0)
        LngLimit =
            std::min(LngLimit, static_cast<unsigned long long>(LngPages) *
                                   static_cast<unsigned long long>(LngPageSize) / sizeof(double));
    return LngLimit;
}

// Reads the grid file StrFileName into a new C-ordered float64 array of (nrows, ncols), with the
// header's corners, cell size and no-data value. The values are parsed into the array itself. The
// GIL is released while the file is opened and read, and held only to make the array.
py::tuple ReadGrid(const std::string& StrFileName, bool BlnTolerant) {
    std::unique_ptr<TGridTokenizer> PtrTokens;
    TGridHeader Header;
    {
        py::gil_scoped_release Release;
        PtrTokens = std::make_unique<TGridTokenizer>(StrFileName);
        Header =
            BlnTolerant ? TGridHeader::ReadTolerant(*PtrTokens) : TGridHeader::Read(*PtrTokens);
    }
    const unsigned long long LngCells = static_cast<unsigned long long>(Header.MbrLngXDim) *
                                        static_cast<unsigned long long>(Header.MbrLngYDim);
    // A grid without cells has an empty body: what it claims fails at once.
    if (Header.ClaimsAxesWithoutCells())
        throw TException(StrTooLarge);

    // A header may claim far more cells than the machine holds: the array is then never made,
    // and the body is read as far as the library's reader would read it.
    const unsigned long long LngLimit = CellLimit();
    py::array_t<double, py::array::c_style> Values;
    bool BlnMade = false;
    if (LngCells <= LngLimit) {
        try {
            Values = py::array_t<double, py::array::c_style>(
                {static_cast<py::ssize_t>(Header.MbrLngYDim),
                 static_cast<py::ssize_t>(Header.MbrLngXDim)});
            BlnMade = true;
        } catch (py::error_already_set& E) {
            if (!E.matches(PyExc_MemoryError))
                throw;
        }
    }
    {
        py::gil_scoped_release Release;
        if (!BlnMade) {
            SkipCells(*PtrTokens, std::min(LngCells, LngLimit + 1), BlnTolerant);
            throw TException(StrTooLarge);
        }
        ReadCells(*PtrTokens, Values.mutable_data(), static_cast<std::size_t>(LngCells),
                  BlnTolerant);
        PtrTokens.reset();
    }
    return py::make_tuple(std::move(Values), Header.MbrDblXll, Header.MbrDblYll,
                          Header.MbrDblCellSize, Header.MbrDblNoData);
}

// ---- Writing ----
// Writes the body rows of LngYDim x LngXDim cells of type TValue at PtrData, a row LngYStride
// bytes and a column LngXStride bytes apart (any sign, zero included), as the grid writer writes
// them: every value followed by a blank, every row by a line end.
template <class TValue>
void WriteRows(std::ostream& Out, const char* PtrData, long LngXDim, long LngYDim,
               py::ssize_t LngXStride, py::ssize_t LngYStride) {
    TGridRowWriter Rows(Out);
    for (long LngY = 0; LngY < LngYDim; ++LngY)
        Rows.AppendRow<TValue>(PtrData + LngY * LngYStride, LngXDim, LngXStride);
    // A stream that failed takes nothing more; Commit reports it.
    Rows.Flush();
}

using TRowWriter = void (*)(std::ostream&, const char*, long, long, py::ssize_t, py::ssize_t);

// The row writer for the array's element type; null for a type the package converts first.
TRowWriter RowWriterFor(const py::dtype& Type) {
    const char ChrKind = Type.kind();
    const py::ssize_t LngSize = Type.itemsize();
    if (ChrKind == 'f')
        return LngSize == 8 ? WriteRows<double> : LngSize == 4 ? WriteRows<float> : nullptr;
    if (ChrKind == 'i')
        switch (LngSize) {
        case 1:
            return WriteRows<std::int8_t>;
        case 2:
            return WriteRows<std::int16_t>;
        case 4:
            return WriteRows<std::int32_t>;
        case 8:
            return WriteRows<std::int64_t>;
        }
    if (ChrKind == 'u')
        switch (LngSize) {
        case 1:
            return WriteRows<std::uint8_t>;
        case 2:
            return WriteRows<std::uint16_t>;
        case 4:
            return WriteRows<std::uint32_t>;
        case 8:
            return WriteRows<std::uint64_t>;
        }
    return nullptr;
}

// Writes Values, a two-dimensional array of a float or integer type in native byte order and any
// layout, as a grid file with the given header values: the bytes TARCGISFileTools::WriteARCGISFile
// writes for such a map, through the same temporary file and rename. The GIL is released while
// the file is written.
void WriteGrid(const std::string& StrFileName, const py::array& Values, double DblXll,
               double DblYll, double DblCellSize, double DblNoData) {
    if (Values.ndim() != 2)
        throw TException("Values are not a two-dimensional array in veilgrid.write");
    if (!Values.dtype().attr("isnative").cast<bool>())
        throw py::type_error("Values are not in native byte order in veilgrid.write");
    const TRowWriter WriteBody = RowWriterFor(Values.dtype());
    if (WriteBody == nullptr)
        throw py::type_error("Values are neither floats nor integers in veilgrid.write");
    // The reader takes counts up to 2147483647.
    constexpr py::ssize_t MaxCount = 2147483647;
    if (Values.shape(0) > MaxCount || Values.shape(1) > MaxCount)
        throw TException("Grid has more than 2147483647 rows or columns in veilgrid.write");
    if (!std::isfinite(DblXll))
        throw TException("xllcorner is not a finite number in veilgrid.write");
    if (!std::isfinite(DblYll))
        throw TException("yllcorner is not a finite number in veilgrid.write");
    if (!std::isfinite(DblCellSize) || !(DblCellSize > 0))
        throw TException("cellsize is not a positive finite number in veilgrid.write");

    TGridHeader Header;
    Header.MbrLngXDim = static_cast<long>(Values.shape(1));
    Header.MbrLngYDim = static_cast<long>(Values.shape(0));
    Header.MbrDblXll = DblXll;
    Header.MbrDblYll = DblYll;
    Header.MbrDblCellSize = DblCellSize;
    Header.MbrDblNoData = DblNoData;
    const char* PtrData = static_cast<const char*>(Values.data());
    const py::ssize_t LngXStride = Values.strides(1);
    const py::ssize_t LngYStride = Values.strides(0);

    py::gil_scoped_release Release;
    TOutputFile Output(StrFileName);
    std::string StrHeader;
    Header.AppendTo(StrHeader);
    std::ostream& Out = Output.GetStream();
    Out.write(StrHeader.data(), static_cast<std::streamsize>(StrHeader.size()));
    WriteBody(Out, PtrData, Header.MbrLngXDim, Header.MbrLngYDim, LngXStride, LngYStride);
    Out.flush();
    Output.Commit();
}

// The command's work: the masked grid, and the .prj beside it put in place together with it.
// The GIL is released throughout.
void Mask(const std::string& StrMaskFile, double DblFlag, double DblExclude,
          const std::string& StrSourceFile, const std::string& StrOutputFile, bool BlnTolerant,
          std::optional<double> DblNoData, const std::string& StrPreviewFile, long LngPreviewSize) {
    TMaskCommand::TArguments Arguments;
    Arguments.MbrStrMaskFile = StrMaskFile;
    Arguments.MbrDblFlag = DblFlag;
    Arguments.MbrDblExclude = DblExclude;
    Arguments.MbrStrSourceFile = StrSourceFile;
    Arguments.MbrStrOutputFile = StrOutputFile;
    Arguments.MbrBlnTolerant = BlnTolerant;
    Arguments.MbrBlnNoData = DblNoData.has_value();
    Arguments.MbrDblNoData = DblNoData.value_or(-9999);
    Arguments.MbrStrPreviewFile = StrPreviewFile;
    Arguments.MbrLngPreviewSize = LngPreviewSize;
    py::gil_scoped_release Release;
    TMaskCommand::CheckPreview(Arguments);
    TProjectionFile Projection(StrMaskFile, StrSourceFile, StrOutputFile, BlnTolerant);
    Arguments.MbrPtrProjection = &Projection;
    TMaskCommand::Run(Arguments);
}

// The north edge of a grid of LngYDim rows, as the reader places it: the south edge plus the cell
// size, once per row.
double NorthEdge(double DblYll, double DblCellSize, long LngYDim) {
    if (LngYDim < 0)
        throw TException("Row count is negative in veilgrid.Grid");
    TGridHeader Header;
    Header.MbrDblYll = DblYll;
    Header.MbrDblCellSize = DblCellSize;
    Header.MbrLngYDim = LngYDim;
    return Header.Geometry().YEdges().At(0);
}

} // namespace

PYBIND11_MODULE(_veilgrid, Module) {
    Module.doc() = "Grid files into and out of numpy arrays; use the veilgrid package.";
    Module.attr("__version__") = VEILGRID_VERSION;
    RegisterError(Module);

    Module.def("read", &ReadGrid, py::arg("path"), py::arg("tolerant"));
    Module.def("write", &WriteGrid, py::arg("path"), py::arg("values"), py::arg("xllcorner"),
               py::arg("yllcorner"), py::arg("cellsize"), py::arg("nodata"));
    Module.def("mask", &Mask, py::arg("mask_path"), py::arg("flag"), py::arg("exclude"),
               py::arg("source_path"), py::arg("out_path"), py::arg("tolerant"), py::arg("nodata"),
               py::arg("preview"), py::arg("preview_size"));
    Module.def("north_edge", &NorthEdge, py::arg("yllcorner"), py::arg("cellsize"),
               py::arg("nrows"));
}
