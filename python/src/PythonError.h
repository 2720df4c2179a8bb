#ifndef VEILGRID_PYTHON_PYTHONERROR_H
#define VEILGRID_PYTHON_PYTHONERROR_H

#include "util/TException.h"

#include <pybind11/pybind11.h>

/// Gives Module the exception class Error, a ValueError, and raises it for every TException that
/// reaches Python from the module's functions, the message its whole text. A message naming a
/// file keeps the name's bytes: they are decoded as os.fsdecode decodes them.
inline void RegisterError(pybind11::module_& Module) {
    namespace py = pybind11;
    static py::exception<TException> Error(Module, "Error", PyExc_ValueError);
    py::register_local_exception_translator([](std::exception_ptr PtrException) {
        try {
            if (PtrException)
                std::rethrow_exception(PtrException);
        } catch (const TException& E) {
            py::object Message =
                py::reinterpret_steal<py::object>(PyUnicode_DecodeFSDefault(E.what()));
            if (Message)
                PyErr_SetObject(Error.ptr(), Message.ptr());
        }
    });
}

#endif
