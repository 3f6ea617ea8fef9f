#include "dbcontrols/dbcontrols.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QTimer>

#include <QAccessibleWidget>

#include "platform/system.h"

namespace vdl {

// ---------------------------------------------------------------- FieldLink

void FieldLink::setDataSource(DataSource* ds) {
  for (const auto& c : links_) disconnect(c);
  links_.clear();
  source_ = ds;
  if (ds) {
    links_ << connect(ds, &DataSource::recordChanged, this, &FieldLink::changed);
    links_ << connect(ds, &DataSource::layoutChanged, this, &FieldLink::changed);
    links_ << connect(ds, &DataSource::dataSetChanged, this, &FieldLink::changed);
    links_ << connect(ds, &DataSource::stateChanged, this, &FieldLink::changed);
  }
  emit changed();
}

void FieldLink::setFieldName(const QString& name) {
  field_ = name;
  emit changed();
}

Field* FieldLink::field() const {
  if (!source_ || !source_->dataSet() || !source_->dataSet()->active()) return nullptr;
  return source_->dataSet()->findField(field_);
}

bool FieldLink::write(const QString& text) {
  Field* f = field();
  if (!f) return false;
  DataSet* ds = source_->dataSet();
  if (ds->state() == DataSetState::Browse) ds->edit();
  f->setAsString(text);
  return true;
}

// ------------------------------------------------------------------- DBEdit

DBEdit::DBEdit(const QString& name, QWidget* parent) : QLineEdit(parent) {
  setObjectName(name);
  connect(&link_, &FieldLink::changed, this, &DBEdit::refresh);
  // Whatever puts the text in (typing, paste, an input method, a screen
  // reader or the program) posts it, not typed keys alone.
  connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (updating_ || isReadOnly()) return;
    if (Field* f = link_.field(); !f || f->asString() == t) return;
    // The box already shows what was typed; do not let the echo move the cursor.
    updating_ = true;
    try {
      link_.write(t);
    } catch (const std::exception&) {
      updating_ = false;
      refresh();
      throw;
    }
    updating_ = false;
  });
}

void DBEdit::setWhiteOnBlack() {
  setReadOnly(true);
  QPalette p = palette();
  p.setColor(QPalette::Base, Qt::black);
  p.setColor(QPalette::Text, Qt::white);
  setPalette(p);
}

void DBEdit::refresh() {
  if (updating_) return;
  Field* f = link_.field();
  // Typing is limited to the field's width; what is stored is shown whole.
  setMaxLength(f && f->type() == FieldType::Text && f->width() > 0 ? f->width() : 32767);
  const QString text = f ? f->asString() : QString();
  if (text == this->text()) return;
  updating_ = true;
  const int pos = cursorPosition();
  setText(text);
  setCursorPosition(std::min<int>(pos, text.size()));
  updating_ = false;
}

// ------------------------------------------------------------------- DBMemo

DBMemo::DBMemo(const QString& name, QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(name);
  connect(&link_, &FieldLink::changed, this, &DBMemo::refresh);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (updating_ || isReadOnly()) return;
    updating_ = true;
    link_.write(toPlainText());
    updating_ = false;
  });
}

void DBMemo::refresh() {
  if (updating_) return;
  Field* f = link_.field();
  const QString text = f ? f->asString() : QString();
  if (text == toPlainText()) return;
  updating_ = true;
  setPlainText(text);
  updating_ = false;
}

// ------------------------------------------------------------------- DBText

namespace {
// A read-only field is heard as its caption (the label that names it) with
// the field's value as its text, not as a bare value nobody can place. The
// value is offered through the text interface too: that is what a screen
// reader on the desktop's bus reads of a label.
class ReadOnlyFieldReader : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ReadOnlyFieldReader(QLabel* w) : QAccessibleWidget(w, QAccessible::StaticText) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return value();
    QString s = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && s.isEmpty())
      if (auto* caption = qobject_cast<QLabel*>(widget()->property("valueCaption").value<QObject*>()))
        s = caption->text().remove(QLatin1Char('&'));
    return s;
  }
  QAccessible::State state() const override {
    QAccessible::State st = QAccessibleWidget::state();
    st.readOnly = true;
    return st;
  }

  // QAccessibleTextInterface: the value, read-only, with no selection.
  QString text(int start, int end) const override { return value().mid(start, end - start); }
  int characterCount() const override { return int(value().size()); }
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }

 private:
  QString value() const { return static_cast<QLabel*>(widget())->text(); }
};

