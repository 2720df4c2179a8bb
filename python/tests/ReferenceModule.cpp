// _veilgrid_reference: the library's own grid reader and writer, TARCGISFileTools, through maps,
// for the tests to hold the veilgrid package against: same values, same bytes, same messages.

#include "grid/TARCGISFileTools.h"
#include "grid/TGridHeader.h"
#include "model/TAxis.h"
#include "model/TGridGeometry.h"
#include "model/TMap.h"
#include "model/TPoint.h"
#include "python/src/PythonError.h"
#include "util/TException.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <vector>

namespace py = pybind11;

namespace {

// Loads the grid file as a map and hands back a copy of its cells with its header values, the
// north edge as its Y interval axis has it.
py::tuple Load(const std::string& StrFileName, bool BlnTolerant) {
    std::unique_ptr<TMap> PtrMap(BlnTolerant ? TARCGISFileTools::LoadARCGISFileTolerant(StrFileName)
                                             : TARCGISFileTools::LoadARCGISFile(StrFileName));
    const long LngXDim = PtrMap->GetXDim();
    const long LngYDim = PtrMap->GetYDim();
    py::array_t<double, py::array::c_style> Values(
        {static_cast<py::ssize_t>(LngYDim), static_cast<py::ssize_t>(LngXDim)});
    auto Cells = Values.mutable_unchecked<2>();
    for (long LngY = 0; LngY < LngYDim; ++LngY)
        for (long LngX = 0; LngX < LngXDim; ++LngX)
            Cells(LngY, LngX) = PtrMap->GetPointVal(LngX, LngY);
    const TAxis* PtrYEdges = PtrMap->GetYAxisInterval();
    return py::make_tuple(Values, PtrMap->GetXAxisInterval()->GetPoint(0)->GetX(),
                          PtrYEdges->GetPoint(LngYDim)->GetY(), PtrMap->GetResolution(),
                          PtrMap->GetNoData(), PtrYEdges->GetPoint(0)->GetY());
}

// Writes the cells as the map the reader would build from such a header, with
// TARCGISFileTools::WriteARCGISFile.
void Write(const std::string& StrFileName,
           const py::array_t<double, py::array::c_style | py::array::forcecast>& Values,
           double DblXll, double DblYll, double DblCellSize, double DblNoData) {
    if (Values.ndim() != 2)
        throw TException("Values are not a two-dimensional array");
    TGridHeader Header;
    Header.MbrLngXDim = static_cast<long>(Values.shape(1));
    Header.MbrLngYDim = static_cast<long>(Values.shape(0));
    Header.MbrDblXll = DblXll;
    Header.MbrDblYll = DblYll;
    Header.MbrDblCellSize = DblCellSize;
    std::vector<double> VecCells(Values.data(), Values.data() + Values.size());
    auto PtrMap = std::make_unique<TMap>(DblCellSize);
    PtrMap->SetNoData(DblNoData);
    PtrMap->SetCells(Header.MbrLngXDim, Header.MbrLngYDim, std::move(VecCells));
    TGridGeometry::TEdges EdgesY = Header.Geometry().YEdges();
    auto PtrYEdges = std::make_unique<TAxis>(DblCellSize, Header.MbrLngYDim + 1);
    for (long LngJ = Header.MbrLngYDim; LngJ >= 0; --LngJ)
        PtrYEdges->SetPoint(LngJ, new TPoint(DblXll, EdgesY.At(LngJ)));
    const double DblNorth = EdgesY.At(0);
    TGridGeometry::TEdges EdgesX = Header.Geometry().XEdges();
    auto PtrXEdges = std::make_unique<TAxis>(DblCellSize, Header.MbrLngXDim + 1);
    for (long LngI = 0; LngI <= Header.MbrLngXDim; ++LngI)
        PtrXEdges->SetPoint(LngI, new TPoint(EdgesX.At(LngI), DblNorth));
    PtrMap->SetXAxisInterval(PtrXEdges.get());
    PtrMap->SetYAxisInterval(PtrYEdges.get());
    TARCGISFileTools::WriteARCGISFile(PtrMap.get(), StrFileName);
}

} // namespace

PYBIND11_MODULE(_veilgrid_reference, Module) {
    RegisterError(Module);
    Module.def("load", &Load, py::arg("path"), py::arg("tolerant") = false);
    Module.def("write", &Write, py::arg("path"), py::arg("values"), py::arg("xllcorner"),
               py::arg("yllcorner"), py::arg("cellsize"), py::arg("nodata"));
}
