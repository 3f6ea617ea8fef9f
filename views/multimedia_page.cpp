#include "views/multimedia_page.h"

#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dbcontrols/dbcontrols.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "platform/system.h"
#include "store/breeds.h"
#include "store/dm.h"
#include "store/multimedia.h"
#include "store/notifier.h"
#include "store/session.h"
#include "views/breed_text.h"
#include "views/pedigree_page.h"
#include "views/vocabulary.h"

namespace vdl {

namespace {

// The link grid's columns and widths; their titles are the record layout's.
const std::pair<const char*, int> kColumns[] = {
    {"Person_id", 64}, {"Form", 64}, {"File_name", 219}, {"Title", 258}, {"Note", 325}};

// The fixed texts of the tab.
const TextTable& multimediaTexts() {
  static const TextTable table = [] {
    using R = TextRole;
    TextTable t;
    addColumnTitles(t, "DBGrid3", Multimedia);
    t.insert(t.end(), {
        {"RadioGroup2", R::Item, "Show multimedia only for selected breed",
         "Multimédia pour la personne séléctionnée seulement", "0"},
        {"RadioGroup2", R::Item, "Show all multimedia in the database",
         "Voir tous les multimédia de la base de données", "1"},
        // The captions stand beside two sets of boxes, those of a change and
        // those of a creation: each box is named for a screen reader.
        {"DBEdit1", R::Name, "Form (jpg, bmp...)", "Type (jpg, bmp...)"},
        {"Edit_form", R::Name, "Form (jpg, bmp...)", "Type (jpg, bmp...)"},
        {"DBEdit2", R::Name, "File name", "Fichier"},
        {"Edit_filename", R::Name, "File name", "Fichier"},
        {"DBEdit3", R::Name, "Title", "Titre"},
        {"Edit_title", R::Name, "Title", "Titre"},
        {"DBEdit4", R::Name, "Note", "Note"},
        {"Edit_note", R::Name, "Note", "Note"},
        {"Label77", R::Caption, "Form (jpg, bmp...)", "Type (jpg, bmp...)"},
        {"Label78", R::Caption, "File name", "Fichier"},
        {"Label79", R::Caption, "Title", "Titre"},
        {"Label80", R::Caption, "Note", "Note"},
        {"Label87", R::Caption, "Breed", "Personne"},
        {"BitBtn13", R::Caption, "Modify", "Modifier"},
        {"BitBtn14", R::Caption, "Delete", "Détruire"},
        {"BitBtn15", R::Caption, "Create", "Créer"},
        {"BitBtn13", R::Hint, "Modify selected multimedia", "Modifier le multimédia selectionné"},
        {"BitBtn14", R::Hint, "Delete selected multimedia", "Détruire le multimédia selectionné"},
        {"BitBtn15", R::Hint, "Add a new multimedia", "Ajouter un nouveau multimédia"},
        {"BitBtn27", R::Hint, "Write above data", "Ecrire les données ci-dessus"},
        {"BitBtn28", R::Hint, "Cancel multimedia creation", "Annuler la création d'un multimédia"},
        {"BitBtn29", R::Hint, "Choose a multimedia file", "Choisir un fichier multimédia"},
    });
    // What a screen reader calls the grid.
    t.push_back({"DBGrid3", TextRole::Name, "Multimedia links", "Liens multimédias"});
    return t;
  }();
  return table;
}

// A database is open and has breeds: the tab has something to show.
bool breedsReady() {
  return DatabaseIsOpen && DM && DM->Query4->active() && !DM->Query4->isEmpty();
}

bool linksReady() { return DatabaseIsOpen && DM && DM->Table4->active(); }

int currentLinkBreed() {
  Table* t = DM->Table4;
  if (!t->active() || t->isEmpty()) return 0;
  return t->fieldByName("Person_id").asInteger();
}

QString currentLinkFile() {
  Table* t = DM->Table4;
  if (!t->active() || t->isEmpty()) return QString();
  return t->fieldByName("File_name").asString();
}

// Lower-case variety + three spaces + upper-case designator, as the
// reference text begins.
QString breedTitle(const QString& given, const QString& surname) {
  const QString ref = BreedReferenceText(given, surname, 0);
  return ref.left(ref.lastIndexOf(QLatin1String("       (Breed id = ")));
}

QLabel* caption(QWidget* parent, const char* name, int y) {
  return makeLabel(parent, name, QString(), 320, y + 3, 126, 17);
}

DBText* valueText(QWidget* parent, const char* name, int y, int w) {
  auto* t = new DBText(name, parent);
  t->setGeometry(450, y, w, 21);
  t->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  t->setTextFormat(Qt::PlainText);
  return t;
}

DBEdit* valueEdit(QWidget* parent, const char* name, int y, int w) {
  auto* e = new DBEdit(name, parent);
  e->setGeometry(450, y, w, 21);
  e->hide();
  return e;
}

QLineEdit* newValueEdit(QWidget* parent, const char* name, int y, int w, int width) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setGeometry(450, y, w, 21);
  e->setMaxLength(width);
  e->hide();
  return e;
}

}  // namespace