// Labels that show a value say so with the property readsAsField.
QAccessibleInterface* readOnlyFieldReader(const QString&, QObject* object) {
  auto* label = qobject_cast<QLabel*>(object);
  if (label && label->property("readsAsField").toBool()) return new ReadOnlyFieldReader(label);
  return nullptr;
}

void installReadOnlyFieldReader() { QAccessible::installFactory(readOnlyFieldReader); }
Q_CONSTRUCTOR_FUNCTION(installReadOnlyFieldReader)

// The application installs the toolkit's own factory after this one, and
// the last installed is asked first: it would make a plain label a bare
// text. Once the application exists, this one goes last.
void askReaderFirst() {
  static bool done = false;
  if (done || !QCoreApplication::instance()) return;
  done = true;
  QAccessible::removeFactory(readOnlyFieldReader);
  QAccessible::installFactory(readOnlyFieldReader);
}
}  // namespace

void nameValueByCaption(QLabel* value, QLabel* caption) {
  askReaderFirst();
  value->setProperty("valueCaption", QVariant::fromValue<QObject*>(caption));
  if (value->property("readsAsField").toBool()) return;
  value->setProperty("readsAsField", true);
  // A plain label may have been read already, as a bare text: its next
  // reading takes the field's form.
  if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(value))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
}

DBText::DBText(const QString& name, QWidget* parent) : QLabel(parent) {
  setObjectName(name);
  askReaderFirst();
  setProperty("readsAsField", true);
  connect(&link_, &FieldLink::changed, this, &DBText::refresh);
}

void DBText::refresh() {
  Field* f = link_.field();
  setText(f ? f->asString() : QString());
}

// --------------------------------------------------------------- DBComboBox

DBComboBox::DBComboBox(const QString& name, QWidget* parent) : QComboBox(parent) {
  setObjectName(name);
  connect(&link_, &FieldLink::changed, this, &DBComboBox::refresh);
  connect(this, &QComboBox::textActivated, this, [this](const QString& t) {
    if (!updating_) link_.write(t);
  });
  // An editable box posts its text however it got there.
  connect(this, &QComboBox::editTextChanged, this, [this](const QString& t) {
    if (updating_ || !isEditable()) return;
    if (Field* f = link_.field(); f && f->asString() != t) link_.write(t);
  });
}

void DBComboBox::refresh() {
  Field* f = link_.field();
  const QString text = f ? f->asString() : QString();
  updating_ = true;
  const int idx = findText(text);
  if (isEditable())
    setEditText(text);
  else
    setCurrentIndex(idx);
  updating_ = false;
}

// ------------------------------------------------------------- DataSetModel

DataSetModel::DataSetModel(DBGrid* grid) : QAbstractTableModel(grid), grid_(grid) {
  connect(this, &QAbstractItemModel::modelReset, this, [this] { known_ = rowCount(); });
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  if (telling_ >= 0) return telling_;
  DataSet* ds = grid_->dataSet();
  return ds && ds->active() ? ds->recordCount() : 0;
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(grid_->columns_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  DataSet* ds = grid_->dataSet();
  if (!ds || !ds->active()) return {};
  const int fi = grid_->fieldIndexOf(index.column());
  if (fi < 0) return {};
  QString text = displayText(ds->cell(index.row(), fi));
  if (role == Qt::DisplayRole) {
    const int nl = text.indexOf('\n');
    if (nl >= 0) text = text.left(nl).trimmed() + QStringLiteral(" …");
  }
  return text;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o == Qt::Horizontal) {
    if (section < 0 || section >= int(grid_->columns_.size())) return {};
    const GridColumn& c = grid_->columns_[section];
    if (role == Qt::DisplayRole) return c.title;
    if (role == Qt::BackgroundRole && c.titleColor.isValid()) return QBrush(c.titleColor);
    return {};
  }
  // The indicator column marks the current record.
  DataSet* ds = grid_->dataSet();
  if (role == Qt::DisplayRole)
    return ds && ds->recNo() == section ? QStringLiteral("▶") : QString();
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  return {};
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (!grid_->readOnly_) f |= Qt::ItemIsEditable;
  return f;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || grid_->readOnly_) return false;
  DataSet* ds = grid_->dataSet();
  if (!ds || !ds->active()) return false;
  const int fi = grid_->fieldIndexOf(index.column());
  if (fi < 0) return false;
  if (ds->recNo() != index.row()) ds->moveTo(index.row());
  if (ds->state() == DataSetState::Browse) ds->edit();
  ds->field(fi).setAsString(value.toString());
  emit dataChanged(index, index);
  return true;
}

