/*
 * Builds the search tab and runs its searches on DM->Query1. The search button, or Enter in any
 * argument or range box, reads the boxes into a SearchInput. It keeps the condition built from
 * them in last_ and opens the query ordered by whichever column stands third. A right click on a
 * grid title reopens the same last_ in another order. Other clicks copy the current hit's fields
 * into the echo labels and make it the selected breed. Label49 holds the hit count, and an empty
 * Label49 tells the grid handler that no search is shown.
 */
#include "search/search_page.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "dbcontrols/dbcontrols.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "platform/system.h"
#include "store/dm.h"
#include "store/notifier.h"
#include "store/session.h"
#include "views/breed_text.h"
#include "views/vocabulary.h"

namespace vdl {

namespace {

// Three columns of arguments under the counter: caption, box, echo.
constexpr int kTop = 32, kStep = 24, kBoxHeight = 21;
// Columns stand 336 px apart. Within each, caption, box and echo take offsets 0 to 330, leaving a
// gap before the next column.
constexpr int kColumnX[] = {6, 342, 678};
constexpr int kCaptionWidth = 112, kBoxX = 116, kBoxWidth = 110, kEchoX = 228, kEchoWidth = 102;
const QColor kMaroon(128, 0, 0);
const QColor kAqua(0, 255, 255);
const QColor kLime(Qt::green);

// Where argument i (0-based) and the two ranges stand: column, row. The
// boxes read top to bottom, left to right, in the order of the condition.
std::pair<int, int> argumentPlace(int i) {
  // Example: i = 0 stands at column 0 row 1, i = 8 at column 1 row 0, and i = 14 at column 1 row
  // 6, just above the family range in row 7. i = 15 to 21 fill rows 0 to 6 of column 2.
  if (i < 8) return {0, i + 1};  // below the breed id range
  if (i < 15) return {1, i - 8};
  return {2, i - 15};  // the family id range ends column 1
}

int rowY(int row) { return kTop + row * kStep; }

QLabel* captionLabel(QWidget* page, const char* name, int column, int row) {
  // The 17 px label is moved down 2 px, which centres it on the 21 px box beside it.
  QLabel* l = makeLabel(page, name, QString(), kColumnX[column], rowY(row) + 2, kCaptionWidth, 17);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

// An echo keeps the whole value as its text and shows what fits, ending
// in an ellipsis; the hint shows it whole.
class EchoLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  // The full value stays in text(), and only the painting is cut to the label's width. That way
  // the tool tip, set to the same value, shows it whole.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, width()));
  }
};

QLabel* echoLabel(QWidget* page, const char* name, int column, int row) {
  QLabel* l = new EchoLabel(page);
  l->setObjectName(name);
  l->setGeometry(kColumnX[column] + kEchoX, rowY(row) + 2, kEchoWidth, 17);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  setTextColor(l, kMaroon);
  // Plain text, so a stored value that looks like markup is shown as it is.
  l->setTextFormat(Qt::PlainText);
  return l;
}

QLineEdit* argumentBox(QWidget* page, const char* name, int x, int y, int w) {
  auto* e = new QLineEdit(page);
  e->setObjectName(name);
  e->setGeometry(x, y, w, kBoxHeight);
  return e;
}

QLineEdit* rangeBox(QWidget* page, const char* name, int x, int y, const char* value) {
  // A 48 px box, bold white on black, that starts with the given default.
  QLineEdit* e = argumentBox(page, name, x, y, 48);
  e->setText(QLatin1String(value));
  QPalette p = e->palette();
  p.setColor(QPalette::Base, Qt::black);
  p.setColor(QPalette::Text, Qt::white);
  e->setPalette(p);
  QFont f = e->font();
  f.setBold(true);
  e->setFont(f);
  return e;
}

// The result grid's columns: the breed table's fields with Given before
// Surname; the note and the parents' ids hidden.
std::vector<GridColumn> resultColumns() {
  const std::pair<const char*, int> fields[] = {
      {"Person_id", 54},   {"Given", 130},       {"Surname", 120},    {"Prefix", 90},
      {"Suffix", 60},      {"Nickname", 70},     {"Sex", 36},         {"Birth_date", 60},
      {"Birth_place", 110}, {"Death_date", 90},  {"Death_place", 90}, {"Burial_date", 70},
      {"Burial_place", 60}, {"Afn", 60},         {"Ssn", 110},        {"Reference", 70},
      {"Famc", 54},        {"Change_date", 90},  {"Description", 120}, {"Residence", 100},
      {"Resid_date", 70},  {"Resid_place", 140}, {"Note", 64},        {"Source", 64},
      {"Form_objet", 70},  {"File_objet", 120},  {"Title_objet", 100}, {"Father_id", 54},
      {"Mother_id", 54}};
  std::vector<GridColumn> cols;
  for (const auto& [field, width] : fields) {
    const QString f = QLatin1String(field);
    // This list must match hiddenColumn, which the shrink button uses to leave these columns at
    // their width.
    const bool hidden = f == "Note" || f == "Father_id" || f == "Mother_id";
    cols.push_back({f, ColumnTitle(Persons, f), width, !hidden, {}});
  }
  return cols;
}

bool hiddenColumn(const QString& field) {
  return field == "Note" || field == "Father_id" || field == "Mother_id";
}

// The fixed texts of the tab.
const TextTable& seekTexts() {
  // Built once, on first use. Each entry holds both the English and the French text, so one table
  // serves either language.
  static const TextTable table = [] {
    using R = TextRole;
    TextTable t;
    // For each argument, its caption gets the field's label and is tied to its box as buddy, and
    // the box gets a hint.
    for (const SearchArgument& a : kSearchArgumentTable) {
      addFieldLabels(t, {{a.caption, a.field}});
      addBuddies(t, {{a.caption, a.edit}});
      t.push_back({a.edit, R::Hint, "Type-in your search argument", "Entrez votre argument de recherche"});
    }
    for (const char* range : {"Edit_0_a", "Edit_0_b", "Edit_16_a", "Edit_16_b"})
      t.push_back({range, R::Hint, "Type-in your search argument (Numerical value)",
                   "Entrez votre argument de recherche (Valeur numérique)"});
    addColumnTitles(t, "DBGrid1", Persons);
    addBuddies(t, {{"Label88", "Edit_0_a"}, {"Label108", "Edit_16_a"}});
    // The upper bounds sit behind a bare "to": named in full for a screen reader.
    t.push_back({"Edit_0_b", R::Name, "Breed id to", "ID personne à"});
    t.push_back({"Edit_16_b", R::Name, "Family id to", "ID famille à"});
    t.insert(t.end(), {
        {"Label88", R::Caption, "Breed id from", "ID personne de "},
        {"Label108", R::Caption, "Family id from", "ID famille de "},
        {"Label89", R::Caption, "to", "à"},
        {"Label109", R::Caption, "to", "à"},
        {"Label73", R::Caption, "JOKERS :    %   = any number of characters (at least 1)",
         "JOKERS :    %   = n'importe quel nombre de caractères (au moins 1)"},
        {"Label74", R::Caption, " _   =  any single character", " _   =  n'importe quel caractère"},
        {"DBGrid1", R::Hint,
         "Column captions : Left click and drag to move column.     Right click to order column.",
         "Titres de colonnes : Click gauche et bouger pour déplacer la colonne.     Click droit "
         "pour trier cette colonne."},
        {"BitBtn1", R::Hint, "Preview or print returned records",
         "Visualiser ou imprimer les enregistrements trouvés"},
        {"BitBtn5", R::Hint, "Launch search operation", "Lancer la recherche"},
        {"BitBtn6", R::Hint, "Empty filtration arguments", "Effacer les zones filtres"},
        {"BitBtn9", R::Hint, "Shrink column width", "Réduire la largeur des colonnes"},
        {"BitBtn38", R::Hint, "Widen column width", "Elargir les colonnes"},
    });
    // What a screen reader calls the grid.
    t.push_back({"DBGrid1", TextRole::Name, "Search results", "Résultats de la recherche"});
    return t;
  }();
  return table;
}

}  // namespace

