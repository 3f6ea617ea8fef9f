// The MULTIMEDIA tab through the real main window.
#include <sqlite3.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dbcontrols/dbcontrols.h"
#include "views/breed_text.h"
#include "views/multimedia_page.h"
#include "views/pedigree_page.h"
#include "tests/views/views_fixture.h"

namespace vdl::test {
namespace {

// One link row to store: breed goes into Person_id, and form, file, title and note into the Form,
// File_name, Title and Note columns of the links table.
struct Link {
  int breed;
  QString form, file, title, note;
};

// Fixture for the tab's tests: openWith writes links and opens the database, the small helpers act
// on the page as a user does, and state and expectState read the page's mode from which boxes are
// visible.
class MultimediaOf : public OpenDatabase {
 protected:
  // Each problem recorded in seam::state() during the test becomes a test failure, reported before
  // the base fixture closes everything.
  void TearDown() override {
    for (const auto& p : seam::state().problems) ADD_FAILURE() << p.toStdString();
    OpenDatabase::TearDown();
  }

  // Writes the links straight into the table, then opens the database with
  // three breeds of different sexes and brings the tab to the front on
  // breed `selected`.
  void openWith(const std::vector<Link>& links, int selected = 1) {
    {
      // The inner scope ends this table's life before open() loads the breeds, so the page only
      // sees rows already posted.
      Table m("M");
      m.setDatabaseName(data);
      m.setTableName("Orchard_M");
      m.open();
      // Links are appended and posted in vector order, so the first link gets rowid 1, the second
      // rowid 2 and so on; the rowid cases below count on this.
      for (const Link& l : links) {
        m.append();
        m.fieldByName("Person_id").setAsInteger(l.breed);
        m.fieldByName("Form").setAsString(l.form);
        m.fieldByName("File_name").setAsString(l.file);
        m.fieldByName("Title").setAsString(l.title);
        m.fieldByName("Note").setAsString(l.note);
        m.post();
      }
    }
    // The last field of each breed is its sex letter, S, P and H, which the colour checks compare
    // with SexColour of the same letter.
    open({{1, "Gala", "Royal", "S"}, {2, "Fuji", "Naga", "P"}, {3, "Topaz", "Tp", "H"}}, {});
    select(selected);
    Form1->PageControl1->setCurrentWidget(Form1->_multimedia);
  }

  MultimediaPage* page() { return Form1->multimediaPage; }
  // The assertion makes a click on a hidden or disabled button fail the test, where a plain click
  // would do nothing and let the test go on.
  void press(QPushButton* b) {
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Clicks the centre of the row's column 2 cell, the File name column in the headers checked
  // below, inside the grid's viewport.
  void clickRow(int row) {
    DBGrid* g = page()->DBGrid3;
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                      g->visualRect(g->model()->index(row, 2)).center());
  }
  // Moves through the list by the keys.
  void goToRow(int row) {
    // Arrow keys move one row at a time until the grid's current row is the target; the final
    // check ties that row to Table4's recNo(), so the row the grid shows is the record the page
    // works on.
    DBGrid* g = page()->DBGrid3;
    g->setFocus();
    while (g->currentIndex().row() < row) QTest::keyClick(g, Qt::Key_Down);
    while (g->currentIndex().row() > row) QTest::keyClick(g, Qt::Key_Up);
    ASSERT_EQ(DM->Table4->recNo(), row);
  }
  // Item 0 lists the selected breed's links only, item 1 every link in the database, as the item
  // texts checked below say.
  void chooseMode(int item) { QTest::mouseClick(page()->RadioGroup2->item(item), Qt::LeftButton); }
  int listed() { return page()->DBGrid3->model()->rowCount(); }

  // Person_id|Form|File_name|Title|Note of every stored link.
  QStringList stored() {
    // rows() joins each record's fields with '|', so an empty note leaves a trailing bar, as in
    // "1|jpg|/x/one.jpg|first|".
    return rows("select Person_id, Form, File_name, Title, Note from Orchard_M order by rowid");
  }

