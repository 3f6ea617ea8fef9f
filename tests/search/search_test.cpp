// The <SEEK> tab through the real main window: what the boxes find, in
// which order, what a clicked hit does, and what leaving the tab shows.
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include <QProcess>

#include "dbcontrols/dbcontrols.h"
#include "platform/controls.h"
#include "reports/preview.h"
#include "search/search_page.h"
#include "store/breeds.h"
#include "store/notifier.h"
#include "views/fs2.h"
#include "views/pedigree_page.h"
#include "views/persons_page.h"
#include "tests/views/views_fixture.h"

namespace vdl::test {
namespace {

// Fixture of 11 breeds in one family range, the seek tab in front; the helpers type into the boxes
// by object name, press search, and read the hits back as ids in the grid's order.
class SeekOf : public OpenDatabase {
 protected:
  void SetUp() override {
    OpenDatabase::SetUp();
    // The family values 11 to 20 lie inside the default family range of 0 to 999999; Ambrosia's is
    // nulled below, since a null Famc satisfies no between condition in SQL.
    open(
        {
            {1, "Golden Delicious", "GOLDEN", "H", 20, 0, 0, "1914", "USA", "", "yellow"},
            {2, "Golden Russet", "GOLDEN", "H", 11, 0, 0, "1870", "USA", "", "russet"},
            {3, "Gala", "GALA", "H", 12, 0, 0, "1965", "New Zealand", "", "red", "gala.jpg"},
            {4, "Jazz", "JAZZ", "H", 13, 3, 0, "1985", "New Zealand", "", "red"},
            {5, "Pink Lady", "CRIPPS", "P", 14, 0, 0, "1973", "Australia", "", "pink"},
            {6, "Honeycrisp", "HONEYCRISP", "H", 15, 0, 0, "1991", "USA", "", "red"},
            {7, "Cosmic Crisp", "WA 38", "S", 16, 6, 0, "1997", "USA", "", "red"},
            {8, "Ambrosia", "AMBROSIA", "H", 0, 0, 0, "1990", "Canada", "", "red"},
            {9, "Reinette d'Été", "REINETTE", "S", 17, 0, 0, "1990", "France", "", "green"},
            {10, "50% Pollen; test", "ODD", "P", 18, 0, 0, "1999", "France", "", "red"},
            {11, "Élise", "ÉLISE", "H", 19, 0, 0, "1995", "France", "", "red"},
        },
        {{16, 6, 0}});
    // Ambrosia came without a family.
    exec("update Orchard_P set Famc = null where Person_id = 8");
    Form1->PageControl1->setCurrentWidget(Form1->_seek);
  }

  SeekPage* page() { return Form1->seekPage; }
  DBGrid* grid() { return page()->DBGrid1; }
  // nullptr when the page holds no line edit of that object name.
  QLineEdit* box(const char* name) { return page()->findChild<QLineEdit*>(name); }

  // Types the boxes as given (the others keep what they hold) and presses
  // the search button.
  void search(const std::vector<std::pair<const char*, QString>>& boxes = {}) {
    for (const auto& [name, value] : boxes) {
      QLineEdit* e = box(name);
      ASSERT_TRUE(e) << name;
      e->setText(value);
    }
    // BitBtn5 runs the search.
    QTest::mouseClick(page()->BitBtn5, Qt::LeftButton);
  }

  // The ids the result grid lists, in its order.
  std::vector<int> hits() {
    std::vector<int> ids;
    Query* q = DM->Query1;
    const int col = q->fieldIndex("Person_id");
    // Reads the ids from Query1 row by row for as many rows as the grid's model shows, so grid and
    // query rows must line up.
    for (int r = 0; r < grid()->model()->rowCount(); ++r) ids.push_back(q->cell(r, col).toInt());
    return ids;
  }

  void clickRow(int row) {
    // Clicks the centre of the row's cell in column 1.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                      grid()->visualRect(grid()->model()->index(row, 1)).center());
  }

