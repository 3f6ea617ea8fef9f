// The standard workbook through the toolbar: what the export writes as
// Python's xlrd reads it, what the import makes of our workbooks and of
// workbooks written by Python's xlwt, aborts, refusals and damaged files.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QStorageInfo>
#include <QPushButton>

#include "exchange/workbook.h"
#include "exchange/workbook_exchange.h"
#include "views/pedigree_page.h"
#include "tests/exchange/peers.h"
#include "tests/exchange/qstring_print.h"
#include "tests/views/views_fixture.h"


#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace vdl::test {
namespace {

// A note of exactly 5000 UTF-16 units: numbered lines with accented letters, built until the text
// is long enough, then cut to 5000.
const QString kLongNote = [] {
  QString s;
  for (int i = 0; s.size() < 5000; ++i) s += QString("Ligne %1 : pépin, fruit à noyau.\n").arg(i);
  return s.left(5000);
}();

// Fixture for the workbook through the toolbar. ToolButton3 exports the open database to data +
// "Orchard.xls"; ToolButton4 imports a chosen workbook into a new database named after the file.
class ExchangeOf : public OpenDatabase {
 protected:
  // Clicks ToolButton20, then opens `marker` through ToolButton2, all inside a ScriptedDialogs
  // scope. The path is queued before the open button is clicked so its file dialog takes it.
  void reopen(const QString& marker) {
    ScriptedDialogs quiet;
    QTest::mouseClick(Form1->ToolButton20, Qt::LeftButton);
    quiet.pick(marker);
    QTest::mouseClick(Form1->ToolButton2, Qt::LeftButton);
    ASSERT_TRUE(DatabaseIsOpen);
  }

  // A database with every table filled: accents, a Chinese name, line
  // breaks, a long note, empty and zero identifiers.
  void openFilled() {
    // Three breeds, the third referring to family 10, whose husband and wife are breeds 1 and 2.
    // Family 11 has neither.
    open(
        {
            {1, "Reinette d'Été", "REINETTE", "S", 10, 0, 0, "1771", "France", "spreading", "gold"},
            {2, "苹果", "ASIE", "P", 0, 0, 0, "", "Chine"},
            {3, "Child", "CROSS", "H", 10, 1, 2, "2001", "Canada", "", "red", "child.jpg"},
        },
        {{10, 1, 2}, {11, 0, 0}});
    // Single quotes are doubled for the SQL literal. Famc and Father_id, set to null for breed 2,
    // are exported as 0 and read back as 0.
    exec("update Orchard_P set Note = '" + QString(kLongNote).replace("'", "''") +
         "', Famc = null, Father_id = null where Person_id = 2");
    exec("update Orchard_P set Note = 'first line\nsecond line', Ssn = 'R. Lamb', Prefix = "
         "'Malus domestica' where Person_id = 1");
    exec("update Orchard_F set Note = 'a family note' where Family_id = 10");
    // One row each in the events, multimedia, sources and repositories tables, so each of the six
    // sheets has a data row.
    exec("insert into Orchard_E (Person_id, Event, Date, Place, Note, Source, Spouse, Libelle) "
         "values (1, 'Grafted', '1800', 'Angers', 'ev note', 'S1', 3, 'libellé')");
    exec("insert into Orchard_M (Person_id, Form, File_name, Title, Note) values (3, 'jpg', "
         "'child.jpg', 'Fruit', 'picture note')");
    exec("insert into Orchard_S (Source_id, Author, Publication, Repository, Texte, "
         "Abbreviation, Title, Note) values (7, 'Leroy', 'Dictionnaire', 'Angers', 'texte', 'DP', "
         "'Pomologie', 'source note')");
    exec("insert into Orchard_R (Repository_id, Name, Address, Phone) values (4, 'Conservatoire', "
         "'Rue des Pommiers', '0102')");
    // Reopened after the direct SQL, so the window works on the updated rows.
    reopen(data + "Orchard.vdl");
  }

  // Presses a toolbar button with the boxes it shows answered by OK.
  std::vector<seam::ShownMessage> press(QAbstractButton* b, int boxes, const QString& pick = {}) {
    ScriptedDialogs d;
    if (!pick.isEmpty()) d.pick(pick);
    for (int i = 0; i < boxes; ++i) d.answer(mbOK);
    QTest::mouseClick(b, Qt::LeftButton);
    return d.messages();
  }