SeekPage::SeekPage(QWidget* parent) : QWidget(parent) {
  setObjectName("_seek");

  // Label72 captions the count that Label49 shows in red bold.
  Label72 = makeLabel(this, "Label72", "No database opened", 8, 7, 190, 17);
  Label72->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label49 = makeLabel(this, "Label49", QString(), 202, 7, 90, 17);
  setRedBold(Label49);
  Label73 = makeLabel(this, "Label73", QString(), 330, 7, 420, 17);
  Label74 = makeLabel(this, "Label74", QString(), 760, 7, 240, 17);
  for (QLabel* l : {Label73, Label74}) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    setTextColor(l, QColor(0, 0, 128));
  }

  // The two ranges: breed id at the head of column 0, family id after the
  // arguments of column 1.
  auto range = [this](int column, int row, const char* from, const char* to, const char* a,
                      const char* b, const char* echo, QLineEdit** boxA, QLineEdit** boxB,
                      QLabel** fromLabel, QLabel** toLabel, QLabel** echoOut) {
    // The lower box, a 14 px "to" label and the upper box sit side by side, 48 + 14 = 62 px apart.
    // They start at 0 and 999999, so a fresh search covers ids 0 to 999999.
    const int x = kColumnX[column], y = rowY(row);
    *fromLabel = captionLabel(this, from, column, row);
    *boxA = rangeBox(this, a, x + kBoxX, y, "0");
    *toLabel = makeLabel(this, to, QString(), x + kBoxX + 48, y + 2, 14, 17);
    (*toLabel)->setAlignment(Qt::AlignCenter);
    *boxB = rangeBox(this, b, x + kBoxX + 62, y, "999999");
    *echoOut = echoLabel(this, echo, column, row);
  };
  range(0, 0, "Label88", "Label89", "Edit_0_a", "Edit_0_b", "Label90", &Edit_0_a, &Edit_0_b,
        &Label88, &Label89, &Label90);
  // The family range takes row 7 of column 1, under arguments 9 to 15.
  range(1, 7, "Label108", "Label109", "Edit_16_a", "Edit_16_b", "Label110", &Edit_16_a,
        &Edit_16_b, &Label108, &Label109, &Label110);

  for (int i = 0; i < kSearchArguments; ++i) {
    const SearchArgument& a = kSearchArgumentTable[i];
    const auto [column, row] = argumentPlace(i);
    caption_[i] = captionLabel(this, a.caption, column, row);
    Edit_[i] = argumentBox(this, a.edit, kColumnX[column] + kBoxX, rowY(row), kBoxWidth);
    echo_[i] = echoLabel(this, a.echo, column, row);
  }
  // Enter in any box launches the search, as the search button does.
  std::vector<QLineEdit*> boxes(std::begin(Edit_), std::end(Edit_));
  // The argument boxes plus the four range boxes. Enter does nothing while the search button is
  // disabled, as it is before a database is open.
  boxes.insert(boxes.end(), {Edit_0_a, Edit_0_b, Edit_16_a, Edit_16_b});
  for (QLineEdit* e : boxes)
    connect(e, &QLineEdit::returnPressed, this, guarded([this] {
              if (BitBtn5->isEnabled()) BitBtn5Click();
            }));

  const int buttonsY = rowY(7);
  BitBtn5 = makeButton(this, "BitBtn5", QString(), 770, buttonsY, 52, 44, "btn_search");
  BitBtn6 = makeButton(this, "BitBtn6", QString(), 828, buttonsY, 52, 44, "btn_clear");
  BitBtn1 = makeButton(this, "BitBtn1", QString(), 886, buttonsY, 52, 44, "btn_print");
  BitBtn9 = makeButton(this, "BitBtn9", QString(), 944, buttonsY, 52, 44, "btn_shrink");
  // The widen button shares the shrink button's place, and the two clicks swap which one is shown.
  BitBtn38 = makeButton(this, "BitBtn38", QString(), 944, buttonsY, 52, 44, "btn_widen");
  for (QPushButton* b : {BitBtn5, BitBtn6, BitBtn1, BitBtn9, BitBtn38})
    b->setIconSize(QSize(28, 28));
  BitBtn38->hide();
  BitBtn5->setEnabled(false);  // until a database is opened
  connect(BitBtn5, &QPushButton::clicked, this, guarded([this] { BitBtn5Click(); }));
  connect(BitBtn6, &QPushButton::clicked, this, guarded([this] { BitBtn6Click(); }));
  connect(BitBtn9, &QPushButton::clicked, this, guarded([this] { BitBtn9Click(); }));
  connect(BitBtn38, &QPushButton::clicked, this, guarded([this] { BitBtn38Click(); }));

  DBGrid1 = new DBGrid("DBGrid1", this);
  // The grid starts just under row 9, at 32 + 9 * 24 + 2 = 250 px. resizeEvent then keeps its
  // height filling the page.
  DBGrid1->setGeometry(4, rowY(9) + 2, 993, 376);
  DBGrid1->setColumns(resultColumns());
  DBGrid1->setGridReadOnly(true);
  QPalette p = DBGrid1->palette();
  p.setColor(QPalette::Base, kAqua);
  DBGrid1->setPalette(p);
  QHeaderView* header = DBGrid1->horizontalHeader();
  header->setSectionsMovable(true);
  header->setFirstSectionMovable(true);
  header->setSectionResizeMode(QHeaderView::Interactive);
  // The guarded wrapper is built and called at once on each mouse release, passing on the button
  // and the cell.
  connect(DBGrid1, &DBGrid::mouseUp, this, [this](Qt::MouseButton b, int col, int row) {
    guarded([&] { DBGrid1MouseUp(b, col, row); })();
  });

  // Closing the database blanks the tab, just as showing it does.
  connect(&notifier(), &Notifier::databaseClosing, this, [this] { databaseClosing(); });
  applyLanguage();
}

