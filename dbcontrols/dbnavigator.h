#pragma once
// A navigator bar over a data source. Only the buttons the program uses
// exist: post and cancel, enabled while the data set is being edited.
#include <QPointer>
#include <QWidget>

#include "store/dataset.h"

class QPushButton;

namespace vdl {

class DBNavigator : public QWidget {
  Q_OBJECT
 public:
  enum Button { nbPost, nbCancel };

  explicit DBNavigator(const QString& name, QWidget* parent = nullptr);
  void setDataSource(DataSource* ds);
  DataSource* dataSource() const { return source_; }
  QPushButton* button(Button b) const { return b == nbPost ? post_ : cancel_; }

  // Writes or discards the pending edit, as the two buttons do.
  void BtnClick(Button b);

 private:
  void refresh();
  QPointer<DataSource> source_;
  QList<QMetaObject::Connection> links_;
  QPushButton* post_;
  QPushButton* cancel_;
};

}  // namespace vdl
