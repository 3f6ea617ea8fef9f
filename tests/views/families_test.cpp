// The Families tab and the family list window through the real main window.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTextCursor>
#include <QPushButton>

#include "dbcontrols/dbcontrols.h"
#include "dbcontrols/dbnavigator.h"
#include "store/families.h"
#include "views/families_page.h"
#include "views/fs6.h"
#include "views/pedigree_page.h"
#include "tests/support/recording_work.h"
#include "tests/exchange/qstring_print.h"
#include "tests/views/views_fixture.h"

namespace vdl::test {
namespace {

struct Event {
  int owner;
  QString type;
  int spouse;
};

class FamiliesOf : public OpenDatabase {
 protected:
  void TearDown() override {
    for (const auto& p : seam::state().problems) ADD_FAILURE() << p.toStdString();
    OpenDatabase::TearDown();
  }

  // Events go straight into their table before the database is opened.
  void openWith(const std::vector<Breed>& breeds,
                const std::vector<std::tuple<int, int, int>>& families,
                const std::vector<Event>& events = {}) {
    {
      Table e("E");
      e.setDatabaseName(data);
      e.setTableName("Orchard_E");
      e.open();
      for (const Event& ev : events) {
        e.append();
        e.fieldByName("Person_id").setAsInteger(ev.owner);
        e.fieldByName("Event").setAsString(ev.type);
        e.fieldByName("Spouse").setAsInteger(ev.spouse);
        e.post();
      }
    }
    open(breeds, families);
  }

  FamiliesPage* page() { return Form1->familiesPage; }
  void showTab() { Form1->PageControl1->setCurrentWidget(Form1->_families); }
  // A click on row `row` of the family list, as the user clicks.
  void clickFamily(int row) {
    DBGrid* list = page()->DBGrid2;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(row, 0)).center());
  }

  QStringList storedFamilyIds() { return rows("select Family_id from Orchard_F order by 1"); }

  // The texts of one column of a data-aware grid, top to bottom.
  static QStringList column(DBGrid* g, const char* field) {
    const int c = g->columnOfField(field);
    QStringList out;
    for (int r = 0; r < g->model()->rowCount(); ++r)
      out << g->model()->data(g->model()->index(r, c)).toString();
    return out;
  }

  // Presses Clean and answers the summary; returns its text.
  QString clean() {
    ScriptedDialogs d;
    d.answer(mbOK);
    QTest::mouseClick(page()->BitBtn35, Qt::LeftButton);
    EXPECT_EQ(d.messages().size(), 1u);
    if (d.messages().empty()) return {};
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Information);
    return d.lastMessage().text;
  }
};
using Families = OnBothKinds<FamiliesOf>;
INSTANTIATE_TEST_SUITE_P(Kinds, Families, BothKinds(), KindName);

// Breeds 1 to 4 are parents; 5 comes from the shared (0, 0) family 1 and 6
// from family 8.
const std::vector<Breed> kBreeds = {
    {1, "Gala", "royal", "S"}, {2, "Élise", "écu", "P"}, {3, "Fuji", "FJ", "S"},
    {4, "Reinette", "grise", "P"}, {5, "Wild", "WI", "H", 1}, {6, "Cross", "CR", "H", 8, 1, 4}};

// --------------------------------------------------------------- cleaning

