#include "views/fs2.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include "platform/controls.h"
#include "dbcontrols/dbcontrols.h"
#include "platform/dialogs.h"
#include "platform/system.h"
#include "platform/settings.h"
#include "store/dm.h"
#include "store/ancestry.h"
#include "store/breeds.h"
#include "store/notifier.h"
#include "store/session.h"
#include "views/breed_text.h"
#include "views/parent_list.h"
#include "views/persons_page.h"
#include "views/vocabulary.h"

namespace vdl {

namespace {

constexpr int kLabelWidth = 108;
constexpr int kRowHeight = 21;
constexpr int kLeftLabel = 12, kLeftBox = 124;    // left column
constexpr int kRightLabel = 388, kRightBox = 500;  // right column
constexpr int kRightWidth = 280;

bool breedSelected() {
  return DatabaseIsOpen && DM && DM->Query4->active() && !DM->Query4->isEmpty();
}

QLabel* fieldLabel(QWidget* w, const char* name, int x, int y) {
  return makeLabel(w, name, QString(), x, y + 3, kLabelWidth, 16);
}

DBEdit* fieldEdit(QWidget* w, const char* name, int x, int y, int width) {
  auto* e = new DBEdit(name, w);
  e->setGeometry(x, y, width, kRowHeight);
  return e;
}

QLineEdit* familyBox(QWidget* w, const char* name, int x, int y) {
  auto* e = new QLineEdit(w);
  e->setObjectName(name);
  e->setGeometry(x, y, 70, kRowHeight);
  e->setReadOnly(true);
  e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return e;
}

// The fixed texts of the window.
const TextTable& form3Texts() {
  static const TextTable table = [] {
    using R = TextRole;
    TextTable t;
    addBreedWindowFieldLabels(t);
    // Each caption names its box to a screen reader.
    addBuddies(t, {{"Label1", "DBEdit1"},   {"Label2", "DBEdit2"},   {"Label3", "DBEdit3"},
                   {"Label4", "DBEdit4"},   {"Label5", "DBEdit5"},   {"Label6", "DBComboBox1"},
                   {"Label7", "DBEdit7"},   {"Label8", "DBEdit8"},   {"Label9", "DBEdit9"},
                   {"Label10", "DBEdit10"}, {"Label11", "DBEdit11"}, {"Label12", "DBEdit12"},
                   {"Label13", "DBEdit13"}, {"Label14", "DBEdit14"}, {"Label15", "DBEdit15"},
                   {"Label16", "DBEdit16"}, {"Label17", "DBEdit17"}, {"Label18", "DBEdit18"},
                   {"Label19", "DBEdit19"}, {"Label20", "DBEdit20"}, {"Label21", "DBEdit21"},
                   {"Label22", "DBMemo1"},  {"Label24", "DBEdit22"}, {"Label25", "DBEdit23"},
                   {"Label26", "ComboBox3"}, {"Label28", "DBEdit24"}, {"Label23", "RichEdit1"},
                   {"Label27", "ComboBox4"}, {"Label29", "DBEdit25"}, {"Label30", "RichEdit2"},
                   {"Label31", "Edit1"},    {"Label32", "DBEdit6"},  {"Label33", "DBEdit26"}});
    // The picture chooser has no caption and no hint of its own.
    t.push_back({"BitBtn4", R::Name, "Choose a picture file", "Choisir un fichier image"});
    t.insert(t.end(), {
        {"Label23", R::Caption, "Pollen family", "Famille du père"},
        {"Label24", R::Caption, "Breed id", "ID personne"},
        {"Label25", R::Caption, "Breed family", "Famille personne"},
        {"Label26", R::Caption, "Pollen", "Père"},
        {"Label27", R::Caption, "Seed", "Mère"},
        {"Label28", R::Caption, "Pollen id", "ID père"},
        {"Label29", R::Caption, "Seed id", "ID mère"},
        {"Label30", R::Caption, "Seed family", "Famille de la mère"},
        {"Label31", R::Caption, "Picture file", "Fichier image"},
        {"Label32", R::Caption, "Picture  title", "Titre image"},
        {"Label33", R::Caption, "Picture form", "Type image"},
        {"ComboBox3", R::Hint, "Select the pollen parent in the drop-down list",
         "Selectionner le père dans une liste déroulante"},
        {"ComboBox4", R::Hint, "Select the seed parent in the drop-down list",
         "Selectionner la mère dans une liste déroulante"},
        {"Edit1", R::Hint, "Select a Jpeg or Bmp file for this breed",
         "Selectionner un fichier Jpeg ou Bmp pour cette personne"},
    });
    return t;
  }();
  return table;
}

}  // namespace

// ------------------------------------------------------------ ParentComboBox

ParentComboBox::ParentComboBox(const char* name, QWidget* parent) : QComboBox(parent) {
  setObjectName(name);
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(50);
  items_ = new ParentListModel(this);
  setModel(items_);
  // Qt's completer would read every item at each typed key; jumpTo finds
  // the item by a look-up instead.
  setCompleter(nullptr);
  connect(lineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& typed) { jumpTo(typed); });
  // Every item is one line of the same height: the list need not measure
  // each of them.
  if (auto* list = qobject_cast<QListView*>(view())) list->setUniformItemSizes(true);
  view()->installEventFilter(this);
}