void DataSetModel::reset() {
  beginResetModel();
  endResetModel();
}

void DataSetModel::rowsReplaced(int first, int removed, int inserted) {
  DataSet* ds = grid_->dataSet();
  const int before = known_;
  const int after = ds && ds->active() ? ds->recordCount() : 0;
  if (first < 0 || removed < 0 || inserted < 0 || first + removed > before ||
      before - removed + inserted != after) {
    reset();  // not the list this grid showed
    return;
  }
  // Rows in both are changed rows; the rest of the block came or went.
  const int kept = std::min(removed, inserted);
  telling_ = before;
  if (removed > kept) {
    beginRemoveRows({}, first + kept, first + removed - 1);
    telling_ -= removed - kept;
    endRemoveRows();
  }
  if (inserted > kept) {
    beginInsertRows({}, first + kept, first + inserted - 1);
    telling_ += inserted - kept;
    endInsertRows();
  }
  telling_ = -1;
  known_ = after;
  // Values are fetched as rows are shown: the view repaints what it shows.
  if (after > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(after - 1, columnCount() - 1));
}

void DataSetModel::rowChanged(int row) {
  if (row < 0 || row >= rowCount()) return;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// ------------------------------------------------------------------- DBGrid

DBGrid::DBGrid(const QString& name, QWidget* parent) : QTableView(parent) {
  setObjectName(name);
  model_ = new DataSetModel(this);
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  setTabKeyNavigation(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(18);
  verticalHeader()->setFixedWidth(14);
  verticalHeader()->setSectionsClickable(false);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setMinimumSectionSize(4);
  horizontalHeader()->setFixedHeight(20);
  for (QWidget* w : {horizontalHeader()->viewport(), verticalHeader()->viewport(), viewport()})
    w->installEventFilter(this);
  // The indicator column's title is the corner above the row markers.
  if (auto* corner = findChild<QAbstractButton*>()) {
    corner->installEventFilter(this);
    corner_ = corner;
  }
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& cur) {
            DataSet* ds = dataSet();
            if (following_ || !ds || !ds->active() || !cur.isValid()) return;
            if (ds->recNo() == cur.row()) return;
            try {
              ds->moveTo(cur.row());
            } catch (const std::exception& e) {
              // The edit could not be posted (another copy changed the row,
              // a full disk): the data set stays on it, and so must the grid.
              // Qt's click handling selects the clicked row after this, hence
              // the second look once it is done.
              followRecord();
              showException(e);
              QTimer::singleShot(0, this, [this] { followRecord(); });
            }
          });
}

void DBGrid::setDataSource(DataSource* ds) {
  for (const auto& c : links_) disconnect(c);
  links_.clear();
  source_ = ds;
  if (ds) {
    auto relayout = [this] {
      if (!explicitColumns_) applyColumns();
      fieldIndex_.clear();
      model_->reset();
      followRecord();
    };
    links_ << connect(ds, &DataSource::layoutChanged, this, relayout);
    links_ << connect(ds, &DataSource::rowsReplaced, this, [this](int first, int removed, int inserted) {
      // Qt moves the current index off a removed row by itself: that is no
      // move of the data set's record.
      following_ = true;
      model_->rowsReplaced(first, removed, inserted);
      following_ = false;
      followRecord();
    });
    links_ << connect(ds, &DataSource::dataSetChanged, this, relayout);
    links_ << connect(ds, &DataSource::recordChanged, this, &DBGrid::followRecord);
  }
  if (!explicitColumns_) applyColumns();
  fieldIndex_.clear();
  model_->reset();
  followRecord();
}

void DBGrid::setColumns(const std::vector<GridColumn>& cols) {
  explicitColumns_ = true;
  model_->beginResetModel();
  columns_ = cols;
  fieldIndex_.clear();
  model_->endResetModel();
  for (int i = 0; i < int(columns_.size()); ++i) {
    setColumnWidth(i, columns_[i].width);
    setColumnHidden(i, !columns_[i].visible);
  }
  followRecord();
}

void DBGrid::applyColumns() {
  // Without chosen columns the grid shows every field of its data set.
  DataSet* ds = dataSet();
  std::vector<GridColumn> cols;
  if (ds && ds->active())
    for (int i = 0; i < ds->fieldCount(); ++i) {
      const Field& f = ds->field(i);
      cols.push_back({f.name(), f.name(), f.type() == FieldType::Number ? 60 : 100, true, {}});
    }
  model_->beginResetModel();
  columns_ = cols;
  fieldIndex_.clear();
  model_->endResetModel();
  for (int i = 0; i < int(columns_.size()); ++i) setColumnWidth(i, columns_[i].width);
}