  enum class State { Browsing, Modifying, Creating };
  // Read from visibility alone: Edit_form shows only while creating and DBEdit1 only while
  // modifying, and creation is tested first.
  State state() {
    MultimediaPage* p = page();
    if (p->Edit_form->isVisible()) return State::Creating;
    if (p->DBEdit1->isVisible()) return State::Modifying;
    return State::Browsing;
  }
  // The controls each state shows, and the buttons it enables.
  void expectState(State s) {
    MultimediaPage* p = page();
    const bool browsing = s == State::Browsing;
    EXPECT_EQ(p->DBText7->isVisible(), browsing);
    EXPECT_EQ(p->DBEdit2->isVisible(), s == State::Modifying);
    EXPECT_EQ(p->Edit_filename->isVisible(), s == State::Creating);
    // BitBtn29 (choose a file) and BitBtn27 (write) show in both edits; BitBtn28 (cancel creation)
    // shows only while creating.
    EXPECT_EQ(p->BitBtn29->isVisible(), !browsing);
    EXPECT_EQ(p->BitBtn27->isVisible(), !browsing);
    EXPECT_EQ(p->BitBtn28->isVisible(), s == State::Creating);
    // Modify, Delete and Create are enabled only while browsing, so no edit can begin while
    // another is open.
    for (QPushButton* b : {p->BitBtn13, p->BitBtn14, p->BitBtn15})
      EXPECT_EQ(b->isEnabled(), browsing) << b->objectName().toStdString();
  }
};
using Multimedia = OnBothKinds<MultimediaOf>;
// Every TEST_P of Multimedia runs once for each kind BothKinds() gives, named by KindName.
INSTANTIATE_TEST_SUITE_P(Kinds, Multimedia, BothKinds(), KindName);
// Refusals written as SQLite triggers into the links table file.
class MultimediaFiles : public MultimediaOf {};

// Refusals written into the links table, so that writes fail as a locked or
// damaged table makes them fail.
void addRefusals(const QString& file) {
  // Opens the file with SQLite directly, beside the program. ASSERT_EQ can stop the function here
  // because it returns void. The trigger aborts any delete of a row whose Title is 'kept', and the
  // SQLite error is printed if the trigger cannot be made.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
  const char* sql =
      "CREATE TRIGGER refuse_delete BEFORE DELETE ON MULTIMED WHEN OLD.Title = 'kept' "
      "BEGIN SELECT RAISE(ABORT, 'delete refused'); END;";
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST_P(Multimedia, PreviewOnlyForLowerCaseJpgAndBmpAndNeverForUnreadableFiles) {
  QImage img(40, 30, QImage::Format_RGB32);
  img.fill(Qt::darkRed);
  const QString dir = withSeparator(tmp.path());
  ASSERT_TRUE(img.save(dir + "a.jpg", "JPEG"));
  ASSERT_TRUE(img.save(dir + "b.bmp", "BMP"));
  ASSERT_TRUE(img.save(dir + "c.JPG", "JPEG"));
  ASSERT_TRUE(img.save(dir + "d.BMP", "BMP"));
  ASSERT_TRUE(img.save(dir + "e.png", "PNG"));
  // Text, not a picture, under a .jpg name: the one case expected to beep.
  writeAll(dir + "broken.jpg", "not a picture");
  const struct {
    QString file;
    bool shown;
    int beeps;
  } cases[] = {{dir + "a.jpg", true, 0},       {dir + "c.JPG", false, 0},
               {dir + "b.bmp", true, 0},       {dir + "d.BMP", false, 0},
               {dir + "e.png", false, 0},      {dir + "gone.jpg", false, 0},
               {dir + "broken.jpg", false, 1}, {QString(), false, 0}};
  std::vector<Link> links;
  // Every link has the form "jpg" whatever its file, so what is shown depends on the file name
  // alone.
  for (const auto& c : cases) links.push_back({1, "jpg", c.file, "t", ""});
  openWith(links);
  ASSERT_EQ(listed(), int(std::size(cases)));
  for (int i = 0; i < int(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].file.toStdString());
    // From a shown picture to the case, so that a stale picture would show.
    clickRow(0);
    ASSERT_FALSE(page()->Image4->pixmap().isNull());
    // Made after the click on row 0, so the beeps counted come only from the click on the case.
    ScriptedDialogs d;
    clickRow(i);
    EXPECT_EQ(page()->DBText7->text(), cases[i].file);
    EXPECT_EQ(!page()->Image4->pixmap().isNull(), cases[i].shown);
    EXPECT_EQ(page()->shownPicture(), cases[i].shown ? cases[i].file : QString());
    EXPECT_EQ(d.state().beeps, cases[i].beeps);
  }
}

TEST_P(Multimedia, TabShowsTheSelectedBreedsLinksColouredByItsSex) {
  openWith({{1, "jpg", "/x/one.jpg", "first", ""},
            {2, "bmp", "/x/two.bmp", "second", "n"},
            {1, "jpg", "/x/three.jpg", "third", ""},
            {3, "jpg", "/x/four.jpg", "fourth", ""}},
           2);
  MultimediaPage* p = page();
  EXPECT_TRUE(Form1->tabHighlighted(Form1->_multimedia));
  EXPECT_EQ(listed(), 1);
  EXPECT_EQ(p->DBText8->text(), "second");
  // Breed 2 is "Fuji", "Naga": the label gives the first name in lower case and the second in
  // upper case, three spaces apart, "fuji   NAGA".
  EXPECT_EQ(p->Label76->text(), "fuji   NAGA");
  EXPECT_TRUE(p->Label76->isVisible());
  EXPECT_EQ(p->Label111->text(), BreedReferenceText("Fuji", "Naga", 2));
  EXPECT_EQ(p->fixedColour(), SexColour("P"));
  EXPECT_EQ(p->DBGrid3->titleColor(0), SexColour("P"));
  expectState(State::Browsing);

  // All-links mode lists all four links and hides the breed's name label; per-breed mode brings
  // back breed 2's single link.
  chooseMode(1);
  EXPECT_EQ(listed(), 4);
  EXPECT_FALSE(p->Label76->isVisible());
  chooseMode(0);
  EXPECT_EQ(listed(), 1);
  EXPECT_TRUE(p->Label76->isVisible());

  // Another breed selected elsewhere: showing the tab again follows it and
  // returns to per-breed mode.
  chooseMode(1);
  // Breed 1 is chosen on the pedigree tab while all-links mode is on; showing the tab again puts
  // the radio group back on item 0 and lists breed 1's two links, one and three.
  Form1->PageControl1->setCurrentWidget(Form1->_pedigree);
  select(1);
  Form1->PageControl1->setCurrentWidget(Form1->_multimedia);
  EXPECT_EQ(p->RadioGroup2->itemIndex(), 0);
  EXPECT_EQ(listed(), 2);
  EXPECT_EQ(p->Label76->text(), "gala   ROYAL");
  EXPECT_EQ(p->fixedColour(), SexColour("S"));

  Form1->PageControl1->setCurrentWidget(Form1->_pedigree);
  // Breed 3, sex H, has one link, four.
  select(3);
  Form1->PageControl1->setCurrentWidget(Form1->_multimedia);
  EXPECT_EQ(listed(), 1);
  EXPECT_EQ(p->Label111->text(), BreedReferenceText("Topaz", "Tp", 3));
  EXPECT_EQ(p->fixedColour(), SexColour("H"));
}

// In all-links mode a click on a link makes that link's breed the current one everywhere, and a
// link then created goes to that breed.
TEST_P(Multimedia, AllLinksClickSelectsTheLinksBreedAndNewLinksGoToIt) {
  openWith({{1, "jpg", "/x/one.jpg", "first", ""}, {2, "bmp", "/x/two.bmp", "second", ""}});
  MultimediaPage* p = page();
  chooseMode(1);
  ASSERT_EQ(listed(), 2);
  // Row 1 is the breed-2 link, so CurrentPersonId, Query4 and the pedigree label all move to Fuji.
  clickRow(1);
  EXPECT_EQ(CurrentPersonId, 2);
  EXPECT_EQ(DM->Query4->fieldByName("Person_id").asInteger(), 2);
  EXPECT_EQ(PedigreeView->Label43->text(), "Fuji   Naga");
  EXPECT_EQ(p->Label111->text(), BreedReferenceText("Fuji", "Naga", 2));
  EXPECT_EQ(p->fixedColour(), SexColour("P"));

  press(p->BitBtn15);
  expectState(State::Creating);
  // MultimediaEditMode is 2 while creating and 1 after the write; a deletion leaves it 3.
  EXPECT_EQ(MultimediaEditMode, 2);
  type(p->Edit_form, "bmp");
  type(p->Edit_filename, "/x/new.bmp");
  type(p->Edit_title, "added");
  type(p->Edit_note, "for fuji");
  press(p->BitBtn27);
  expectState(State::Browsing);
  EXPECT_EQ(MultimediaEditMode, 1);
  // The new row carries Person_id 2, the breed picked by the click, not breed 1 that was selected
  // when the tab opened.
  EXPECT_EQ(stored(), QStringList({"1|jpg|/x/one.jpg|first|", "2|bmp|/x/two.bmp|second|",
                                   "2|bmp|/x/new.bmp|added|for fuji"}));
  EXPECT_EQ(listed(), 3);

  // Moving through the list by the keys names each link's breed too.
  chooseMode(1);
  // first() moves the table without a click, and the breed label still follows; the Down key then
  // reaches the breed-2 link.
  DM->Table4->first();
  EXPECT_EQ(p->Label111->text(), BreedReferenceText("Gala", "Royal", 1));
  QTest::keyClick(p->DBGrid3, Qt::Key_Down);
  EXPECT_EQ(p->Label111->text(), BreedReferenceText("Fuji", "Naga", 2));

  // Back in per-breed mode the list is the breed now selected.
  chooseMode(0);
  // Breed 2 is still selected, so per-breed mode lists its two links, two.bmp and new.bmp.
  EXPECT_EQ(listed(), 2);
}

TEST_P(Multimedia, LinkOfAVanishedBreedWarnsAndCannotTakeANewLink) {
  // Breed 99 is not among the three breeds opened, so its link names a breed that no longer
  // exists.
  openWith({{1, "jpg", "/x/one.jpg", "first", ""}, {99, "jpg", "/x/lost.jpg", "lost", ""}});
  MultimediaPage* p = page();
  chooseMode(1);
  {
    ScriptedDialogs d;
    d.answer(mbOK);
    clickRow(1);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Warning);
    EXPECT_EQ(d.lastMessage().text, "Person id  N°  99 not found anymore in the database");
  }
  // The warning leaves breed 1 current and the breed label empty.
  EXPECT_EQ(CurrentPersonId, 1);
  EXPECT_EQ(p->Label111->text(), QString());

