#pragma once
// The main window with a small database of the test's own, opened through
// the toolbar.
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "tests/shell/shell_fixture.h"
#include "tests/support/kinds.h"

namespace vdl::test {

// A message about another copy of the program as a team database says it:
// there the other writer is another user.
inline QString asToldOn(Kind kind, QString text) {
  if (kind == Kind::File) return text;
  return text.replace("Another copy of the program", "Another user of this team database")
      .replace(QString::fromUtf8("Une autre copie du programme"),
               QString::fromUtf8("Un autre utilisateur de cette base d'équipe"))
      .replace("the other copy's", "the other user's")
      .replace("de l'autre copie", "de l'autre utilisateur");
}

// How the error box begins when another copy changed the record being
// edited, `told` listing the fields it changed.
inline QString changedElsewhereText(const QString& told, Kind kind) {
  return asToldOn(kind, "Another copy of the program changed this record while you were editing it:\n\n" +
                            told + "\n\nYour changes were not stored yet");
}

struct Breed {
  int id;
  QString given, surname, sex;
  int famc = 0, father = 0, mother = 0;
  QString year = {}, country = {}, habit = {}, colour = {}, file = {};
};

class OpenDatabase : public ProgramDir {
 protected:
  void SetUp() override {
    ProgramDir::SetUp();
    installWithDatabaseDirectory();
    dbs.setKind(kind());
    ASSERT_TRUE(dbs.make(data, "Orchard"));
  }

  // The kind of the database; a fixture run on both kinds says which.
  virtual Kind kind() const { return Kind::File; }

  // Commits `sql` on table `table` (Orchard_P, ...) as another copy of the
  // program or another user does, through a connection of its own; the
  // first column of the first row.
  QString elsewhere(const QString& table, const QString& sql) { return dbs.other(data, table, sql); }

  // Writes breeds and families straight into the tables, then opens the
  // database through the main window.
  void open(const std::vector<Breed>& breeds,
            const std::vector<std::tuple<int, int, int>>& families) {
    {
      Table p("P"), f("F");
      p.setDatabaseName(data);
      p.setTableName("Orchard_P");
      f.setDatabaseName(data);
      f.setTableName("Orchard_F");
      p.open();
      f.open();
      for (const auto& b : breeds) {
        p.append();
        p.fieldByName("Person_id").setAsInteger(b.id);
        p.fieldByName("Given").setAsString(b.given);
        p.fieldByName("Surname").setAsString(b.surname);
        p.fieldByName("Sex").setAsString(b.sex);
        p.fieldByName("Famc").setAsInteger(b.famc);
        p.fieldByName("Father_id").setAsInteger(b.father);
        p.fieldByName("Mother_id").setAsInteger(b.mother);
        p.fieldByName("Birth_date").setAsString(b.year);
        p.fieldByName("Birth_place").setAsString(b.country);
        p.fieldByName("Death_date").setAsString(b.habit);
        p.fieldByName("Death_place").setAsString(b.colour);
        p.fieldByName("File_objet").setAsString(b.file);
        p.post();
      }
      for (const auto& [id, h, w] : families) {
        f.append();
        f.fieldByName("Family_id").setAsInteger(id);
        f.fieldByName("Husband_id").setAsInteger(h);
        f.fieldByName("Wife_id").setAsInteger(w);
        f.post();
      }
    }
    ScriptedDialogs quiet;
    createForms();
    Form1->show();
    quiet.pick(data + "Orchard.vdl");
    QTest::mouseClick(Form1->findChild<QToolButton*>("ToolButton2"), Qt::LeftButton);
    ASSERT_TRUE(DatabaseIsOpen);
  }

  // Makes breed `id` the selected one, as a click in the list does.
  void select(int id) {
    ASSERT_TRUE(DM->Query4->locate("Person_id", id, true)) << id;
    RefreshPedigree();
  }

  // Types into a box as the user does, replacing what it held.
  void type(QLineEdit* e, const QString& text) {
    e->selectAll();
    QTest::keyClicks(e, text);
  }

  // Runs a statement on the database's files behind the windows' backs.
  void exec(const QString& sql) {
    Query q("exec");
    q.setDatabaseName(data);
    q.sql() << sql;
    q.execSql();
  }

  // The rows of a statement on the database's files, each as its cells
  // joined by "|".
  QStringList rows(const QString& select) {
    Query q("check");
    q.setDatabaseName(data);
    q.sql() << select;
    q.prepare();
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next()) {
      QStringList cells;
      for (int i = 0; i < q.fieldCount(); ++i) cells << q.field(i).asString();
      out << cells.join('|');
    }
    return out;
  }

  template <class W = QWidget>
  W* find(const char* name) {
    return Form1->findChild<W*>(name);
  }
  QString text(const char* label) { return find<QLabel>(label)->text(); }

  Databases dbs;
};

}  // namespace vdl::test