TEST_P(Families, CleaningKeepsWhatBreedsOrMarriagesUseAndRemovesTheRest) {
  openWith(kBreeds,
           {{1, 0, 0},   // breed 5 comes from it
            {2, 1, 2},   // "Marriage" owned by the pollen parent, seed parent as spouse
            {3, 3, 4},   // its marriage is stored the other way round
            {4, 1, 3},   // nothing at all (two unused families in a row)
            {5, 2, 1},   // the French "Mariage"
            {6, 3, 2},   // an event between them, but not a marriage
            {8, 1, 4},   // breed 6 comes from it
            {7, 4, 1}},  // unused, and the last row of the table
           {{1, "Marriage", 2}, {4, "Marriage", 3}, {2, "Mariage", 1}, {3, "Birth", 2}});
  showTab();
  std::vector<QString> read, erased;
  QObject::connect(page()->Edit2, &QLineEdit::textChanged, [&](const QString& t) { read.push_back(t); });
  QObject::connect(page()->Edit6, &QLineEdit::textChanged, [&](const QString& t) { erased.push_back(t); });

  EXPECT_EQ(clean(), "Cleaning completed\n\n4 families kept.\n\n4 families removed.");

  EXPECT_EQ(storedFamilyIds(), QStringList({"1", "2", "5", "8"}));
  EXPECT_EQ(DM->Table2->recordCount(), 4);
  // Every family was examined once, and the counters end saying so; while
  // the pass runs they only ever count up.
  ASSERT_FALSE(read.empty());
  EXPECT_EQ(read.back(), "8");
  EXPECT_EQ(erased.back(), "4");
  for (size_t i = 1; i < read.size(); ++i) EXPECT_LE(read[i - 1].toInt(), read[i].toInt());
  // The list is back, the counters are gone, and the count line follows.
  EXPECT_TRUE(page()->DBGrid2->isVisible());
  EXPECT_TRUE(page()->DBGrid15->isVisible());
  EXPECT_TRUE(page()->DBMemo3->isVisible());
  EXPECT_FALSE(page()->Edit2->isVisible());
  EXPECT_FALSE(page()->Label125->isVisible());
  EXPECT_EQ(page()->Label126->text(), "4 families found.");
  EXPECT_EQ(page()->DBGrid2->model()->rowCount(), 4);
}

TEST_P(Families, CleaningWithNothingUnusedRemovesNothing) {
  openWith(kBreeds, {{1, 0, 0}, {8, 1, 4}, {2, 1, 2}}, {{1, "Marriage", 2}});
  showTab();
  const std::pair<char, QString> summaries[] = {
      {'E', "Cleaning completed\n\n3 families kept.\n\n0 families removed."},
      {'F', "Nettoyage terminé\n\n3 familles conservées.\n\n0 familles supprimées."}};
  for (const auto& [language, summary] : summaries) {
    Language = language;
    EXPECT_EQ(clean(), summary);
    EXPECT_EQ(storedFamilyIds(), QStringList({"1", "2", "8"}));
  }
}

TEST_P(Families, SharedFamilyOfUnknownParentsGoesWhenNoBreedUsesIt) {
  openWith({{1, "Gala", "royal", "S"}, {2, "Fuji", "FJ", "P", 2}}, {{1, 0, 0}, {2, 0, 0}});
  showTab();
  EXPECT_EQ(clean(), "Cleaning completed\n\n1 families kept.\n\n1 families removed.");
  EXPECT_EQ(storedFamilyIds(), QStringList({"2"}));
}