  press(p->BitBtn15);
  type(p->Edit_title, "orphan");
  {
    ScriptedDialogs d;
    d.answer(mbOK);
    press(p->BitBtn27);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Warning);
  }
  // Nothing written; the creation stays open with what was typed.
  EXPECT_EQ(stored().size(), 2);
  expectState(State::Creating);
  EXPECT_EQ(p->Edit_title->text(), "orphan");
  press(p->BitBtn28);
  expectState(State::Browsing);
}

// The tab still shows a breed that another copy deleted: a new link for it
// would name nothing, and is refused in the words of a breed not found.
TEST_P(Multimedia, ANewLinkForABreedDeletedMeanwhileIsRefused) {
  // Breed 2 has no links; its row is deleted straight from the table while the creation is open,
  // and the write is refused in each language.
  openWith({{1, "jpg", "/x/one.jpg", "first", ""}}, 2);
  MultimediaPage* p = page();
  EXPECT_EQ(p->Label111->text(), BreedReferenceText("Fuji", "Naga", 2));
  press(p->BitBtn15);
  type(p->Edit_title, "late");
  exec("delete from Orchard_P where Person_id = 2");
  for (char language : {'E', 'F'}) {
    Language = language;
    ScriptedDialogs d;
    d.answer(mbOK);
    press(p->BitBtn27);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Warning);
    EXPECT_EQ(d.lastMessage().text,
              language == 'E'
                  ? QString("Person id  N°  2 not found anymore in the database")
                  : QString("La personne N°  2 n'a pas été trouvée dans la base de données"));
  }
  // Language is global; it is put back to English so the checks after the loop and later tests
  // read English texts.
  Language = 'E';
  EXPECT_EQ(stored(), QStringList({"1|jpg|/x/one.jpg|first|"}));
  expectState(State::Creating);
  EXPECT_EQ(p->Edit_title->text(), "late");
  press(p->BitBtn28);
}