// -------------------------------------------------------------- RadioGroup

RadioGroup::RadioGroup(const char* name, int items, QWidget* parent) : QGroupBox(parent) {
  setObjectName(name);
  for (int i = 0; i < items; ++i) {
    auto* b = new QRadioButton(this);
    b->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
    items_ << b;
    connect(b, &QRadioButton::clicked, this, [this] { emit clicked(); });
  }
  if (!items_.isEmpty()) items_.first()->setChecked(true);
}

bool RadioGroup::setFixedText(TextRole role, const QString& index, const QString& text) {
  bool ok = false;
  const int i = index.toInt(&ok);
  if (role != TextRole::Item || !ok || i < 0 || i >= items_.size()) return false;
  items_[i]->setText(text);
  return true;
}

int RadioGroup::itemIndex() const {
  for (int i = 0; i < items_.size(); ++i)
    if (items_[i]->isChecked()) return i;
  return -1;
}

void RadioGroup::setItemIndex(int i) { items_.at(i)->setChecked(true); }

// ----------------------------------------------------------- MultimediaPage

MultimediaPage::MultimediaPage(QWidget* parent) : QWidget(parent) {
  setObjectName("_multimedia");

  Label76 = makeLabel(this, "Label76", QString(), 8, 8, 560, 28);
  {
    QFont f = Label76->font();
    f.setBold(true);
    f.setPixelSize(20);
    Label76->setFont(f);
    Label76->setTextFormat(Qt::PlainText);
  }
  RadioGroup2 = new RadioGroup("RadioGroup2", 2, this);
  RadioGroup2->setGeometry(600, 0, 397, 54);
  RadioGroup2->item(0)->setGeometry(10, 8, 380, 20);
  RadioGroup2->item(1)->setGeometry(10, 29, 380, 20);

  DBGrid3 = new DBGrid("DBGrid3", this);
  DBGrid3->setGeometry(4, 60, 993, 300);
  std::vector<GridColumn> cols;
  for (const auto& [field, width] : kColumns)
    cols.push_back({QLatin1String(field), ColumnTitle(Multimedia, QLatin1String(field)), width, true, {}});
  DBGrid3->setColumns(cols);
  DBGrid3->setGridReadOnly(true);
  DBGrid3->horizontalHeader()->setSectionsMovable(false);
  DBGrid3->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

  Image4 = new QLabel(this);
  Image4->setObjectName("Image4");
  Image4->setGeometry(4, 368, 300, 262);
  Image4->setAlignment(Qt::AlignCenter);
  Image4->setFrameStyle(QFrame::Panel | QFrame::Sunken);

  Label87 = makeLabel(this, "Label87", QString(), 320, 372, 126, 17);
  Label111 = makeLabel(this, "Label111", QString(), 450, 372, 547, 17);
  Label111->setTextFormat(Qt::PlainText);
  setRedBold(Label111);

  Label77 = caption(this, "Label77", 404);
  Label78 = caption(this, "Label78", 434);
  Label79 = caption(this, "Label79", 464);
  Label80 = caption(this, "Label80", 494);
  DBText6 = valueText(this, "DBText6", 404, 100);
  DBText7 = valueText(this, "DBText7", 434, 510);
  DBText8 = valueText(this, "DBText8", 464, 547);
  DBText9 = valueText(this, "DBText9", 494, 547);
  DBEdit1 = valueEdit(this, "DBEdit1", 404, 100);
  DBEdit2 = valueEdit(this, "DBEdit2", 434, 510);
  DBEdit3 = valueEdit(this, "DBEdit3", 464, 547);
  DBEdit4 = valueEdit(this, "DBEdit4", 494, 547);
  // A screen reader hears each value shown while browsing by its caption.
  const std::pair<QLabel*, QLabel*> named[] = {
      {DBText6, Label77}, {DBText7, Label78}, {DBText8, Label79}, {DBText9, Label80},
      {Label111, Label87}};
  for (const auto& [value, label] : named) nameValueByCaption(value, label);
  // The widths of the MULTIMED fields.
  Edit_form = newValueEdit(this, "Edit_form", 404, 100, 10);
  Edit_filename = newValueEdit(this, "Edit_filename", 434, 510, 100);
  Edit_title = newValueEdit(this, "Edit_title", 464, 547, 100);
  Edit_note = newValueEdit(this, "Edit_note", 494, 547, 255);
  BitBtn29 = makeButton(this, "BitBtn29", QString(), 968, 433, 29, 23, "btn_folder");
  BitBtn29->hide();

  BitBtn27 = makeButton(this, "BitBtn27", "Validation", 450, 560, 112, 29, "btn_ok");
  setTextColor(BitBtn27, Qt::red);
  BitBtn28 = makeButton(this, "BitBtn28", "Cancel creation", 572, 560, 140, 29, "btn_cancel");
  BitBtn27->hide();
  BitBtn28->hide();
  BitBtn13 = makeButton(this, "BitBtn13", "Modify", 641, 600, 112, 29, "btn_modify");
  BitBtn14 = makeButton(this, "BitBtn14", "Delete", 885, 600, 112, 29, "btn_delete");
  BitBtn15 = makeButton(this, "BitBtn15", "Create", 763, 600, 112, 29, "btn_create");

  connect(RadioGroup2, &RadioGroup::clicked, this, guarded([this] { RadioGroup2Click(); }));
  connect(DBGrid3, &DBGrid::mouseUp, this, guarded([this] { DBGrid3MouseUp(); }));
  connect(BitBtn13, &QPushButton::clicked, this, guarded([this] { BitBtn13Click(); }));
  connect(BitBtn14, &QPushButton::clicked, this, guarded([this] { BitBtn14Click(); }));
  connect(BitBtn15, &QPushButton::clicked, this, guarded([this] { BitBtn15Click(); }));
  connect(BitBtn27, &QPushButton::clicked, this, guarded([this] { BitBtn27Click(); }));
  connect(BitBtn28, &QPushButton::clicked, this, guarded([this] { BitBtn28Click(); }));
  connect(BitBtn29, &QPushButton::clicked, this, guarded([this] { BitBtn29Click(); }));
  connect(&notifier(), &Notifier::databaseClosing, this, [this] { databaseClosing(); });
  // Showing the selected breed's links, the tab follows when another breed
  // is selected.
  connect(&notifier(), &Notifier::pedigreeRefreshed, this, [this] {
    // A modification under way keeps its boxes, typed into or not yet.
    if (isVisible() && RadioGroup2->itemIndex() == 0 && MultimediaEditMode != 2 && DM &&
        DM->Table4->state() == DataSetState::Browse && !DBEdit1->isVisible() &&
        BreedIdOfReferenceText(Label111->text()) != CurrentPersonId)
      guarded([this] { TabShow(); })();
  });

  colourGrid(QString());
  // Disabled until a database is opened.
  setEditButtonsEnabled(false);
  applyLanguage();
}