// The cleaning tells its work each family examined and the removals so
// far; a failure part way, or a stop asked for where allowed, removes no
// family, and a stop that is not allowed changes nothing of the pass.
TEST_P(Families, CleaningThatFailsOrStopsHalfwayRemovesNothing) {
  openWith(kBreeds, {{3, 3, 4}, {4, 1, 3}, {8, 1, 4}, {7, 4, 1}});
  const struct {
    const char* what;
    bool cancellable, fails;
    std::vector<qint64> examined, removed;
  } cases[] = {
      {"a failure at the second removal", false, true, {1, 2}, {1, 2}},
      {"a stop at the second family", true, false, {1, 2}, {1, 2}},
      {"a stop that the caller allows not", false, false, {1, 2, 3, 4}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingWork work(c.cancellable);
    work.onShow = [&](RecordingWork& w) {
      if (w.done() < 2) return;
      if (c.fails) throw EngineError("disk full");
      w.requestCancel();
    };
    FamilyCleaning done;
    if (c.fails) {
      EXPECT_THROW(CleanUnusedFamilies(*DM, work), EngineError);
    } else {
      done = CleanUnusedFamilies(*DM, work);
      EXPECT_EQ(done.cancelled, c.cancellable);
    }
    EXPECT_EQ(work.values(cleaning_counter::examined), c.examined);
    EXPECT_EQ(work.values(cleaning_counter::removed), c.removed);
    ASSERT_FALSE(work.shown.empty()) << "the cleaning told no phase";
    EXPECT_EQ(work.shown.front().steps, 4);
    if (c.examined.size() == 4) {
      EXPECT_EQ(done.removed, 3);
      EXPECT_EQ(done.kept, 1);
      EXPECT_EQ(storedFamilyIds(), QStringList({"8"}));
    } else {
      EXPECT_EQ(done.removed, 0);
      EXPECT_EQ(storedFamilyIds(), QStringList({"3", "4", "7", "8"}));
      // The families table shows every row again.
      EXPECT_EQ(DM->Table2->recordCount(), 4);
    }
  }
}

// While the cleaning or the family list runs, the windows repaint but a
// click takes no effect: the list window does not open in the middle of the
// cleaning, and its Close does not close it in the middle of its filling.
TEST_P(Families, ClicksDuringTheCleaningOrTheListDoNothing) {
  openWith(kBreeds, {{8, 1, 4}, {1, 0, 0}, {9, 99, 2}, {10, 3, 98}, {2, 1, 2}});
  showTab();
  int tried = 0;
  QObject::connect(page()->Edit2, &QLineEdit::textChanged, [&](const QString& t) {
    if (t != "1") return;
    ++tried;
    QTest::mouseClick(page()->BitBtn36, Qt::LeftButton);
  });
  clean();
  EXPECT_EQ(tried, 1);
  EXPECT_FALSE(Form7->isVisible());

  QObject::connect(Form7->ProgressBar2, &QProgressBar::valueChanged, [&](int v) {
    if (v != 50) return;
    ++tried;
    QTest::mouseClick(Form7->BitBtn2, Qt::LeftButton);
  });
  QTest::mouseClick(page()->BitBtn36, Qt::LeftButton);
  EXPECT_EQ(tried, 2);
  EXPECT_TRUE(Form7->isVisible());
  EXPECT_EQ(Form7->Label2->text(), "2 families.");
}

// ------------------------------------------------------------ the tab

TEST_P(Families, TabShowsTheFamilyOfTheSelectedBreed) {
  openWith(kBreeds, {{1, 0, 0}, {2, 1, 2}, {8, 1, 4}, {9, 99, 2}},
           {});
  select(6);
  showTab();
  EXPECT_TRUE(Form1->tabHighlighted(Form1->_families));
  EXPECT_EQ(page()->DBText5->text(), "8");
  EXPECT_EQ(page()->Label101->text(), "Gala   ROYAL");
  EXPECT_EQ(page()->Label102->text(), "Reinette   GRISE");
  EXPECT_EQ(page()->Label126->text(), "4 families found.");
  EXPECT_EQ(column(page()->DBGrid15, "Given"), QStringList({"Cross"}));
  // The pedigree's offspring list shows the same result.
  EXPECT_EQ(Form1->pedigreePage->DBGrid14->dataSource(), DM->DataSource8);
  EXPECT_EQ(column(Form1->pedigreePage->DBGrid14, "Given"), QStringList({"Cross"}));

  // A click on another family; a parent id that names no breed is blank and
  // only ASCII letters change case.
  clickFamily(3);
  EXPECT_EQ(page()->DBText5->text(), "9");
  EXPECT_EQ(page()->Label101->text(), "   ");
  EXPECT_EQ(page()->Label102->text(), "Élise   éCU");
  EXPECT_TRUE(column(page()->DBGrid15, "Given").isEmpty());

  // Keys move through the list and the details follow.
  DBGrid* list = page()->DBGrid2;
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(page()->DBText5->text(), "8");
  QTest::keyClick(list, Qt::Key_Up);
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(page()->DBText5->text(), "1");
  EXPECT_EQ(page()->Label101->text(), "   ");
  EXPECT_EQ(column(page()->DBGrid15, "Given"), QStringList({"Wild"}));

  // French count line.
  Language = 'F';
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(page()->Label126->text(), "4 familles trouvées.");
}

TEST_P(Families, NoteIsWrittenByPostOrByMovingOnAndDiscardedByCancel) {
  openWith(kBreeds, {{1, 0, 0}, {2, 1, 2}});
  select(5);
  showTab();
  DBNavigator* nav = page()->DBNavigator2;
  EXPECT_FALSE(nav->button(DBNavigator::nbPost)->isEnabled());
  auto note = [&](int id) {
    return rows(QStringLiteral("select Note from Orchard_F where Family_id = %1").arg(id)).value(0);
  };

  QTest::keyClicks(page()->DBMemo3, "early");
  ASSERT_TRUE(nav->button(DBNavigator::nbPost)->isEnabled());
  QTest::mouseClick(nav->button(DBNavigator::nbCancel), Qt::LeftButton);
  EXPECT_EQ(page()->DBMemo3->toPlainText(), "");
  EXPECT_EQ(note(1), "");

  QTest::keyClicks(page()->DBMemo3, "late");
  QTest::mouseClick(nav->button(DBNavigator::nbPost), Qt::LeftButton);
  EXPECT_EQ(note(1), "late");
  EXPECT_FALSE(nav->button(DBNavigator::nbPost)->isEnabled());

  page()->DBMemo3->moveCursor(QTextCursor::End);
  QTest::keyClicks(page()->DBMemo3, " frost");
  clickFamily(1);
  EXPECT_EQ(note(1), "late frost");
  EXPECT_EQ(page()->DBText5->text(), "2");

  // A note still being typed when the database closes is kept.
  QTest::keyClicks(page()->DBMemo3, "kept");
  QTest::mouseClick(Form1->ToolButton20, Qt::LeftButton);
  EXPECT_EQ(note(2), "kept");
  // Nothing of the closed database stays on the page.
  for (QLabel* l : {page()->Label101, page()->Label102, page()->Label126})
    EXPECT_EQ(l->text(), "") << l->objectName().toStdString();
}

// Another copy changes the family whose note is being typed. Whether the
// note is posted by its button or by moving to another family, the change
// is told with its field and values, nothing is written over it, and the
// typed note stays in the edit until the user posts again or cancels.
TEST_P(Families, AnotherCopysChangeToTheNoteBeingTypedIsToldNeverWrittenOver) {
  openWith(kBreeds, {{1, 0, 0}, {2, 1, 2}, {8, 1, 4}, {9, 3, 2}});
  showTab();
  DBNavigator* nav = page()->DBNavigator2;
  DBGrid* list = page()->DBGrid2;
  auto stored = [&](int id) {
    return rows(QStringLiteral("select Family_id, Husband_id, Wife_id, Note from Orchard_F "
                               "where Family_id = %1").arg(id)).value(0);
  };
  enum class Then { Post, Cancel };
  struct Case {
    const char* what;
    int row, family;
    const char* other;  // what the other copy commits
    QString told;       // the line naming the field
    bool byMovingOn;    // posted by a click on family 1 rather than by the button
    QString memoAfterTold;
    Then then;
    QString storedAtLast, pollenParentAtLast;
  };
  const Case cases[] = {
      {"its pollen parent changed", 1, 2, "UPDATE FAMILIES SET Husband_id = 3 WHERE Family_id = 2",
       "- Pollen id : \"1\" \u2192 \"3\"", false, "frost", Then::Post, "2|3|2|frost", "Fuji   FJ"},
      {"its note changed, posted by moving on", 2, 8,
       "UPDATE FAMILIES SET Note = 'theirs' WHERE Family_id = 8", "- Note : \"\" \u2192 \"theirs\"",
       true, "frost", Then::Cancel, "8|1|4|theirs", "Gala   ROYAL"},
      {"its seed parent changed, posted by moving on", 3, 9,
       "UPDATE FAMILIES SET Wife_id = 4 WHERE Family_id = 9",
       "- Seed id : \"2\" \u2192 \"4\"", true, "frost", Then::Post, "9|3|4|frost", "Fuji   FJ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clickFamily(c.row);
    ASSERT_EQ(page()->DBText5->text(), QString::number(c.family));
    const QString before = stored(c.family);
    QTest::keyClicks(page()->DBMemo3, "frost");
    elsewhere("Orchard_F", c.other);
    const QString theirs = stored(c.family);
    ASSERT_NE(theirs, before);
    {
      ScriptedDialogs d;
      d.answer(mbOK);
      if (c.byMovingOn)
        clickFamily(0);
      else
        QTest::mouseClick(nav->button(DBNavigator::nbPost), Qt::LeftButton);
      ASSERT_EQ(d.messages().size(), 1u);
      EXPECT_EQ(d.lastMessage().kind, MsgKind::Error);
      EXPECT_TRUE(d.lastMessage().text.startsWith(changedElsewhereText(c.told, kind())))
          << d.lastMessage().text.toStdString();
    }
    EXPECT_EQ(stored(c.family), theirs);
    // Still on the edited family, the typed note still there to post.
    EXPECT_EQ(page()->DBText5->text(), QString::number(c.family));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->currentIndex().row(), c.row);
    ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(list->selectionModel()->selectedRows().first().row(), c.row);
    EXPECT_EQ(page()->DBMemo3->toPlainText(), c.memoAfterTold);
    EXPECT_TRUE(nav->button(DBNavigator::nbPost)->isEnabled());

    QTest::mouseClick(nav->button(c.then == Then::Post ? DBNavigator::nbPost
                                                       : DBNavigator::nbCancel),
                      Qt::LeftButton);
    EXPECT_FALSE(nav->button(DBNavigator::nbPost)->isEnabled());
    EXPECT_EQ(stored(c.family), c.storedAtLast);
    EXPECT_EQ(page()->DBMemo3->toPlainText(), c.storedAtLast.section('|', 3));
    // The parents shown follow the stored family once the edit is over.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page()->Label101->text() == c.pollenParentAtLast; },
                                8000));
    EXPECT_EQ(page()->Label101->text(), c.pollenParentAtLast);
  }
  EXPECT_EQ(storedFamilyIds(), QStringList({"1", "2", "8", "9"}));
  EXPECT_EQ(list->model()->rowCount(), 4);
}

