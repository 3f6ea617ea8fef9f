#pragma once
// Data-aware controls: they show the current record (or all records) of a
// data source and put its data set into edit state when the user types.
#include <QAbstractTableModel>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <vector>

#include "platform/texts.h"
#include "store/dataset.h"

namespace vdl {

// Keeps a control in step with one field of a data source.
class FieldLink : public QObject {
  Q_OBJECT
 public:
  explicit FieldLink(QObject* parent) : QObject(parent) {}
  void setDataSource(DataSource* ds);
  DataSource* dataSource() const { return source_; }
  void setFieldName(const QString& name);
  const QString& fieldName() const { return field_; }
  // The field of the current data set, or nullptr while closed or unknown.
  Field* field() const;
  // Puts the data set into edit state and stores a typed value.
  bool write(const QString& text);

 signals:
  void changed();  // the shown value may have changed

 private:
  QPointer<DataSource> source_;
  QString field_;
  QList<QMetaObject::Connection> links_;
};

// What every data-aware box has: the field it shows and where it comes from.
class FieldBound {
 public:
  void setDataSource(DataSource* ds) { link_.setDataSource(ds); }
  void setDataField(const QString& f) { link_.setFieldName(f); }
  void bind(DataSource* ds, const QString& field) {
    link_.setFieldName(field);
    link_.setDataSource(ds);
  }
  FieldLink& link() { return link_; }

 protected:
  FieldLink link_{nullptr};
};

class DBEdit : public QLineEdit, public FieldBound {
  Q_OBJECT
 public:
  explicit DBEdit(const QString& name, QWidget* parent = nullptr);
  // Read-only boxes show white text on black.
  void setWhiteOnBlack();

 private:
  void refresh();
  bool updating_ = false;
};

class DBMemo : public QPlainTextEdit, public FieldBound {
  Q_OBJECT
 public:
  explicit DBMemo(const QString& name, QWidget* parent = nullptr);

 private:
  void refresh();
  bool updating_ = false;
};

class DBText : public QLabel, public FieldBound {
  Q_OBJECT
 public:
  explicit DBText(const QString& name, QWidget* parent = nullptr);

 private:
  void refresh();
};

// Names a label that shows a value read-only (a DBText, or any label) to a
// screen reader by the caption beside it, for when that caption names an
// edit box or nothing: it is heard as the caption, with the value as its text.
void nameValueByCaption(QLabel* value, QLabel* caption);

class DBComboBox : public QComboBox, public FieldBound {
  Q_OBJECT
 public:
  explicit DBComboBox(const QString& name, QWidget* parent = nullptr);

 private:
  void refresh();
  bool updating_ = false;
};

struct GridColumn {
  QString field;
  QString title;
  int width = 64;
  bool visible = true;
  QColor titleColor;  // invalid = button face
};

class DBGrid;

// Rows of a data set as a table model; values are fetched as they are shown.
class DataSetModel : public QAbstractTableModel {
  Q_OBJECT
  friend class DBGrid;

 public:
  explicit DataSetModel(DBGrid* grid);
  int rowCount(const QModelIndex& = {}) const override;
  int columnCount(const QModelIndex& = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  void reset();
  void rowChanged(int row);
  // Rows of the data set were replaced (DataSet::rowsReplaced): the view
  // is told which rows came and went, and keeps its current row and its
  // scroll position; the values of the others are shown again.
  void rowsReplaced(int first, int removed, int inserted);

 private:
  DBGrid* grid_;
  // The rows the view was last told of, and while rowsReplaced tells it,
  // the rows told so far: the data set has all its new rows already.
  int known_ = 0;
  int telling_ = -1;
};

class DBGrid : public QTableView, public TextHolder {
  Q_OBJECT
 public:
  explicit DBGrid(const QString& name, QWidget* parent = nullptr);
  void setDataSource(DataSource* ds);
  DataSource* dataSource() const { return source_; }
  DataSet* dataSet() const { return source_ ? source_->dataSet() : nullptr; }

  // Columns in display order; without columns every field is shown.
  void setColumns(const std::vector<GridColumn>& cols);
  int gridColumnCount() const;
  GridColumn& gridColumn(int i);  // 0-based, the indicator not counted
  int columnOfField(const QString& field) const;
  void setTitle(int i, const QString& text);
  // Column titles by field, for the language tables.
  bool setFixedText(TextRole role, const QString& field, const QString& text) override;
  void setTitleColor(int i, const QColor& c);
  QColor titleColor(int i) const;
  void setGridReadOnly(bool on);

  // The cell under a point, counted as the grids' handlers count them: the
  // title row is row 0 and the indicator column column 0.
  QPoint mouseCoord(const QPoint& posInGrid) const;

 signals:
  // Mouse released over the grid (title row included); col and row counted
  // as mouseCoord does.
  void mouseUp(Qt::MouseButton button, int col, int row);

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override;

 private:
  friend class DataSetModel;
  void applyColumns();
  void followRecord();
  int fieldIndexOf(int col) const;

  QPointer<DataSource> source_;
  QList<QMetaObject::Connection> links_;
  DataSetModel* model_;
  std::vector<GridColumn> columns_;
  bool explicitColumns_ = false;
  bool readOnly_ = true;
  bool following_ = false;
  mutable std::vector<int> fieldIndex_;
  QWidget* corner_ = nullptr;
};

}  // namespace vdl
