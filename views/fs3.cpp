/*
 * Shows a read-only view of the current breed, kept on top without taking the focus: a caption and
 * a bound text box for each field, the breed's id and family, its pollen and seed parents with
 * their ids and families, and a grid of its multimedia. The constructor places every widget at
 * fixed coordinates, applies the texts and binds the data boxes if the data module exists. Each
 * show requested by the program runs FormShow, which reads the current row of Query4 for the
 * parent texts. It then calls ShowHistory, which grows the window when the database folder holds a
 * server marker and fills the history list through a connection kept between calls. changeLines
 * turns each recorded change into the rows of that list.
 */
#include "views/fs3.h"

#include <QDateTime>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTableWidget>

#include "platform/controls.h"
#include "dbcontrols/dbcontrols.h"
#include "platform/system.h"
#include "platform/settings.h"
#include "store/dm.h"
#include "store/fs5.h"
#include "store/server_schema.h"
#include "store/session.h"
#include "views/breed_text.h"
#include "views/vocabulary.h"

namespace vdl {

namespace {

// Vertical step between two rows of captions and values.
constexpr int kRow = 22;
// Left edges of the captions and of the values, in the left and the right column.
constexpr int kLeftLabel = 8, kLeftText = 116, kRightLabel = 388, kRightText = 496;
// The window as a file database shows it, and the room the history of a
// team database adds below.
constexpr int kWidth = 776, kHeight = 580, kHistoryHeight = 190;

// The history list: when, who, what, and the field with its values.
class HistoryList : public QTableWidget, public TextHolder {
 public:
  // The six columns are when, who, action, field, value before and value after.
  explicit HistoryList(QWidget* parent) : QTableWidget(0, 6, parent) {
    setObjectName("ListView1");
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    verticalHeader()->hide();
    // Text lines, so that a window held open by the mouse shows many.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setStretchLastSection(true);
    // QList::value falls back to 160 for column 5, which the stretched last section widens to the
    // window's edge anyway.
    for (int c = 0; c < 6; ++c) setColumnWidth(c, QList<int>{128, 90, 92, 110, 160}.value(c, 160));
  }
  // Only a Titles text whose comma-separated parts match the six columns is taken; any other text
  // returns false and leaves the headers unchanged.
  bool setFixedText(TextRole role, const QString&, const QString& text) override {
    const QStringList titles = text.split(QLatin1Char(','));
    if (role != TextRole::Titles || titles.size() != columnCount()) return false;
    setHorizontalHeaderLabels(titles);
    return true;
  }
};

// A field's caption in the breed windows, in the user's language.
QString fieldCaption(const FieldDef& f) {
  // A field with a window-specific label uses that label, otherwise its plain name, in the current
  // language.
  return f.labelEnglish ? L(QString::fromUtf8(f.labelEnglish), QString::fromUtf8(f.labelFrench))
                        : L(QString::fromUtf8(f.english), QString::fromUtf8(f.french));
}

QString jsonText(const QJsonValue& v) {
  // Null and missing values both become empty, so a field that is absent on one side and null on
  // the other is not reported as changed.
  if (v.isNull() || v.isUndefined()) return {};
  // Format 'g' with 15 significant digits drops trailing zeros, so 2.0 shows as "2" and 0.1 as
  // "0.1".
  if (v.isDouble()) return QString::number(v.toDouble(), 'g', 15);
  return v.toVariant().toString();
}

QString whenText(const QString& when) {
  QDateTime t = QDateTime::fromString(when, Qt::ISODateWithMs);
  // A timestamp written with a space between date and time is retried in ISO form with a 'T'; text
  // that still fails to parse is shown unchanged.
  if (!t.isValid()) t = QDateTime::fromString(QString(when).replace(' ', 'T'), Qt::ISODateWithMs);
  return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : when;
}

QString actionText(const QString& action) {
  if (action == QLatin1String("INSERT")) return L("Created", "Création");
  if (action == QLatin1String("DELETE")) return L("Deleted", "Suppression");
  // Any action other than INSERT or DELETE is shown as a change.
  return L("Changed", "Modification");
}

// The lines of one recorded change: one per field whose value it changed;
// a creation or a deletion is one line.
std::vector<QStringList> changeLines(const HistoryEntry& e) {
  // Text that is not a JSON object yields an empty object, so every field then compares as empty
  // on that side.
  const QJsonObject before = QJsonDocument::fromJson(e.before.toUtf8()).object();
  const QJsonObject after = QJsonDocument::fromJson(e.after.toUtf8()).object();
  const QStringList head{whenText(e.when), e.who, actionText(e.action)};
  std::vector<QStringList> lines;
  // Only updates are compared field by field, in the order of the Persons layout; fields outside
  // that layout are never listed.
  if (e.action == QLatin1String("UPDATE"))
    for (const FieldDef& f : layout(Persons).fields) {
      const QString name = QLatin1String(f.name);
      const QString was = jsonText(before.value(name)), is = jsonText(after.value(name));
      // For example, a Name of "A" before and "B" after gives one row ending with the Name
      // caption, "A" and "B".
      if (was != is) lines.push_back(head + QStringList{fieldCaption(f), was, is});
    }
  // A creation, a deletion, or an update that changed no listed field still gets one row, with
  // blank field columns.
  if (lines.empty()) lines.push_back(head + QStringList{QString(), QString(), QString()});
  return lines;
}

QLabel* caption(QWidget* w, const char* name, int x, int y) {
  // The 2-pixel drop aligns the caption with the 19-pixel boxes; 104 pixels from x 8 ends before
  // the values start at 116.
  return makeLabel(w, name, QString(), x, y + 2, 104, 16);
}

DBText* fieldText(QWidget* w, const char* name, int x, int y, int width) {
  auto* t = new DBText(name, w);
  t->setGeometry(x, y, width, 19);
  t->setFrameShape(QFrame::Panel);
  t->setFrameShadow(QFrame::Sunken);
  // Plain text, so a value that looks like markup is shown as typed.
  t->setTextFormat(Qt::PlainText);
  setBackground(t, Qt::white);
  return t;
}

DBEdit* idBox(QWidget* w, const char* name, int x, int y) {
  auto* e = new DBEdit(name, w);
  e->setGeometry(x, y, 70, 20);
  e->setWhiteOnBlack();
  return e;
}

QLineEdit* familyBox(QWidget* w, const char* name, int x, int y) {
  auto* e = new QLineEdit(w);
  e->setObjectName(name);
  e->setGeometry(x, y, 70, 20);
  e->setReadOnly(true);
  e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return e;
}

QLabel* parentText(QWidget* w, const char* name, int x, int y) {
  // Wide enough to span both columns of the window; plain text and bold dark red set the parent's
  // description apart from field values.
  QLabel* l = makeLabel(w, name, QString(), x, y + 2, 630, 16);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  l->setTextFormat(Qt::PlainText);
  l->setProperty("readsAsField", true);
  setTextColor(l, rgb(128, 0, 0));
  return l;
}

// The fixed texts of the window.
const TextTable& form4Texts() {
  // Built once on first use; each entry holds both languages, so applyTexts picks the language
  // when it runs.
  static const TextTable table = [] {
    using R = TextRole;
    TextTable t;
    addBreedWindowFieldLabels(t);
    addColumnTitles(t, "DBGrid1", Multimedia);
    t.insert(t.end(), {
        {"Label23", R::Caption, "Multimedia", "Multimédia"},
        {"Label24", R::Caption, "Breed id", "ID personne"},
        {"Label25", R::Caption, "Breed family", "Famille personne"},
        {"Label26", R::Caption, "Pollen", "Père"},
        {"Label27", R::Caption, "Seed", "Mère"},
        {"Label28", R::Caption, "Pollen id", "ID père"},
        {"Label29", R::Caption, "Seed id", "ID mère"},
        {"Label30", R::Caption, "Pollen family", "Famille du père"},
        {"Label31", R::Caption, "Seed family", "Famille de la mère"},
        {"Label34", R::Caption, "History", "Historique"},
        {"ListView1", R::Titles, "When,Who,Change,Field,Before,After",
         "Date,Qui,Opération,Champ,Avant,Après"},
        {"ListView1", R::Name, "History of the breed", "Historique de la personne"},
    });
    // What a screen reader calls the grid, and the captions that name the
    // values beside them.
    t.push_back({"DBGrid1", TextRole::Name, "Multimedia", "Multimédia"});
    // Each pair ties a caption to the value it names, so a screen reader announces the caption
    // with the value.
    addBuddies(t, {{"Label1", "DBText1"}, {"Label2", "DBText2"}, {"Label3", "DBText3"},
                   {"Label4", "DBText4"}, {"Label5", "DBText5"}, {"Label6", "DBText6"},
                   {"Label7", "DBText7"}, {"Label8", "DBText8"}, {"Label9", "DBText9"},
                   {"Label10", "DBText10"}, {"Label11", "DBText11"}, {"Label12", "DBText12"},
                   {"Label13", "DBText13"}, {"Label14", "DBText14"}, {"Label15", "DBText15"},
                   {"Label16", "DBText16"}, {"Label17", "DBText17"}, {"Label18", "DBText18"},
                   {"Label19", "DBText19"}, {"Label20", "DBText20"}, {"Label21", "DBText21"}});
    addBuddies(t, {{"Label22", "DBMemo1"}, {"Label24", "DBEdit22"}, {"Label25", "DBEdit23"},
                   {"Label26", "Label32"}, {"Label27", "Label33"}, {"Label28", "DBEdit24"},
                   {"Label29", "DBEdit25"}, {"Label30", "RichEdit1"}, {"Label31", "RichEdit2"}});
    return t;
  }();
  return table;
}

}  // namespace

TForm4::TForm4() : QWidget(nullptr) {
  setObjectName("Form4");
  // A tool window that stays above the pedigree it is shown over.
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  // Shown while a mouse button is held on the pedigree: it must not take the focus.
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Open or closed, this window does not decide whether the application quits.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFixedSize(kWidth, kHeight);

  struct Row {
    QLabel** label;
    const char* labelName;
    DBText** text;
    const char* textName;
  };
  // Twelve fields on the left and nine on the right; the memo takes the room below the right
  // column.
  const Row left[] = {
      {&Label1, "Label1", &DBText1, "DBText1"},    {&Label2, "Label2", &DBText2, "DBText2"},
      {&Label3, "Label3", &DBText3, "DBText3"},    {&Label4, "Label4", &DBText4, "DBText4"},
      {&Label5, "Label5", &DBText5, "DBText5"},    {&Label6, "Label6", &DBText6, "DBText6"},
      {&Label7, "Label7", &DBText7, "DBText7"},    {&Label8, "Label8", &DBText8, "DBText8"},
      {&Label9, "Label9", &DBText9, "DBText9"},    {&Label10, "Label10", &DBText10, "DBText10"},
      {&Label11, "Label11", &DBText11, "DBText11"}, {&Label12, "Label12", &DBText12, "DBText12"}};
  const Row right[] = {
      {&Label13, "Label13", &DBText13, "DBText13"}, {&Label14, "Label14", &DBText14, "DBText14"},
      {&Label15, "Label15", &DBText15, "DBText15"}, {&Label16, "Label16", &DBText16, "DBText16"},
      {&Label17, "Label17", &DBText17, "DBText17"}, {&Label18, "Label18", &DBText18, "DBText18"},
      {&Label19, "Label19", &DBText19, "DBText19"}, {&Label20, "Label20", &DBText20, "DBText20"},
      {&Label21, "Label21", &DBText21, "DBText21"}};
  int y = 8;
  for (const Row& r : left) {
    *r.label = caption(this, r.labelName, kLeftLabel, y);
    *r.text = fieldText(this, r.textName, kLeftText, y, 260);
    y += kRow;
  }
  y = 8;
  for (const Row& r : right) {
    *r.label = caption(this, r.labelName, kRightLabel, y);
    *r.text = fieldText(this, r.textName, kRightText, y, 272);
    y += kRow;
  }
  // Here y is 8 + 9 × 22 = 206, and the memo's 63 pixels end at 269, before the left column's end
  // at 8 + 12 × 22 = 272.
  Label22 = caption(this, "Label22", kRightLabel, y);
  DBMemo1 = new DBMemo("DBMemo1", this);
  DBMemo1->setReadOnly(true);
  DBMemo1->setGeometry(kRightText, y, 272, 3 * kRow - 3);

  // 282 lies below both columns: ids at 282, pollen at 312 and 336, seed at 366 and 390,
  // multimedia at 422.
  y = 8 + 12 * kRow + 10;
  Label24 = caption(this, "Label24", kLeftLabel, y);
  DBEdit22 = idBox(this, "DBEdit22", kLeftText, y);
  Label25 = caption(this, "Label25", kRightLabel, y);
  DBEdit23 = idBox(this, "DBEdit23", kRightText, y);
  y += 30;
  Label26 = caption(this, "Label26", kLeftLabel, y);
  Label32 = parentText(this, "Label32", kLeftText, y);
  y += kRow + 2;
  Label28 = caption(this, "Label28", kLeftLabel, y);
  DBEdit24 = idBox(this, "DBEdit24", kLeftText, y);
  Label30 = caption(this, "Label30", kRightLabel, y);
  RichEdit1 = familyBox(this, "RichEdit1", kRightText, y);
  y += 30;
  Label27 = caption(this, "Label27", kLeftLabel, y);
  Label33 = parentText(this, "Label33", kLeftText, y);
  y += kRow + 2;
  Label29 = caption(this, "Label29", kLeftLabel, y);
  DBEdit25 = idBox(this, "DBEdit25", kLeftText, y);
  Label31 = caption(this, "Label31", kRightLabel, y);
  RichEdit2 = familyBox(this, "RichEdit2", kRightText, y);

  y += 32;
  Label23 = caption(this, "Label23", kLeftLabel, y);
  QFont bold = Label23->font();
  bold.setBold(true);
  Label23->setFont(bold);
  DBGrid1 = new DBGrid("DBGrid1", this);
  // With y at 422 the grid is 580 − 422 − 28 = 130 high, placed at 442 and ending 8 pixels above
  // the bottom.
  DBGrid1->setGeometry(kLeftLabel, y + 20, 760, height() - y - 28);
  DBGrid1->setColumns({{"Form", "Form", 35, true, {}},
                       {"File_name", "File name", 125, true, {}},
                       {"Title", "Title", 171, true, {}},
                       {"Note", "Note", 140, true, {}},
                       {"Person_id", "Breed id", 64, false, {}}});
  DBGrid1->setGridReadOnly(true);

  // The history sits just below the normal window, at 580, and only comes into view when
  // ShowHistory adds kHistoryHeight to the height.
  Label34 = caption(this, "Label34", kLeftLabel, kHeight);
  Label34->setFont(bold);
  ListView1 = new HistoryList(this);
  ListView1->setGeometry(kLeftLabel, kHeight + 20, 760, kHistoryHeight - 28);
  Label34->hide();
  ListView1->hide();

  applyLanguage();
  // Without a data module the boxes stay unbound until bindData is called.
  if (DM) bindData();
}

void TForm4::bindData() {
  bindBreedWindowBoxes({DBText1,  DBText2,  DBText3,  DBText4,  DBText5,  DBText6,
                        DBText7,  DBText8,  DBText9,  DBText10, DBText11, DBText12,
                        DBText13, DBText14, DBText15, DBText16, DBText17, DBText18,
                        DBText19, DBText20, DBText21, DBMemo1},
                       {DBEdit22, DBEdit23, DBEdit24, DBEdit25});
  // The multimedia grid reads through DataSource9.
  DBGrid1->setDataSource(DM->DataSource9);
}

void TForm4::applyLanguage() { applyTexts(this, form4Texts()); }

void TForm4::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Shows that the window system sends on its own, such as on restoring, keep the current
  // contents; only shows the program asks for refill the window.
  if (e->spontaneous()) return;
  try {
    FormShow();
  } catch (const std::exception& ex) {
    // An error while filling is shown rather than left to escape the event handler.
    showException(ex);
  }
}