void MultimediaPage::bindData() {
  DBGrid3->setDataSource(DM->DataSource10);
  const std::pair<DBText*, DBEdit*> boxes[] = {
      {DBText6, DBEdit1}, {DBText7, DBEdit2}, {DBText8, DBEdit3}, {DBText9, DBEdit4}};
  const char* fields[] = {"Form", "File_name", "Title", "Note"};
  for (int i = 0; i < 4; ++i) {
    boxes[i].first->bind(DM->DataSource10, QLatin1String(fields[i]));
    boxes[i].second->bind(DM->DataSource10, QLatin1String(fields[i]));
  }
  for (auto signal : {&DataSource::recordChanged, &DataSource::layoutChanged})
    connect(DM->DataSource10, signal, this, guarded([this] { CurrentLinkChanged(); }));
}

void MultimediaPage::setEditButtonsEnabled(bool on) {
  // A user the server lets only read has them off whatever asks.
  for (QPushButton* b : {BitBtn13, BitBtn14, BitBtn15}) b->setEnabled(on && !DatabaseReadOnly);
}

void MultimediaPage::applyLanguage() { applyTexts(this, multimediaTexts()); }

void MultimediaPage::colourGrid(const QString& sex) {
  fixedColour_ = SexColour(sex);
  for (int i = 0; i < DBGrid3->gridColumnCount(); ++i) DBGrid3->setTitleColor(i, fixedColour_);
  DBGrid3->verticalHeader()->setStyleSheet(
      QStringLiteral("QHeaderView::section { background: %1; }").arg(fixedColour_.name()));
}

