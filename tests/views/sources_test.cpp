// The Sources tab through the main window: browsing and editing states,
// numbers of new sources, Validation, Cancel, Delete and the note.
#include <QLabel>
#include <QPushButton>

#include "dbcontrols/dbcontrols.h"
#include "views/pedigree_page.h"
#include "views/sources_page.h"
#include "tests/support/update_counter.h"
#include "tests/views/views_fixture.h"

namespace vdl::test {
namespace {

class SourcesOf : public OpenDatabase {
 protected:
  void TearDown() override {
    for (const auto& p : seam::state().problems) ADD_FAILURE() << p.toStdString();
    OpenDatabase::TearDown();
  }

  // Sources written straight into the table, then the database opened and
  // the Sources tab brought to the front.
  void openWith(const std::vector<std::pair<int, QString>>& sources) {
    {
      Table t("S");
      t.setDatabaseName(data);
      t.setTableName("Orchard_S");
      t.open();
      for (const auto& [id, author] : sources) {
        t.append();
        t.fieldByName("Source_id").setAsInteger(id);
        t.fieldByName("Author").setAsString(author);
        t.post();
      }
    }
    open({{1, "Gala", "ROYAL", "S"}}, {});
    Form1->PageControl1->setCurrentWidget(Form1->_sources);
  }