TEST_P(Multimedia, ChoosingAFileWhileModifyingWritesAtOnceAndCancelKeepsIt) {
  openWith({{1, "jpg", "/x/one.jpg", "first", ""}});
  MultimediaPage* p = page();
  press(p->BitBtn13);
  expectState(State::Modifying);
  EXPECT_EQ(p->DBEdit2->text(), "/x/one.jpg");
  {
    ScriptedDialogs d;
    // An empty pick leaves the stored row and the file box as they were.
    d.pick("");
    press(p->BitBtn29);
    ASSERT_EQ(d.state().fileDialogs.size(), 1u);
    const auto& shown = d.state().fileDialogs.back();
    EXPECT_EQ(shown.title, "Choose the multimedia file");
    // The filter string is checked as given: three pairs of description and pattern separated by
    // bars.
    EXPECT_EQ(shown.filter, "*.jpg|*.jpg|*.bmp|*.bmp|*.*|*.*");
    EXPECT_EQ(shown.initialDir, data);
  }
  EXPECT_EQ(stored(), QStringList({"1|jpg|/x/one.jpg|first|"}));
  EXPECT_EQ(p->DBEdit2->text(), "/x/one.jpg");

  type(p->DBEdit3, "retitled");
  {
    ScriptedDialogs d;
    d.pick("/y/other.bmp");
    press(p->BitBtn29);
  }
  // Written before any Validation, with what was typed beside it.
  EXPECT_EQ(stored(), QStringList({"1|jpg|/y/other.bmp|retitled|"}));
  EXPECT_EQ(p->DBEdit2->text(), "/y/other.bmp");
  EXPECT_EQ(p->Edit_filename->text(), "/y/other.bmp");
  press(p->BitBtn27);
  expectState(State::Browsing);
  EXPECT_EQ(p->DBText7->text(), "/y/other.bmp");
}

TEST_P(Multimedia, CreateThenCancelThenModifyChangesTheRowAndCreatesNothing) {
  openWith({{1, "jpg", "/x/one.jpg", "first", ""}});
  MultimediaPage* p = page();
  press(p->BitBtn15);
  type(p->Edit_title, "never");
  {
    ScriptedDialogs d;
    d.pick("/x/picked.jpg");
    press(p->BitBtn29);
  }
  // During a creation a chosen file only fills Edit_filename; after BitBtn28 nothing has been
  // stored.
  EXPECT_EQ(p->Edit_filename->text(), "/x/picked.jpg");
  press(p->BitBtn28);
  expectState(State::Browsing);
  EXPECT_EQ(MultimediaEditMode, 1);
  EXPECT_EQ(stored(), QStringList({"1|jpg|/x/one.jpg|first|"}));

  press(p->BitBtn13);
  type(p->DBEdit3, "renamed");
  type(p->DBEdit4, "a note");
  press(p->BitBtn27);
  expectState(State::Browsing);
  EXPECT_EQ(stored(), QStringList({"1|jpg|/x/one.jpg|renamed|a note"}));
  EXPECT_EQ(p->DBText8->text(), "renamed");

  // A second creation starts from empty boxes.
  press(p->BitBtn15);
  // The second creation clears every box, though the first left "never" and a picked file in them.
  for (QLineEdit* e : {p->Edit_form, p->Edit_filename, p->Edit_title, p->Edit_note})
    EXPECT_EQ(e->text(), QString()) << e->objectName().toStdString();
  press(p->BitBtn28);
}