  QStringList column(const QString& sql) { return rows(sql); }
};
using Exchange = OnBothKinds<ExchangeOf>;
// Each TEST_P of Exchange runs once for each value of BothKinds(), and KindName names each run.
INSTANTIATE_TEST_SUITE_P(Kinds, Exchange, BothKinds(), KindName);

TEST_P(Exchange, ExportedWorkbookReadsBackInXlrdAndImportsWhole) {
  openFilled();
  const QString xls = data + "Orchard.xls";
  // The export writes Orchard.xls beside the database and reports it in one information box.
  auto shown = press(Form1->ToolButton3, 1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, MsgKind::Information);
  EXPECT_EQ(shown[0].text, "File \n\n" + xls + " \n\nsuccessfully created.");
  ASSERT_TRUE(QFileInfo::exists(xls));
  // After the export, the progress bar is hidden and the breeds tab is visible again.
  EXPECT_FALSE(Form1->pedigreePage->ProgressBar1->isVisible());
  EXPECT_TRUE(Form1->PageControl1->isTabVisible(Form1->PageControl1->indexOf(Form1->_persons)));

  // A peer nobody here wrote reads every sheet, header and cell.
  const QJsonArray sheets = readWithXlrd(xls);
  // Six sheets in a fixed order. Cells come back as text, with row 0 the header and rows 1 to 3
  // the breeds in id order.
  ASSERT_EQ(sheets.size(), 6);
  QStringList names;
  for (const auto& s : sheets) names << s.toObject()["name"].toString();
  EXPECT_EQ(names, QStringList({"Breeds", "Events", "Families", "Multimedia", "Sources", "Repositories"}));
  auto cell = [&](int sheet, int row, int col) {
    return sheets[sheet].toObject()["rows"].toArray()[row].toArray()[col].toString();
  };
  EXPECT_EQ(cell(0, 0, 0), "Breed id");
  EXPECT_EQ(cell(0, 0, 28), "Seed id");
  EXPECT_EQ(cell(0, 1, 2), "Reinette d'Été");
  EXPECT_EQ(cell(0, 1, 22), "first line\nsecond line");
  EXPECT_EQ(cell(0, 2, 2), "苹果");
  EXPECT_EQ(cell(0, 2, 16), "0") << "an empty family id is written as 0";
  EXPECT_EQ(cell(0, 2, 22), kLongNote);
  EXPECT_EQ(cell(0, 3, 27), "1");
  EXPECT_EQ(cell(1, 1, 7), "libellé");
  EXPECT_EQ(cell(2, 1, 3), "a family note");
  EXPECT_EQ(cell(3, 1, 2), "child.jpg");
  EXPECT_EQ(cell(4, 1, 4), "texte");
  EXPECT_EQ(cell(5, 1, 3), "0102");
  // The header plus three breeds.
  EXPECT_EQ(sheets[0].toObject()["rows"].toArray().size(), 4);

  // A second export refuses to overwrite.
  shown = press(Form1->ToolButton3, 1);
  // The workbook now exists, so a second export ends in an error box instead of overwriting it.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, MsgKind::Error);
  EXPECT_TRUE(shown[0].text.startsWith("The file \n\n" + xls + "\n\ncannot be created"));

  // Imported under a name with a space and a hyphen.
  const QString chosen = data + "Old apples-2.xls";
  ASSERT_TRUE(QFile::copy(xls, chosen));
  shown = press(Form1->ToolButton4, 1, chosen);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "The EXCEL file\n" + chosen +
                               "\nhas been imported successfully.\n\nIt made reference to : \n- 2 "
                               "families,\n- 3 breeds,\n- 1 events,\n- 1 sources,\n- 1 repositories.");
  // The import leaves no database open.
  EXPECT_FALSE(DatabaseIsOpen);
  EXPECT_TRUE(QFileInfo::exists(data + "Old_apples_2.vdl"));
  // Null identifiers of the source come back as 0, the value they were exported as.
  EXPECT_EQ(rows("select Person_id, Given, Famc, Father_id, Mother_id, Note from Old_apples_2_P "
                 "order by Person_id"),
            rows("select Person_id, Given, ifnull(Famc, 0), ifnull(Father_id, 0), "
                 "ifnull(Mother_id, 0), Note from Orchard_P order by Person_id"));
  EXPECT_EQ(rows("select * from Old_apples_2_P where Person_id = 1"),
            rows("select * from Orchard_P where Person_id = 1"));
  EXPECT_EQ(rows("select Family_id, Husband_id, Wife_id, ifnull(Note, '') from Old_apples_2_F"),
            QStringList({"10|1|2|", "11|0|0|"}))
      << "the family notes are not read back";
  for (const char* t : {"_E", "_M", "_S", "_R"})
    EXPECT_EQ(rows(QString("select * from Old_apples_2%1").arg(t)),
              rows(QString("select * from Orchard%1").arg(t)))
        << t;

  // The same workbook a second time is refused before anything is made.
  shown = press(Form1->ToolButton4, 1, chosen);
  // Old_apples_2.vdl now exists, so the same import is refused with a box naming it.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].text.startsWith("The database \n\n" + data + "Old_apples_2.vdl"));
}

