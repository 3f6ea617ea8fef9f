// Keys that must do no harm, through the real main window: where the focus
// goes when an edit begins and ends (a space bar pressed after an edit ends
// must not press a button nobody sees: the toolbar's open, the print), and
// Return at a delete question.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "dbcontrols/dbcontrols.h"
#include "dbcontrols/dbnavigator.h"
#include "views/families_page.h"
#include "views/fs2.h"
#include "views/multimedia_page.h"
#include "views/pedigree_page.h"
#include "views/persons_page.h"
#include "views/sources_page.h"
#include "tests/views/views_fixture.h"

namespace vdl::test {
namespace {

class Keys : public OpenDatabase {
 protected:
  void TearDown() override {
    for (const auto& p : seam::state().problems) ADD_FAILURE() << p.toStdString();
    OpenDatabase::TearDown();
  }

  void openOn(QWidget* TForm1::*tab) {
    {
      Table m("M"), s("S");
      for (Table* t : {&m, &s}) t->setDatabaseName(data);
      m.setTableName("Orchard_M");
      s.setTableName("Orchard_S");
      m.open();
      s.open();
      m.append();
      m.fieldByName("Person_id").setAsInteger(1);
      m.fieldByName("Form").setAsString("jpg");
      m.fieldByName("Title").setAsString("Blossom");
      m.post();
      s.append();
      s.fieldByName("Source_id").setAsInteger(1);
      s.fieldByName("Author").setAsString("Brooks");
      s.post();
    }
    open({{1, "Gala", "ROYAL", "S"}, {2, "Fuji", "NAGA", "P"}}, {{1, 1, 2}});
    select(1);
    Form1->PageControl1->setCurrentWidget(Form1->*tab);
    Form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
  }

  // Presses a button with the keyboard, as a user tabbing through it does.
  void pressByKey(QAbstractButton* b) {
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->objectName().toStdString();
    b->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), b);
    QTest::keyClick(b, Qt::Key_Space);
  }

  static std::string nameOf(QWidget* w) {
    return w ? w->objectName().toStdString() + " (" + w->metaObject()->className() + ")"
             : std::string("nothing");
  }

  // The focus is on `expected`, and a space bar pressed there opens no
  // dialog, asks nothing and leaves the database open.
  void spaceDoesNoHarm(QWidget* expected) {
    QWidget* f = QApplication::focusWidget();
    EXPECT_EQ(f, expected) << "focus on " << nameOf(f);
    if (!f) return;
    ScriptedDialogs d;
    QTest::keyClick(f, Qt::Key_Space);
    EXPECT_TRUE(d.messages().empty());
    EXPECT_TRUE(d.state().fileDialogs.empty()) << "a file dialog opened";
    EXPECT_TRUE(d.state().printDialogs.empty()) << "a print dialog opened";
    EXPECT_TRUE(DatabaseIsOpen);
  }

  // Presses `button`, which asks a question in a real message box, and
  // answers it with `key` as the user would; returns the question's text.
  QString answerByKey(QAbstractButton* button, Qt::Key key) {
    QString asked;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) {
        ADD_FAILURE() << "no question";
        return;
      }
      asked = box->text();
      // The key goes where the box's focus is, as the user's would.
      QWidget* target = box->focusWidget() ? box->focusWidget() : box;
      EXPECT_EQ(target, box->button(QMessageBox::Cancel)) << nameOf(target);
      QTest::keyClick(target, key);
      // A box the key did not close would wait forever.
      QTimer::singleShot(0, [box = QPointer<QMessageBox>(box)] {
        if (!box || !box->isVisible()) return;
        ADD_FAILURE() << "the key left the question open";
        box->reject();
      });
    });
    auto& seam = seam::state();
    const bool scripted = seam.active;
    seam.active = false;  // the real box, not the test's answers
    QTest::mouseClick(button, Qt::LeftButton);
    seam.active = scripted;
    return asked;
  }
};

TEST_F(Keys, MultimediaEditsBeginInTheFirstBoxAndEndOnTheList) {
  openOn(&TForm1::_multimedia);
  MultimediaPage* p = Form1->multimediaPage;
  struct Step {
    const char* what;
    QAbstractButton* begin;
    QWidget* firstBox;
    QAbstractButton* end;
  };
  const Step steps[] = {
      {"Create, Validation", p->BitBtn15, p->Edit_form, p->BitBtn27},
      {"Create, Cancel creation", p->BitBtn15, p->Edit_form, p->BitBtn28},
      {"Modify, Validation", p->BitBtn13, p->DBEdit1, p->BitBtn27},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    pressByKey(s.begin);
    EXPECT_EQ(QApplication::focusWidget(), s.firstBox) << nameOf(QApplication::focusWidget());
    // What is typed goes into the box the page shows (Modify: the link
    // just created).
    QTest::keyClicks(QApplication::focusWidget(), "bmp");
    pressByKey(s.end);
    spaceDoesNoHarm(p->DBGrid3);
  }
  EXPECT_EQ(rows("select Form, Title from Orchard_M order by rowid"),
            QStringList({"jpg|Blossom", "bmpbmp|"}));
}