void ParentComboBox::listBreeds(const QString& dir, const QString& table, const QString& condition,
                                int self, const QString& lastItem) {
  const QString typed = currentText();
  try {
    items_->load(dir, table, condition, self, lastItem);
  } catch (...) {
    setEditText(typed);
    throw;
  }
  keepTypedText(typed);
}

void ParentComboBox::clearItems() {
  const QString typed = currentText();
  items_->clear();
  keepTypedText(typed);
}

void ParentComboBox::keepTypedText(const QString& typed) {
  setCurrentIndex(findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive));
  setEditText(typed);
}

bool ParentComboBox::jumpTo(const QString& typed) {
  if (typed.isEmpty()) return false;
  const int row = findText(typed, Qt::MatchStartsWith);  // letter case ignored
  if (row < 0) return false;
  const QModelIndex index = items_->index(row);
  view()->setCurrentIndex(index);
  view()->scrollTo(index, QAbstractItemView::PositionAtTop);
  return true;
}

bool ParentComboBox::eventFilter(QObject* watched, QEvent* event) {
  // Typing while the list is down goes on in the edit box, as it does while
  // the list is closed; the list keeps the keys that move in it.
  if (watched == view() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool typing = key->key() == Qt::Key_Backspace ||
                        (!key->text().isEmpty() && key->text().at(0).isPrint() &&
                         !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)));
    if (typing) {
      QCoreApplication::sendEvent(lineEdit(), key);
      return true;
    }
  }
  return QComboBox::eventFilter(watched, event);
}

void ParentComboBox::showPopup() {
  if (onDropDown) {
    try {
      onDropDown();
    } catch (const std::exception& e) {
      showException(e);
      return;
    }
  }
  QComboBox::showPopup();
  // A chosen item's text is selected, so that typing starts a new name
  // instead of adding letters to it; text that names no item whole is
  // being typed, and still shows where it would be.
  if (currentIndex() >= 0) {
    lineEdit()->selectAll();
  } else if (!jumpTo(currentText()) && items_->rowCount() > 0) {
    // Text that names nothing leaves the list at its top: the list was read
    // again for this drop-down, and Qt marks its first row only once.
    const QModelIndex top = items_->index(0);
    view()->setCurrentIndex(top);
    view()->scrollTo(top, QAbstractItemView::PositionAtTop);
  }
}

// -------------------------------------------------------------------- TForm3

