"""ArcGIS ASCII grids as numpy arrays, and the veilgrid mask command.

    >>> grid = veilgrid.read("dem.asc")
    >>> grid.values.shape                   # (nrows, ncols), float64, row 0 the northern row
    >>> grid.transform                      # (west, cellsize, 0, north, 0, -cellsize)
    >>> veilgrid.write("out.asc", grid.values * 2, xllcorner=grid.xllcorner,
    ...                yllcorner=grid.yllcorner, cellsize=grid.cellsize)
    >>> veilgrid.mask("mask.asc", 1, 99, "source.asc", "out.asc")

Grids are read and written by the veilgrid library itself: the same values, the same bytes and
the same messages as the veilgrid command. Every failure of the library raises veilgrid.Error, a
ValueError whose text is the library's message. Files are read and written without the GIL, so
several threads can load grids at once.
"""

import os

import numpy as np

from . import _veilgrid
from ._veilgrid import Error

__all__ = ["Error", "Grid", "mask", "read", "write"]
__version__ = _veilgrid.__version__

Error.__module__ = __name__
Error.__doc__ = "A failure of the veilgrid library; its text is the library's message."


class Grid:
    """A raster of cells on a regular grid of square cells.

    values: a two-dimensional array (nrows, ncols), row 0 the northern row, column 0 the western
    column; read grids hold C-ordered float64. xllcorner, yllcorner: the west and south edges.
    cellsize: the side of a cell. nodata: the value of cells without data (a cell has no data
    when it equals it exactly; NaN never does).
    """

    __slots__ = ("values", "xllcorner", "yllcorner", "cellsize", "nodata")

    def __init__(self, values, xllcorner=0.0, yllcorner=0.0, cellsize=1.0, nodata=-9999.0):
        self.values = np.asarray(values)
        self.xllcorner = float(xllcorner)
        self.yllcorner = float(yllcorner)
        self.cellsize = float(cellsize)
        self.nodata = float(nodata)

    @property
    def transform(self):
        """The affine geotransform in GDAL's order: (west, cellsize, 0, north, 0, -cellsize).

        The north edge is placed as the grid reader places it, the cell size added to the south
        edge once per row. rasterio.Affine.from_gdal(*grid.transform) gives rasterio's form.
        """
        if self.values.ndim != 2:
            raise Error("Values are not a two-dimensional array in veilgrid.Grid")
        north = _veilgrid.north_edge(self.yllcorner, self.cellsize, self.values.shape[0])
        return (self.xllcorner, self.cellsize, 0.0, north, 0.0, -self.cellsize)

    def masked(self):
        """The values as a numpy.ma array with the no-data cells masked; shares their memory."""
        values = self.values
        result = np.ma.masked_array(values, mask=values == self.nodata)
        if values.dtype.kind == "f":
            result.fill_value = self.nodata
        return result

    def __repr__(self):
        return "Grid(shape={}, xllcorner={!r}, yllcorner={!r}, cellsize={!r}, nodata={!r})".format(
            self.values.shape, self.xllcorner, self.yllcorner, self.cellsize, self.nodata
        )


def _name(path):
    # The file name as the system takes it: str or os.PathLike, or bytes.
    name = os.fsencode(path)
    if b"\0" in name:
        raise Error("Unable to open file " + os.fsdecode(name))
    return name


def read(path, tolerant=False):
    """Reads the grid file at path (str or os.PathLike) into a new Grid.

    The values are parsed straight into a C-ordered float64 array of (nrows, ncols), each the
    double nearest to its text. A gzip-compressed file is read through decompression. With tolerant, the header forms of other tools are read too: tags
    in any letter case, the pairs in any order, xllcenter/yllcenter, equal dx/dy, and no
    NODATA_value pair (no-data -9999). Raises Error with the library's message.
    """
    values, xllcorner, yllcorner, cellsize, nodata = _veilgrid.read(_name(path), bool(tolerant))
    return Grid(values, xllcorner, yllcorner, cellsize, nodata)


def write(path, grid_or_values, xllcorner=None, yllcorner=None, cellsize=None, nodata=None):
    """Writes a Grid, or a two-dimensional array, as a grid file at path.

    Every number is written in its shortest form that reads back to the same double, the same
    bytes the library's writer gives; the file replaces an existing one only once it is
    complete. The header values not given are taken from the grid, and for an array are 0, 0, 1
    and -9999. Any float or integer array is accepted, in any layout; the masked cells of a
    numpy.ma array are written as no-data cells. Raises Error for an array that is not
    two-dimensional, corners that are not finite, a cell size that is not a positive finite
    number and the library's failures; TypeError for values of another type.
    """
    if isinstance(grid_or_values, Grid):
        grid = grid_or_values
        values = np.asanyarray(grid.values)
        defaults = (grid.xllcorner, grid.yllcorner, grid.cellsize, grid.nodata)
    else:
        if grid_or_values is None:
            raise TypeError("Values are neither floats nor integers in veilgrid.write")
        values = np.asanyarray(grid_or_values)
        defaults = (0.0, 0.0, 1.0, -9999.0)
    given = (xllcorner, yllcorner, cellsize, nodata)
    header = [d if g is None else g for g, d in zip(given, defaults)]
    if np.ma.isMaskedArray(values):
        # Masked cells are no-data cells.
        if values.dtype.kind != "f":
            values = values.astype(np.float64)
        values = values.filled(header[3])
    dtype = values.dtype
    # The library writes doubles: half and extended precision become doubles first, and the
    # other byte order is turned; the common types are written in place.
    if dtype.kind == "f" and (dtype.itemsize not in (4, 8) or not dtype.isnative):
        values = values.astype(np.float64)
    elif dtype.kind in "iu" and not dtype.isnative:
        values = values.astype(dtype.newbyteorder("="))
    _veilgrid.write(_name(path), values, *header)


def mask(mask_path, flag, exclude, source_path, out_path, tolerant=False, nodata=None,
         preview=None, preview_size=1024):
    """The veilgrid command: cuts the mask grid to the cells it shares with the source grid,
    replaces every mask value equal to flag by exclude and writes the result to out_path.

    Both grids must have the same cell size. The result is written while the mask is read, so
    memory does not grow with the grids; a .prj file beside the mask, or else beside the source,
    is copied beside the output, put in place together with it. tolerant reads both headers as
    read(tolerant=True) does, and also takes cell sizes that differ by float noise and numbers
    with a decimal comma, as the command's --tolerant. The options are the command's: nodata
    (--nodata) writes every result cell without data, and every NaN cell, as that value;
    preview (--preview) names a PNG picture of the result, at most preview_size
    (--preview-size) pixels on its longer side, put in place after the grid. Raises Error with
    the command's message; the output, its .prj and the picture are then left as they were.
    """
    _veilgrid.mask(
        _name(mask_path),
        flag,
        exclude,
        _name(source_path),
        _name(out_path),
        bool(tolerant),
        None if nodata is None else float(nodata),
        b"" if preview is None else _name(preview),
        int(preview_size),
    )