TEST_F(Keys, SourceEditsBeginInTheFirstBoxAndEndOnTheList) {
  openOn(&TForm1::_sources);
  SourcesPage* p = Form1->sourcesPage;
  const std::pair<QAbstractButton*, QAbstractButton*> edits[] = {
      {p->BitBtn18, p->BitBtn30}, {p->BitBtn18, p->BitBtn31}, {p->BitBtn16, p->BitBtn30},
      {p->BitBtn16, p->BitBtn31}};
  for (const auto& [begin, end] : edits) {
    SCOPED_TRACE(begin->objectName().toStdString() + " " + end->objectName().toStdString());
    pressByKey(begin);
    EXPECT_EQ(QApplication::focusWidget(), p->DBEdit9) << nameOf(QApplication::focusWidget());
    pressByKey(end);
    spaceDoesNoHarm(p->DBGrid10);
  }
  // A deletion ends on the list too.
  {
    ScriptedDialogs d;
    d.answer(mbYes);
    pressByKey(p->BitBtn17);
  }
  spaceDoesNoHarm(p->DBGrid10);
}

TEST_F(Keys, TheBreedWindowClosingGivesTheKeysBackToTheBreedList) {
  openOn(&TForm1::_persons);
  auto* p = static_cast<PersonsPage*>(Form1->_persons);
  const std::pair<QAbstractButton*, QAbstractButton*> edits[] = {
      {p->BitBtn2, Form3->BitBtn1}, {p->BitBtn2, Form3->BitBtn2}, {p->BitBtn3, Form3->BitBtn1},
      {p->BitBtn3, Form3->BitBtn2}};
  for (const auto& [begin, end] : edits) {
    SCOPED_TRACE(begin->objectName().toStdString() + " " + end->objectName().toStdString());
    pressByKey(begin);
    ASSERT_TRUE(Form3->isVisible());
    Form3->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form3));
    pressByKey(end);
    EXPECT_FALSE(Form3->isVisible());
    Form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    spaceDoesNoHarm(p->DBGrid7);
  }
}

TEST_F(Keys, AFamilyNoteWrittenOrDroppedLeavesTheKeysOnTheFamilyPage) {
  openOn(&TForm1::_families);
  FamiliesPage* p = Form1->familiesPage;
  for (DBNavigator::Button b : {DBNavigator::nbPost, DBNavigator::nbCancel}) {
    SCOPED_TRACE(b);
    p->DBMemo3->setFocus();
    QTest::keyClicks(p->DBMemo3, "late");
    pressByKey(p->DBNavigator2->button(b));
    QWidget* f = QApplication::focusWidget();
    ASSERT_TRUE(f);
    EXPECT_TRUE(p->isAncestorOf(f)) << nameOf(f);
    spaceDoesNoHarm(f);
  }
  EXPECT_EQ(rows("select Note from Orchard_F"), QStringList({"late"}));
}

// Return, like Escape, answers a delete question with Cancel, however the
// question was reached; the question names what it is about.
TEST_F(Keys, ReturnOrEscapeAtADeleteQuestionDeletesNothing) {
  openOn(&TForm1::_persons);
  struct Case {
    QWidget* tab;
    QAbstractButton* button;
    const char* count;  // rows of the table the button deletes from
    QString named;      // how the question ends
  };
  const Case cases[] = {
      {Form1->_persons, static_cast<PersonsPage*>(Form1->_persons)->BitBtn4,
       "select count(*) from Orchard_P", "\n\nGala   ROYAL"},
      {Form1->_multimedia, Form1->multimediaPage->BitBtn14, "select count(*) from Orchard_M",
       "\n\nBlossom"},
      {Form1->_sources, Form1->sourcesPage->BitBtn17, "select count(*) from Orchard_S",
       "\n\nBrooks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button->objectName().toStdString());
    Form1->PageControl1->setCurrentWidget(c.tab);
    const QStringList before = rows(c.count);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
      const QString asked = answerByKey(c.button, key);
      EXPECT_TRUE(asked.endsWith(c.named)) << asked.toStdString();
      EXPECT_EQ(rows(c.count), before) << "deleted by key " << key;
    }
  }
}

}  // namespace
}  // namespace vdl::test
