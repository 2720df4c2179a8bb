/*
 * Writes a map's rows in order from row 0 as separated text, flushing the writer at the end.
 */
#include "ops/TMapTools.h"

#include "grid/TGridRowWriter.h"

void TMapTools::WriteFlatFile(TMap* PtrMap, std::ostream& Out, char ChrSeparator) {
    RequireMap(PtrMap, "Map is null in TMapTools::WriteFlatFile");
    TGridRowWriter Rows(Out, ChrSeparator);
    for (long LngY = 0; LngY < PtrMap->GetYDim(); ++LngY)
        Rows.AppendRow<double>(PtrMap->GetRowData(LngY), PtrMap->GetXDim());
    Rows.Flush();
}