void MultimediaPage::browsingState() {
  // The keys stay on the page: hiding the focused button would pass them on
  // to the toolbar, where a space bar opens another database.
  if (QWidget* f = window()->focusWidget(); f && isAncestorOf(f)) DBGrid3->setFocus();
  for (QWidget* w : std::initializer_list<QWidget*>{DBText6, DBText7, DBText8, DBText9}) w->show();
  for (QWidget* w : std::initializer_list<QWidget*>{DBEdit1, DBEdit2, DBEdit3, DBEdit4, Edit_form,
                                                    Edit_filename, Edit_title, Edit_note, BitBtn29,
                                                    BitBtn27, BitBtn28})
    w->hide();
  setEditButtonsEnabled(true);
  // Leaving the creation state by any way but Validation drops the creation.
  if (MultimediaEditMode == 2) MultimediaEditMode = 1;
}

void MultimediaPage::TabShow() {
  if (breedsReady() && linksReady()) {
    // An edit left open on another row is written, as moving away writes it.
    ModifyCurrentLink(*DM);
    Query* q4 = DM->Query4;
    CurrentSex = q4->fieldByName("Sex").asString();
    const QString name =
        q4->fieldByName("Given").asString() + "   " + q4->fieldByName("Surname").asString();
    Label76->setText(name);
    Label111->setText(name);
    FilterLinksOf(*DM, CurrentPersonId);
    DM->Table4->first();
    colourGrid(CurrentSex);
    RadioGroup2->setItemIndex(0);
    Label76->show();
    ShowLinkBreed();
    CurrentLinkChanged();
  }
  browsingState();
}

void MultimediaPage::RadioGroup2Click() {
  if (!linksReady()) return;
  try {
    ModifyCurrentLink(*DM);
  } catch (const EngineError&) {
    // The list stays as it was while the edit is not written: so does the
    // choice that names it.
    RadioGroup2->setItemIndex(DM->Table4->filtered() ? 0 : 1);
    throw;
  }
  if (RadioGroup2->itemIndex() == 1) {
    DM->Table4->setFiltered(false);
    Label76->hide();
  } else {
    // The selected breed may have changed by a click in all-links mode:
    // the list follows it, not the breed the tab was opened on.
    FilterLinksOf(*DM, CurrentPersonId);
    Label76->show();
  }
  ShowLinkBreed();
}