// Workbooks written by xlwt, as another program would write them. Each case writes the sheets,
// imports them, and checks whether the database was made and what it holds.
TEST_P(Exchange, WorkbooksOfOtherProgramsImportAsTheRulesSay) {
  open({{1, "Gala", "GALA", "H"}}, {});
  auto header = [](const char* name) { return QJsonArray{name}; };
  auto sheet = [](const QString& name, const QJsonArray& rows) {
    return QJsonObject{{"name", name}, {"rows", rows}};
  };
  const QString longName = QString(6000, QChar(0x00E9)) + QString(3000, QChar(0x4E00));
  // In the breeds rows, the id "12.5" is stored as 0, and the 9000-character variety beyond ASCII
  // is kept whole. The row with an empty id ends the data, so GONE and BELOW after it are never
  // read. The families row has text where a breed id goes and comes back as 3|0|9|, the text as 0.
  const QJsonArray breeds{QJsonArray{"Breed id", "Designator", "Variety"},
                          QJsonArray{5, "GALA", "Royal Gala"},
                          QJsonArray{"12.5", "ODD", "Half"},
                          QJsonArray{9, "LONG", longName},
                          QJsonArray{QJsonValue::Null, "GONE", "after the gap"},
                          QJsonArray{11, "BELOW", "not read"}};
  const QJsonArray six{sheet("Breeds", breeds),
                       sheet("Events", QJsonArray{header("Breed id")}),
                       sheet("Families", QJsonArray{header("Family id"), QJsonArray{3, "seven", 9}}),
                       sheet("Multimedia", QJsonArray{header("Breed id")}),
                       sheet("Sources", QJsonArray{header("Source id")}),
                       sheet("Repositories", QJsonArray{header("Repository id")})};

  struct Case {
    const char* what;
    QJsonArray sheets;
    QString file;
    QString message;    // start of the one box shown
    bool created;       // the new database exists afterwards
    QStringList breeds; // its breeds
  };
  // Variants of the six sheets: the breeds sheet name in lower case, the first two sheets swapped,
  // a seventh sheet added, and only the first three kept.
  QJsonArray lower = six, wrongOrder = six, seven = six, three;
  lower[0] = sheet("breeds", breeds);
  wrongOrder[0] = six[1];
  wrongOrder[1] = six[0];
  seven.append(sheet("Notes", QJsonArray{header("anything")}));
  for (int i = 0; i < 3; ++i) three.append(six[i]);
  const QStringList imported = {"0|ODD|Half", "5|GALA|Royal Gala", "9|LONG|" + longName};
  // The first two variants are refused and no database is made. The seventh sheet is ignored. With
  // three sheets, a box says sheet 4 is missing, yet the rows of the three are stored.
  const Case cases[] = {
      {"a sheet name in other letters", lower, "Lower.xls", "Sorry, this Excel file :", false, {}},
      {"sheets in another order", wrongOrder, "Order.xls", "Sorry, this Excel file :", false, {}},
      {"a seventh sheet is ignored", seven, "Seven.xls", "The EXCEL file\n", true, imported},
      {"three sheets: the rows of the three are kept", three, "Three.xls",
       "The Excel file has no sheet 4 (\"Multimedia\")", true, imported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = data + c.file;
    writeWithXlwt(path, c.sheets);
    const auto shown = press(Form1->ToolButton4, 1, path);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.startsWith(c.message)) << shown[0].text.toStdString();
    // The database and its tables take the file's base name: Three.xls gives Three.vdl and
    // Three_P.
    const QString name = QFileInfo(c.file).completeBaseName();
    EXPECT_EQ(QFileInfo::exists(data + name + ".vdl"), c.created);
    if (c.created) {
      // Compared without printing the long name when they differ.
      EXPECT_TRUE(rows("select Person_id, Surname, Given from " + name + "_P order by 1, 2") == c.breeds);
      EXPECT_EQ(rows("select Person_id, Surname from " + name + "_P order by 1, 2"),
                QStringList({"0|ODD", "5|GALA", "9|LONG"}));
      EXPECT_EQ(rows("select * from " + name + "_F"), QStringList{"3|0|9|"});
    }
  }
}