void TForm4::FormShow() {
  // With no open database or no current breed row, the window keeps whatever it last showed.
  if (!DatabaseIsOpen || !DM || !DM->Query4->active() || DM->Query4->isEmpty()) return;
  Query* q = DM->Query4;
  const int father = q->fieldByName("Father_id").asInteger();
  const int mother = q->fieldByName("Mother_id").asInteger();
  Label32->setText(BreedReferenceTextOf(father));
  Label33->setText(BreedReferenceTextOf(mother));
  // The family numbers come from FatherFamilyId and MotherFamilyId, not from Query4.
  RichEdit1->setText(QString::number(FatherFamilyId));
  RichEdit2->setText(QString::number(MotherFamilyId));
  ShowHistory(q->fieldByName("Person_id").asInteger());
}

void TForm4::ShowHistory(int personId) {
  const std::optional<ServerPlace> place =
      ReadServerMarker(FolderOf(DatabaseFilePath) + DatabaseName + QStringLiteral(".vdl"));
  Label34->setVisible(bool(place));
  ListView1->setVisible(bool(place));
  // The window is 580 pixels high for a file database and 770 for a team database.
  setFixedSize(kWidth, place ? kHeight + kHistoryHeight : kHeight);
  // Old rows go before any return, so a file database never shows another breed's history.
  ListView1->setRowCount(0);
  if (!place) return;
  std::vector<HistoryEntry> entries;
  // A connection of its own: a refused read of the history must not end
  // the transaction the open lists read through.
  static std::unique_ptr<ServerConnection> connection;
  try {
    // The connection is kept between calls and replaced only when the marker points to another
    // place.
    if (!connection || connection->place() != *place)
      connection = std::make_unique<ServerConnection>(*place);
    entries = ServerHistory(*connection, place->schema, QLatin1String(vdl::layout(Persons).name),
                            QStringLiteral("Person_id"), personId);
  } catch (const ServerError& e) {
    // Dropping the failed connection makes the next show connect again.
    connection.reset();
    // The window shows while a button is held: the reason goes in the list.
    ListView1->setRowCount(1);
    // The error text goes in the Field column, the widest one before the stretched columns.
    ListView1->setItem(0, 3, new QTableWidgetItem(QString::fromUtf8(e.what())));
    return;
  }
  // The latest first: the window shows only while a button is held.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    for (const QStringList& line : changeLines(*it)) {
      // The rows of one change keep the order of the Persons layout; every line holds six texts,
      // three shared and three for the field.
      const int row = ListView1->rowCount();
      ListView1->insertRow(row);
      for (int c = 0; c < line.size(); ++c) ListView1->setItem(row, c, new QTableWidgetItem(line[c]));
    }
}

}  // namespace vdl
