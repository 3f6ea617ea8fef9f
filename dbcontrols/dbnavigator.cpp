/*
 * Builds a post/cancel bar whose buttons follow the edit state of the data source's data set,
 * refreshed on its state, data-set and layout signals, and whose clicks post or cancel that data
 * set.
 */
#include "dbcontrols/dbnavigator.h"

#include <QPushButton>

#include "platform/controls.h"
#include "platform/system.h"

namespace vdl {

DBNavigator::DBNavigator(const QString& name, QWidget* parent) : QWidget(parent) {
  setObjectName(name);
  post_ = makeButton(this, "nbPost", QString(), 0, 0, 25, 25, "btn_ok");
  cancel_ = makeButton(this, "nbCancel", QString(), 25, 0, 25, 25, "btn_cancel");
  // Not among the translated texts: the bar keeps its own hints.
  post_->setToolTip(QStringLiteral("Post edit"));
  cancel_->setToolTip(QStringLiteral("Cancel edit"));
  resize(50, 25);
  connect(post_, &QPushButton::clicked, this, guarded([this] { BtnClick(nbPost); }));
  connect(cancel_, &QPushButton::clicked, this, guarded([this] { BtnClick(nbCancel); }));
  // With no data source yet, both buttons start disabled.
  refresh();
}

void DBNavigator::setDataSource(DataSource* ds) {
  // Dropping the old connections keeps a previous source from refreshing this bar.
  for (const auto& c : links_) disconnect(c);
  links_.clear();
  source_ = ds;
  if (ds) {
    links_ << connect(ds, &DataSource::stateChanged, this, &DBNavigator::refresh);
    links_ << connect(ds, &DataSource::dataSetChanged, this, &DBNavigator::refresh);
    links_ << connect(ds, &DataSource::layoutChanged, this, &DBNavigator::refresh);
  }
  refresh();
}

void DBNavigator::BtnClick(Button b) {
  DataSet* ds = source_ ? source_->dataSet() : nullptr;
  // A click with no data set, or an inactive one, does nothing.
  if (!ds || !ds->active()) return;
  if (b == nbPost)
    ds->post();
  else
    ds->cancel();
}

void DBNavigator::refresh() {
  DataSet* ds = source_ ? source_->dataSet() : nullptr;
  // Only the Edit and Insert states enable the buttons; any other state, or no data set, disables
  // both.
  const bool editing = ds && (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert);
  post_->setEnabled(editing);
  cancel_->setEnabled(editing);
}

}  // namespace vdl