// 300 breeds in one family, so the counter passes 256 on the breeds sheet before the export ends.
TEST_P(Exchange, AbortLeavesNoWorkbookAndKeepsImportedRows) {
  std::vector<Breed> breeds;
  for (int i = 1; i <= 300; ++i) breeds.push_back({i, QString("Variety %1").arg(i), "ORCHARD", "H"});
  open(breeds, {{1, 1, 2}});
  PedigreePage* p = Form1->pedigreePage;
  // The abort button is pressed while the breeds sheet is being written.
  auto conn = QObject::connect(p->Edit13, &QLineEdit::textChanged, [p](const QString& t) {
    // The counter's text changes as rows are written. The abort button is clicked when it reads
    // 256 while the phase label says the breeds are being exported.
    if (t == "256" && p->Label7->text() == "Breeds exported") p->BitBtn34->click();
  });
  auto shown = press(Form1->ToolButton3, 0);
  QObject::disconnect(conn);
  // An aborted export shows no box and leaves neither the workbook nor any file whose name begins
  // like it.
  EXPECT_TRUE(shown.empty()) << "an aborted export says nothing";
  EXPECT_FALSE(QFileInfo::exists(data + "Orchard.xls"));
  EXPECT_TRUE(QDir(data).entryList({"*.xls*", "*Orchard.xls*"}, QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_FALSE(p->BitBtn34->isVisible());

  // The next export runs to its end; its workbook is imported and aborted
  // when the counter shows 256 breeds: those stay, and the families before
  // them.
  shown = press(Form1->ToolButton3, 1);
  // A complete export, copied to Part.xls for the import.
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_TRUE(QFile::copy(data + "Orchard.xls", data + "Part.xls"));
  // During the import, the counter Edit9 is watched instead. Aborting at 256 leaves 256 breeds in
  // Part_P and the one family, which was imported before them.
  conn = QObject::connect(p->Edit9, &QLineEdit::textChanged, [p](const QString& t) {
    if (t == "256") p->BitBtn34->click();
  });
  shown = press(Form1->ToolButton4, 0, data + "Part.xls");
  QObject::disconnect(conn);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(rows("select count(*) from Part_P"), QStringList{"256"});
  EXPECT_EQ(rows("select count(*) from Part_F"), QStringList{"1"});
  EXPECT_EQ(p->Edit9->text(), "256");
  EXPECT_TRUE(p->Edit9->isVisibleTo(p)) << "the counters stay until a database is opened";
}

// A breeds sheet with id 1 twice. Sheet rows 2 and 3 (ids 1 and 2) are stored, and the box names
// row 4, counting the header as row 1, where the repeated id fails.
TEST_P(Exchange, RowThatCannotBeStoredIsNamed) {
  open({{1, "Gala", "GALA", "H"}}, {});
  const QString path = data + "Twice.xls";
  QJsonArray sheets;
  // Six sheets under the names in kStandardSheets, each with only a header; the breeds sheet is
  // then replaced.
  for (const char* n : kStandardSheets) sheets.append(QJsonObject{{"name", n}, {"rows", QJsonArray{QJsonArray{"id"}}}});
  QJsonObject breeds{{"name", "Breeds"},
                     {"rows", QJsonArray{QJsonArray{"Breed id"}, QJsonArray{1, "A"}, QJsonArray{2, "B"},
                                         QJsonArray{1, "again"}}}};
  sheets[0] = breeds;
  writeWithXlwt(path, sheets);
  const auto shown = press(Form1->ToolButton4, 1, path);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, MsgKind::Error);
  EXPECT_TRUE(shown[0].text.startsWith("Row 4 of the sheet \"Breeds\" could not be stored"))
      << shown[0].text.toStdString();
  // The rows before the failing one stay in the new database.
  EXPECT_EQ(rows("select Person_id from Twice_P order by 1"), QStringList({"1", "2"}));
}

// A good export is damaged in several ways. Each import fails with one error box and creates no
// database.
TEST_P(Exchange, DamagedFilesEndWithAnErrorAndCreateNothing) {
  open({{1, "Gala", "GALA", "H"}}, {});
  press(Form1->ToolButton3, 1);
  QFile f(data + "Orchard.xls");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray good = f.readAll();
  f.close();
  // Writes v at `at` as four little-endian bytes.
  auto put32 = [](QByteArray& b, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
  };
  QByteArray looping = good;
  // The first FAT sector's entry for sector 0 points back at sector 0.
  const uint32_t fatSector = uint8_t(good[76]) | (uint8_t(good[77]) << 8);
  // In the compound-file header, offset 76 gives the first FAT sector and offset 48 the first
  // directory sector. Sector n starts at byte 512 * (n + 1), after the 512-byte header, and FAT
  // entries are 4 bytes each.
  put32(looping, int(512 * (fatSector + 1)), 0);
  QByteArray circularDirectory = good;
  const uint32_t dir = uint8_t(good[48]) | (uint8_t(good[49]) << 8);
  // The FAT entry of the first directory sector is made to name that same sector, so the
  // directory's chain never ends.
  put32(circularDirectory, int(512 * (fatSector + 1) + 4 * dir), dir);
  // Also a workbook cut in half, a plain text file, and an empty file.
  const std::pair<const char*, QByteArray> files[] = {
      {"Truncated", good.left(good.size() / 2)},
      {"Looping", looping},
      {"Circular", circularDirectory},
      {"Text", QByteArray("Breed id;Designator\n1;GALA\n")},
      {"Empty", QByteArray()},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const QString path = data + name + ".xls";
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    const auto shown = press(Form1->ToolButton4, 1, path);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, MsgKind::Error);
    EXPECT_TRUE(shown[0].text.startsWith("Sorry, this file :")) << shown[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(data + name + ".vdl"));
  }
  // A good workbook whose file name leaves no database name.
  ASSERT_TRUE(QFile::copy(data + "Orchard.xls", data + ".xls"));
  // ".xls" has an empty base name, so no database name can be made; the box quotes it as "".
  const auto shown = press(Form1->ToolButton4, 1, data + ".xls");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].text.startsWith("The name \"\" taken from the file")) << shown[0].text.toStdString();
  EXPECT_FALSE(QFileInfo::exists(data + ".vdl"));
}

// A disk that fills while the workbook is written: the breeder is told in
// the language in force and no file, whole or partial, is left.
TEST_P(Exchange, WorkbookThatCannotBeWrittenIsReportedAndLeavesNothing) {
  open({{1, "Gala", "GALA", "H"}}, {});
  for (char language : {'E', 'F'}) {
    SCOPED_TRACE(language);
    Language = language;
    rlimit old{};
    // The file-size limit is capped at 2048 bytes for the export only, with the hard limit kept.
    // SIGXFSZ is ignored so the write fails with EFBIG instead of ending the process.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small{2048, old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto shown = press(Form1->ToolButton3, 1);
    // The limit and the signal are restored before any assertion can end the test with them still
    // in place.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.startsWith(
        language == 'F' ? QString::fromUtf8("Le fichier Excel n'a pas pu être écrit ; aucun fichier")
                        : QString("The Excel file could not be written; no file was left behind.")))
        << shown[0].text.toStdString();
    // The system's reason, not the text of the dropped temporary file.
    EXPECT_TRUE(shown[0].text.contains(qt_error_string(EFBIG))) << shown[0].text.toStdString();
    // The failure is not reported as a cancellation.
    EXPECT_FALSE(shown[0].text.contains("canceled")) << shown[0].text.toStdString();
    // No workbook and no leftover starting with the workbook's name; on failure, the size of any
    // file left is printed.
    EXPECT_TRUE(QDir(data).entryList({"Orchard.xls*"}, QDir::Files | QDir::Hidden).isEmpty()) << QFileInfo(data + "Orchard.xls").size();
  }
  // Language set back to English after the loop.
  Language = 'E';
}

