/*
 * Shows the person table in two read-only grids over one data source, with Modify, Create and
 * Delete buttons that hand the selected or a new record to the editing window Form3. The
 * constructor builds both grids from fixed column lists, registers them, wires the buttons through
 * guarded handlers, leaves the buttons off and publishes itself in PersonsView. bindData must run
 * once the data module DM exists, before the grids show any rows. Every button handler first
 * checks through breedsReady that a database is open and Query4 is active, so a click before that
 * does nothing.
 */
#include "views/persons_page.h"

#include <QHeaderView>
#include <QPushButton>

#include "platform/controls.h"
#include "dbcontrols/dbcontrols.h"
#include "platform/dialogs.h"
#include "platform/system.h"
#include "platform/settings.h"
#include "store/breeds.h"
#include "store/dm.h"
#include "store/session.h"
#include "views/fs2.h"
#include "views/grid_ordering.h"
#include "views/vocabulary.h"

namespace vdl {

namespace {

// Background of the Surname column, the only coloured column on this page.
const QColor kLime(Qt::green);

// A column of PERSONS, titled from the record layout (ApplyLanguage sets
// the title of the language in force).
GridColumn column(const char* field, int width, bool visible, const QColor& color) {
  // The field name is both the key the grid reads and the key for the title lookup; a field
  // missing from the layout keeps its raw name as its title.
  return {QLatin1String(field), ColumnTitle(Persons, QLatin1String(field)), width, visible, color};
}

std::vector<GridColumn> upperColumns() {
  // Person_id, Prefix, Suffix and Nickname are loaded but hidden; the other nine of the 13 columns
  // show.
  return {column("Person_id", 64, false, {}),
          column("Given", 121, true, {}),
          column("Surname", 139, true, kLime),
          column("Prefix", 64, false, {}),
          column("Suffix", 64, false, {}),
          column("Nickname", 64, false, {}),
          column("Sex", 44, true, {}),
          column("Birth_date", 95, true, {}),
          column("Birth_place", 155, true, {}),
          column("Death_date", 90, true, {}),
          column("Death_place", 140, true, {}),
          column("Burial_date", 78, true, {}),
          column("Burial_place", 82, true, {})};
}

std::vector<GridColumn> lowerColumns() {
  // All twelve columns of the lower grid show.
  return {column("Afn", 54, true, {}),
          column("Ssn", 53, true, {}),
          column("Reference", 79, true, {}),
          column("Change_date", 104, true, {}),
          column("Description", 117, true, {}),
          column("Residence", 83, true, {}),
          column("Resid_date", 77, true, {}),
          column("Resid_place", 95, true, {}),
          column("Source", 65, true, {}),
          column("Form_objet", 75, true, {}),
          column("File_objet", 66, true, {}),
          column("Title_objet", 73, true, {})};
}

// The fixed texts of the tab.
const TextTable& personsTexts() {
  // Built on the first call and kept for the program's life, so the lambda runs once however many
  // times the texts are applied.
  static const TextTable table = [] {
    using R = TextRole;
    TextTable t;
    // Each grid gets one title row for each of its columns that matches a layout field by exact,
    // case-sensitive name, then its hint; a column with no matching field gets no title row.
    for (const char* grid : {"DBGrid7", "DBGrid8"}) {
      for (const auto& c : grid == QLatin1String("DBGrid7") ? upperColumns() : lowerColumns())
        for (const auto& f : layout(Persons).fields)
          if (c.field == QLatin1String(f.name))
            t.push_back({grid, R::ColumnTitle, f.english, f.french, f.name});
      t.push_back({grid, R::Hint,
                   "Left or right click on one of the column captions to order-up this list",
                   "Click droit ou gauche sur un des titres de colonne pour trier cette colonne"});
    }
    // These come after the generated rows, so DBGrid7 ends up with a second ColumnTitle row for
    // the Prefix field.
    t.insert(t.end(), {
        // The upper grid's species title carries a trailing space in English.
        {"DBGrid7", R::ColumnTitle, "Species ", "Préfixe", "Prefix"},
        {"BitBtn2", R::Caption, "Modify", "Modifier"},
        {"BitBtn3", R::Caption, "Create", "Créer"},
        {"BitBtn4", R::Caption, "Delete", "Détruire"},
        {"BitBtn2", R::Hint, "Modify selected breed", "Modifier la personne selectionnée"},
        {"BitBtn3", R::Hint, "Create a new breed", "Créer une nouvelle personne"},
        {"BitBtn4", R::Hint, "Delete selected breed", "Détruire la personne selectionnée"},
    });
    // What a screen reader calls the grid.
    t.push_back({"DBGrid7", TextRole::Name, "Breeds: names and first fields", "Personnes : noms et premières zones"});
    t.push_back({"DBGrid8", TextRole::Name, "Breeds: other fields", "Personnes : autres zones"});
    return t;
  }();
  return table;
}

// The grid is read-only with fixed, unmovable columns, so the widths given stay as set and the
// column order stays that of the list.
DBGrid* makeBreedGrid(QWidget* parent, const char* name, const std::vector<GridColumn>& cols,
                      int x, int y, int w, int h) {
  auto* g = new DBGrid(name, parent);
  g->setGeometry(x, y, w, h);
  g->setColumns(cols);
  g->setGridReadOnly(true);
  g->horizontalHeader()->setSectionsMovable(false);
  g->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // g is captured by value because the lambda outlives this function; guarded wraps the call and
  // the trailing () runs it at once on each mouse release.
  QObject::connect(g, &DBGrid::mouseUp, g, [g](Qt::MouseButton b, int col, int row) {
    guarded([&] { BreedGridMouseUp(g, b, col, row); })();
  });
  return g;
}

// DM is tested before it is dereferenced, so a missing data module gives false rather than a
// crash.
bool breedsReady() { return DatabaseIsOpen && DM && DM->Query4->active(); }

}  // namespace

PersonsPage::PersonsPage(QWidget* parent) : QWidget(parent) {
  setObjectName("_persons");
  // Both grids span the page; the buttons sit in a row under them.
  DBGrid7 = makeBreedGrid(this, "DBGrid7", upperColumns(), 4, 4, 993, 322);
  // The lower grid starts 8 pixels under the bottom of the upper one: 4 + 322 = 326, then 334.
  DBGrid8 = makeBreedGrid(this, "DBGrid8", lowerColumns(), 4, 334, 993, 256);
  AddBreedGrid(DBGrid7);
  AddBreedGrid(DBGrid8);
  // The buttons are right-aligned under the grids: 885 + 112 = 997, the same as the grids' right
  // edge at 4 + 993.
  BitBtn2 = makeButton(this, "BitBtn2", "Modify", 641, 600, 112, 29, "btn_modify");
  BitBtn3 = makeButton(this, "BitBtn3", "Create", 763, 600, 112, 29, "btn_create");
  BitBtn4 = makeButton(this, "BitBtn4", "Delete", 885, 600, 112, 29, "btn_delete");
  connect(BitBtn2, &QPushButton::clicked, this, guarded([this] { BitBtn2Click(); }));
  connect(BitBtn3, &QPushButton::clicked, this, guarded([this] { BitBtn3Click(); }));
  connect(BitBtn4, &QPushButton::clicked, this, guarded([this] { BitBtn4Click(); }));
  // Disabled until a database is opened.
  setEditButtonsEnabled(false);
  applyLanguage();
  // Published last, once the page is fully built.
  PersonsView = this;
}

PersonsPage::~PersonsPage() {
  // Cleared only while it still names this page, so a newer page is not unhooked.
  if (PersonsView == this) PersonsView = nullptr;
}

// Both grids read DataSource4, so moving the current row in one moves it in the other; DM must be
// non-null here.
void PersonsPage::bindData() {
  DBGrid7->setDataSource(DM->DataSource4);
  DBGrid8->setDataSource(DM->DataSource4);
}

// For example, on = true with DatabaseReadOnly set still leaves all three buttons disabled.
void PersonsPage::setEditButtonsEnabled(bool on) {
  // A user the server lets only read has them off whatever asks.
  for (QPushButton* b : {BitBtn2, BitBtn3, BitBtn4}) b->setEnabled(on && !DatabaseReadOnly);
}

void PersonsPage::applyLanguage() { applyTexts(this, personsTexts()); }

void PersonsPage::BitBtn2Click() {
  if (!breedsReady() || DM->Query4->isEmpty()) return;
  Form3->showWindow();
  // The title is two spaces, the given name, three spaces and the surname, read from the current
  // row before the edit begins.
  Form3->setWindowTitle("  " + DM->Query4->fieldByName("Given").asString() + "   " +
                        DM->Query4->fieldByName("Surname").asString());
  PersonEditMode = 1;
  BeginBreedEdit(*DM);
  setEditButtonsEnabled(false);
}

void PersonsPage::BitBtn3Click() {
  if (!breedsReady()) return;
  // A result of 0 is treated as failure; any other value is taken as the new person's id.
  const int created = CreateBreed(*DM);
  if (created == 0) {
    // The editing window would show another breed than a new one.
    showMessage(L("Post Error, insert person", "Erreur Post durant insertion personne"));
    return;
  }
  // Set before showWindow runs.
  Form3->NewPersonId = created;
  Form3->showWindow();
  Form3->setWindowTitle(L("Insert a new person in the database",
                          "Insertion d'une nouvelle personne dans la base de données"));
}

void PersonsPage::BitBtn4Click() {
  if (!breedsReady() || DM->Query4->isEmpty()) return;
  // The question names the breed it is about: the selection may not be
  // where the user believes it is.
  QStringList name;
  // For example, Given "Anna" with a blank Surname gives just "Anna"; with Surname "Smith" the
  // line becomes "Anna   Smith".
  for (const char* field : {"Given", "Surname"})
    if (const QString v = DM->Query4->fieldByName(field).asString(); !v.trimmed().isEmpty())
      name << v;
  // Only the English text pads "Proceed ?" with 24 spaces; the French one does not.
  QString question =
      L("The currently selected record will be destroyed\nALL DATA WILL DEFINITELY BE LOST.\n\n" +
            QString(24, ' ') + "Proceed ?",
        "L'enregistrement selectionné va etre supprimé\nLes données correspondantes seront "
        "definitivement perdues\n\nContinuer ?");
  if (!name.isEmpty()) question += "\n\n" + name.join(QStringLiteral("   "));
  if (!askBeforeDeleting(question)) return;
  // A false result is reported; success shows nothing more.
  if (!DeleteSelectedBreed(*DM))
    showMessage(L("Post Error, delete person", "Erreur Post durant suppression personne"));
}

}  // namespace vdl