  void rightClickTitle(const QString& field) {
    QHeaderView* h = grid()->horizontalHeader();
    const int col = grid()->columnOfField(field);
    // Right-clicks 5 pixels inside the column's header section, halfway down the header.
    QTest::mouseClick(h->viewport(), Qt::RightButton, {},
                      QPoint(h->sectionViewportPosition(col) + 5, h->height() / 2));
  }

  int rowOf(int id) {
    const auto ids = hits();
    // The hit's row, or the number of hits when the id is not among them.
    return int(std::find(ids.begin(), ids.end(), id) - ids.begin());
  }
};
using Seek = OnBothKinds<SeekOf>;
INSTANTIATE_TEST_SUITE_P(Kinds, Seek, BothKinds(), KindName);

// The default id range; the trailing space lets further conditions follow with "and".
const QString kRanges = "where Person_id between :param0_a and :param0_b ";
const QString kFamilies = "famc between :param16_a and :param16_b ";

TEST_P(Seek, BoxesBecomeBoundConditionsInTheirFixedOrder) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, QString>> boxes;
    QString condition;
    std::vector<int> ids;  // in designator, breed name order
  };
  // Ordered by designator, then name: CRIPPS, GALA, GOLDEN (Golden Delicious, Golden Russet),
  // HONEYCRISP, JAZZ, ODD, REINETTE, WA 38, then ÉLISE last; Ambrosia, with no family, is missing.
  const std::vector<int> allWithFamily = {5, 3, 1, 2, 6, 4, 10, 9, 7, 11};
  const Case cases[] = {
      {"default ranges only: breeds without a family are never found",
       {},
       kRanges + "and " + kFamilies,
       allWithFamily},
      {"a breed name is matched as typed, wildcards and all",
       {{"Edit_1", "Golden%"}},
       kRanges + "and given like :param1 and " + kFamilies,
       {1, 2}},
      {"letter case is ignored, accented letters included; '_' is one character",
       {{"Edit_1", "reinette d'_té"}},
       kRanges + "and given like :param1 and " + kFamilies,
       {9}},
      {"a quote, a percent sign and a semicolon are characters to match",
       {{"Edit_1", "50% Pollen; test"}},
       kRanges + "and given like :param1 and " + kFamilies,
       {10}},
      {"what looks like SQL in a box is only text",
       {{"Edit_1", "x' or 1=1; drop table Orchard_P; --"}},
       kRanges + "and given like :param1 and " + kFamilies,
       {}},
      {"an argument after the family range comes after it",
       {{"Edit_1", "G%"}, {"Edit_22", "%.JPG"}},
       kRanges + "and given like :param1 and " + kFamilies + "and file_objet like :param22",
       {3}},
      {"a negative family bound switches the family range off",
       {{"Edit_16_a", "-1"}},
       kRanges,
       {8, 5, 3, 1, 2, 6, 4, 10, 9, 7, 11}},
      {"text that is not a number reads as 0",
       {{"Edit_0_a", ""}, {"Edit_0_b", "five"}},
       kRanges + "and " + kFamilies,
       {}},
      {"a breed id range",
       {{"Edit_0_a", "3"}, {"Edit_0_b", "5"}},
       kRanges + "and " + kFamilies,
       {5, 3, 4}},
      {"country, decade and fruit colour together",
       {{"Edit_8", "usa"}, {"Edit_7", "199_"}, {"Edit_10", "red"}},
       kRanges + "and birth_date like :param7 and birth_place like :param8 and death_place like "
                 ":param10 and " + kFamilies,
       {6, 7}},
      {"the end of a word", {{"Edit_1", "%crisp"}}, kRanges + "and given like :param1 and " + kFamilies,
       {6, 7}},
      {"both ranges off and no argument: no condition, no beep",
       {{"Edit_0_b", "-5"}, {"Edit_16_b", "-5"}},
       "",
       {8, 5, 3, 1, 2, 6, 4, 10, 9, 7, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // BitBtn6 puts every box back to its default before each case, so cases do not add up.
    QTest::mouseClick(page()->BitBtn6, Qt::LeftButton);
    ScriptedDialogs d;
    search(c.boxes);
    const QStringList sql = DM->Query1->sql();
    ASSERT_EQ(sql.size(), 3);
    EXPECT_EQ(sql[0], "select * from \"Orchard_P\"");
    // Compared as std::string, so a failure prints both conditions as text.
    EXPECT_EQ(sql[1].toStdString(), c.condition.toStdString());
    EXPECT_EQ(sql[2], "order by Surname, Given");
    EXPECT_EQ(hits(), c.ids);
    EXPECT_EQ(page()->Label49->text(), QString::number(c.ids.size()));
    // One beep per search with a condition, none when the condition is empty.
    EXPECT_EQ(d.state().beeps, c.condition.isEmpty() ? 0 : 1);
    EXPECT_TRUE(d.messages().empty());
  }
  // Every value reached the statement as a parameter: the table is whole.
  EXPECT_EQ(rows("select count(*) from Orchard_P"), QStringList{"11"});
}

TEST_P(Seek, HitsFollowTheThirdColumnAndARightClickedTitle) {
  QHeaderView* h = grid()->horizontalHeader();
  const int sex = grid()->columnOfField("Sex");
  // The user drags the Sex column into third place.
  h->moveSection(h->visualIndex(sex), 2);
  search({{"Edit_8", "USA"}});
  EXPECT_EQ(DM->Query1->sql().last(), "order by Sex, Surname, Given");
  // The USA hits by Sex: H for Golden Delicious (1), Golden Russet (2) and Honeycrisp (6), then S
  // for Cosmic Crisp (7).
  EXPECT_EQ(hits(), (std::vector<int>{1, 2, 6, 7}));
  for (int i = 0; i < grid()->gridColumnCount(); ++i)
    EXPECT_EQ(grid()->titleColor(i), i == sex ? QColor(Qt::green) : buttonFace()) << i;

  // A right click on a title orders the last search's hits by that column,
  // whatever the boxes hold now.
  box("Edit_8")->setText("France");
  ScriptedDialogs d;
  rightClickTitle("Famc");
  EXPECT_EQ(DM->Query1->sql().last(), "order by Famc, Surname, Given");
  // By family: Golden Russet 11, Honeycrisp 15, Cosmic Crisp 16, Golden Delicious 20.
  EXPECT_EQ(hits(), (std::vector<int>{2, 6, 7, 1}));
  EXPECT_EQ(page()->Label49->text(), "4");
  const int famc = grid()->columnOfField("Famc");
  for (int i = 0; i < grid()->gridColumnCount(); ++i)
    EXPECT_EQ(grid()->titleColor(i), i == famc ? QColor(Qt::green) : buttonFace()) << i;
  rightClickTitle("Given");
  // Given is not repeated as a tiebreak: Cosmic Crisp, Golden Delicious, Golden Russet,
  // Honeycrisp.
  EXPECT_EQ(DM->Query1->sql().last(), "order by Given, Surname");
  EXPECT_EQ(hits(), (std::vector<int>{7, 1, 2, 6}));
  rightClickTitle("Person_id");
  // Person_id orders alone, with no tiebreak.
  EXPECT_EQ(DM->Query1->sql().last(), "order by Person_id");

  // The indicator column's title orders nothing.
  QTest::mouseClick(grid(), Qt::RightButton, {}, QPoint(grid()->frameWidth() + 3, 8));
  EXPECT_EQ(DM->Query1->sql().last(), "order by Person_id");
  EXPECT_TRUE(d.messages().empty());
}

TEST_P(Seek, ClickedHitIsEchoedAndItsPedigreeShown) {
  select(3);
  // Gala is shown first, so the change to the hit can be seen.
  ASSERT_EQ(text("Label43"), "Gala   GALA");
  search({{"Edit_8", "usa"}});
  clickRow(rowOf(7));
  const std::pair<const char*, const char*> echoes[] = {
      {"Label50", "Cosmic Crisp"}, {"Label51", "WA 38"}, {"Label55", "S"}, {"Label56", "1997"},
      {"Label57", "USA"},          {"Label59", "red"},   {"Label71", ""},  {"Label90", "7"},
      {"Label110", "16"}};
  for (const auto& [name, value] : echoes) EXPECT_EQ(text(name), value) << name;
  EXPECT_EQ(SearchHitId, 7);
  EXPECT_EQ(CurrentPersonId, 7);
  EXPECT_EQ(DM->Query4->fieldByName("Person_id").asInteger(), 7) << "selected in the breed lists";
  // The pedigree shows the hit at once, and the other tabs find it there.
  EXPECT_EQ(text("Label43"), "Cosmic Crisp   WA 38");
  // Label37 names the hit's parent from its family 16, whose pollen breed is 6, Honeycrisp.
  EXPECT_EQ(text("Label37"), "Honeycrisp   HONEYCRISP");
  Form1->PageControl1->setCurrentWidget(Form1->_persons);
  EXPECT_EQ(text("Label43"), "Cosmic Crisp   WA 38");
  Form1->PageControl1->setCurrentWidget(Form1->_pedigree);
  EXPECT_EQ(text("Label43"), "Cosmic Crisp   WA 38");

  // Back on the tab: the boxes keep their texts, the results and echoes are gone.
  Form1->PageControl1->setCurrentWidget(Form1->_seek);
  EXPECT_EQ(box("Edit_8")->text(), "usa");
  EXPECT_EQ(page()->Label49->text(), "");
  EXPECT_EQ(grid()->dataSource(), nullptr);
  EXPECT_EQ(grid()->model()->rowCount(), 0);
  EXPECT_EQ(text("Label50"), "");
  EXPECT_EQ(text("Label90"), "");
  // A click on the empty grid does nothing.
  select(3);
  // A click on the emptied grid must leave the selected breed 3 alone.
  QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, QPoint(30, 10));
  EXPECT_EQ(CurrentPersonId, 3);
}

// The result grid, its counter and its report show the last search until
// another search runs, whatever reads breeds meanwhile.
TEST_P(Seek, ResultsStayWhileOtherWindowsReadBreeds) {
  // The breed window left open on Cosmic Crisp, whose pollen parent it names.
  select(7);
  Form1->PageControl1->setCurrentWidget(Form1->_persons);
  // BitBtn2 on the breeds tab opens the breed window on Cosmic Crisp.
  QTest::mouseClick(Form1->personsPage->BitBtn2, Qt::LeftButton);
  ASSERT_TRUE(Form3->isVisible());
  Form1->PageControl1->setCurrentWidget(Form1->_seek);
  // "%" matches every name; 10 hits, since Ambrosia has no family.
  search({{"Edit_1", "%"}});
  const std::vector<int> found = hits();
  ASSERT_EQ(found.size(), 10u);
  auto expectResults = [&](const char* after) {
    EXPECT_EQ(hits(), found) << after;
    EXPECT_EQ(grid()->model()->rowCount(), 10) << after;
    EXPECT_EQ(page()->Label49->text(), "10") << after;
  };
  const struct {
    const char* what;
    std::function<void()> act;
  } lookups[] = {
      {"Validation in the breed window, which refreshes the pedigree",
       [&] {
         QTest::mouseClick(Form3->BitBtn1, Qt::LeftButton);
         ASSERT_FALSE(Form3->isVisible());
       }},
      {"a hit clicked, its pedigree shown", [&] { clickRow(rowOf(4)); }},
      {"another copy's change shown", [&] { emit notifier().breedsChangedElsewhere(); }},
      {"the breed window opened again, naming the parents",
       [&] {
         Form3->show();
         Form3->hide();
       }},
  };
  for (const auto& l : lookups) {
    l.act();
    // Runs queued events, so reactions to each action happen before the check.
    QCoreApplication::processEvents();
    expectResults(l.what);
  }
  // The last action that moved the pedigree was the click on Jazz, id 4.
  EXPECT_EQ(text("Label43"), "Jazz   JAZZ");

  // The report prints the ten hits.
  ScriptedDialogs d;
  QTest::mouseClick(page()->BitBtn1, Qt::LeftButton);
  ReportPreview* preview = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<ReportPreview*>(w); p && p->isVisible()) preview = p;
  ASSERT_TRUE(preview);
  const QString pdf = data + "hits.pdf";
  d.pick(pdf);
  QTest::mouseClick(preview->pdfButton, Qt::LeftButton);
  QTest::mouseClick(preview->closeButton, Qt::LeftButton);
  QProcess text;
  text.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(text.waitForFinished(20000));
  const QString printed = QString::fromUtf8(text.readAllStandardOutput());
  // The rows by their designators (the variety column cuts long names).
  const std::pair<const char*, int> designators[] = {
      {"GOLDEN", 2}, {"GALA", 1},     {"JAZZ", 1}, {"CRIPPS", 1}, {"HONEYCR", 1},
      {"WA 38", 1},  {"REINETTE", 1}, {"ODD", 1},  {"ÉLISE", 1},  {"AMBROSIA", 0}};
  // Counting a prefix such as HONEYCR finds the designator whether or not its column cuts it;
  // AMBROSIA was not a hit and must not print.
  for (const auto& [designator, rows] : designators)
    EXPECT_EQ(printed.count(QString::fromUtf8(designator)), rows) << designator;
}