  SourcesPage* page() { return Form1->sourcesPage; }
  void press(QPushButton* b) {
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
  }
  bool editingShown() {
    auto* p = page();
    const bool edits = p->DBEdit9->isVisible() && p->DBEdit14->isVisible() && !p->DBText11->isVisible();
    const bool buttons = p->BitBtn30->isVisible() && p->BitBtn31->isVisible() &&
                         !p->BitBtn16->isEnabled() && !p->BitBtn17->isEnabled() &&
                         !p->BitBtn18->isEnabled();
    EXPECT_EQ(edits, buttons) << "boxes and buttons in different states";
    return edits && buttons;
  }
  bool browsingShown() {
    auto* p = page();
    return p->DBText11->isVisible() && !p->DBEdit9->isVisible() && !p->BitBtn30->isVisible() &&
           p->BitBtn16->isEnabled() && p->BitBtn17->isEnabled() && p->BitBtn18->isEnabled() &&
           p->DBText10->isVisible();
  }
  // Source_id|Author of every stored source, in storage order.
  QStringList stored() { return rows("select Source_id, Author, Note from Orchard_S order by rowid"); }
};
using Sources = OnBothKinds<SourcesOf>;
INSTANTIATE_TEST_SUITE_P(Kinds, Sources, BothKinds(), KindName);

// Numbers come from what is stored when the source is: a cancelled number
// is given again, and one taken meanwhile by another copy of the program
// is not given twice.
TEST_P(Sources, CreateTakesTheNextStoredNumberWhenTheSourceIsStored) {
  openWith({{4, "Brooks"}, {2, "Morgan"}});
  ASSERT_TRUE(browsingShown());
  EXPECT_EQ(MaxSourceId, 4);

  press(page()->BitBtn18);  // Create
  EXPECT_TRUE(editingShown());
  EXPECT_EQ(page()->DBText10->text(), "5") << "the new number shows at once";
  type(page()->DBEdit9, "Dupont");
  press(page()->BitBtn31);  // Cancel: 5 is free again
  EXPECT_TRUE(browsingShown());

  for (const char* author : {"Lawrence", "Pereira"}) {
    press(page()->BitBtn18);
    type(page()->DBEdit9, author);
    type(page()->DBEdit12, "p. 12");
    press(page()->BitBtn30);  // Validation
    EXPECT_TRUE(browsingShown());
  }
  EXPECT_EQ(stored(), QStringList({"4|Brooks|", "2|Morgan|", "5|Lawrence|", "6|Pereira|"}));
  EXPECT_EQ(MaxSourceId, 6);

  // Another copy stores source 7 while this one types a new source shown
  // as 7: the new one is stored as 8.
  press(page()->BitBtn18);
  EXPECT_EQ(page()->DBText10->text(), "7");
  exec("insert into Orchard_S (Source_id, Author) values (7, 'Other copy')");
  type(page()->DBEdit9, "Santos");
  press(page()->BitBtn30);
  EXPECT_EQ(stored().last(), "8|Santos|");
  EXPECT_EQ(rows("select count(*) from Orchard_S where Source_id = 7"), QStringList{"1"});
}

TEST_P(Sources, ModifyWritesInPlaceAndCancelKeepsTheStoredValues) {
  openWith({{1, "Brooks"}, {2, "Morgan"}});
  press(page()->BitBtn16);  // Modify
  EXPECT_TRUE(editingShown());
  type(page()->DBEdit9, "Changed");
  press(page()->BitBtn31);
  EXPECT_EQ(page()->DBText11->text(), "Brooks");
  press(page()->BitBtn16);
  type(page()->DBEdit11, "R12");
  press(page()->BitBtn30);
  EXPECT_TRUE(browsingShown());
  EXPECT_EQ(page()->DBText13->text(), "R12");

  // The note is edited in any state and written on moving to another source.
  page()->DBMemo2->setFocus();
  QTest::keyClicks(page()->DBMemo2, "old book");
  DM->Table5->next();
  EXPECT_EQ(stored(), QStringList({"1|Brooks|old book", "2|Morgan|"}));
  // Typed before Modify, written by its Validation.
  QTest::keyClicks(page()->DBMemo2, "n");
  press(page()->BitBtn16);
  press(page()->BitBtn30);
  EXPECT_EQ(stored().last(), "2|Morgan|n");
}

// Another copy changes or deletes the source being modified: Validation
// says what it changed and writes nothing over it; validated again, the
// changes made here are stored with the other copy's.
TEST_P(Sources, AnotherCopysChangeIsToldAndKeptAlongsideTheEdit) {
  openWith({{1, "Brooks"}, {2, "Morgan"}});
  press(page()->BitBtn16);  // Modify
  type(page()->DBEdit10, "Pomona");
  exec("update Orchard_S set Author = 'Brookes' where Source_id = 1");
  {
    ScriptedDialogs d;
    d.answer(mbOK);
    press(page()->BitBtn30);  // Validation
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_TRUE(d.lastMessage().text.startsWith(
        changedElsewhereText(QStringLiteral("- Author : \"Brooks\" \u2192 \"Brookes\""), kind())))
        << d.lastMessage().text.toStdString();
  }
  EXPECT_EQ(rows("select Author, Publication from Orchard_S where Source_id = 1"),
            QStringList{"Brookes|"});
  EXPECT_TRUE(editingShown());
  EXPECT_EQ(page()->DBEdit9->text(), "Brookes");
  EXPECT_EQ(page()->DBEdit10->text(), "Pomona");
  press(page()->BitBtn30);
  EXPECT_TRUE(browsingShown());
  EXPECT_EQ(rows("select Author, Publication from Orchard_S where Source_id = 1"),
            QStringList{"Brookes|Pomona"});

  // Deleted meanwhile: told in the language in force, and not written again.
  Language = 'F';
  press(page()->BitBtn16);
  type(page()->DBEdit10, "Pomologie");
  exec("delete from Orchard_S where Source_id = 1");
  {
    ScriptedDialogs d;
    d.answer(mbOK);
    press(page()->BitBtn30);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().text,
              asToldOn(kind(), QString::fromUtf8("Une autre copie du programme a supprimé cet "
                                                 "enregistrement pendant que vous le modifiiez.\nVos "
                                                 "modifications n'ont pas été enregistrées.")));
  }
  Language = 'E';
  press(page()->BitBtn31);  // Cancel
  EXPECT_EQ(rows("select Source_id from Orchard_S"), QStringList{"2"});
}

// A Validation or a move off the source that changed no field writes
// nothing; what another copy changed meanwhile is still told.
TEST_P(Sources, NothingChangedIsNothingWritten) {
  struct Case {
    const char* what;
    std::function<void()> act;
    int updates;
    QStringList stored;
  };
  const Case cases[] = {
      {"Validation with nothing typed",
       [this] {
         press(page()->BitBtn16);
         press(page()->BitBtn30);
       },
       0, {"1|Brooks|", "2|Morgan|"}},
      {"a letter typed and erased, then Validation",
       [this] {
         press(page()->BitBtn16);
         QTest::keyClick(page()->DBEdit9, Qt::Key_End);
         QTest::keyClicks(page()->DBEdit9, "s");
         QTest::keyClick(page()->DBEdit9, Qt::Key_Backspace);
         press(page()->BitBtn30);
       },
       0, {"1|Brooks|", "2|Morgan|"}},
      {"a note typed and erased, then the next source",
       [this] {
         page()->DBMemo2->setFocus();
         QTest::keyClicks(page()->DBMemo2, "x");
         QTest::keyClick(page()->DBMemo2, Qt::Key_Backspace);
         DM->Table5->next();
       },
       0, {"1|Brooks|", "2|Morgan|"}},
      {"a letter typed, then Validation",
       [this] {
         press(page()->BitBtn16);
         QTest::keyClick(page()->DBEdit9, Qt::Key_End);
         QTest::keyClicks(page()->DBEdit9, "s");
         press(page()->BitBtn30);
       },
       1, {"1|Brookss|", "2|Morgan|"}},
      {"Validation with nothing typed, another copy having changed the source",
       [this] {
         press(page()->BitBtn16);
         elsewhere("Orchard_S", "update SOURCE set Author = 'Brookes' where Source_id = 1");
         ScriptedDialogs d;
         d.answer(mbOK);
         press(page()->BitBtn30);
         ASSERT_EQ(d.messages().size(), 1u);
         EXPECT_TRUE(d.lastMessage().text.startsWith(asToldOn(
             kind(), "Another copy of the program changed this record while you were editing it:\n\n"
                     "- Author : \"Brooks\" \u2192 \"Brookes\"")))
             << d.lastMessage().text.toStdString();
         press(page()->BitBtn31);
       },
       0, {"1|Brookes|", "2|Morgan|"}},
  };
  openWith({{1, "Brooks"}, {2, "Morgan"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec("update Orchard_S set Author = 'Brooks' where Source_id = 1");
    DM->Table5->refresh();
    DM->Table5->first();
    UpdateCounter counter;
    c.act();
    EXPECT_EQ(counter.updates, c.updates);
    EXPECT_EQ(stored(), c.stored);
    EXPECT_TRUE(browsingShown());
  }
}

TEST_P(Sources, DeleteAsksFirstAndTheLastOneLeavesAnEmptyList) {
  openWith({{1, "Brooks"}});
  {
    ScriptedDialogs d;
    d.answer(mbCancel);
    press(page()->BitBtn17);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Warning);
    EXPECT_EQ(d.lastMessage().buttons, MsgButtons(mbYes | mbCancel));
    EXPECT_EQ(d.lastMessage().defaultButton, mbCancel) << "Return must not delete";
    // The source is named after the question's own text.
    EXPECT_EQ(d.lastMessage().text,
              "The currently selected source will be destroyed\nALL DATA WILL DEFINITELY BE "
              "LOST.\n\n                        Proceed ?\n\nBrooks");
  }
  EXPECT_EQ(stored().size(), 1);
  {
    ScriptedDialogs d;
    d.answer(mbYes);
    press(page()->BitBtn17);
  }
  EXPECT_TRUE(stored().isEmpty());
  EXPECT_EQ(DM->Table5->recordCount(), 0);
  EXPECT_TRUE(browsingShown());
  // With nothing left there is nothing to ask about.
  ScriptedDialogs d;
  press(page()->BitBtn17);
  EXPECT_TRUE(d.messages().empty());
}

// Closing the database in the middle of a creation writes nothing.
TEST_P(Sources, ClosingTheDatabaseEndsTheEdit) {
  openWith({{1, "Brooks"}});
  press(page()->BitBtn18);
  type(page()->DBEdit9, "never written");
  QTest::mouseClick(Form1->ToolButton20, Qt::LeftButton);
  EXPECT_EQ(stored(), QStringList({"1|Brooks|"}));
  EXPECT_FALSE(page()->BitBtn30->isVisible());
  EXPECT_FALSE(page()->BitBtn18->isEnabled());
}

TEST_P(Sources, TextsInBothLanguages) {
  openWith({{1, "Brooks"}});
  struct Texts {
    char language;
    QStringList labels, grid, buttons;
    QString printHint;
  };
  const Texts languages[] = {
      {'E',
       {"Source id", "Author", "Publication", "Repository", "Text", "Abbreviation", "Title", "Note"},
       {"Source id", "Author", "Publication", "Repository", "Text", "Abbreviation", "Title", "Note"},
       {"Modify", "Create", "Delete"},
       "Print all sources"},
      {'F',
       {"ID source", "Auteur", "Publication", "Conservatoire", "Texte", "Abréviation", "Titre", "Note"},
       {"Id Source", "Auteur", "Publication", "Conservatoire", "Texte", "Abréviation", "Titre", "Note"},
       {"Modifier", "Créer", "Détruire"},
       "Imprimer les sources"},
  };
  for (const Texts& t : languages) {
    SCOPED_TRACE(t.language);
    Language = t.language;
    Form1->ApplyLanguage();
    auto* p = page();
    QStringList labels;
    for (QLabel* l : {p->Label112, p->Label116, p->Label114, p->Label117, p->Label118, p->Label119,
                      p->Label120, p->Label92})
      labels << l->text();
    EXPECT_EQ(labels, t.labels);
    QStringList grid;
    for (int i = 0; i < p->DBGrid10->gridColumnCount(); ++i)
      grid << p->DBGrid10->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(grid, t.grid);
    EXPECT_EQ(QStringList({p->BitBtn16->text(), p->BitBtn18->text(), p->BitBtn17->text()}), t.buttons);
    EXPECT_EQ(p->BitBtn7->toolTip(), t.printHint);
  }
}

}  // namespace
}  // namespace vdl::test
