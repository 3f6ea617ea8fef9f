// Data-aware controls over a real table.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <QTest>

#include "dbcontrols/dbcontrols.h"
#include "tests/support/fixtures.h"

namespace vdl {
namespace {

// Each test gets a new database in its own temporary directory, with four rows in Orchard_P: ids 1
// to 4, Given from names[] in that order, Surname D0 to D3. The table is left on the first row and
// the data source is bound to it, so controls bound later start on Reinette.
class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::makeDatabase(dir.path(), "Orchard"));
    table.setDatabaseName(dir.path());
    table.setTableName("Orchard_P");
    table.setIndexFieldName("Person_id");
    table.open();
    // The tests below depend on this order: record 1 is Gala with surname D1, and record 2 is
    // Fuji.
    const char* names[] = {"Reinette", "Gala", "Fuji", "Elstar"};
    for (int i = 0; i < 4; ++i) {
      table.append();
      table.fieldByName("Person_id").setAsInteger(i + 1);
      table.fieldByName("Given").setAsString(names[i]);
      table.fieldByName("Surname").setAsString(QString("D%1").arg(i));
      table.post();
    }
    // This runs before the source gets its data set, so every control bound in a test first shows
    // record 0.
    table.first();
    source.setDataSet(&table);
  }
  // dir is declared before table, so it is destroyed after table, and the table's files still
  // exist while the table closes.
  QTemporaryDir dir;
  Table table{"Table1"};
  DataSource source{"DataSource1"};
};

TEST_F(Controls, GridFollowsTheCurrentRecordBothWays) {
  DBGrid grid("DBGrid4");
  grid.resize(400, 200);
  grid.setColumns({{"Person_id", "Breed id", 40, false, {}},
                   {"Given", "Variety", 120, true, {}},
                   {"Surname", "Designator", 139, true, Qt::green}});
  grid.setDataSource(&source);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  EXPECT_EQ(grid.model()->rowCount(), 4);
  EXPECT_TRUE(grid.isColumnHidden(0));
  EXPECT_EQ(grid.columnWidth(2), 139);
  EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), "Variety");
  EXPECT_EQ(grid.titleColor(2), QColor(Qt::green));
  EXPECT_EQ(grid.titleColor(1), QApplication::palette().color(QPalette::Button));

  // Moving the record moves the grid: row 2 becomes current and selected, and its vertical header
  // shows the ▶ marker.
  table.moveTo(2);
  EXPECT_EQ(grid.currentIndex().row(), 2);
  EXPECT_TRUE(grid.selectionModel()->isRowSelected(2, {}));
  EXPECT_EQ(grid.model()->headerData(2, Qt::Vertical).toString(), "▶");

  // Clicking model row 1 moves the table in the other direction, to recNo 1 (Gala). This shows
  // that recNo and grid rows both count from 0.
  const QRect cell = grid.visualRect(grid.model()->index(1, 1));
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(table.recNo(), 1);
  EXPECT_EQ(table.fieldByName("Given").asString(), "Gala");

  // A value posted elsewhere shows in the grid.
  table.edit();
  table.fieldByName("Given").setAsString("Gala Must");
  table.post();
  EXPECT_EQ(grid.model()->data(grid.model()->index(1, 1)).toString(), "Gala Must");

  // Closing the data set empties the model instead of leaving stale rows.
  table.close();
  EXPECT_EQ(grid.model()->rowCount(), 0);
}

TEST_F(Controls, MouseUpCountsTitleRowAndIndicatorColumnAsZero) {
  DBGrid grid("DBGrid7");
  grid.resize(400, 200);
  grid.setColumns({{"Person_id", "Breed id", 40, false, {}},
                   {"Given", "Variety", 120, true, {}},
                   {"Surname", "Designator", 139, true, {}}});
  grid.setDataSource(&source);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  // Each mouseUp is recorded as (button, column, row). Column 0 is the indicator column and column
  // 1 is the hidden Person_id, so section 2 (Surname) is reported as 3. Title clicks give row 0,
  // and model row 3 is reported as row 4.
  std::vector<std::tuple<Qt::MouseButton, int, int>> seen;
  QObject::connect(&grid, &DBGrid::mouseUp,
                   [&](Qt::MouseButton b, int c, int r) { seen.emplace_back(b, c, r); });
  auto* header = grid.horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::RightButton, {},
                    QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
  const QRect cell = grid.visualRect(grid.model()->index(3, 2));
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
  ASSERT_EQ(seen.size(), 3u);
  // The hidden first column still counts: Designator is column 3.
  EXPECT_EQ(seen[0], std::make_tuple(Qt::RightButton, 3, 0));
  EXPECT_EQ(seen[1], std::make_tuple(Qt::LeftButton, 2, 0));
  EXPECT_EQ(seen[2], std::make_tuple(Qt::LeftButton, 3, 4));
  // A point just inside the frame at the top left is the corner where the title row and the
  // indicator column meet, so both coordinates are 0.
  const QPoint corner = grid.mouseCoord(QPoint(grid.frameWidth() + 2, grid.frameWidth() + 2));
  EXPECT_EQ(corner, QPoint(0, 0));
}