TEST_P(Seek, HitThatVanishedWarnsInTheUsersLanguage) {
  for (const char language : {'E', 'F'}) {
    SCOPED_TRACE(language);
    Language = language;
    search({{"Edit_0_a", "0"}, {"Edit_8", "%"}});
    // A different breed is deleted in each round, so the second round's id still exists when its
    // search runs.
    const int id = language == 'E' ? 9 : 11;
    const int row = rowOf(id);
    // The breed is deleted from the breed list while the hits still show it.
    ASSERT_TRUE(DM->Query4->locate("Person_id", id, true));
    ASSERT_TRUE(DeleteSelectedBreed(*DM));
    ASSERT_TRUE(DM->Query4->locate("Person_id", 1, true));
    ScriptedDialogs d;
    d.answer(mbOK);
    clickRow(row);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Warning);
    EXPECT_EQ(d.lastMessage().text,
              language == 'E'
                  ? QString("Person id  N°  %1 not found anymore in the database").arg(id)
                  : QString("La personne N°  %1 n'a pas été trouvée dans la base de données").arg(id));
    EXPECT_EQ(DM->Query4->fieldByName("Person_id").asInteger(), 1) << "the selection stays";
  }
}

TEST_P(Seek, EmptyArgumentsShrinkAndWiden) {
  // The first search sets four boxes; the second empties only Edit_22, which drops its condition
  // while the others stay: G% from id 2 with family at most 15 leaves Golden Russet (11) and Gala
  // (12).
  search({{"Edit_1", "G%"}, {"Edit_0_a", "2"}, {"Edit_16_b", "15"}, {"Edit_22", "x"}});
  search({{"Edit_22", ""}});
  const int found = int(hits().size());
  ASSERT_EQ(found, 2);
  // BitBtn6 empties the argument boxes and puts both ranges back to 0 and 999999 without touching
  // the results.
  QTest::mouseClick(page()->BitBtn6, Qt::LeftButton);
  for (int i = 1; i <= 22; ++i)
    EXPECT_EQ(box(qPrintable(QString("Edit_%1").arg(i)))->text(), "") << i;
  EXPECT_EQ(box("Edit_0_a")->text(), "0");
  EXPECT_EQ(box("Edit_0_b")->text(), "999999");
  EXPECT_EQ(box("Edit_16_a")->text(), "0");
  EXPECT_EQ(box("Edit_16_b")->text(), "999999");
  EXPECT_EQ(int(hits().size()), found) << "the results stay";
  EXPECT_EQ(page()->Label49->text(), "2");

  QHeaderView* h = grid()->horizontalHeader();
  std::vector<int> before;
  for (int i = 0; i < grid()->gridColumnCount(); ++i) before.push_back(grid()->columnWidth(i));
  // BitBtn9 narrows every column to 35, hides Note, Father_id and Mother_id, and gives way to
  // BitBtn38, which widens them again.
  QTest::mouseClick(page()->BitBtn9, Qt::LeftButton);
  EXPECT_FALSE(page()->BitBtn9->isVisible());
  EXPECT_TRUE(page()->BitBtn38->isVisible());
  for (int i = 0; i < grid()->gridColumnCount(); ++i) {
    const QString f = grid()->gridColumn(i).field;
    if (f == "Note" || f == "Father_id" || f == "Mother_id")
      EXPECT_TRUE(grid()->isColumnHidden(i)) << f.toStdString();
    else
      EXPECT_EQ(grid()->columnWidth(i), 35) << f.toStdString();
  }
  // A column dragged elsewhere while narrow gets its own width back.
  h->moveSection(h->visualIndex(grid()->columnOfField("Description")), 0);
  QTest::mouseClick(page()->BitBtn38, Qt::LeftButton);
  EXPECT_TRUE(page()->BitBtn9->isVisible());
  EXPECT_FALSE(page()->BitBtn38->isVisible());
  for (int i = 0; i < grid()->gridColumnCount(); ++i)
    if (!grid()->isColumnHidden(i)) {
      // Widths are compared by logical column, so the moved Description column must get its own
      // width back, not the one of the place it was dragged to.
      EXPECT_EQ(grid()->columnWidth(i), before[i]) << i;
    }
}