// The grid is never less than 120 px high, however small the page.
void SeekPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The hits fill the page below the boxes.
  DBGrid1->resize(DBGrid1->width(), std::max(120, height() - DBGrid1->y() - 4));
}

void SeekPage::applyLanguage() {
  applyTexts(this, seekTexts());
  // Label72 follows DatabaseIsOpen as it is when applyLanguage runs.
  Label72->setText(DatabaseIsOpen ? L("Records found : ", "Enregistrements : ")
                                  : L("No database opened", "Aucune base de données ouverte"));
}

void SeekPage::clearEchoes() {
  for (QLabel* l : echo_) {
    l->clear();
    l->setToolTip(QString());
  }
  // Label90 and Label110 echo the hit's breed id and family id.
  Label90->clear();
  Label110->clear();
}

void SeekPage::TabShow() {
  Label49->clear();
  // Unbinding the grid and clearing the count make DBGrid1MouseUp ignore clicks until the next
  // search.
  DBGrid1->setDataSource(nullptr);
  clearEchoes();
}

void SeekPage::databaseClosing() { TabShow(); }

void SeekPage::showCount() {
  Label49->setText(QString::number(DM->Query1->recordCount()));
  DBGrid1->setDataSource(DM->DataSource5);
}

// Example: with the columns in their first order, position 2 holds Surname, so the hits come
// ordered by Surname, Given.
void SeekPage::BitBtn5Click() {
  if (!DatabaseIsOpen || !DM) return;
  clearEchoes();
  SearchInput input;
  input.breedFrom = Edit_0_a->text();
  input.breedTo = Edit_0_b->text();
  input.familyFrom = Edit_16_a->text();
  input.familyTo = Edit_16_b->text();
  for (int i = 0; i < kSearchArguments; ++i) input.texts[i] = Edit_[i]->text();
  Label49->clear();
  last_ = BuildSearchCondition(input);
  // Beeps only when at least one range or argument counts; the search runs in either case.
  if (!last_.text.isEmpty()) beep();

  // The column standing third orders the hits; the user may have dragged
  // another one there.
  reorder(DBGrid1->horizontalHeader()->logicalIndex(2));
}