TForm3::TForm3() : QWidget(nullptr) {
  setObjectName("Form3");
  // Left only through Validation or Cancel: no close box.
  setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint);
  setAttribute(Qt::WA_QuitOnClose, false);
  setFixedSize(792, 612);

  // Left column: names and the first descriptive fields.
  struct Row {
    QLabel** label;
    const char* labelName;
    DBEdit** edit;
    const char* editName;
    int width;
  };
  const Row left[] = {
      {&Label1, "Label1", &DBEdit1, "DBEdit1", 250},  {&Label2, "Label2", &DBEdit2, "DBEdit2", 250},
      {&Label3, "Label3", &DBEdit3, "DBEdit3", 250},  {&Label4, "Label4", &DBEdit4, "DBEdit4", 100},
      {&Label5, "Label5", &DBEdit5, "DBEdit5", 250},  {&Label6, "Label6", nullptr, nullptr, 0},
      {&Label7, "Label7", &DBEdit7, "DBEdit7", 50},   {&Label8, "Label8", &DBEdit8, "DBEdit8", 250},
      {&Label9, "Label9", &DBEdit9, "DBEdit9", 180},  {&Label10, "Label10", &DBEdit10, "DBEdit10", 180},
      {&Label11, "Label11", &DBEdit11, "DBEdit11", 100},
      {&Label12, "Label12", &DBEdit12, "DBEdit12", 100},
  };
  int y = 12;
  for (const Row& r : left) {
    *r.label = fieldLabel(this, r.labelName, kLeftLabel, y);
    if (r.edit) *r.edit = fieldEdit(this, r.editName, kLeftBox, y, r.width);
    y += 27;
  }
  const int sexY = 12 + 5 * 27;
  DBComboBox1 = new DBComboBox("DBComboBox1", this);
  DBComboBox1->addItems({"S", "P", "H", "?"});
  DBComboBox1->setGeometry(kLeftBox, sexY, 50, kRowHeight);
  Label34 = makeLabel(this, "Label34", "Staminate Pistellate Hermaphrodite", kLeftBox + 58, sexY + 3,
                      220, 16);
  setTextColor(Label34, Qt::blue);

  // Right column: the other descriptive fields and the note.
  const Row right[] = {
      {&Label13, "Label13", &DBEdit13, "DBEdit13", 100},
      {&Label14, "Label14", &DBEdit14, "DBEdit14", kRightWidth},
      {&Label15, "Label15", &DBEdit15, "DBEdit15", 100},
      {&Label16, "Label16", &DBEdit16, "DBEdit16", 180},
      {&Label17, "Label17", &DBEdit17, "DBEdit17", kRightWidth},
      {&Label18, "Label18", &DBEdit18, "DBEdit18", kRightWidth},
      {&Label19, "Label19", &DBEdit19, "DBEdit19", 100},
      {&Label20, "Label20", &DBEdit20, "DBEdit20", kRightWidth},
      {&Label21, "Label21", &DBEdit21, "DBEdit21", 180},
  };
  y = 12;
  for (const Row& r : right) {
    *r.label = fieldLabel(this, r.labelName, kRightLabel, y);
    *r.edit = fieldEdit(this, r.editName, kRightBox, y, r.width);
    y += 27;
  }
  BitBtn3 = makeButton(this, "BitBtn3", "Today", kRightBox + 188, 12 + 3 * 27 - 2, 92, 25,
                       "btn_today");
  Label22 = fieldLabel(this, "Label22", kRightLabel, y);
  DBMemo1 = new DBMemo("DBMemo1", this);
  DBMemo1->setGeometry(kRightBox, y, kRightWidth, 2 * 27 + kRowHeight);
  // Tab goes on to the next box, as in every other box of the window.
  DBMemo1->setTabChangesFocus(true);

  // Identity and parents.
  y = 12 + 12 * 27 + 8;
  Label24 = fieldLabel(this, "Label24", kLeftLabel, y);
  DBEdit22 = fieldEdit(this, "DBEdit22", kLeftBox, y, 70);
  Label25 = fieldLabel(this, "Label25", kRightLabel, y);
  DBEdit23 = fieldEdit(this, "DBEdit23", kRightBox, y, 70);
  y += 34;
  Label26 = fieldLabel(this, "Label26", kLeftLabel, y);
  ComboBox3 = new ParentComboBox("ComboBox3", this);
  ComboBox3->setGeometry(kLeftBox, y, kRightBox + kRightWidth - kLeftBox, kRowHeight + 2);
  y += 27;
  Label28 = fieldLabel(this, "Label28", kLeftLabel, y);
  DBEdit24 = fieldEdit(this, "DBEdit24", kLeftBox, y, 70);
  Label23 = fieldLabel(this, "Label23", kRightLabel, y);
  RichEdit1 = familyBox(this, "RichEdit1", kRightBox, y);
  y += 34;
  Label27 = fieldLabel(this, "Label27", kLeftLabel, y);
  ComboBox4 = new ParentComboBox("ComboBox4", this);
  ComboBox4->setGeometry(kLeftBox, y, kRightBox + kRightWidth - kLeftBox, kRowHeight + 2);
  y += 27;
  Label29 = fieldLabel(this, "Label29", kLeftLabel, y);
  DBEdit25 = fieldEdit(this, "DBEdit25", kLeftBox, y, 70);
  Label30 = fieldLabel(this, "Label30", kRightLabel, y);
  RichEdit2 = familyBox(this, "RichEdit2", kRightBox, y);
  for (DBEdit* e : {DBEdit22, DBEdit23, DBEdit24, DBEdit25}) e->setWhiteOnBlack();

  // Picture.
  y += 34;
  Label31 = fieldLabel(this, "Label31", kLeftLabel, y);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(kLeftBox, y, kRightBox + kRightWidth - kLeftBox - 32, kRowHeight);
  BitBtn4 = makeButton(this, "BitBtn4", QString(), kRightBox + kRightWidth - 26, y - 1, 26, 23,
                       "btn_folder");
  y += 27;
  Label32 = fieldLabel(this, "Label32", kLeftLabel, y);
  DBEdit6 = fieldEdit(this, "DBEdit6", kLeftBox, y, 250);
  Label33 = fieldLabel(this, "Label33", kRightLabel, y);
  DBEdit26 = fieldEdit(this, "DBEdit26", kRightBox, y, 180);

  // The coancestry of the chosen parents: the inbreeding of this cross.
  LabelCoancestry = makeLabel(this, "LabelCoancestry", QString(), kLeftLabel, 574, 520, 17);
  setTextColor(LabelCoancestry, QColor(0, 0, 128));
  BitBtn1 = makeButton(this, "BitBtn1", "Validation", kRightBox + kRightWidth - 236, 568, 112, 29,
                       "btn_ok");
  BitBtn2 = makeButton(this, "BitBtn2", "Cancel", kRightBox + kRightWidth - 112, 568, 112, 29,
                       "btn_cancel");

  // Tab goes through the boxes as they stand: down the left column, down
  // the right one, then the identity, parents and picture rows, each row
  // from left to right. Creation order would put Sex after Vigor.
  QWidget* const chain[] = {DBEdit1,  DBEdit2,  DBEdit3,   DBEdit4,  DBEdit5,   DBComboBox1,
                            DBEdit7,  DBEdit8,  DBEdit9,   DBEdit10, DBEdit11,  DBEdit12,
                            DBEdit13, DBEdit14, DBEdit15,  DBEdit16, BitBtn3,   DBEdit17,
                            DBEdit18, DBEdit19, DBEdit20,  DBEdit21, DBMemo1,   DBEdit22,
                            DBEdit23, ComboBox3, DBEdit24, RichEdit1, ComboBox4, DBEdit25,
                            RichEdit2, Edit1,   BitBtn4,   DBEdit6,  DBEdit26,  BitBtn1,
                            BitBtn2};
  for (size_t i = 1; i < std::size(chain); ++i) setTabOrder(chain[i - 1], chain[i]);

  ComboBox3->onDropDown = [this] { ComboBox3DropDown(); };
  ComboBox4->onDropDown = [this] { ComboBox4DropDown(); };
  connect(ComboBox3, &QComboBox::activated, this, [this](int i) { guarded([&] { ComboBox3Click(i); })(); });
  connect(ComboBox4, &QComboBox::activated, this, [this](int i) { guarded([&] { ComboBox4Click(i); })(); });
  connect(BitBtn1, &QPushButton::clicked, this, guarded([this] { BitBtn1Click(); }));
  connect(BitBtn2, &QPushButton::clicked, this, guarded([this] { BitBtn2Click(); }));
  connect(BitBtn3, &QPushButton::clicked, this, guarded([this] { BitBtn3Click(); }));
  connect(BitBtn4, &QPushButton::clicked, this, guarded([this] { BitBtn4Click(); }));

  // Nothing may be posted to a database that closes under the window, nor
  // to the next one: the edit is cancelled as Cancel does it.
  connect(&notifier(), &Notifier::databaseClosing, this, [this] {
    if (!isVisible()) return;
    try {
      BitBtn2Click();
    } catch (const std::exception& e) {
      showException(e);
    }
    hide();
  });

  applyLanguage();
  if (DM) bindData();
}