// Another copy deletes the family whose note is being typed: told in the
// language in force, the family is not written back, and the page goes on
// with a family that exists.
TEST_P(Families, FamilyDeletedByAnotherCopyWhileItsNoteIsTypedIsNotWrittenBack) {
  openWith(kBreeds, {{1, 0, 0}, {2, 1, 2}, {8, 1, 4}, {9, 3, 2}});
  showTab();
  DBNavigator* nav = page()->DBNavigator2;
  DBGrid* list = page()->DBGrid2;
  struct Case {
    char language;
    int row, family;
    bool byMovingOn;
    QString told;
    QStringList left;
  };
  const Case cases[] = {
      {'F', 2, 8, false,
       QString::fromUtf8("Une autre copie du programme a supprimé cet enregistrement pendant que "
                         "vous le modifiiez.\nVos modifications n'ont pas été enregistrées."),
       {"1", "2", "9"}},
      {'E', 1, 2, true,
       "Another copy of the program deleted this record while you were editing it.\nYour changes "
       "were not stored.",
       {"1", "9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    Language = c.language;
    clickFamily(c.row);
    ASSERT_EQ(page()->DBText5->text(), QString::number(c.family));
    QTest::keyClicks(page()->DBMemo3, "lost");
    elsewhere("Orchard_F", QStringLiteral("DELETE FROM FAMILIES WHERE Family_id = %1").arg(c.family));
    {
      ScriptedDialogs d;
      d.answer(mbOK);
      if (c.byMovingOn)
        clickFamily(0);
      else
        QTest::mouseClick(nav->button(DBNavigator::nbPost), Qt::LeftButton);
      ASSERT_EQ(d.messages().size(), 1u);
      EXPECT_EQ(d.lastMessage().text, asToldOn(kind(), c.told));
    }
    EXPECT_EQ(storedFamilyIds(), c.left);
    EXPECT_EQ(rows("select count(*) from Orchard_F where Note = 'lost'"), QStringList{"0"});
    // No edit left open, and the list, the current family and its details
    // agree with what is stored.
    EXPECT_FALSE(nav->button(DBNavigator::nbPost)->isEnabled());
    EXPECT_EQ(list->model()->rowCount(), c.left.size());
    const QString current = page()->DBText5->text();
    EXPECT_TRUE(c.left.contains(current)) << current.toStdString();
    EXPECT_EQ(list->model()->data(list->model()->index(list->currentIndex().row(), 0)).toString(),
              current);
    EXPECT_NE(page()->DBMemo3->toPlainText(), "lost");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return page()->Label126->text() ==
                 QString::number(c.left.size()) + L(" families found.", " familles trouvées.");
        },
        8000))
        << page()->Label126->text().toStdString();
    const QString pollen = rows("select Husband_id from Orchard_F where Family_id = " + current).value(0);
    EXPECT_EQ(page()->Label101->text(), FamilyParentText(*DM, pollen.toInt()));
  }
  Language = 'E';
  // The page goes on: a note typed now is written to the family shown.
  const QString current = page()->DBText5->text();
  QTest::keyClicks(page()->DBMemo3, "kept");
  QTest::mouseClick(nav->button(DBNavigator::nbPost), Qt::LeftButton);
  EXPECT_EQ(rows("select Note from Orchard_F where Family_id = " + current).value(0),
            page()->DBMemo3->toPlainText());
  EXPECT_TRUE(page()->DBMemo3->toPlainText().endsWith("kept"));
}