TEST_P(Seek, ClosingTheDatabaseEmptiesThePage) {
  search({{"Edit_1", "Gala"}});
  clickRow(0);
  ASSERT_EQ(text("Label50"), "Gala");
  // ToolButton20 closes the database.
  QTest::mouseClick(Form1->ToolButton20, Qt::LeftButton);
  EXPECT_EQ(page()->Label72->text(), "No database opened");
  EXPECT_EQ(page()->Label49->text(), "");
  EXPECT_EQ(grid()->dataSource(), nullptr);
  EXPECT_EQ(text("Label50"), "");
  EXPECT_EQ(text("Label110"), "");
  EXPECT_FALSE(page()->BitBtn5->isEnabled());
  // The typed boxes stay after the database closes.
  EXPECT_EQ(box("Edit_1")->text(), "Gala") << "the boxes outlive the database";
}

TEST_P(Seek, FrenchTexts) {
  Language = 'F';
  Form1->ApplyLanguage();
  const std::pair<const char*, const char*> labels[] = {
      {"Label1", "Prénom"},
      {"Label2", "Nom"},
      {"Label14", "Date de décés"},
      {"Label127", "Fichier"},
      {"Label88", "ID personne de "},
      {"Label109", "à"},
      {"Label72", "Enregistrements : "},
      {"Label73", "JOKERS :    %   = n'importe quel nombre de caractères (au moins 1)"},
      {"Label74", " _   =  n'importe quel caractère"}};
  for (const auto& [name, value] : labels) EXPECT_EQ(text(name), QString(value)) << name;
  EXPECT_EQ(box("Edit_0_b")->toolTip(), "Entrez votre argument de recherche (Valeur numérique)");
  EXPECT_EQ(grid()->gridColumn(grid()->columnOfField("Famc")).title, "Famille");
  EXPECT_EQ(page()->BitBtn5->toolTip(), "Lancer la recherche");
  // Back to English for the tests that follow, with a check that the labels follow.
  Language = 'E';
  Form1->ApplyLanguage();
  EXPECT_EQ(text("Label1"), "Variety");
  EXPECT_EQ(text("Label72"), "Records found : ");
  EXPECT_EQ(grid()->gridColumn(grid()->columnOfField("Famc")).title, "Family");
}

}  // namespace
}  // namespace vdl::test