void TForm3::bindData() {
  // The sex is chosen from a list; DBEdit6 holds the picture's title.
  bindBreedWindowBoxes({DBEdit1,  DBEdit2,  DBEdit3,  DBEdit4,  DBEdit5,  DBComboBox1,
                        DBEdit7,  DBEdit8,  DBEdit9,  DBEdit10, DBEdit11, DBEdit12,
                        DBEdit13, DBEdit14, DBEdit15, DBEdit16, DBEdit17, DBEdit18,
                        DBEdit19, DBEdit20, DBEdit21, DBMemo1},
                       {DBEdit22, DBEdit23, DBEdit24, DBEdit25});
  DBEdit6->bind(DM->DataSource4, "Title_objet");
  DBEdit26->bind(DM->DataSource4, "Form_objet");
}

void TForm3::applyLanguage() {
  applyTexts(this, form3Texts());
  if (!LabelCoancestry->text().isEmpty()) showCoancestry();
}

void TForm3::showWindow() {
  if (isVisible()) {
    // Already open (a second Create): fill it again for the breed now selected.
    FormShow();
    raise();
    activateWindow();
    return;
  }
  show();
}

void TForm3::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (e->spontaneous()) return;
  if (!centred_) {
    centred_ = true;
    centreOnScreen(this);
  }
  try {
    FormShow();
  } catch (const std::exception& ex) {
    showException(ex);
  }
}