TEST_P(Multimedia, ModifyNeedsALinkWithContent) {
  // Breed 1, selected, has only the link with every field empty, so Modify does nothing and the
  // page stays browsing.
  openWith({{1, "", "", "", ""}, {2, "jpg", "/x/two.jpg", "", ""}});
  press(page()->BitBtn13);
  expectState(State::Browsing);
}

TEST_P(Multimedia, DeleteAsksFirstAndNeverTouchesTheFile) {
  const QString file = withSeparator(tmp.path()) + "kept.jpg";
  QImage img(10, 10, QImage::Format_RGB32);
  img.fill(Qt::blue);
  ASSERT_TRUE(img.save(file, "JPEG"));
  openWith({{1, "jpg", file, "first", ""}, {2, "bmp", "/x/two.bmp", "second", ""}});
  MultimediaPage* p = page();
  {
    ScriptedDialogs d;
    d.answer(mbCancel);
    press(p->BitBtn14);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Warning);
    // The question offers Yes and Cancel with Cancel as default, so Return cancels; its text ends
    // with the link's title and file name.
    EXPECT_EQ(d.lastMessage().buttons, MsgButtons(mbYes | mbCancel));
    EXPECT_EQ(d.lastMessage().defaultButton, mbCancel) << "Return must not delete";
    EXPECT_TRUE(d.lastMessage().text.endsWith("Proceed ?\n\nfirst\n" + file));
  }
  EXPECT_EQ(stored().size(), 2);
  {
    ScriptedDialogs d;
    d.answer(mbYes);
    press(p->BitBtn14);
  }
  // Yes deletes the row and leaves breed 1 with no links and no picture, while the picture file
  // stays on disk.
  EXPECT_EQ(MultimediaEditMode, 3);
  EXPECT_EQ(stored(), QStringList({"2|bmp|/x/two.bmp|second|"}));
  EXPECT_EQ(listed(), 0);
  EXPECT_TRUE(QFile::exists(file));
  EXPECT_TRUE(p->Image4->pixmap().isNull());
  // Nothing left to delete: no question.
  ScriptedDialogs none;
  press(p->BitBtn14);
}

TEST_P(Multimedia, ClosingTheDatabaseKeepsTypedTextAndEmptiesThePage) {
  const QString file = withSeparator(tmp.path()) + "one.jpg";
  QImage img(10, 10, QImage::Format_RGB32);
  img.fill(Qt::blue);
  ASSERT_TRUE(img.save(file, "JPEG"));
  openWith({{1, "jpg", file, "first", ""}});
  MultimediaPage* p = page();
  ASSERT_FALSE(p->Image4->pixmap().isNull());
  press(p->BitBtn13);
  type(p->DBEdit3, "typed");
  // ToolButton20 closes the database; the title typed in the open modification is stored, and the
  // page is emptied and its browse buttons disabled.
  QTest::mouseClick(find<QToolButton>("ToolButton20"), Qt::LeftButton);
  EXPECT_FALSE(DatabaseIsOpen);
  EXPECT_EQ(stored(), QStringList({"1|jpg|" + file + "|typed|"}));
  EXPECT_TRUE(p->Image4->pixmap().isNull());
  EXPECT_EQ(p->Label111->text(), QString());
  EXPECT_EQ(p->Label76->text(), QString());
  EXPECT_FALSE(DM->Table4->filtered());
  for (QPushButton* b : {p->BitBtn13, p->BitBtn14, p->BitBtn15}) EXPECT_FALSE(b->isEnabled());
}