void MultimediaPage::ShowLinkBreed() {
  if (!breedsReady() || !linksReady()) return;
  int id = currentLinkBreed();
  if (id == 0) id = CurrentPersonId;
  if (id < 1) return;
  const BreedSummary breed = ReadBreed(*DM, id);
  if (!breed.found) {
    Label111->clear();
    Label76->clear();
    return;
  }
  Label111->setText(BreedReferenceText(breed.given, breed.surname, id));
  Label76->setText(breedTitle(breed.given, breed.surname));
  colourGrid(breed.sex);
  if (!DM->Table4->filtered() && RadioGroup2->itemIndex() == 0) FilterLinksOf(*DM, id);
}

void MultimediaPage::DBGrid3MouseUp() {
  if (!breedsReady() || !linksReady()) return;
  // The click moved the row, which previewed it already.
  CurrentLinkChanged();
  ShowLinkBreed();
  const int id = currentLinkBreed();
  if (id <= 0) return;
  emit notifier().selectBreedRequested(id);
}

void MultimediaPage::CurrentLinkChanged() {
  if (!breedsReady() || !linksReady()) return;
  if (currentLinkFile() != previewedFile_) previewPicture();
  // Moved by the keys as well as by a click: the breed named beside the
  // link, which a new link goes to, must be this link's.
  const int breed = currentLinkBreed();
  if (DM->Table4->state() == DataSetState::Browse && breed > 0 &&
      BreedIdOfReferenceText(Label111->text()) != breed)
    ShowLinkBreed();
}

void MultimediaPage::previewPicture() {
  const QString file = linksReady() ? currentLinkFile() : QString();
  previewedFile_ = file;
  QImage img;
  const PictureRead read = readPicture(file, &img);
  Image4->setToolTip(file);
  if (read != PictureRead::Read) {
    // Once per change of link: an unreadable file must not keep beeping,
    // nor leave another link's picture beside this link's name.
    if (read == PictureRead::Unreadable) beep();
    Image4->clear();
    shownPicture_.clear();
    return;
  }
  Image4->setPixmap(QPixmap::fromImage(img).scaled(Image4->size() - QSize(4, 4),
                                                   Qt::KeepAspectRatio,
                                                   Qt::SmoothTransformation));
  shownPicture_ = file;
}

void MultimediaPage::BitBtn13Click() {
  if (!linksReady() || !LinkHasContent(*DM->Table4)) return;
  for (QWidget* w : std::initializer_list<QWidget*>{DBText6, DBText7, DBText8, DBText9, Edit_form,
                                                    Edit_filename, Edit_title, Edit_note, BitBtn28})
    w->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{DBEdit1, DBEdit2, DBEdit3, DBEdit4, BitBtn29,
                                                    BitBtn27})
    w->show();
  DBEdit1->setFocus();
  setEditButtonsEnabled(false);
}

void MultimediaPage::BitBtn15Click() {
  if (!breedsReady() || !linksReady()) return;
  for (QWidget* w : std::initializer_list<QWidget*>{DBText6, DBText7, DBText8, DBText9, DBEdit1,
                                                    DBEdit2, DBEdit3, DBEdit4})
    w->hide();
  for (QLineEdit* e : {Edit_form, Edit_filename, Edit_title, Edit_note}) {
    e->clear();
    e->show();
  }
  BitBtn29->show();
  BitBtn27->show();
  BitBtn28->show();
  Edit_form->setFocus();
  setEditButtonsEnabled(false);
  MultimediaEditMode = 2;
}