TEST_F(Controls, EditBoxLimitsTypingAndPutsTheRecordIntoEditState) {
  DBEdit edit("DBEdit1");
  edit.setDataSource(&source);
  edit.setDataField("Given");
  EXPECT_EQ(edit.text(), "Reinette");
  // 30 is the typing limit the box takes from the bound Given field.
  EXPECT_EQ(edit.maxLength(), 30);
  edit.show();
  edit.setFocus();
  // Moving the cursor to the end without selecting makes the typed text append instead of
  // replacing the name.
  edit.end(false);
  QTest::keyClicks(&edit, " Clochard");
  // The first key press puts the table into Edit state, and each key is written to the field at
  // once, before any post.
  EXPECT_EQ(table.state(), DataSetState::Edit);
  EXPECT_EQ(table.fieldByName("Given").asString(), "Reinette Clochard");
  table.post();
  table.next();
  EXPECT_EQ(edit.text(), "Gala");

  DBMemo memo("DBMemo1");
  memo.setDataSource(&source);
  memo.setDataField("Note");
  // Setting the memo's text from the program is enough to start an edit; no key press is needed.
  memo.setPlainText("line one\nline two");
  EXPECT_EQ(table.state(), DataSetState::Edit);
  table.post();
  // Moving away and back rereads record 1, so the check below sees the posted value and not just
  // the text left in the box.
  table.prior();
  table.next();
  EXPECT_EQ(memo.toPlainText(), "line one\nline two");
}

// A screen reader, an input method or the program itself puts text in
// without key presses: the record gets it all the same, while showing
// another record or a read-only box changes nothing.
TEST_F(Controls, EditBoxPostsTextThatWasNotTyped) {
  DBEdit edit("DBEdit1");
  // bind takes the source and the field in one call, in place of the two setters used above.
  edit.bind(&source, "Given");
  QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&edit);
  ASSERT_TRUE(reader);
  reader->setText(QAccessible::Value, "Reinette grise");
  EXPECT_EQ(table.state(), DataSetState::Edit);
  EXPECT_EQ(table.fieldByName("Given").asString(), "Reinette grise");
  table.post();

  table.next();
  EXPECT_EQ(edit.text(), "Gala");
  // Loading another record into the box must not count as a change.
  EXPECT_EQ(table.state(), DataSetState::Browse) << "showing a record is no edit";
  edit.setText("Gala Royal");
  EXPECT_EQ(table.fieldByName("Given").asString(), "Gala Royal");
  // After cancel the box reverts to the stored value, so it follows the cancel as well as the
  // edit.
  table.cancel();
  EXPECT_EQ(edit.text(), "Gala");

  edit.setWhiteOnBlack();
  // After setWhiteOnBlack, setting text leaves the table in Browse, as the comment above the test
  // describes for a read-only box.
  edit.setText("Gala Must");
  EXPECT_EQ(table.state(), DataSetState::Browse);

  DBComboBox combo("DBComboBox1");
  combo.setEditable(true);
  combo.bind(&source, "Surname");
  // Record 1 is current here, so the combo shows D1.
  EXPECT_EQ(combo.currentText(), "D1");
  combo.setEditText("D9");
  EXPECT_EQ(table.fieldByName("Surname").asString(), "D9");
  table.post();
  table.first();
  // first and next return to record 1, so the check reads the posted value from the table.
  table.next();
  EXPECT_EQ(table.fieldByName("Surname").asString(), "D9");
}

