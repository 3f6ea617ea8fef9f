#pragma once
// The printouts drawn line by line on the printer canvas at 300 units per
// inch: the sheet of the selected breed, the list of all sources and the
// family list. Each command asks for a printer through the print dialog.
#include <QString>
#include <functional>

namespace vdl {

class Printer;
class TDM;

// The selected breed of the breed list with its parents' names, note,
// offspring and multimedia links, labelled in the current language.
void DrawBreedSheet(Printer& printer, TDM& dm);
void PrintBreedSheet();

// Every source of the open database.
void DrawSourcesList(Printer& printer, TDM& dm);
void PrintSourcesList();

// The family list as its window shows it: rows of three texts, the titles
// in row 0.
struct FamilyListText {
  int rows = 0;
  std::function<QString(int col, int row)> cell;
  // The texts of a grid that has rowCount() and cell(col, row).
  template <class Grid>
  static FamilyListText of(const Grid& grid) {
    return {grid.rowCount(), [&grid](int col, int row) { return grid.cell(col, row); }};
  }
};

// The family list as it stands, as many whole rows a page as its printable
// height takes, then the database title.
void DrawFamilyList(Printer& printer, const FamilyListText& list);
void PrintFamilyList(const FamilyListText& list);

}  // namespace vdl