// Another copy changes the link being modified. Written by Validation, by a
// chosen file or by moving to another link or mode, the change is told with
// its field and values, nothing is written over it, and the modification
// stays open with what was typed, the other fields showing the other copy's
// values, until it is validated again.
TEST_P(Multimedia, AnotherCopysChangeToTheModifiedLinkIsToldNeverWrittenOver) {
  openWith({{1, "jpg", "/x/one.jpg", "first", ""},
            {1, "bmp", "/x/two.bmp", "second", ""},
            {2, "jpg", "/x/other.jpg", "other", ""}});
  MultimediaPage* p = page();
  // Fields of one row by rowid, joined by bars; value(0) gives an empty string when the row is
  // gone.
  auto link = [&](int rowid) {
    return rows(QStringLiteral("select Person_id, Form, File_name, Title, Note from Orchard_M "
                               "where rowid = %1").arg(rowid)).value(0);
  };
  enum class By { Validation, ChosenFile, AnotherLink, AllLinks };
  struct Case {
    const char* what;
    int row, rowid;
    DBEdit* box;
    QString typed;
    const char* other;
    By by;
    QString told;
    QStringList boxesAfterTold;  // Form, File name, Title, Note
    QString storedAtLast;
  };
  // The cases run in order on the same rows: the first stores "renamed" on rowid 1, which is why
  // the third reports Title "renamed" → "First", and the second stores note "mine" on rowid 2,
  // kept by the fourth.
  const Case cases[] = {
      {"its note changed, validated", 0, 1, p->DBEdit3, "renamed",
       "UPDATE MULTIMED SET Note = 'theirs' WHERE rowid = 1", By::Validation,
       "- Note : \"\" \u2192 \"theirs\"", {"jpg", "/x/one.jpg", "renamed", "theirs"},
       "1|jpg|/x/one.jpg|renamed|theirs"},
      {"its title changed, another link clicked", 1, 2, p->DBEdit4, "mine",
       "UPDATE MULTIMED SET Title = 'Second' WHERE rowid = 2", By::AnotherLink,
       "- Title : \"second\" \u2192 \"Second\"", {"bmp", "/x/two.bmp", "Second", "mine"},
       "1|bmp|/x/two.bmp|Second|mine"},
      {"its form and title changed, a file chosen", 0, 1, p->DBEdit4, "n",
       "UPDATE MULTIMED SET Form = 'bmp', Title = 'First' WHERE rowid = 1", By::ChosenFile,
       "- Form : \"jpg\" \u2192 \"bmp\"\n- Title : \"renamed\" \u2192 \"First\"",
       {"bmp", "/y/new.bmp", "First", "n"}, "1|bmp|/y/new.bmp|First|n"},
      {"its title changed, all links shown", 1, 2, p->DBEdit1, "png",
       "UPDATE MULTIMED SET Title = 'Deuxième' WHERE rowid = 2", By::AllLinks,
       "- Title : \"Second\" \u2192 \"Deuxième\"", {"png", "/x/two.bmp", "Deuxième", "mine"},
       "1|png|/x/two.bmp|Deuxième|mine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    goToRow(c.row);
    press(p->BitBtn13);  // Modify
    type(c.box, c.typed);
    elsewhere("Orchard_M", c.other);
    // Taken after the other copy's change, so the check after the message proves the page wrote
    // nothing over it.
    const QString theirs = link(c.rowid);
    const int listedBefore = listed();
    {
      ScriptedDialogs d;
      if (c.by == By::ChosenFile) d.pick("/y/new.bmp");
      d.answer(mbOK);
      switch (c.by) {
        case By::Validation: press(p->BitBtn27); break;
        case By::ChosenFile: press(p->BitBtn29); break;
        // 1 - row is the other of the first two rows: 0 goes to 1 and 1 to 0.
        case By::AnotherLink: clickRow(1 - c.row); break;
        case By::AllLinks: chooseMode(1); break;
      }
      ASSERT_EQ(d.messages().size(), 1u);
      EXPECT_EQ(d.lastMessage().kind, MsgKind::Error);
      // Each line of told names a field with its old and new values, for example - Title :
      // "second" → "Second".
      EXPECT_TRUE(d.lastMessage().text.startsWith(changedElsewhereText(c.told, kind())))
          << d.lastMessage().text.toStdString();
    }
    EXPECT_EQ(link(c.rowid), theirs);
    // Still modifying the same link, in the same list.
    QCoreApplication::processEvents();
    expectState(State::Modifying);
    EXPECT_EQ(p->DBGrid3->currentIndex().row(), c.row);
    EXPECT_EQ(listed(), listedBefore);
    // Even when the move was to all-links mode, the page stays on item 0 with the same list.
    EXPECT_EQ(p->RadioGroup2->itemIndex(), 0);
    EXPECT_EQ(QStringList({p->DBEdit1->text(), p->DBEdit2->text(), p->DBEdit3->text(),
                           p->DBEdit4->text()}),
              c.boxesAfterTold);

    // The second write stores the typed box with the other copy's values for the rest, as
    // storedAtLast gives.
    press(p->BitBtn27);
    expectState(State::Browsing);
    EXPECT_EQ(link(c.rowid), c.storedAtLast);
    // Section 3 of the stored line is the title, such as "renamed".
    EXPECT_EQ(p->DBText8->text(), c.storedAtLast.section('|', 3, 3));
  }
  // The breed-2 link was never touched by any case.
  EXPECT_EQ(stored().size(), 3);
  EXPECT_EQ(stored().last(), "2|jpg|/x/other.jpg|other|");
}

// Another copy deletes the link being modified: told in the language in
// force, the link is not written back, and the page goes on with the links
// that are left.
TEST_P(Multimedia, LinkDeletedByAnotherCopyWhileModifiedIsNotWrittenBack) {
  openWith({{1, "jpg", "/x/one.jpg", "first", ""},
            {1, "jpg", "/x/two.jpg", "second", ""},
            {1, "jpg", "/x/three.jpg", "third", ""},
            {1, "jpg", "/x/four.jpg", "fourth", ""},
            {2, "jpg", "/x/other.jpg", "other", ""}});
  MultimediaPage* p = page();
  enum class By { Validation, ChosenFile, AnotherLink };
  struct Case {
    char language;
    By by;
    int rowid;
    QStringList titlesLeft;  // the breed's links, as listed
  };
  // Each case deletes the link then at row 0: rowid 1, then 2, then 3, so the titles left shrink
  // from three to one.
  const Case cases[] = {
      {'F', By::Validation, 1, {"second", "third", "fourth"}},
      {'E', By::ChosenFile, 2, {"third", "fourth"}},
      {'E', By::AnotherLink, 3, {"fourth"}},
  };
  const QString told[] = {
      QString::fromUtf8("Une autre copie du programme a supprimé cet enregistrement pendant que "
                        "vous le modifiiez.\nVos modifications n'ont pas été enregistrées."),
      "Another copy of the program deleted this record while you were editing it.\nYour changes "
      "were not stored."};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rowid);
    Language = c.language;
    goToRow(0);
    // Confirms row 0 shows the rowid about to be deleted, which holds only if the earlier cases
    // left the list as titlesLeft says.
    ASSERT_EQ(p->DBText8->text(), rows(QStringLiteral("select Title from Orchard_M where rowid = %1")
                                           .arg(c.rowid)).value(0));
    press(p->BitBtn13);
    type(p->DBEdit3, "gone");
    elsewhere("Orchard_M", QStringLiteral("DELETE FROM MULTIMED WHERE rowid = %1").arg(c.rowid));
    {
      ScriptedDialogs d;
      if (c.by == By::ChosenFile) d.pick("/y/new.jpg");
      d.answer(mbOK);
      switch (c.by) {
        case By::Validation: press(p->BitBtn27); break;
        case By::ChosenFile: press(p->BitBtn29); break;
        case By::AnotherLink: clickRow(1); break;
      }
      ASSERT_EQ(d.messages().size(), 1u);
      EXPECT_EQ(d.lastMessage().text, asToldOn(kind(), told[c.language == 'F' ? 0 : 1]));
    }
    QCoreApplication::processEvents();
    // Neither the deleted row, nor a row with the typed title "gone", nor one with the picked file
    // exists: the modification was not written back anywhere.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from Orchard_M where rowid = %1 or Title = "
                                  "'gone' or File_name = '/y/new.jpg'").arg(c.rowid)),
              QStringList{"0"});
    // What is stored is breed 2's link plus the breed-1 links still listed.
    EXPECT_EQ(stored().size(), 1 + c.titlesLeft.size());
    EXPECT_EQ(DM->Table4->state(), DataSetState::Browse);
    EXPECT_EQ(listed(), c.titlesLeft.size());
    QStringList titles;
    for (int r = 0; r < listed(); ++r)
      titles << p->DBGrid3->model()->data(p->DBGrid3->model()->index(r, 3)).toString();
    EXPECT_EQ(titles, c.titlesLeft);
    // The page shows a link that exists, with its stored values.
    const int at = p->DBGrid3->currentIndex().row();
    ASSERT_GE(at, 0);
    EXPECT_EQ(p->DBText8->text(), c.titlesLeft.value(at));
    EXPECT_EQ(p->DBEdit3->text(), c.titlesLeft.value(at));
    // Validation and a chosen file end the modification; a click on
    // another link may leave it open, as it does without a deletion.
    if (c.by == By::AnotherLink && state() == State::Modifying) press(p->BitBtn27);
    expectState(State::Browsing);
    EXPECT_EQ(stored().size(), 1 + c.titlesLeft.size());
  }
  Language = 'E';
  // After the three cases only breed 1's fourth link and breed 2's link remain.
  EXPECT_EQ(stored(), QStringList({"1|jpg|/x/four.jpg|fourth|", "2|jpg|/x/other.jpg|other|"}));
}

