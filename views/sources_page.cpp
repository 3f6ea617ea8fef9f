/*
 * Shows the source table in a read-only grid above a form of its current row, and switches that
 * form between read-only texts and edit boxes in the same places. Every control reads
 * DM->DataSource11 once bindData has run; until then, and whenever sourcesOpen fails, the handlers
 * return without effect. editing_ is the state the methods share: setEditing sets it, swaps the
 * visible controls and recomputes the Modify, Create and Delete buttons, which stay off while it
 * is true. An edit ends through Validation, Cancel or the database closing, each of which calls
 * setEditing(false).
 */
#include "views/sources_page.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include "dbcontrols/dbcontrols.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "platform/system.h"
#include "store/dm.h"
#include "store/notifier.h"
#include "store/session.h"
#include "store/sources.h"
#include "views/vocabulary.h"

namespace vdl {

namespace {

// Row n has its box at y = 316 + 28n and its caption 3 pixels lower; row 2, for example, puts the
// box at 372 and the caption at 375.
constexpr int kLabelX = 12, kBoxX = 120, kRowY = 316, kRowStep = 28, kRowHeight = 21;

QLabel* caption(QWidget* page, const char* name, int row) {
  // The caption has no text until applyLanguage runs.
  return makeLabel(page, name, QString(), kLabelX, kRowY + row * kRowStep + 3, 104, 16);
}

// The read-only text of a field, framed as the edit box that takes its place.
DBText* shownField(QWidget* page, const char* name, int row, int width) {
  auto* t = new DBText(name, page);
  // Same geometry as editedField gives the row, so swapping the two keeps the form still.
  t->setGeometry(kBoxX, kRowY + row * kRowStep, width, kRowHeight);
  t->setFrameShape(QFrame::Panel);
  t->setFrameShadow(QFrame::Sunken);
  t->setTextFormat(Qt::PlainText);
  setBackground(t, Qt::white);
  // Without this the white background set above would not be painted.
  t->setAutoFillBackground(true);
  return t;
}

DBEdit* editedField(QWidget* page, const char* name, int row, int width) {
  auto* e = new DBEdit(name, page);
  e->setGeometry(kBoxX, kRowY + row * kRowStep, width, kRowHeight);
  // Hidden from the start; setEditing shows it.
  e->hide();
  return e;
}

// The fixed texts of the tab.
const TextTable& sourcesTexts() {
  static const TextTable table = [] {
    using R = TextRole;
    TextTable t;
    // Every field of Sources gets a title row, the hidden Note column included.
    addColumnTitles(t, "DBGrid10", Sources);
    // The captions name the boxes a source is typed in.
    addBuddies(t, {{"Label112", "DBEdit5"}, {"Label116", "DBEdit9"}, {"Label114", "DBEdit10"},
                   {"Label117", "DBEdit11"}, {"Label118", "DBEdit12"}, {"Label119", "DBEdit13"},
                   {"Label120", "DBEdit14"}, {"Label92", "DBMemo2"}});
    t.insert(t.end(), {
        {"Label112", R::Caption, "Source id", "ID source"},
        {"Label116", R::Caption, "Author", "Auteur"},
        {"Label114", R::Caption, "Publication", "Publication"},
        {"Label117", R::Caption, "Repository", "Conservatoire"},
        {"Label118", R::Caption, "Text", "Texte"},
        {"Label119", R::Caption, "Abbreviation", "Abréviation"},
        {"Label120", R::Caption, "Title", "Titre"},
        {"Label92", R::Caption, "Note", "Note"},
        {"BitBtn16", R::Caption, "Modify", "Modifier"},
        {"BitBtn18", R::Caption, "Create", "Créer"},
        {"BitBtn17", R::Caption, "Delete", "Détruire"},
        {"BitBtn16", R::Hint, "Modify a source", "Modifier la source selectionnée"},
        {"BitBtn17", R::Hint, "Delete a source", "Détruire la source selectionnée"},
        {"BitBtn18", R::Hint, "Create a new source", "Créer une nouvelle source"},
        {"BitBtn30", R::Hint, "Write above data", "Ecrire les données ci-dessus"},
        {"BitBtn31", R::Hint, "Cancel creation or modification", "Annuler la création ou la modification"},
        {"BitBtn7", R::Hint, "Print all sources", "Imprimer les sources"},
    });
    // What a screen reader calls the grid.
    t.push_back({"DBGrid10", TextRole::Name, "Sources", "Sources"});
    return t;
  }();
  return table;
}

// DM is tested before Table5 is reached through it.
bool sourcesOpen() { return DatabaseIsOpen && DM && DM->Table5->active(); }

}  // namespace

SourcesPage::SourcesPage(QWidget* parent) : QWidget(parent) {
  setObjectName("_sources");
  // Published before any child control exists.
  SourcesView = this;

  DBGrid10 = new DBGrid("DBGrid10", this);
  DBGrid10->setGeometry(4, 4, 993, 300);
  // Note is the only hidden column; the text field is spelled Texte in the table.
  const std::tuple<const char*, int, bool> columns[] = {
      {"Source_id", 64, true},      {"Author", 105, true},       {"Publication", 188, true},
      {"Repository", 78, true},     {"Texte", 218, true},        {"Abbreviation", 107, true},
      {"Title", 185, true},         {"Note", 64, false}};
  std::vector<GridColumn> cols;
  for (const auto& [field, width, visible] : columns)
    cols.push_back({QLatin1String(field), ColumnTitle(Sources, QLatin1String(field)), width,
                    visible, {}});
  DBGrid10->setColumns(cols);
  DBGrid10->setGridReadOnly(true);
  DBGrid10->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Unlike the person grids, these columns can be resized by the user.
  DBGrid10->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

  Label112 = caption(this, "Label112", 0);
  Label116 = caption(this, "Label116", 1);
  Label114 = caption(this, "Label114", 2);
  Label117 = caption(this, "Label117", 3);
  Label118 = caption(this, "Label118", 4);
  Label119 = caption(this, "Label119", 5);
  Label120 = caption(this, "Label120", 6);
  // DBText10 and DBEdit5 share row 0, and setEditing toggles neither, so the id stays shown
  // read-only while editing and DBEdit5 stays hidden.
  DBText10 = shownField(this, "DBText10", 0, 80);
  DBText11 = shownField(this, "DBText11", 1, 540);
  DBText12 = shownField(this, "DBText12", 2, 540);
  DBText13 = shownField(this, "DBText13", 3, 110);
  DBText14 = shownField(this, "DBText14", 4, 540);
  DBText15 = shownField(this, "DBText15", 5, 540);
  DBText16 = shownField(this, "DBText16", 6, 540);
  DBEdit9 = editedField(this, "DBEdit9", 1, 540);
  DBEdit10 = editedField(this, "DBEdit10", 2, 540);
  DBEdit11 = editedField(this, "DBEdit11", 3, 110);
  DBEdit12 = editedField(this, "DBEdit12", 4, 540);
  DBEdit13 = editedField(this, "DBEdit13", 5, 540);
  DBEdit14 = editedField(this, "DBEdit14", 6, 540);
  DBEdit5 = editedField(this, "DBEdit5", 0, 80);
  // The captions name the boxes; the values shown while browsing are
  // named by them too.
  const std::pair<DBText*, QLabel*> named[] = {
      {DBText10, Label112}, {DBText11, Label116}, {DBText12, Label114}, {DBText13, Label117},
      {DBText14, Label118}, {DBText15, Label119}, {DBText16, Label120}};
  for (const auto& [value, label] : named) nameValueByCaption(value, label);

  Label92 = makeLabel(this, "Label92", QString(), 690, kRowY + 3, 100, 16);
  DBMemo2 = new DBMemo("DBMemo2", this);
  DBMemo2->setGeometry(690, kRowY + 22, 307, 250);

  // Right-aligned like the person buttons: each step is 122 pixels, and the last ends at 885 + 112
  // = 997, the grid's right edge.
  BitBtn30 = makeButton(this, "BitBtn30", "Validation", 397, 600, 112, 29, "btn_ok");
  setRedBold(BitBtn30);
  BitBtn31 = makeButton(this, "BitBtn31", "Cancel", 519, 600, 112, 29, "btn_cancel");
  BitBtn16 = makeButton(this, "BitBtn16", "Modify", 641, 600, 112, 29, "btn_modify");
  BitBtn18 = makeButton(this, "BitBtn18", "Create", 763, 600, 112, 29, "btn_create");
  BitBtn17 = makeButton(this, "BitBtn17", "Delete", 885, 600, 112, 29, "btn_delete");
  // Sits under the left edge of the boxes.
  BitBtn7 = makeButton(this, "BitBtn7", QString(), kBoxX, 600, 29, 25, "btn_print");

  connect(BitBtn16, &QPushButton::clicked, this, guarded([this] { BitBtn16Click(); }));
  connect(BitBtn18, &QPushButton::clicked, this, guarded([this] { BitBtn18Click(); }));
  connect(BitBtn30, &QPushButton::clicked, this, guarded([this] { BitBtn30Click(); }));
  connect(BitBtn31, &QPushButton::clicked, this, guarded([this] { BitBtn31Click(); }));
  connect(BitBtn17, &QPushButton::clicked, this, guarded([this] { BitBtn17Click(); }));
  // An edit in progress ends with the database: nothing is written to it.
  connect(&notifier(), &Notifier::databaseClosing, this, [this] {
    // Pending changes are discarded only while the table is still active; the page leaves editing
    // either way.
    if (sourcesOpen()) DM->Table5->cancel();
    setEditing(false);
  });

  // setEditing(false) enables the buttons when a database is already open; the next call turns
  // them off again regardless.
  setEditing(false);
  setEditButtonsEnabled(false);
  applyLanguage();
}

void SourcesPage::bindData() {
  // The grid, seven texts, seven edits and the memo all follow DataSource11, so the form always
  // shows the grid's current row; DM must be non-null.
  DBGrid10->setDataSource(DM->DataSource11);
  const std::pair<DBText*, const char*> shown[] = {
      {DBText10, "Source_id"}, {DBText11, "Author"},       {DBText12, "Publication"},
      {DBText13, "Repository"}, {DBText14, "Texte"},       {DBText15, "Abbreviation"},
      {DBText16, "Title"}};
  for (const auto& [text, field] : shown) text->bind(DM->DataSource11, field);
  const std::pair<DBEdit*, const char*> edited[] = {
      {DBEdit5, "Source_id"},   {DBEdit9, "Author"},        {DBEdit10, "Publication"},
      {DBEdit11, "Repository"}, {DBEdit12, "Texte"},        {DBEdit13, "Abbreviation"},
      {DBEdit14, "Title"}};
  for (const auto& [edit, field] : edited) edit->bind(DM->DataSource11, field);
  DBMemo2->bind(DM->DataSource11, "Note");
}

void SourcesPage::applyLanguage() { applyTexts(this, sourcesTexts()); }

void SourcesPage::setEditButtonsEnabled(bool on) {
  // A user the server lets only read has them off whatever asks.
  for (QPushButton* b : {BitBtn16, BitBtn17, BitBtn18})
    b->setEnabled(on && !editing_ && !DatabaseReadOnly);
}

void SourcesPage::setEditing(bool on) {
  // Set first, because setEditButtonsEnabled at the end reads it.
  editing_ = on;
  // The keys stay on the page: a focused button that hides or is disabled
  // would pass them on to the print button or the toolbar.
  QWidget* f = window()->focusWidget();
  const bool focusHere = f && isAncestorOf(f);
  // Focus leaves the edit boxes before they are hidden.
  if (focusHere && !on) DBGrid10->setFocus();
  for (QWidget* w : std::initializer_list<QWidget*>{DBText11, DBText12, DBText13, DBText14,
                                                    DBText15, DBText16})
    w->setVisible(!on);
  for (QWidget* w : std::initializer_list<QWidget*>{DBEdit9, DBEdit10, DBEdit11, DBEdit12,
                                                    DBEdit13, DBEdit14, BitBtn30, BitBtn31})
    w->setVisible(on);
  // Focus moves only when it was already on this page, and only after the boxes are shown.
  if (focusHere && on) DBEdit9->setFocus();
  // With editing_ true all three stay off; after editing they come back only with an open,
  // writable database.
  setEditButtonsEnabled(DatabaseIsOpen);  // none while editing
}

void SourcesPage::TabShow() {
  if (!sourcesOpen()) return;
  // Every source is listed.
  DM->Table5->setFiltered(false);
  // Only re-applies the browse state; an edit in progress keeps its boxes.
  if (!editing_) setEditing(false);
}

void SourcesPage::BitBtn16Click() {
  if (!sourcesOpen()) return;
  // Opens the boxes on the current row; nothing is written until Validation.
  setEditing(true);
}

void SourcesPage::BitBtn18Click() {
  if (!sourcesOpen()) return;
  // The boxes are shown before InsertSource adds the new row.
  setEditing(true);
  InsertSource(*DM);
}

void SourcesPage::BitBtn30Click() {
  if (!sourcesOpen()) return;
  // A failed write goes to the error display; the page stays in editing.
  StoreSource(*DM);
  // Reached only if StoreSource returns.
  setEditing(false);
}

void SourcesPage::BitBtn31Click() {
  // Leaves editing even when the database is gone, so the page is never stuck with the edit boxes
  // showing.
  if (sourcesOpen()) DM->Table5->cancel();
  setEditing(false);
}

void SourcesPage::BitBtn17Click() {
  if (!sourcesOpen() || DM->Table5->isEmpty()) return;
  // The question names the source it is about.
  QStringList name;
  // For example, Author "Smith" and Title "Letters" give "Smith   Letters"; blank values are left
  // out.
  for (const char* field : {"Author", "Title"})
    if (const QString v = DM->Table5->fieldByName(field).asString(); !v.trimmed().isEmpty())
      name << v;
  QString question =
      L("The currently selected source will be destroyed\nALL DATA WILL DEFINITELY BE LOST.\n\n" +
            QString(24, ' ') + "Proceed ?",
        "La source selectionnée va etre supprimée\nLes données correspondantes seront "
        "definitivement perdues\n\nContinuer ?");
  if (!name.isEmpty()) question += "\n\n" + name.join(QStringLiteral("   "));
  if (!askBeforeDeleting(question)) return;
  DeleteSource(*DM);
  // Restores the browse state and recomputes the buttons after the deletion.
  setEditing(false);
}

}  // namespace vdl