void TForm3::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  if (!e->spontaneous()) FormHide();
}

void TForm3::closeEvent(QCloseEvent* e) {
  // The window manager's close (there is no close box) would bypass Cancel.
  if (e->spontaneous())
    e->ignore();
  else
    QWidget::closeEvent(e);
}

void TForm3::FormShow() {
  ComboBox3->clearItems();
  ComboBox4->clearItems();
  if (!breedSelected()) return;
  Query* q = DM->Query4;
  // The field carries the date mask; the box shows the stored text as it is,
  // so that the digits "Today" writes stay readable and are kept.
  q->fieldByName("Change_date").editMask = QStringLiteral("!99 >l<ll 9999;1;?");
  const int father = q->fieldByName("Father_id").asInteger();
  const int mother = q->fieldByName("Mother_id").asInteger();
  const QString file = q->fieldByName("File_objet").asString();
  ComboBox3->setEditText(BreedReferenceTextOf(father));
  ComboBox4->setEditText(BreedReferenceTextOf(mother));
  // The pedigree's family numbers belong to the breed it shows; another
  // breed (a new blank one) gets those of its own parents.
  int pollenFamily = FatherFamilyId, seedFamily = MotherFamilyId;
  if (q->fieldByName("Person_id").asInteger() != CurrentPersonId) {
    pollenFamily = father > 0 ? ReadBreed(*DM, father).familyId : 0;
    seedFamily = mother > 0 ? ReadBreed(*DM, mother).familyId : 0;
  }
  RichEdit1->setText(QString::number(pollenFamily));
  RichEdit2->setText(QString::number(seedFamily));
  Edit1->setText(file);
  showCoancestry();
}