// Rows that another writer adds or removes, read again, and rows added or
// cancelled in the grid's own data set come and go in the grid one by one:
// the record stays current and the list stays where the user scrolled it.
TEST(GridRows, RowsComeAndGoWithoutMovingTheCurrentRecordOrTheScroll) {
  QTemporaryDir dir;
  ASSERT_TRUE(test::makeDatabase(dir.path(), "Orchard"));
  // Both tables open the same file. other acts as a second writer whose changes table only sees on
  // refresh.
  Table table("Table1"), other("Other");
  for (Table* t : {&table, &other}) {
    t->setDatabaseName(dir.path());
    t->setTableName("Orchard_P");
    t->setIndexFieldName("Person_id");
    t->open();
  }
  // Ids 10, 20 .. 2000, so that another writer can put rows between them.
  for (int i = 1; i <= 200; ++i) {
    table.append();
    table.fieldByName("Person_id").setAsInteger(i * 10);
    table.fieldByName("Given").setAsString(QString("Breed %1").arg(i * 10));
    table.post();
  }
  DataSource source("DataSource1");
  source.setDataSet(&table);
  DBGrid grid("DBGrid4");
  grid.resize(300, 200);
  grid.setColumns({{"Person_id", "Breed id", 60, true, {}}, {"Given", "Variety", 120, true, {}}});
  grid.setDataSource(&source);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  // Id 1500 is record 149 of 200. It is the current record for every case below.
  ASSERT_TRUE(table.locate("Person_id", 1500, false));
  // The user scrolls back to the top with the current record out of sight.
  QScrollBar* bar = grid.verticalScrollBar();
  QCoreApplication::processEvents();
  bar->setValue(0);
  QCoreApplication::processEvents();
  ASSERT_EQ(bar->value(), 0);
  QSignalSpy resets(grid.model(), &QAbstractItemModel::modelReset);

  auto shown = [&] {
    return grid.model()->data(grid.model()->index(grid.currentIndex().row(), 1)).toString();
  };
  // rows holds the running count: adding 15 gives 201, adding 1995 gives 202, removing 20 gives
  // 201, and changing a value leaves it at 201.
  const struct {
    const char* what;
    std::function<void()> act;
    int rows;
  } elsewhere[] = {
      {"a row added before the current one",
       [&] {
         other.append();
         other.fieldByName("Person_id").setAsInteger(15);
         other.fieldByName("Given").setAsString("Breed 15");
         other.post();
       },
       201},
      {"a row added after it",
       [&] {
         other.append();
         other.fieldByName("Person_id").setAsInteger(1995);
         other.post();
       },
       202},
      {"a row removed before it",
       [&] {
         ASSERT_TRUE(other.locate("Person_id", 20, false));
         other.deleteRecord();
       },
       201},
      {"a value changed", [&] {
         ASSERT_TRUE(other.locate("Person_id", 10, false));
         other.edit();
         other.fieldByName("Given").setAsString("Changed");
         other.post();
       },
       201},
  };
  for (const auto& c : elsewhere) {
    // other is refreshed first so that it sees the rows written by table and by the earlier cases.
    ASSERT_TRUE(other.refresh());
    c.act();
    ASSERT_TRUE(table.refresh()) << c.what;
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.model()->rowCount(), c.rows) << c.what;
    EXPECT_EQ(table.fieldByName("Person_id").asInteger(), 1500) << c.what;
    // Once 15 is added before it, id 1500 moves to row 150. The grid's current row must follow
    // recNo rather than stay at the old row number.
    EXPECT_EQ(grid.currentIndex().row(), table.recNo()) << c.what;
    EXPECT_EQ(shown(), "Breed 1500") << c.what;
    EXPECT_EQ(bar->value(), 0) << c.what;
  }
  // With 20 removed, id 10 (now Changed) is row 0 and the added 15 is row 1.
  EXPECT_EQ(grid.model()->data(grid.model()->index(0, 1)).toString(), "Changed");
  EXPECT_EQ(grid.model()->data(grid.model()->index(1, 1)).toString(), "Breed 15");

  // A row added in the grid's own data set becomes current where it is
  // put; cancelled, the record before it is current again.
  table.insert();
  EXPECT_EQ(grid.model()->rowCount(), 202);
  EXPECT_EQ(grid.currentIndex().row(), table.recNo());
  table.cancel();
  EXPECT_EQ(grid.model()->rowCount(), 201);
  EXPECT_EQ(shown(), "Breed 1500");
  EXPECT_EQ(resets.count(), 0);
}

}  // namespace
}  // namespace vdl