TEST_F(MultimediaFiles, TextsAndMessagesInBothLanguages) {
  // Triggers go into the links file before the page opens it, so the refusal is there from the
  // start.
  addRefusals(data + "Orchard_M.db");
  openWith({{1, "jpg", "/x/one.jpg", "kept", ""}, {99, "jpg", "/x/lost.jpg", "lost", ""}});
  MultimediaPage* p = page();
  struct Texts {
    char language;
    QStringList columns, items, labels, buttons, hints;
    QString confirm, deleteError, dialogTitle, lost, noBreed;
  };
  const Texts languages[] = {
      {'E',
       {"Breed id", "Form", "File name", "Title", "Note"},
       {"Show multimedia only for selected breed", "Show all multimedia in the database"},
       {"Form (jpg, bmp...)", "File name", "Title", "Note", "Breed"},
       {"Modify", "Delete", "Create"},
       {"Modify selected multimedia", "Delete selected multimedia", "Add a new multimedia",
        "Write above data", "Cancel multimedia creation", "Choose a multimedia file"},
       "The currently selected record will be destroyed\nALL DATA WILL DEFINITELY BE LOST.\n\n"
       "                        Proceed ?",
       "Post Error, delete multimedia", "Choose the multimedia file",
       "Person id  N°  99 not found anymore in the database",
       "No breed is shown: the new multimedia cannot be written.\nChoose a breed first."},
      {'F',
       {"Id personne", "Type", "Fichier", "Titre", "Note"},
       {"Multimédia pour la personne séléctionnée seulement",
        "Voir tous les multimédia de la base de données"},
       {"Type (jpg, bmp...)", "Fichier", "Titre", "Note", "Personne"},
       {"Modifier", "Détruire", "Créer"},
       {"Modifier le multimédia selectionné", "Détruire le multimédia selectionné",
        "Ajouter un nouveau multimédia", "Ecrire les données ci-dessus",
        "Annuler la création d'un multimédia", "Choisir un fichier multimédia"},
       "L'element selectionné va etre supprimé\nLes données correspondantes seront "
       "definitivement perdues\n\nContinuer ?",
       "Erreur Post, suppression multimedia", "Choix du fichier multimedia",
       "La personne N°  99 n'a pas été trouvée dans la base de données",
       "Aucune personne n'est affichée : le nouveau multimédia ne peut être écrit.\nChoisir "
       "d'abord une personne."},
  };
  for (const Texts& t : languages) {
    SCOPED_TRACE(t.language);
    Language = t.language;
    // ApplyLanguage is called after each language switch so the headers, items, labels, buttons
    // and hints are read in the new language.
    Form1->ApplyLanguage();
    QStringList columns;
    for (int i = 0; i < p->DBGrid3->gridColumnCount(); ++i)
      columns << p->DBGrid3->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(columns, t.columns);
    EXPECT_EQ(QStringList({p->RadioGroup2->item(0)->text(), p->RadioGroup2->item(1)->text()}),
              t.items);
    EXPECT_EQ(QStringList({p->Label77->text(), p->Label78->text(), p->Label79->text(),
                           p->Label80->text(), p->Label87->text()}),
              t.labels);
    EXPECT_EQ(QStringList({p->BitBtn13->text(), p->BitBtn14->text(), p->BitBtn15->text()}),
              t.buttons);
    EXPECT_EQ(QStringList({p->BitBtn13->toolTip(), p->BitBtn14->toolTip(),
                           p->BitBtn15->toolTip(), p->BitBtn27->toolTip(),
                           p->BitBtn28->toolTip(), p->BitBtn29->toolTip()}),
              t.hints);

    // Delete refused by the table: the question, then the error.
    chooseMode(0);
    clickRow(0);
    {
      ScriptedDialogs d;
      // Answers are taken in order: Yes to the question, then OK to the error the refused delete
      // brings.
      d.answer(mbYes).answer(mbOK);
      press(p->BitBtn14);
      ASSERT_EQ(d.messages().size(), 2u);
      // The question names the link after its own text.
      EXPECT_EQ(d.messages()[0].text, t.confirm + "\n\nkept\n/x/one.jpg");
      EXPECT_EQ(d.messages()[1].kind, MsgKind::Plain);
      EXPECT_EQ(d.messages()[1].text, t.deleteError);
    }
    // The trigger refused the delete, so both links remain for the next language.
    EXPECT_EQ(stored().size(), 2);

    // Modify and an empty pick serve only to read the dialog's title; BitBtn27 then ends the
    // modification without a change.
    press(p->BitBtn13);
    {
      ScriptedDialogs d;
      d.pick("");
      press(p->BitBtn29);
      EXPECT_EQ(d.state().fileDialogs.back().title, t.dialogTitle);
    }
    press(p->BitBtn27);

    chooseMode(1);
    {
      ScriptedDialogs d;
      d.answer(mbOK);
      clickRow(1);
      ASSERT_EQ(d.messages().size(), 1u);
      EXPECT_EQ(d.lastMessage().text, t.lost);
    }
    // The vanished breed named nothing: a new link has no breed to go to.
    press(p->BitBtn15);
    {
      ScriptedDialogs d;
      d.answer(mbOK);
      press(p->BitBtn27);
      ASSERT_EQ(d.messages().size(), 1u);
      EXPECT_EQ(d.lastMessage().text, t.noBreed);
    }
    press(p->BitBtn28);
  }
}

}  // namespace
}  // namespace vdl::test
