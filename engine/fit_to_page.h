#pragma once
// The house style for printing a working paper: A4, fixed margins, one page
// wide, portrait or landscape by the sheet's width, heading rows repeated
// and a short last page folded into the pages before it.

#include "xl/xl.h"

namespace communit {

// Centimetres in points (28.35 points to the centimetre).
double CmToPoints(double cm);

// Lays the sheet's page set-up out in the house style. Errors pass to the
// caller, except in folding the last page.
void FitToPaper(xl::Worksheet& sheet);

// FitToPaper, then one print job of the sheet. Never raises: nothing is
// reported, whatever failed.
void FitAndPrint(xl::Worksheet& sheet);

// FitToPaper, then the sheet's print preview. Errors pass to the caller.
void FitAndPreview(xl::Worksheet& sheet);

}  // namespace communit
