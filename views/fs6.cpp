/*
 * Shows every family with its two parents in a three-column text grid. StringGrid stores its rows
 * in a table model whose row 0 holds the column titles, shown as the header, so grid row r is view
 * row r-1. ShowFamilyList shows the window with its wait label, trims the grid to one blank data
 * row, then reads the families through a FamilyListFill. That object collects rows and hands them
 * to the grid in batches at each repaint while input is blocked. FamilyListRowCount keeps how many
 * data rows were filled, so that the next opening blanks them.
 */
#include "views/fs6.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "platform/system.h"
#include "store/dm.h"
#include "store/families.h"
#include "store/notifier.h"
#include "views/input_blocker.h"

namespace vdl {

// ------------------------------------------------------------- StringGrid

class StringGrid::Model : public QAbstractTableModel {
 public:
  // rows_ holds the title row at index 0 and starts with one empty data row, so the view begins
  // with one row.
  explicit Model(QObject* parent) : QAbstractTableModel(parent), rows_(2) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    // The title row is not a view row: 5 stored rows show as 4.
    return parent.isValid() ? 0 : int(rows_.size()) - 1;
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : kColumns;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    // View row r reads stored row r+1, skipping the titles.
    return rows_[index.row() + 1][index.column()];
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns)
      return {};
    return rows_[0][section];
  }

  int rows() const { return int(rows_.size()); }
  void setRows(int n) {
    // The count never drops below 1, so the title row stays. Example: growing from 2 stored rows
    // to 5 inserts view rows 1 to 3, and shrinking back to 2 removes view rows 1 to 3.
    n = std::max(n, 1);
    const int have = rows();
    if (n > have) {
      beginInsertRows({}, have - 1, n - 2);
      rows_.resize(n);
      endInsertRows();
    } else if (n < have) {
      beginRemoveRows({}, n - 1, have - 2);
      rows_.resize(n);
      endRemoveRows();
    }
  }
  QString cell(int col, int row) const {
    if (col < 0 || col >= kColumns || row < 0 || row >= rows()) return {};
    return rows_[row][col];
  }
  void setCell(int col, int row, const QString& text) {
    if (col < 0 || col >= kColumns || row < 0 || row >= rows()) return;
    rows_[row][col] = text;
    // A title cell changes the header; any other cell changes view row row-1.
    if (row == 0)
      emit headerDataChanged(Qt::Horizontal, col, col);
    else
      emit dataChanged(index(row - 1, col), index(row - 1, col));
  }
  void setRows(int first, const std::vector<Row>& rows) {
    // Row 0 is the title row and cannot be filled this way, and an empty batch changes nothing.
    if (first < 1 || rows.empty()) return;
    const int end = first + int(rows.size());
    const int had = this->rows();
    // Rows already there change in place; the others arrive in one insert.
    for (int r = first; r < std::min(end, had); ++r) rows_[r] = rows[r - first];
    if (first < had)
      emit dataChanged(index(first - 1, 0), index(std::min(end, had) - 2, kColumns - 1));
    // Example: with 2 stored rows, first 1 and three rows, row 1 changes in place and view rows 1
    // and 2 are inserted. If first lies past the end, the rows in between stay blank.
    if (end > had) {
      beginInsertRows({}, had - 1, end - 2);
      rows_.resize(end);
      for (int r = std::max(first, had); r < end; ++r) rows_[r] = rows[r - first];
      endInsertRows();
    }
  }

 private:
  std::vector<Row> rows_;
};

StringGrid::StringGrid(const QString& name, QWidget* parent) : QTableView(parent) {
  setObjectName(name);
  model_ = new Model(this);
  setModel(model_);
  // Read-only, with one row at a time selectable.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setWordWrap(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(18);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setStyleSheet("QHeaderView::section { background: yellow; }");
}

int StringGrid::rowCount() const { return model_->rows(); }
void StringGrid::setRowCount(int rows) { model_->setRows(rows); }
QString StringGrid::cell(int col, int row) const { return model_->cell(col, row); }
void StringGrid::setCell(int col, int row, const QString& text) { model_->setCell(col, row, text); }
void StringGrid::setRows(int first, const std::vector<Row>& rows) { model_->setRows(first, rows); }

bool StringGrid::setFixedText(TextRole role, const QString&, const QString& text) {
  const QStringList titles = text.split(QLatin1Char(','));
  // Only a title text of exactly kColumns comma-separated parts is taken, and the key is not used.
  // Any other role or count returns false and changes nothing.
  if (role != TextRole::Titles || titles.size() != kColumns) return false;
  for (int c = 0; c < kColumns; ++c) setCell(c, 0, titles[c]);
  return true;
}

namespace {

// The fixed texts of the window.
const TextTable& form7Texts() {
  static const TextTable table = {
      {"SG1", TextRole::Titles, "Num_family,Pollen_parent,Seed_parent", "Num_famille,Homme,Femme"},
      {"Label1", TextRole::Caption, "**  PLEASE WAIT  **", "**  ATTENDRE SVP  **"},
      {"BitBtn1", TextRole::Hint, "Print this family list", "Imprimer cette liste de familles"},
      {"BitBtn2", TextRole::Hint, "Close this window", "Fermer cette fenêtre"},
      // What a screen reader calls the grid.
      {"SG1", TextRole::Name, "Families and their parents", "Familles et leurs parents"},
  };
  return table;
}

}  // namespace