int DBGrid::gridColumnCount() const { return int(columns_.size()); }
GridColumn& DBGrid::gridColumn(int i) { return columns_.at(i); }

int DBGrid::columnOfField(const QString& field) const {
  for (int i = 0; i < int(columns_.size()); ++i)
    if (columns_[i].field.compare(field, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void DBGrid::setTitle(int i, const QString& text) {
  columns_.at(i).title = text;
  emit model_->headerDataChanged(Qt::Horizontal, i, i);
}

bool DBGrid::setFixedText(TextRole role, const QString& field, const QString& text) {
  const int i = columnOfField(field);
  if (role != TextRole::ColumnTitle || i < 0) return false;
  setTitle(i, text);
  // A title longer in one language than the column was made for widens the
  // column rather than being cut.
  const int needed = horizontalHeader()->fontMetrics().horizontalAdvance(text) + 12;
  if (columns_[i].width < needed) {
    columns_[i].width = needed;
    setColumnWidth(i, needed);
  }
  return true;
}

void DBGrid::setTitleColor(int i, const QColor& c) {
  columns_.at(i).titleColor = c;
  emit model_->headerDataChanged(Qt::Horizontal, i, i);
  horizontalHeader()->viewport()->update();
}

QColor DBGrid::titleColor(int i) const {
  const QColor c = columns_.at(i).titleColor;
  return c.isValid() ? c : QApplication::palette().color(QPalette::Button);
}

void DBGrid::setGridReadOnly(bool on) {
  readOnly_ = on;
  setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                     : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
}

int DBGrid::fieldIndexOf(int col) const {
  DataSet* ds = dataSet();
  if (!ds || col < 0 || col >= int(columns_.size())) return -1;
  if (fieldIndex_.size() != columns_.size()) {
    fieldIndex_.assign(columns_.size(), -1);
    for (size_t i = 0; i < columns_.size(); ++i) fieldIndex_[i] = ds->fieldIndex(columns_[i].field);
  }
  return fieldIndex_[col];
}

void DBGrid::followRecord() {
  DataSet* ds = dataSet();
  following_ = true;
  const int row = ds && ds->active() ? ds->recNo() : -1;
  if (row >= 0 && row < model_->rowCount()) {
    const QModelIndex cur = currentIndex();
    const int col = cur.isValid() ? cur.column() : std::max(0, horizontalHeader()->logicalIndexAt(0));
    // The view scrolls only when the record moved: rows added or removed
    // elsewhere leave the list where the user scrolled it.
    const bool moved = !cur.isValid() || cur.row() != row;
    if (moved) setCurrentIndex(model_->index(row, col));
    selectionModel()->select(model_->index(row, 0),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (moved) scrollTo(model_->index(row, col));
    model_->rowChanged(row);
  } else {
    selectionModel()->clear();
  }
  // Only the shown markers repaint; announcing a change of every row's
  // header would walk the whole list on each move.
  verticalHeader()->viewport()->update();
  following_ = false;
}

QPoint DBGrid::mouseCoord(const QPoint& p) const {
  const int hh = horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0;
  const int vw = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
  const int fx = frameWidth();
  const int x = p.x() - fx, y = p.y() - fx;
  int col = -1, row = -1;
  if (x >= 0 && x < vw)
    col = 0;
  else if (x >= vw) {
    const int logical = columnAt(x - vw);
    col = logical < 0 ? -1 : logical + 1;
  }
  if (y >= 0 && y < hh)
    row = 0;
  else if (y >= hh) {
    const int r = rowAt(y - hh);
    row = r < 0 ? -1 : r - rowAt(0) + 1;
  }
  return {col, row};
}

bool DBGrid::eventFilter(QObject* obj, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(e);
    auto* w = static_cast<QWidget*>(obj);
    const QPoint p = w->mapTo(this, me->position().toPoint());
    const QPoint cell = mouseCoord(p);
    emit mouseUp(me->button(), cell.x(), cell.y());
  }
  // The corner is the indicator column's title, not a select-all button.
  if (obj == corner_ && (e->type() == QEvent::MouseButtonPress ||
                         e->type() == QEvent::MouseButtonRelease ||
                         e->type() == QEvent::MouseButtonDblClick))
    return true;
  return QTableView::eventFilter(obj, e);
}

}  // namespace vdl
