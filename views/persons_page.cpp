#include "views/persons_page.h"

#include <QHeaderView>
#include <QPushButton>

#include "platform/controls.h"
#include "dbcontrols/dbcontrols.h"
#include "platform/dialogs.h"
#include "platform/system.h"
#include "platform/settings.h"
#include "store/dm.h"
#include "store/session.h"
#include "views/fs2.h"
#include "views/grid_ordering.h"
#include "views/vocabulary.h"

namespace vdl {

namespace {

const QColor kLime(Qt::green);

std::vector<GridColumn> upperColumns() {
  return {{"Person_id", "Breed id", 64, false, {}},
          {"Given", "Variety", 121, true, {}},
          {"Surname", "Designator", 139, true, kLime},
          {"Prefix", "Species ", 64, false, {}},
          {"Suffix", "Clone", 64, false, {}},
          {"Nickname", "Alias", 64, false, {}},
          {"Sex", "Sex", 44, true, {}},
          {"Birth_date", "Year", 95, true, {}},
          {"Birth_place", "Country", 155, true, {}},
          {"Death_date", "Growth habit", 90, true, {}},
          {"Death_place", "Fruit color", 140, true, {}},
          {"Burial_date", "Fruit size", 78, true, {}},
          {"Burial_place", "Vigor", 82, true, {}}};
}

std::vector<GridColumn> lowerColumns() {
  return {{"Afn", "Season", 54, true, {}},
          {"Ssn", "Breeder", 53, true, {}},
          {"Reference", "Bud break", 79, true, {}},
          {"Change_date", "Change date", 104, true, {}},
          {"Description", "Description", 117, true, {}},
          {"Residence", "Main uses", 83, true, {}},
          {"Resid_date", "Hardiness", 77, true, {}},
          {"Resid_place", "Comment", 95, true, {}},
          {"Source", "Source", 65, true, {}},
          {"Form_objet", "Form object", 75, true, {}},
          {"File_objet", "File object", 66, true, {}},
          {"Title_objet", "Title object", 73, true, {}}};
}

DBGrid* makeBreedGrid(QWidget* parent, const char* name, const std::vector<GridColumn>& cols,
                      int x, int y, int w, int h) {
  auto* g = new DBGrid(name, parent);
  g->setGeometry(x, y, w, h);
  g->setColumns(cols);
  g->setGridReadOnly(true);
  g->horizontalHeader()->setSectionsMovable(false);
  g->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  QObject::connect(g, &DBGrid::mouseUp, g, [g](Qt::MouseButton b, int col, int row) {
    guarded([&] { BreedGridMouseUp(g, b, col, row); })();
  });
  return g;
}

bool breedsReady() { return DatabaseIsOpen && DM && DM->Query4->active(); }

}  // namespace

bool DeleteCurrentBreed() {
  Query* q = DM->Query4;
  try {
    q->deleteRecord();
    PersonEditMode = 3;
    // The after-post handler commits the deletion; with no record left there
    // is nothing to post, so it is committed directly.
    if (q->isEmpty()) {
      q->commitUpdates();
    } else {
      q->edit();
      q->post();
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

PersonsPage::PersonsPage(QWidget* parent) : QWidget(parent) {
  setObjectName("_persons");
  // Both grids span the page; the buttons sit in a row under them.
  DBGrid7 = makeBreedGrid(this, "DBGrid7", upperColumns(), 4, 4, 993, 322);
  DBGrid8 = makeBreedGrid(this, "DBGrid8", lowerColumns(), 4, 334, 993, 256);
  BitBtn2 = makeButton(this, "BitBtn2", "Modify", 641, 600, 112, 29, "btn_modify");
  BitBtn3 = makeButton(this, "BitBtn3", "Create", 763, 600, 112, 29, "btn_create");
  BitBtn4 = makeButton(this, "BitBtn4", "Delete", 885, 600, 112, 29, "btn_delete");
  connect(BitBtn2, &QPushButton::clicked, this, guarded([this] { BitBtn2Click(); }));
  connect(BitBtn3, &QPushButton::clicked, this, guarded([this] { BitBtn3Click(); }));
  connect(BitBtn4, &QPushButton::clicked, this, guarded([this] { BitBtn4Click(); }));
  // Disabled until a database is opened.
  setEditButtonsEnabled(false);
  applyLanguage();
  PersonsView = this;
}

PersonsPage::~PersonsPage() {
  if (PersonsView == this) PersonsView = nullptr;
}

void PersonsPage::bindData() {
  DBGrid7->setDataSource(DM->DataSource4);
  DBGrid8->setDataSource(DM->DataSource4);
}

void PersonsPage::setEditButtonsEnabled(bool on) {
  for (QPushButton* b : {BitBtn2, BitBtn3, BitBtn4}) b->setEnabled(on);
}

void PersonsPage::applyLanguage() {
  for (DBGrid* g : {DBGrid7, DBGrid8}) {
    for (int i = 0; i < g->gridColumnCount(); ++i)
      g->setTitle(i, ColumnTitle(Persons, g->gridColumn(i).field));
    g->setToolTip(L("Left or right click on one of the column captions to order-up this list",
                    "Click droit ou gauche sur un des titres de colonne pour trier cette colonne"));
  }
  // The upper grid's species title carries a trailing space in English.
  DBGrid7->setTitle(DBGrid7->columnOfField("Prefix"), L("Species ", "Préfixe"));
  BitBtn2->setText(L("Modify", "Modifier"));
  BitBtn3->setText(L("Create", "Créer"));
  BitBtn4->setText(L("Delete", "Détruire"));
  BitBtn2->setToolTip(L("Modify selected breed", "Modifier la personne selectionnée"));
  BitBtn3->setToolTip(L("Create a new breed", "Créer une nouvelle personne"));
  BitBtn4->setToolTip(L("Delete selected breed", "Détruire la personne selectionnée"));
}

void PersonsPage::BitBtn2Click() {
  if (!breedsReady() || DM->Query4->isEmpty()) return;
  Form3->showWindow();
  Form3->setWindowTitle("  " + DM->Query4->fieldByName("Given").asString() + "   " +
                        DM->Query4->fieldByName("Surname").asString());
  PersonEditMode = 1;
  setEditButtonsEnabled(false);
}

void PersonsPage::BitBtn3Click() {
  if (!breedsReady()) return;
  Query* q = DM->Query4;
  MaxPersonId = MaxPersonId + 1;
  bool created = false;
  try {
    q->insert();
    q->fieldByName("Person_id").setAsInteger(MaxPersonId);
    PersonEditMode = 2;
    q->post();
    created = true;
  } catch (const std::exception&) {
    // Keep nothing of a record the table refused: held in the cache, it would
    // be retried by every later post, and the modify statement of a
    // Validation would write it over the breed that already holds its id.
    try {
      q->cancelUpdates();
    } catch (const std::exception&) {
    }
    showMessage(L("Post Error, insert person", "Erreur Post durant insertion personne"));
  }
  Form3->NewPersonId = created ? MaxPersonId : 0;
  Form3->showWindow();
  Form3->setWindowTitle(L("Insert a new person in the database",
                          "Insertion d'une nouvelle personne dans la base de données"));
}

void PersonsPage::BitBtn4Click() {
  if (!breedsReady() || DM->Query4->isEmpty()) return;
  const MsgButton answer = messageBox(
      MsgKind::Warning,
      L("The currently selected record will be destroyed\nALL DATA WILL DEFINITELY BE LOST.\n\n" +
            QString(24, ' ') + "Proceed ?",
        "L'enregistrement selectionné va etre supprimé\nLes données correspondantes seront "
        "definitivement perdues\n\nContinuer ?"),
      mbYes | mbCancel);
  if (answer != mbYes) return;
  if (!DeleteCurrentBreed())
    showMessage(L("Post Error, delete person", "Erreur Post durant suppression personne"));
}

}  // namespace vdl