void MultimediaPage::BitBtn29Click() {
  OpenDialog& d = DM->OpenDialog3;
  d.initialDir = DatabaseDirectory;
  d.fileName.clear();
  d.title = L("Choose the multimedia file", "Choix du fichier multimedia");
  if (!d.execute(this)) return;
  Edit_filename->setText(d.fileName);
  if (MultimediaEditMode == 2 || !linksReady() || DM->Table4->isEmpty()) return;
  bool written = false;
  try {
    written = SetLinkFileName(*DM, d.fileName);
  } catch (const EditConflict&) {
    endDeletedModification();
    throw;
  }
  if (!written)
    showMessage(L("Post Error, modify multimedia", "Erreur Post, modification multimedia"));
}

void MultimediaPage::endDeletedModification() {
  // Another copy deleted the link being modified: the edit went with it,
  // and the boxes must not go on to modify whichever link is current now.
  // A link it only changed stays open, to be validated again.
  if (DM->Table4->state() != DataSetState::Edit) browsingState();
}

void MultimediaPage::BitBtn27Click() {
  if (!breedsReady() || !linksReady()) return;
  if (MultimediaEditMode == 2) {
    const int id = BreedIdOfReferenceText(Label111->text());
    // A refused link writes nothing; the boxes keep their texts.
    switch (AddMultimediaLink(*DM, id, Edit_form->text(), Edit_filename->text(),
                              Edit_title->text(), Edit_note->text())) {
      case LinkAdded::NoBreed:
        messageBox(MsgKind::Warning,
                   L("No breed is shown: the new multimedia cannot be written.\nChoose a breed "
                     "first.",
                     "Aucune personne n'est affichée : le nouveau multimédia ne peut être "
                     "écrit.\nChoisir d'abord une personne."),
                   mbOK);
        return;
      case LinkAdded::BreedGone:
        messageBox(MsgKind::Warning, BreedNotFoundText(id), mbOK);
        return;
      case LinkAdded::Refused:
        showMessage(L("Post Error, insert multimedia", "Erreur Post, insertion multimedia"));
        return;
      case LinkAdded::Written:
        break;
    }
    MultimediaEditMode = 1;
  }
  try {
    ModifyCurrentLink(*DM);
  } catch (const EditConflict&) {
    endDeletedModification();
    throw;
  }
  browsingState();
}

void MultimediaPage::BitBtn28Click() {
  browsingState();
  MultimediaEditMode = 1;
}

void MultimediaPage::BitBtn14Click() {
  if (!linksReady() || DM->Table4->isEmpty()) return;
  // The question names the link it is about.
  QStringList name;
  for (const char* field : {"Title", "File_name"})
    if (const QString v = DM->Table4->fieldByName(field).asString(); !v.trimmed().isEmpty())
      name << v;
  QString question =
      L("The currently selected record will be destroyed\nALL DATA WILL DEFINITELY BE LOST.\n\n" +
            QString(24, ' ') + "Proceed ?",
        "L'element selectionné va etre supprimé\nLes données correspondantes seront "
        "definitivement perdues\n\nContinuer ?");
  if (!name.isEmpty()) question += "\n\n" + name.join('\n');
  if (!askBeforeDeleting(question)) return;
  if (!DeleteCurrentLink(*DM)) {
    showMessage(L("Post Error, delete multimedia", "Erreur Post, suppression multimedia"));
    return;
  }
  MultimediaEditMode = 3;
}

void MultimediaPage::databaseClosing() {
  if (DM && DM->Table4->active()) {
    // What was typed into a link is kept, as moving to another row keeps it.
    try {
      ModifyCurrentLink(*DM);
    } catch (const std::exception&) {
      DM->Table4->cancel();
    }
    // The next database must not open on this one's breed filter.
    try {
      DM->Table4->setFiltered(false);
    } catch (const std::exception&) {
    }
  } else if (DM) {
    DM->Table4->setFiltered(false);
  }
  browsingState();
  RadioGroup2->setItemIndex(0);
  Label76->show();
  Label76->clear();
  Label111->clear();
  Image4->clear();
  Image4->setToolTip(QString());
  shownPicture_.clear();
  previewedFile_.clear();
  colourGrid(QString());
}

}  // namespace vdl
