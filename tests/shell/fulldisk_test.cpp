// A database folder on a disk that is full: every command that writes says
// so, in the user's language, and leaves the database as it was.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dbcontrols/dbcontrols.h"
#include "store/filesets.h"
#include "tests/support/fixtures.h"
#include "views/families_page.h"
#include "views/fs2.h"
#include "views/pedigree_page.h"
#include "views/persons_page.h"
// The window fixture needs the pages declared first.
#include "tests/views/views_fixture.h"

namespace vdl::test {
namespace {

class FullDisk : public OpenDatabase {
 protected:
  void SetUp() override {
    ProgramDir::SetUp();
    installWithDatabaseDirectory();
    disk = std::make_unique<SmallDisk>(data, 8);
    if (!disk->mounted()) GTEST_SKIP() << "no right to mount a small file system here";
    ASSERT_TRUE(makeDatabase(data, "Orchard"));
  }
  void TearDown() override {
    ProgramDir::TearDown();
    disk.reset();
  }

  // Clicks a button, answering every box with OK; returns the texts shown.
  QStringList click(QAbstractButton* b, int boxes, const QString& pick = {}) {
    ScriptedDialogs d;
    if (!pick.isEmpty()) d.pick(pick);
    for (int i = 0; i < boxes; ++i) d.answer(mbOK);
    QTest::mouseClick(b, Qt::LeftButton);
    QStringList texts;
    for (const auto& m : d.messages()) texts << m.text;
    return texts;
  }

  std::unique_ptr<SmallDisk> disk;
};

const char* const kFull[] = {"The disk is full", "Le disque est plein"};

TEST_F(FullDisk, PostAndFamilyCleaningSayTheDiskIsFullAndKeepTheDatabase) {
  open({{1, "Gala", "ROYAL", "S"}, {2, "Fuji", "FU", "S"}, {3, "Seedling", "SE", "S", 5, 1, 2}},
       {{5, 1, 2}, {6, 0, 0}, {7, 0, 0}});
  const QStringList breeds = rows("select Person_id, Given from Orchard_P order by 1");
  const QStringList families = rows("select Family_id from Orchard_F order by 1");
  // Room enough for nothing: the first page a write needs fails.
  disk->fill(0);
  for (char language : {'E', 'F'}) {
    SCOPED_TRACE(language);
    Language = language;
    const QString full = QString::fromUtf8(kFull[language == 'F']);

    select(3);
    QTest::mouseClick(Form1->personsPage->BitBtn2, Qt::LeftButton);  // Modify
    ASSERT_TRUE(Form3->isVisible());
    type(Form3->DBEdit1, QString(200, 'x'));
    QStringList shown = click(Form3->BitBtn1, 1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(full)) << shown[0].toStdString();
    EXPECT_FALSE(shown[0].contains("no transaction")) << shown[0].toStdString();
    // The edit is still there, to validate again once there is room.
    EXPECT_TRUE(Form3->isVisible());
    QTest::mouseClick(Form3->BitBtn2, Qt::LeftButton);  // Cancel

    Form1->PageControl1->setCurrentWidget(Form1->_families);
    shown = click(Form1->familiesPage->BitBtn35, 1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(full)) << shown[0].toStdString();
  }
  Language = 'E';
  disk->empty();
  EXPECT_EQ(rows("select Person_id, Given from Orchard_P order by 1"), breeds);
  EXPECT_EQ(rows("select Family_id from Orchard_F order by 1"), families);
}

// An import whose new database's files do not all fit: the true cause, and
// not one file of the new database left behind.
TEST_F(FullDisk, ImportOnANearlyFullDiskSaysSoAndLeavesNothing) {
  open({{1, "Gala", "ROYAL", "S"}, {2, "Fuji", "FU", "S"}}, {{5, 1, 2}});
  ASSERT_EQ(click(Form1->ToolButton3, 1).size(), 1);  // export
  ASSERT_TRUE(QFile::rename(data + "Orchard.xls", data + "Apples.xls"));
  const QStringList before = QDir(data).entryList(QDir::AllEntries | QDir::Hidden |
                                                  QDir::NoDotAndDotDot);
  for (char language : {'E', 'F'}) {
    SCOPED_TRACE(language);
    Language = language;
    // Room for the first few files of the new database, not for all.
    disk->fill(40 << 10);
    const QStringList shown = click(Form1->ToolButton4, 1, data + "Apples.xls");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(language == 'F' ? QString::fromUtf8("le disque est plein")
                                                  : QString("the disk is full")))
        << shown[0].toStdString();
    disk->empty();
    EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              before);
  }
  Language = 'E';
  // With room, the same workbook comes in, and nothing of the import's
  // bookkeeping stays.
  const QStringList shown = click(Form1->ToolButton4, 1, data + "Apples.xls");
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains("has been imported successfully")) << shown[0].toStdString();
  EXPECT_TRUE(QFile::exists(data + "Apples_P.db"));
  EXPECT_TRUE(QDir(data).entryList({".import-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

}  // namespace
}  // namespace vdl::test