void SeekPage::BitBtn6Click() {
  for (QLineEdit* e : Edit_) e->clear();
  // The ranges go back to 0 and 999999 rather than empty, and the search is not rerun.
  Edit_0_a->setText(QStringLiteral("0"));
  Edit_16_a->setText(QStringLiteral("0"));
  Edit_0_b->setText(QStringLiteral("999999"));
  Edit_16_b->setText(QStringLiteral("999999"));
}

void SeekPage::reorder(int column) {
  {
    // The wait cursor lasts only while the query opens, before the count and the grid are
    // refreshed.
    WaitCursor busy;
    OpenSearch(DM->Query1, last_, DBGrid1->gridColumn(column).field);
  }
  showCount();
  // The title of the ordering column turns lime, and every other one goes back to the button
  // colour.
  for (int i = 0; i < DBGrid1->gridColumnCount(); ++i)
    DBGrid1->setTitleColor(i, i == column ? kLime : buttonFace());
}

void SeekPage::DBGrid1MouseUp(Qt::MouseButton button, int col, int row) {
  // Clicks count only when a database is open with a non-empty breed list, the search hits are
  // open and counted, and the grid is still bound to them.
  if (!DatabaseIsOpen || !DM || !DM->Query4->active() || DM->Query4->isEmpty()) return;
  Query* q = DM->Query1;
  if (!q->active() || q->isEmpty() || Label49->text().isEmpty()) return;
  if (DBGrid1->dataSource() != DM->DataSource5) return;
  if (button == Qt::RightButton && row == 0) {
    // The indicator column and the space right of the last column order nothing.
    if (col >= 1 && col <= DBGrid1->gridColumnCount()) reorder(col - 1);
    return;
  }
  // Any other click reads the query's current record, so the echoes and the selection show that
  // hit.
  SearchHitId = q->fieldByName("Person_id").asInteger();
  for (int i = 0; i < kSearchArguments; ++i) {
    const QString value = q->fieldByName(QLatin1String(kSearchArgumentTable[i].field)).asString();
    echo_[i]->setText(value);
    echo_[i]->setToolTip(value);
  }
  Label90->setText(QString::number(SearchHitId));
  // The family range's echo shows the hit's Famc value.
  Label110->setText(QString::number(q->fieldByName("Famc").asInteger()));
  // The hit becomes the selected breed everywhere, its pedigree included;
  // one that vanished leaves the selection, and what shows it, alone.
  if (SearchHitId >= 1) emit notifier().followBreedRequested(SearchHitId);
}

void SeekPage::BitBtn9Click() {
  // Cleared first, so a width kept by an earlier shrink cannot come back. Hidden columns are
  // neither kept nor narrowed to 35 px.
  widths_.clear();
  for (int i = 0; i < DBGrid1->gridColumnCount(); ++i) {
    if (hiddenColumn(DBGrid1->gridColumn(i).field)) continue;
    widths_[i] = DBGrid1->columnWidth(i);
    DBGrid1->setColumnWidth(i, 35);
  }
  BitBtn9->hide();
  BitBtn38->show();
}

void SeekPage::BitBtn38Click() {
  // Each column gets its own width back, wherever it was dragged meanwhile.
  for (const auto& [column, width] : widths_) DBGrid1->setColumnWidth(column, width);
  BitBtn9->show();
  BitBtn38->hide();
}

}  // namespace vdl
