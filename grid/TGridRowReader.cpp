/*
 * Defines the two exceptions TGridRowReader raises: one when the input ends before a cell, one for
 * a token that is not a number.
 */
#include "grid/TGridRowReader.h"

#include "util/TException.h"

void TGridRowReader::ThrowEndOfFile() {
    throw TException("Unexpected end of file found in TARCGISFileTools::LoadARCGISFile");
}

// Also raised for a token the tokenizer finds too long to be a number, not only for one that fails
// to parse.
void TGridRowReader::ThrowInvalid() {
    throw TException("File format error: invalid cell value in TARCGISFileTools::LoadARCGISFile");
}