// ----------------------------------------------------- family list window

TEST_P(Families, ListWindowNamesBothParentsAndStepsOncePerRow) {
  openWith(kBreeds, {{8, 1, 4}, {1, 0, 0}, {9, 99, 2}, {10, 3, 98}, {2, 1, 2}});
  showTab();
  std::vector<int> steps;
  QObject::connect(Form7->ProgressBar2, &QProgressBar::valueChanged, [&](int v) { steps.push_back(v); });
  QTest::mouseClick(page()->BitBtn36, Qt::LeftButton);

  EXPECT_TRUE(Form7->isVisible());
  EXPECT_EQ(Form7->windowTitle(), "Details about families");
  // Reset to 0, then one step per family, up to the whole.
  EXPECT_EQ(steps, std::vector<int>({0, 20, 40, 60, 80, 100}));
  EXPECT_FALSE(Form7->ProgressBar2->isVisible());
  EXPECT_FALSE(Form7->Label1->isVisible());
  EXPECT_EQ(Form7->Label2->text(), "5 families.");

  const StringGrid* g = Form7->SG1;
  ASSERT_EQ(g->rowCount(), 6);
  const QStringList expected[] = {
      {"Num_family", "Pollen_parent", "Seed_parent"},
      {"1", "   ", "   "},  // in the order of the table's primary index
      {"2", "Gala   ROYAL", "Élise   éCU"},
      {"8", "Gala   ROYAL", "Reinette   GRISE"},
      {"9", "   ", "Élise   éCU"},
      {"10", "Fuji   FJ", "   "}};
  for (int r = 0; r < 6; ++r)
    EXPECT_EQ(QStringList({g->cell(0, r), g->cell(1, r), g->cell(2, r)}), expected[r]) << r;
  EXPECT_EQ(Form7->SG1->columnWidth(1), 300);

  QTest::mouseClick(Form7->BitBtn2, Qt::LeftButton);
  EXPECT_FALSE(Form7->isVisible());

  // Fewer families the next time: nothing of the longer list is left.
  clean();
  Language = 'F';
  QTest::mouseClick(page()->BitBtn36, Qt::LeftButton);
  EXPECT_EQ(Form7->windowTitle(), "Détails concernant les familles");
  EXPECT_EQ(Form7->Label2->text(), "2 familles.");
  ASSERT_EQ(g->rowCount(), 3);
  EXPECT_EQ(QStringList({g->cell(0, 2), g->cell(1, 2), g->cell(2, 2)}),
            QStringList({"8", "Gala   ROYAL", "Reinette   GRISE"}));
}