// ----------------------------------------------------------------- TForm7

TForm7::TForm7() : QWidget(nullptr) {
  setObjectName("Form7");
  // Stays above the main window, and closing it does not end the program.
  setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_QuitOnClose, false);
  setFixedSize(720, 600);

  Label1 = makeLabel(this, "Label1", QString(), 8, 8, 704, 34);
  Label1->setAlignment(Qt::AlignCenter);
  {
    QFont f = Label1->font();
    f.setBold(true);
    f.setPixelSize(24);
    Label1->setFont(f);
    setTextColor(Label1, Qt::red);
  }
  SG1 = new StringGrid("SG1", this);
  SG1->setGeometry(8, 48, 704, 470);
  ProgressBar2 = new QProgressBar(this);
  ProgressBar2->setObjectName("ProgressBar2");
  ProgressBar2->setGeometry(8, 526, 420, 20);
  ProgressBar2->setRange(0, 100);
  ProgressBar2->hide();
  // Room for the count and, below it, the word that the list is out of date.
  Label2 = makeLabel(this, "Label2", QString(), 8, 550, 470, 40);
  Label2->setWordWrap(true);
  BitBtn1 = makeButton(this, "BitBtn1", "Print", 490, 556, 105, 30, "btn_print");
  BitBtn2 = makeButton(this, "BitBtn2", "Close", 607, 556, 105, 30, "btn_cancel");
  connect(BitBtn2, &QPushButton::clicked, this, guarded([this] { BitBtn2Click(); }));
  // The list is read once: a breeder looking at it learns that another copy
  // changed the families or the names since, instead of trusting it.
  connect(&notifier(), &Notifier::familiesChangedElsewhere, this, [this] {
    // A visible Label1 means a filling is under way, so the list will include the change. A
    // newline already in Label2 means the note is there, so it is added only once.
    if (!isVisible() || Label1->isVisible() || Label2->text().contains('\n')) return;
    Label2->setText(Label2->text() + '\n' +
                    L("Changed by another copy since: list the families again to see it.",
                      "Modifiée par une autre copie depuis : listez de nouveau les familles pour "
                      "le voir."));
  });
  applyLanguage();
}

void TForm7::applyLanguage() { applyTexts(this, form7Texts()); }

namespace {

// The filling of the list as the window shows it: the rows read so far
// reach the grid, and the bar the share done, at each repaint.
class FamilyListFill : public BlockingWork {
 public:
  FamilyListFill(StringGrid* grid, QProgressBar* bar) : grid_(grid), bar_(bar) {}

  std::vector<StringGrid::Row> pending;  // read since the grid was last shown
  void flush() {
    if (pending.empty()) return;
    grid_->setRows(first_, pending);
    first_ += int(pending.size());
    // first_ starts at 1 and moves past each row handed over: after 40 rows it is 41, and the
    // count is 40.
    FamilyListRowCount = first_ - 1;
    pending.clear();
  }

 protected:
  void paint() override {
    // Pending rows reach the grid before the bar moves, so the grid and the bar agree at each
    // repaint.
    flush();
    bar_->setValue(percent());
  }

 private:
  StringGrid* grid_;
  QProgressBar* bar_;
  int first_ = 1;
};

}  // namespace

void TForm7::ShowFamilyList() {
  setWindowTitle(L("Details about families", "Détails concernant les familles"));
  show();
  centreOnScreen(this);
  raise();
  Label1->show();
  Label2->clear();
  // Wide enough for its title ("Num_famille") in this program's font.
  SG1->setColWidth(0, 82);
  SG1->setColWidth(1, 300);
  SG1->setColWidth(2, 300);
  ProgressBar2->setValue(0);
  ProgressBar2->show();
  // Input stays blocked for as long as work lives, which is to the end of this method.
  FamilyListFill work(SG1, ProgressBar2);
  // The window paints with its wait label before the list is read.
  work.showNow();

  // The rows filled last time go, all but the first, which is blanked.
  if (FamilyListRowCount > 0) SG1->setRows(1, {StringGrid::Row{}});
  SG1->setRowCount(2);
  FamilyListRowCount = 0;

  // Each family read joins pending. The rows reach the grid only at repaints, and whatever is left
  // reaches it at the flush that follows.
  const int n = ListFamilies(*DM, work, [&](const FamilyListRow& f) {
    work.pending.push_back({QString::number(f.familyId), f.pollen, f.seed});
  });
  work.flush();
  Label1->hide();
  // Shown only once the reading is done, with n as the count that ListFamilies returned.
  Label2->setText(QString::number(n) + L(" families.", " familles."));
  ProgressBar2->hide();
}

// Only hides the window: the next ShowFamilyList refills the grid.
void TForm7::BitBtn2Click() { hide(); }

}  // namespace vdl