void TForm3::FormHide() {
  if (PersonsView && DatabaseIsOpen) {
    PersonsView->setEditButtonsEnabled(true);
    // The keys go back to the breed list: Modify gave the focus up as it
    // was disabled, and the main window would get it back on the toolbar
    // (a space bar opens another database), or on Create (another breed).
    QWidget* f = PersonsView->window()->focusWidget();
    if (PersonsView->isVisible() && f != PersonsView->DBGrid7 && f != PersonsView->DBGrid8)
      PersonsView->DBGrid7->setFocus();
  }
  // The edit is over: later posts of the list compare with nothing of it.
  if (DM) DM->BreedEditBase.clear();
}

void TForm3::fillParentList(ParentComboBox* box, const QString& condition,
                            const QString& unknownItem) {
  if (!DatabaseIsOpen || !DM) {
    box->listBreeds({}, {}, {}, 0, unknownItem);
    return;
  }
  // A breed cannot be its own parent: the breed being edited is left out.
  const int self = DM->Query4->active() && !DM->Query4->isEmpty()
                       ? DM->Query4->fieldByName("Person_id").asInteger()
                       : 0;
  box->listBreeds(DM->Query1->databaseName(), PersonsTableName, condition, self, unknownItem);
}

void TForm3::ComboBox3DropDown() {
  fillParentList(ComboBox3, QLatin1String(kPollenParentCondition),
                 QStringLiteral("*** Pollen parent unknown ***    (Breed id = 0)"));
}

void TForm3::ComboBox4DropDown() {
  fillParentList(ComboBox4, QLatin1String(kSeedParentCondition),
                 QStringLiteral("*** Seed parent unknown ***    (Breed id = 0)"));
}

void TForm3::setParent(ParentComboBox* box, const QString& field, int index) {
  if (!breedSelected() || index < 0) return;
  const int id = BreedIdOfReferenceText(box->itemText(index));
  Query* q = DM->Query4;
  q->edit();
  q->fieldByName(field).setAsInteger(id);
}

void TForm3::ComboBox3Click(int index) {
  setParent(ComboBox3, QStringLiteral("Father_id"), index);
  showCoancestry();
}

void TForm3::ComboBox4Click(int index) {
  setParent(ComboBox4, QStringLiteral("Mother_id"), index);
  showCoancestry();
}

void TForm3::showCoancestry() {
  LabelCoancestry->clear();
  if (!breedSelected()) return;
  Query* q = DM->Query4;
  const int pollen = q->fieldByName("Father_id").asInteger();
  const int seed = q->fieldByName("Mother_id").asInteger();
  if (pollen <= 0 || seed <= 0) return;
  QString f;
  Ancestry::Inbreeding cross;
  try {
    // As the breed's own F, walked up from the breed: on a loop the two agree.
    Ancestry a(q->databaseName());
    cross = a.inbreedingOf(q->fieldByName("Person_id").asInteger(), {pollen, seed});
    f = QString::number(cross.f, 'f', 4);
  } catch (const std::exception&) {
    return;  // the window works without it
  }
  const QString g = QString::number(cross.nearest);
  LabelCoancestry->setText(
      cross.nearest == 0
          ? L("Coancestry of the parents: " + f + "   (the inbreeding F of this cross)",
              "Parenté des parents : " + QString(f).replace('.', ',') +
                  "   (la consanguinité F de ce croisement)")
          : L("Coancestry of the parents: " + f +
                  "   (the inbreeding F of this cross, counted over the nearest " + g +
                  " generations)",
              "Parenté des parents : " + QString(f).replace('.', ',') +
                  "   (la consanguinité F de ce croisement, comptée sur les " + g +
                  " générations les plus proches)"));
}

void TForm3::BitBtn3Click() {
  if (!breedSelected()) return;
  // Day, month and year in digits, separated by spaces.
  Query* q = DM->Query4;
  q->edit();
  q->fieldByName("Change_date").setAsString(QDate::currentDate().toString(QStringLiteral("dd MM yyyy")));
}

