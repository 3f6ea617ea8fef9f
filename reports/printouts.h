#pragma once
// The printouts drawn line by line on the printer canvas at 300 units per
// inch: the sheet of the selected breed, the list of all sources and the
// family list. Each command asks for a printer through the print dialog.

namespace vdl {

class Printer;
class StringGrid;
class TDM;

// The selected breed of the breed list with its parents' names, note,
// offspring and multimedia links, labelled in the current language.
void DrawBreedSheet(Printer& printer, TDM& dm);
void PrintBreedSheet();

// Every source of the open database.
void DrawSourcesList(Printer& printer, TDM& dm);
void PrintSourcesList();

// The family details window's grid as it stands, as many whole rows a page
// as its printable height takes, then the database title.
void DrawFamilyList(Printer& printer, const StringGrid& grid);
void PrintFamilyList(const StringGrid& grid);

}  // namespace vdl