// The recursive query counts from 2 to 65536, which is 65535 rows. With breed 1 the table holds
// 65536, one more than a sheet's 65535 rows, so the export is refused before any file is written.
TEST_P(Exchange, TableTooLargeForASheetIsRefusedBeforeWriting) {
  open({{1, "Gala", "GALA", "H"}}, {});
  elsewhere("Orchard_P",
            "with recursive n(i) as (select 2 union all select i + 1 from n where i < 65536) "
            "insert into PERSONS (Person_id, Surname) select i, 'X' from n");
  // Reopened so the window sees the rows added outside it.
  reopen(data + "Orchard.vdl");
  const auto shown = press(Form1->ToolButton3, 1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text,
            "The table Breeds holds 65536 records, more than the 65535 rows a sheet of an Excel "
            "file can hold.\n\nNothing was exported.");
  EXPECT_FALSE(QFileInfo::exists(data + "Orchard.xls"));
}

// A disk that is full: the breeder is told so, in the language in force,
// and no file is left.
TEST_P(Exchange, ExportOnAFullDiskSaysTheDiskIsFull) {
  open({{1, "Gala", "GALA", "H"}}, {});
  // A 20000-character note makes the workbook too large for the space left below.
  exec("update Orchard_P set Note = printf('%.*c', 20000, 'x') where Person_id = 1");
  const QString full = withSeparator(tmp.path() + "/full");
  ASSERT_TRUE(QDir().mkpath(full));
  // Mounting a 1 MB tmpfs needs privileges; without them, the test is skipped.
  if (mount("tmpfs", QFile::encodeName(full).constData(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "no small disk can be mounted here: " << std::strerror(errno);
  // Declared only after the mount succeeded, so its destructor runs on every later exit from the
  // test, failed assertions included. It closes the database so its files on the small disk are
  // released, points DatabaseDirectory back at data, then detaches the mount; MNT_DETACH lets the
  // unmount go ahead even if the mount is still in use.
  struct Unmount {
    QString dir;
    QString back;
    ~Unmount() {
      ScriptedDialogs quiet;
      Form1->ToolButton20->click();  // the database's files are released first
      DatabaseDirectory = back;
      umount2(QFile::encodeName(dir).constData(), MNT_DETACH);
    }
  } unmount{full, data};
  // The database files are copied to the small disk and the program is pointed at it, so the
  // export writes there.
  for (const QString& f : QDir(data).entryList({"Orchard*"}, QDir::Files))
    ASSERT_TRUE(QFile::copy(data + f, full + f)) << f.toStdString();
  DatabaseDirectory = full;
  reopen(full + "Orchard.vdl");
  {
    // All but a few kilobytes taken: the workbook of some 30 KB cannot fit.
    QFile filler(full + "filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    // All but 8192 bytes are filled. The filler file is closed at the end of the block, before the
    // export.
    const qint64 room = QStorageInfo(full).bytesAvailable() - 8192;
    ASSERT_GT(room, 0);
    ASSERT_EQ(filler.write(QByteArray(room, '\0')), room);
  }
  // The box names the folder by its absolute path.
  const QString folder = QDir(full).absolutePath();
  for (char language : {'E', 'F'}) {
    SCOPED_TRACE(language);
    Language = language;
    const auto shown = press(Form1->ToolButton3, 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              language == 'E'
                  ? "The disk holding " + folder + " is full: the Excel file could not be written, and no "
                        "file was left behind.\n\nFree some space on that disk, then export again."
                  : "Le disque qui contient " + folder + " est plein : le fichier Excel n'a pas pu être "
                        "écrit, et aucun fichier n'a été laissé.\n\nLibérez de la place sur ce disque, puis "
                        "exportez de nouveau.");
    // No workbook and no partial file are left on the full disk, in either language.
    EXPECT_TRUE(QDir(full).entryList({"Orchard.xls*"}, QDir::Files | QDir::Hidden).isEmpty());
  }
  Language = 'E';
}

// A text longer than a cell holds is refused before anything is written,
// with the record and the field named: cut, it would come back shorter
// without a word. The limit counts UTF-16 units, as the file does.
TEST_P(Exchange, TextTooLongForACellIsRefusedBeforeWriting) {
  // Breed 2 has no variety, so messages about it name its designator.
  open({{1, "Gala", "GALA", "H"}, {2, "", "NONAME", "H"}}, {});
  const QString xls = data + "Orchard.xls";
  struct Case {
    const char* what;
    const char* set;    // the long text
    const char* reset;  // and back
    QString message;
  };
  const QString tail = " a cell of an Excel file can hold.\n\nShorten that text, then export again. Nothing was exported.";
  // Each case sets one text over the limit, exports, then resets the text. Emoji take two UTF-16
  // units, so 16384 of them count as 32768, one over 32767. The Nickname column is reported as
  // "Alias".
  const Case cases[] = {
      {"a breed's note", "update Orchard_P set Note = printf('%.*c', 42000, 'x') where Person_id = 1",
       "update Orchard_P set Note = null",
       "In the table Breeds, the breed 1 (Gala) has 42000 characters in the field \"Note\", more than the 32767" + tail},
      {"a breed without a variety is named by its designator",
       "update Orchard_P set Description = printf('%.*c', 40000, 'x') where Person_id = 2",
       "update Orchard_P set Description = null",
       "In the table Breeds, the breed 2 (NONAME) has 40000 characters in the field \"Description\", more than "
       "the 32767" + tail},
      {"an event's note",
       "insert into Orchard_E (Person_id, Event, Note) values (1, 'Grafted', printf('%.*c', 33000, 'x'))",
       "delete from Orchard_E",
       "In the table Events, an event of the breed 1 has 33000 characters in the field \"Note\", more than the "
       "32767" + tail},
      {"characters beyond the basic plane count twice",
       "update Orchard_P set Nickname = replace(printf('%.*c', 16384, 'x'), 'x', '🍎') where Person_id = 1",
       "update Orchard_P set Nickname = null",
       "In the table Breeds, the breed 1 (Gala) has 32768 characters in the field \"Alias\", more than the 32767" +
           tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec(QString::fromUtf8(c.set));
    const auto shown = press(Form1->ToolButton3, 1);
    // The text is reset before the assertions, so a failing case does not leave its long text for
    // the next one.
    exec(c.reset);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, MsgKind::Error);
    EXPECT_EQ(shown[0].text, c.message);
    EXPECT_TRUE(QDir(data).entryList({"Orchard.xls*"}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(Form1->PageControl1->isTabVisible(Form1->PageControl1->indexOf(Form1->_persons)))
        << "the window was never locked";
  }
  // The first case again in French, where the record is called "la personne".
  Language = 'F';
  exec(cases[0].set);
  auto shown = press(Form1->ToolButton3, 1);
  exec(cases[0].reset);
  Language = 'E';
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text,
            "Dans la table Breeds, la personne 1 (Gala) a 42000 caractères dans le champ \"Note\", plus que "
            "les 32767 que peut contenir une cellule d'un fichier Excel.\n\nRaccourcissez ce texte, puis "
            "exportez de nouveau. Rien n'a été exporté.");

  // A cell's worth exactly goes out and comes back whole.
  exec("update Orchard_P set Note = printf('%.*c', 32767, 'x') where Person_id = 1");
  // Exactly 32767 units is accepted: an information box, and xlrd reads column 22 of the first
  // breed back at full length.
  shown = press(Form1->ToolButton3, 1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, MsgKind::Information);
  const QJsonArray sheets = readWithXlrd(xls);
  ASSERT_FALSE(sheets.isEmpty());
  EXPECT_EQ(sheets[0].toObject()["rows"].toArray()[1].toArray()[22].toString().size(), 32767);
}

// Characters of two UTF-16 units (an emoji) in notes long enough to run
// over several records of the shared strings: a continued record holds an
// odd number of units, so some record ends inside such a character unless
// the writer keeps it whole. Peers that decode each record's part on its
// own could not read a split one.
TEST_P(Exchange, CharactersBeyondTheBasicPlaneStayWholeAcrossRecords) {
  open({{1, "Gala", "GALA", "H"}, {2, "Fuji", "FUJI", "H"}}, {});
  // Breed 1 gets 16000 emoji, 32000 UTF-16 units. Breed 2 gets the same after one "a", which moves
  // every pair by one unit, so the two notes meet record boundaries at opposite parity.
  exec("update Orchard_P set Note = replace(printf('%.*c', 16000, 'x'), 'x', '🍎') where Person_id = 1");
  exec("update Orchard_P set Note = 'a' || replace(printf('%.*c', 16000, 'x'), 'x', '🍏') where Person_id = 2");
  reopen(data + "Orchard.vdl");
  const QString red = QString::fromUtf8("🍎").repeated(16000), green = "a" + QString::fromUtf8("🍏").repeated(16000);
  const QString xls = data + "Orchard.xls";
  ASSERT_EQ(press(Form1->ToolButton3, 1).size(), 1u);
  ASSERT_TRUE(QFileInfo::exists(xls));

  const QJsonArray sheets = readWithXlrd(xls);
  ASSERT_FALSE(sheets.isEmpty());
  const QJsonArray breeds = sheets[0].toObject()["rows"].toArray();
  ASSERT_EQ(breeds.size(), 3);
  // Compared with == so that a mismatch does not print 32000 units.
  EXPECT_TRUE(breeds[1].toArray()[22].toString() == red) << "xlrd";
  EXPECT_TRUE(breeds[2].toArray()[22].toString() == green) << "xlrd";

  // The program's own reader must give the same text. W2 and W3 are column W, index 22, in rows 2
  // and 3 counted from 1.
  const auto book = Workbook::open(xls);
  EXPECT_TRUE(book->cell(1, "W2") == red);
  EXPECT_TRUE(book->cell(1, "W3") == green);

  // When Gnumeric is installed, its CSV conversion is a third reader, parsed with Python's csv
  // module.
  if (haveSsconvert()) {
    const QString csv = data + "breeds.csv";
    ASSERT_TRUE(ssconvert({"--export-type=Gnumeric_stf:stf_csv", xls, csv}));
    const QJsonArray rows = QJsonDocument::fromJson(
        python("import csv, json, sys\n"
               "print(json.dumps(list(csv.reader(open(sys.argv[1], encoding='utf-8', newline='')))))\n",
               {csv})).array();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[1].toArray()[22].toString() == red) << "Gnumeric";
    EXPECT_TRUE(rows[2].toArray()[22].toString() == green) << "Gnumeric";
  }
}

// The abort button works while the workbook is being read, before
// anything is made.
TEST_P(Exchange, AbortWhileTheWorkbookIsReadMakesNothing) {
  open({{1, "Gala", "GALA", "H"}}, {});
  // The export supplies a workbook to read.
  ASSERT_EQ(press(Form1->ToolButton3, 1).size(), 1u);
  ASSERT_TRUE(QFile::copy(data + "Orchard.xls", data + "Read.xls"));
  PedigreePage* p = Form1->pedigreePage;
  // The bar's first step comes from the reading; the window is alive then.
  auto conn = QObject::connect(p->ProgressBar1, &QProgressBar::valueChanged, [p](int v) {
    // The import is aborted at the first nonzero step of the progress bar, which comes from
    // reading the file.
    if (v > 0) p->BitBtn34->click();
  });
  const auto shown = press(Form1->ToolButton4, 0, data + "Read.xls");
  QObject::disconnect(conn);
  EXPECT_TRUE(shown.empty());
  // Read.xls is the only file named Read*, so no database was made.
  EXPECT_TRUE(QDir(data).entryList({"Read*"}, QDir::Files).size() == 1) << "only the workbook";
  EXPECT_FALSE(p->ProgressBar1->isVisible());
  EXPECT_FALSE(p->BitBtn34->isVisible());
}

// Formulas written without their result, as scripts write them: where the
// import would read one (the end of a sheet's data in column A, or a field
// it stores) it refuses before making anything, naming the sheet and the
// cell; elsewhere the formula does not matter.
TEST_P(Exchange, FormulasWithoutResultAreRefusedWhereTheImportReadsThem) {
  open({{1, "Gala", "GALA", "H"}}, {});
  const QJsonObject formula{{"formula", "1+1"}};
  const QJsonObject date{{"date", "2024-03-15"}, {"format", "DD/MM/YYYY"}};
  // Builds six sheets in the standard order from the three given sheets, with header-only sheets
  // for the rest.
  auto book = [&](const QJsonArray& breeds, const QJsonArray& events, const QJsonArray& families) {
    QJsonArray six;
    const QJsonArray rows[] = {breeds, events, families, {QJsonArray{"Breed id"}}, {QJsonArray{"Source id"}},
                               {QJsonArray{"Repository id"}}};
    for (int i = 0; i < 6; ++i) six.append(QJsonObject{{"name", kStandardSheets[i]}, {"rows", rows[i]}});
    return six;
  };
  const QJsonArray header{"Breed id", "Designator", "Variety"};
  // Column H (index 7) holds a date cell with its format; the import stores it in Birth_date as
  // "15 03 2024".
  const QJsonArray gala{1, "GALA", "Royal Gala", "", "", "", "H", date};
  QJsonArray farRight = gala;
  farRight[2] = "Gala";
  while (farRight.size() < 30) farRight.append(QJsonValue::Null);
  // Padded with empty cells to 30. Index 29 is column AD: A to Z are 0 to 25, then AA is 26 and AD
  // is 29.
  farRight[29] = formula;  // column AD, after the last one read
  struct Case {
    const char* what;
    QJsonArray sheets;
    QString refusal;  // where, or empty when the import goes through
  };
  // A3 is the third row counting the header as 1; B2 is the second cell of the first event row.
  const Case cases[] = {
      {"a formula in column A would end the data",
       book({header, gala, QJsonArray{formula, "FORM", "by formula"}, QJsonArray{3, "AFTER"}},
            {QJsonArray{"Breed id"}}, {QJsonArray{"Family id"}}),
       "the cell A3 of the sheet \"Breeds\""},
      {"a formula in a field that is stored",
       book({header, gala}, {QJsonArray{"Breed id"}, QJsonArray{1, formula}}, {QJsonArray{"Family id"}}),
       "the cell B2 of the sheet \"Events\""},
      {"formulas in columns that are not read",
       book({header, farRight}, {QJsonArray{"Breed id"}}, {QJsonArray{"Family id"}, QJsonArray{7, 1, 0, formula}}),
       {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Names run Formulas1 to Formulas3, so each case gets its own database.
    const QString name = QString("Formulas%1").arg(++n), path = data + name + ".xls";
    writeWithXlwt(path, c.sheets);
    const auto shown = press(Form1->ToolButton4, 1, path);
    ASSERT_EQ(shown.size(), 1u);
    // The third case imports. Its family row's fourth cell, which holds the formula, is not read.
    if (c.refusal.isEmpty()) {
      EXPECT_TRUE(shown[0].text.startsWith("The EXCEL file\n")) << shown[0].text.toStdString();
      EXPECT_EQ(rows("select Person_id, Given, Birth_date from " + name + "_P"),
                QStringList{"1|Gala|15 03 2024"})
          << "a date cell comes in as the program writes dates";
      EXPECT_EQ(rows("select * from " + name + "_F"), QStringList{"7|1|0|"});
      continue;
    }
    EXPECT_EQ(shown[0].kind, MsgKind::Error);
    EXPECT_EQ(shown[0].text,
              "Sorry, this file :\n\n" + path + "\n\ncannot be imported: " + c.refusal +
                  " holds a formula whose result is not stored in the file, as programs other than "
                  "spreadsheets often write them.\n\nOpen the file in a spreadsheet program and save it, so "
                  "that the results are stored, then import it again.\n\nNothing was imported.");
    EXPECT_FALSE(QFileInfo::exists(data + name + ".vdl"));
  }
  // The French refusal for the first workbook, which still has no database.
  Language = 'F';
  const auto shown = press(Form1->ToolButton4, 1, data + "Formulas1.xls");
  Language = 'E';
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].text.startsWith("Désolé, ce fichier :\n\n" + data + "Formulas1.xls\n\nne peut pas être "
                                       "importé : la cellule A3 de la feuille \"Breeds\" contient une formule"))
      << shown[0].text.toStdString();
}

// The same formulas once a spreadsheet program computed and saved them:
// their stored results are imported.
TEST_P(Exchange, FormulaResultsStoredByASpreadsheetAreImported) {
  // Skipped without Gnumeric's ssconvert, which recalculates the formulas and saves their results.
  if (!haveSsconvert()) GTEST_SKIP() << "Gnumeric's ssconvert is not installed";
  open({{1, "Gala", "GALA", "H"}}, {});
  QJsonArray six;
  // In the breeds sheet, A3 is =1+1 and C3 a text formula. In the events sheet, B2 is a text
  // formula.
  const QJsonArray rows[] = {
      {QJsonArray{"Breed id", "Designator", "Variety"}, QJsonArray{1, "GALA", "Royal Gala"},
       QJsonArray{QJsonObject{{"formula", "1+1"}}, "FORM", QJsonObject{{"formula", "\"by \"&\"formula\""}}},
       QJsonArray{3, "AFTER"}},
      {QJsonArray{"Breed id"}, QJsonArray{1, QJsonObject{{"formula", "\"Gra\"&\"fted\""}}}},
      {QJsonArray{"Family id"}}, {QJsonArray{"Breed id"}}, {QJsonArray{"Source id"}}, {QJsonArray{"Repository id"}}};
  for (int i = 0; i < 6; ++i) six.append(QJsonObject{{"name", kStandardSheets[i]}, {"rows", rows[i]}});
  writeWithXlwt(data + "Script.xls", six);
  ASSERT_TRUE(ssconvert({"--recalc", data + "Script.xls", data + "Computed.xls"}));
  const auto shown = press(Form1->ToolButton4, 1, data + "Computed.xls");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].text.startsWith("The EXCEL file\n")) << shown[0].text.toStdString();
  // this-> is needed because the local array `rows` hides the fixture's rows(). A3's result, 2,
  // becomes the id, and the AFTER row that follows is read too.
  EXPECT_EQ(this->rows("select Person_id, Surname, Given from Computed_P order by 1"),
            QStringList({"1|GALA|Royal Gala", "2|FORM|by formula", "3|AFTER|"}));
  EXPECT_EQ(this->rows("select Person_id, Event from Computed_E"), QStringList{"1|Grafted"});
}

// cellAddress turns a letters-then-row address, in either case, into a zero-based row and column;
// columnLetters gives the letters back in upper case. For AC17, A is 1 and C is 3, so the column
// is 1 * 26 + 3 - 1 = 28 and the row is 17 - 1 = 16.
TEST(WorkbookAddresses, LettersAndRows) {
  const std::tuple<QString, int, int> cases[] = {
      {"A1", 0, 0}, {"Z9", 8, 25}, {"AA2", 1, 26}, {"AC17", 16, 28}, {"ac17", 16, 28}};
  for (const auto& [address, row, column] : cases) {
    int r = -1, c = -1;
    ASSERT_TRUE(cellAddress(address, &r, &c)) << address.toStdString();
    EXPECT_EQ(std::make_pair(r, c), std::make_pair(row, column)) << address.toStdString();
    EXPECT_EQ(columnLetters(c) + QString::number(r + 1), address.toUpper());
  }
  int r, c;
  // Refused: an empty address, digits first, no row, row 0, and a negative row.
  for (const char* bad : {"", "1A", "A", "A0", "A-1"}) EXPECT_FALSE(cellAddress(bad, &r, &c)) << bad;
}

}  // namespace
}  // namespace vdl::test