TEST_P(Families, ListWindowOfAnEmptyFamiliesTable) {
  openWith(kBreeds, {});
  QTest::mouseClick(page()->BitBtn36, Qt::LeftButton);
  EXPECT_EQ(Form7->Label2->text(), "0 families.");
  ASSERT_EQ(Form7->SG1->rowCount(), 2);
  EXPECT_EQ(Form7->SG1->cell(0, 1), "");
}

// ------------------------------------------------------------------ texts

TEST_P(Families, TextsInBothLanguages) {
  openWith(kBreeds, {{1, 0, 0}});
  auto label = [this](const char* name) {
    return std::function<QString()>([this, name] { return find<QLabel>(name)->text(); });
  };
  auto hint = [](QWidget* w) { return std::function<QString()>([w] { return w->toolTip(); }); };
  auto title = [](DBGrid* g, const char* field) {
    return std::function<QString()>([g, field] {
      return g->model()->headerData(g->columnOfField(field), Qt::Horizontal).toString();
    });
  };
  auto form7Title = [](int c) {
    return std::function<QString()>([c] { return Form7->SG1->cell(c, 0); });
  };
  struct Case {
    std::function<QString()> shown;
    QString english, french;
  };
  const Case cases[] = {
      {[] { return Form1->PageControl1->tabText(Form1->PageControl1->indexOf(Form1->_families)); },
       "Families", "Familles"},
      {label("Label96"), "Family id", "ID famille"},
      {label("Label97"), "Pollen parent", "Homme"},
      {label("Label98"), "Seed parent", "Femme"},
      {label("Label91"), "Note", "Note"},
      {label("Label104"), "Offspring", "Enfants"},
      {label("Label115"), "Families read", "Familles lues"},
      {label("Label125"), "Families erased", "Familles supprimées"},
      {hint(page()->BitBtn35), "Clean unused family numbers",
       "Nettoyer les numéros de familles inutilisés"},
      {hint(page()->BitBtn36), "Show or print family details",
       "Visualiser ou imprimer les détails familles"},
      {title(page()->DBGrid2, "Family_id"), "Family id", "ID Famille"},
      {title(page()->DBGrid2, "Husband_id"), "Pollen id", "ID Homme"},
      {title(page()->DBGrid2, "Wife_id"), "Seed id", "ID Femme"},
      {title(page()->DBGrid15, "Given"), "Variety", "Prénom"},
      {title(page()->DBGrid15, "Birth_date"), "Year", "Date naissance"},
      {title(page()->DBGrid15, "Death_place"), "Fruit color", "Lieu décès"},
      {form7Title(0), "Num_family", "Num_famille"},
      {form7Title(1), "Pollen_parent", "Homme"},
      {form7Title(2), "Seed_parent", "Femme"},
      {[] { return Form7->Label1->text(); }, "**  PLEASE WAIT  **", "**  ATTENDRE SVP  **"},
      {hint(Form7->BitBtn1), "Print this family list", "Imprimer cette liste de familles"},
      {hint(Form7->BitBtn2), "Close this window", "Fermer cette fenêtre"},
  };
  for (char language : {'F', 'E'}) {
    Language = language;
    Form1->ApplyLanguage();
    for (const Case& c : cases)
      EXPECT_EQ(c.shown(), language == 'F' ? c.french : c.english) << c.english.toStdString();
  }
  // The families list has a real page now, not the notice of pages to come.
  EXPECT_FALSE(Form1->_families->findChild<QLabel*>("NotYetLabel"));
}

}  // namespace
}  // namespace vdl::test