void TForm3::BitBtn4Click() {
  OpenDialog& d = DM->OpenPictureDialog1;
  d.initialDir = DatabaseDirectory;
  d.fileName.clear();
  d.title = L("Choose the picture file", "Choix du fichier image");
  if (d.execute(this)) Edit1->setText(d.fileName);
}

namespace {
// What the other copy changed, and the three ways on.
// On a team database the other writer is another user.
bool teamDatabase() { return !DatabaseServerText.isEmpty(); }

QString changedElsewhereText(const BreedWrite& w) {
  const bool team = teamDatabase();
  const OtherWriter other = otherWriter(team);
  QString en = other.english + " changed this breed while you were editing it:\n";
  QString fr = other.french + " a modifié cette personne pendant que vous la modifiiez :\n";
  const QString otherEn = team ? QStringLiteral("the other user's") : QStringLiteral("the other copy's");
  const QString otherFr = team ? QStringLiteral("de l'autre utilisateur") : QStringLiteral("de l'autre copie");
  for (const auto& c : w.theirs) {
    const QString change = " : \"" + c.was + "\" \u2192 \"" + c.now + "\"";
    en += "\n- " + c.english + change;
    fr += "\n- " + c.french + change;
  }
  en += "\n\nYes: keep your changes (the fields you did not change take " + otherEn +
        " values).\nNo: take " + otherEn + " version (your changes are dropped).\nCancel: go "
        "back to editing.";
  fr += "\n\nOui : garder vos modifications (les champs que vous n'avez pas modifiés prennent "
        "les valeurs " + otherFr + ").\nNon : prendre la version " + otherFr + " (vos "
        "modifications sont abandonnées).\nAnnuler : revenir à la saisie.";
  return L(en, fr);
}
}  // namespace

void TForm3::BitBtn1Click() {
  if (!breedSelected()) {
    // Nothing left to validate (the database was closed or the breed deleted).
    hide();
    return;
  }
  Query* q = DM->Query4;
  for (;;) {
    const int pollen = q->fieldByName("Father_id").asInteger();
    const int seed = q->fieldByName("Mother_id").asInteger();
    const BreedWrite written = ValidateBreed(*DM, pollen, seed, Edit1->text());
    if (written.result == BreedWrite::ParentLoop) {
      // Refused before anything is written; the window stays for another choice.
      messageBox(MsgKind::Warning, written.loop, mbOK);
      return;
    }
    if (written.result == BreedWrite::Refused) {
      showMessage(QStringLiteral("Post Error, update person"));
    } else if (written.result == BreedWrite::DeletedElsewhere) {
      const OtherWriter other = otherWriter(teamDatabase());
      messageBox(MsgKind::Warning,
                 L(other.english + " deleted this breed while you were editing it.\n"
                                   "Your changes were not stored.",
                   other.french + " a supprimé cette personne pendant que vous la modifiiez.\nVos "
                                  "modifications n'ont pas été enregistrées."),
                 mbOK);
      CancelBreedEdit(*DM, 0);
    } else if (written.result == BreedWrite::ChangedElsewhere) {
      const MsgButton answer = messageBox(MsgKind::Warning, changedElsewhereText(written), mbYes | mbNo | mbCancel);
      if (answer == mbYes || answer == mbCancel) {
        // The edit goes on from the stored breed, with the fields changed
        // here kept: written at once, or after more editing.
        RebaseBreedEdit(*DM);
        FormShow();
        if (answer == mbYes) continue;
        return;
      }
      CancelBreedEdit(*DM, 0);  // theirs
    }
    break;
  }
  hide();
  emit notifier().pedigreeRefreshRequested();
}

void TForm3::BitBtn2Click() {
  if (!DatabaseIsOpen || !DM || !DM->Query4->active()) {
    hide();
    return;
  }
  if (!CancelBreedEdit(*DM, PersonEditMode == 2 ? NewPersonId : 0))
    showMessage(QStringLiteral("Post Error, delete person"));
  if (PersonEditMode == 2) NewPersonId = 0;
  hide();
}

}  // namespace vdl
