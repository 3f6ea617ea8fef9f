// Team databases through the main window and the new-database dialog,
// against the test cluster: create, open, rename, destroy, refusals, and
// what a read-only user may do.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "dbcontrols/dbcontrols.h"
#include "shell/database_commands.h"
#include "store/server_databases.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/server_fixture.h"
#include "views/families_page.h"
#include "views/multimedia_page.h"
#include "views/persons_page.h"
#include "views/sources_page.h"

namespace vdl::test {
namespace {

class TeamDatabases : public ProgramDir {
 protected:
  void SetUp() override {
    ProgramDir::SetUp();
    showInstalledMainWindow();
    server = TestClusterPlace();
    admin = std::make_unique<ServerConnection>(server);
    // Several test programs share the cluster: our names carry a tag of our own.
    tag = UniqueSchemaName(QString());
  }
  // The open database is closed first, then every name handed out by named() is dropped with
  // CASCADE so its tables go too. IF EXISTS lets names pass that a test renamed away, destroyed or
  // never created.
  void TearDown() override {
    if (DatabaseIsOpen) CloseDatabase();
    for (const QString& schema : made) admin->exec("DROP SCHEMA IF EXISTS " + serverName(schema) + " CASCADE");
    admin.reset();
    ProgramDir::TearDown();
  }

  // The tag is appended and the result recorded for TearDown: named("Kept") returns "Kept" plus
  // the tag, and that same string is dropped at the end. A name is recorded even if no schema of
  // that name is ever made.
  QString named(const QString& n) {
    made << n + tag;
    return n + tag;
  }
  // Finds a tool button on the main window by its object name and clicks it with the left button.
  void click(const char* tool) {
    QTest::mouseClick(Form1->findChild<QToolButton*>(tool), Qt::LeftButton);
  }
  // The dialog filled as a user creating a team database on `place`.
  void createOnServer(const QString& typed, const ServerPlace& place) {
    // ToolButton6 opens Form6, the new-database dialog. Ticking CheckBox1 switches it from a file
    // database to a server one. BitBtn1 then confirms with the host, port, database and user taken
    // from `place`.
    click("ToolButton6");
    ASSERT_TRUE(Form6->isVisible());
    Form6->Edit1->setText(typed);
    QTest::mouseClick(Form6->CheckBox1, Qt::LeftButton);
    ASSERT_TRUE(Form6->Edit2->isVisible()) << "ticking the box shows the server's boxes";
    Form6->Edit2->setText(place.host);
    Form6->Edit3->setText(place.port);
    Form6->Edit4->setText(place.dbname);
    Form6->Edit5->setText(place.user);
    QTest::mouseClick(Form6->BitBtn1, Qt::LeftButton);
  }
  // Asks the cluster through the fixture's own admin connection, so the answer does not depend on
  // whether the program has a database open.
  bool schemaThere(const QString& schema) { return ServerSchemaExists(*admin, schema); }
  // Every entry of the database folder, hidden ones too: nothing half made.
  QStringList entries() {
    // Sorted by name, so the list compares equal to a QStringList written in that order. Hidden
    // entries are listed too, so a dotted scratch file or folder left behind shows as a
    // difference.
    return QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }
  // A marker for `schema` that connects as `user`, as a colleague's copy has.
  QString markerAs(const QString& name, const QString& schema, const QString& user) {
    // Copies the fixture's place and changes only user and schema, so host, port and database stay
    // those of the test cluster. The marker is written as data + name + ".vdl".
    ServerPlace p = server;
    p.user = user;
    p.schema = schema;
    const QString marker = data + name + ".vdl";
    EXPECT_TRUE(WriteNewFileWhole(marker, ServerMarkerText(p)));
    return marker;
  }
  // The text the program is expected to append after a server database's name, in the window title
  // and in the status label.
  QString where() const { return "server " + ServerPlaceText(server); }

  ServerPlace server;
  // Kept open for the whole test so schemas can be created, granted, checked and dropped outside
  // the program.
  std::unique_ptr<ServerConnection> admin;
  // Set once per test and appended by named() to every schema and file name it hands out.
  QString tag;
  // Every name named() returned, in order; TearDown drops each one.
  QStringList made;
};

TEST_F(TeamDatabases, CreatedThroughTheDialogItIsListedAndOpensNamingItsServer) {
  // The name is typed with a space but expected on disk with an underscore, so the dialog is
  // expected to turn spaces into underscores for the file and schema name.
  const QString name = named("Team_base");
  {
    ScriptedDialogs d;
    d.answer(mbOK);
    createOnServer("Team base" + tag, server);
    // Exactly one box, the information that the database was made, and its text must name the
    // server.
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Information) << d.lastMessage().text.toStdString();
    EXPECT_TRUE(d.lastMessage().text.contains(where())) << d.lastMessage().text.toStdString();
  }
  // After creation only the marker lies in the folder: no table files and nothing moved aside.
  EXPECT_EQ(entries(), QStringList{name + ".vdl"}) << "one marker, no table file, nothing left aside";
  ServerPlace expected = server;
  expected.schema = name;
  // The marker read back must equal the fixture's place with only the schema changed to the
  // database name, so every other field comes through unchanged.
  EXPECT_EQ(ReadServerMarker(data + name + ".vdl"), expected);
  EXPECT_TRUE(schemaThere(name));
  EXPECT_FALSE(DatabaseIsOpen) << "creation does not open";

  {
    ScriptedDialogs d;
    // pick() queues the path the next file dialog returns. ToolButton2 is the open command, and
    // its dialog must offer the .vdl filter first.
    d.pick(data + name + ".vdl");
    click("ToolButton2");
    EXPECT_EQ(d.state().fileDialogs.at(0).filter, "Verdanthelion databases|*.vdl|*.*|*.*");
  }
  ASSERT_TRUE(DatabaseIsOpen);
  // The title shows underscores as spaces, and that includes any underscores in the tag, hence the
  // replace on a copy of the tag.
  EXPECT_EQ(Form1->windowTitle(), "Team base" + QString(tag).replace('_', ' ') + " — " + where());
  EXPECT_EQ(Form1->Label15->text(), "DATABASE LOADED   (0 breeds) — " + where());
  // The creator has write rights, so the write buttons on the persons page and the destroy button
  // are on.
  EXPECT_TRUE(Form1->personsPage->BitBtn3->isEnabled()) << "the creator writes";
  EXPECT_TRUE(Form1->ToolButton9->isEnabled());

  // A file database opened next says nothing of a server.
  {
    // Creates and opens a plain file database right after the server one. It checks that the
    // server text in the title and the label does not carry over to the next database.
    ScriptedDialogs d;
    d.answer(mbOK);
    click("ToolButton6");
    Form6->Edit1->setText("Local");
    EXPECT_FALSE(Form6->CheckBox1->isChecked()) << "a file database stays the default";
    QTest::mouseClick(Form6->BitBtn1, Qt::LeftButton);
    d.pick(data + "Local.vdl");
    click("ToolButton2");
  }
  EXPECT_EQ(Form1->windowTitle(), "Local");
  EXPECT_EQ(Form1->Label15->text(), "DATABASE LOADED   (0 breeds)");
}

TEST_F(TeamDatabases, RenameAndDestroyKeepTheServerAndTheMarkerInStep) {
  // All three names go through named(), so whatever survives on the server is dropped at the end.
  const QString name = named("Kept"), renamed = named("Moved"), taken = named("Taken");
  {
    ScriptedDialogs d;
    d.answer(mbOK);
    createOnServer(name, server);
  }
  // A schema of the new name on the server: the server refuses, nothing moves.
  CreateServerSchema(*admin, taken);
  {
    ScriptedDialogs d;
    // The marker is picked for ToolButton12, the rename command. The new name goes in Edit1 and
    // BitBtn3 confirms, and one OK answers the error box.
    d.pick(data + name + ".vdl").answer(mbOK);
    click("ToolButton12");
    Form6->Edit1->setText(taken);
    QTest::mouseClick(Form6->BitBtn3, Qt::LeftButton);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Error);
    EXPECT_TRUE(d.lastMessage().text.contains("already holds a database of this name"))
        << d.lastMessage().text.toStdString();
    // The refusal must quote the server's own words after this fixed prefix, not only the
    // program's explanation.
    EXPECT_TRUE(d.lastMessage().text.contains("The server says:\n" ))
        << d.lastMessage().text.toStdString();
  }
  // After the refusal the marker, its schema field and the schema on the server are all as before.
  EXPECT_EQ(entries(), QStringList{name + ".vdl"});
  EXPECT_EQ(ReadServerMarker(data + name + ".vdl")->schema, name);
  EXPECT_TRUE(schemaThere(name));

  {
    ScriptedDialogs d;
    d.pick(data + name + ".vdl").answer(mbOK);
    click("ToolButton12");
    Form6->Edit1->setText(renamed);
    QTest::mouseClick(Form6->BitBtn3, Qt::LeftButton);
    // A free name succeeds: the marker is renamed and the schema with it, and the old schema is
    // gone.
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Information) << d.lastMessage().text.toStdString();
  }
  EXPECT_EQ(entries(), QStringList{renamed + ".vdl"});
  EXPECT_EQ(ReadServerMarker(data + renamed + ".vdl")->schema, renamed);
  EXPECT_FALSE(schemaThere(name));
  EXPECT_TRUE(schemaThere(renamed));
  {
    ScriptedDialogs d;
    d.pick(data + renamed + ".vdl");
    click("ToolButton2");
  }
  EXPECT_TRUE(DatabaseIsOpen) << "the renamed marker opens its renamed schema";

  // Destroy: the schema is dropped, then the marker goes.
  {
    ScriptedDialogs d;
    // Two OK answers are queued for the destroy command ToolButton9. The last box must be the
    // information that it was done.
    d.pick(data + renamed + ".vdl").answer(mbOK).answer(mbOK);
    click("ToolButton9");
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Information) << d.lastMessage().text.toStdString();
  }
  // Destroying removes the marker and leaves nothing beside it.
  EXPECT_TRUE(entries().isEmpty()) << entries().join(' ').toStdString();
  EXPECT_FALSE(schemaThere(renamed));
}

TEST_F(TeamDatabases, ARefusedCreateLeavesNoMarkerAndTellsTheServersWords) {
  struct Case {
    const char* what;
    char language;
    QString reason;
  };
  const QString name = named("Refused");
  // The schema exists before the attempts, so the first two cases are refused by the server for
  // the name.
  CreateServerSchema(*admin, name);
  ServerPlace nowhere = server;
  // The host is set to a path that does not exist under the temporary folder, so no connection can
  // be made.
  nowhere.host = tmp.path() + "/no-server-here";
  const std::pair<Case, ServerPlace> cases[] = {
      {{"schema exists", 'E', "the server already holds a database of this name."}, server},
      {{"schema exists", 'F', "le serveur contient déjà une base de ce nom."}, server},
      {{"no server", 'E', "the server could not be reached."}, nowhere},
  };
  for (const auto& [c, place] : cases) {
    SCOPED_TRACE(c.what);
    // Language is switched for each case. The French case expects both the reason and the prefix
    // in French, and the last case sets English again.
    Language = c.language;
    ScriptedDialogs d;
    d.answer(mbOK);
    createOnServer(name, place);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Error);
    EXPECT_TRUE(d.lastMessage().text.contains(c.reason)) << d.lastMessage().text.toStdString();
    const QString says = c.language == 'F' ? "Le serveur répond :\n" : "The server says:\n";
    // Finds the prefix that introduces the server's reply. At least some non-blank text must
    // follow it, whatever the server's message is.
    const int at = int(d.lastMessage().text.indexOf(says));
    ASSERT_GE(at, 0) << d.lastMessage().text.toStdString();
    EXPECT_FALSE(d.lastMessage().text.mid(at + says.size()).trimmed().isEmpty())
        << "the server's own message follows";
    // No marker is written after any refusal, so the folder stays empty from case to case.
    EXPECT_TRUE(entries().isEmpty()) << entries().join(' ').toStdString();
  }
  // Refused creates never drop a schema they did not make.
  EXPECT_TRUE(schemaThere(name)) << "the schema that was there is left alone";
}

// A marker that names a server it cannot reach, or that cannot be read,
// opens nothing and says why.
TEST_F(TeamDatabases, AMarkerThatLeadsNowhereOpensNothingAndSaysWhy) {
  ServerPlace gone = server;
  gone.host = tmp.path() + "/no-server-here";
  gone.schema = "Gone";
  // One marker points at an unreachable host. The other has the marker header but lacks the fields
  // a place needs, and it includes a password line so the test can check it is never echoed.
  const struct {
    const char* file;
    QByteArray text;
    const char* told;
  } cases[] = {
      {"Gone.vdl", ServerMarkerText(gone), "the server could not be reached."},
      {"Secret.vdl", QByteArray(kServerMarkerHeader) + "\nhost=x\npassword=hunter2\n",
       "names a server, but it cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    writeAll(data + c.file, c.text);
    ScriptedDialogs d;
    d.pick(data + c.file).answer(mbOK);
    click("ToolButton2");
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Error);
    EXPECT_TRUE(d.lastMessage().text.contains(c.told)) << d.lastMessage().text.toStdString();
    // Whatever the reason, no box may show the password written into the marker.
    EXPECT_FALSE(d.lastMessage().text.contains("hunter2")) << "a password is never shown";
    EXPECT_FALSE(DatabaseIsOpen);
    // Nothing opened, so the title stays the program's own and the status label stays empty.
    EXPECT_EQ(Form1->windowTitle(), "Verdanthelion  V 0.2");
    EXPECT_EQ(Form1->Label15->text(), "");
  }
}

// When the marker's side fails, the server's side is put back, and the
// other way round.
TEST_F(TeamDatabases, WhenOneSideFailsTheOtherIsPutBack) {
  // A folder that does not exist, so any marker written into it fails.
  const QString nowhere = tmp.path() + "/no-such-folder/";
  ServerPlace place = server;
  place.schema = named("Unmarked");
  // The schema is made first and the marker write then fails. CreateServerDatabase reports
  // MarkerFailed and drops the schema it made.
  EXPECT_EQ(CreateServerDatabase(place, nowhere + place.schema + ".vdl").problem,
            ServerCreateOutcome::MarkerFailed);
  EXPECT_FALSE(schemaThere(place.schema)) << "a schema no marker names is taken away";

  place.schema = named("Stays");
  const QString marker = data + place.schema + ".vdl";
  ASSERT_TRUE(CreateServerDatabase(place, marker).done());
  ServerRefusal refusal;
  const QString moved = named("Nowhere");
  // The server accepts the schema rename, but writing the new marker fails. So no refusal from the
  // server is reported, and the schema is renamed back.
  EXPECT_FALSE(RenameServerDatabase(marker, place, moved, nowhere + moved + ".vdl", &refusal));
  EXPECT_FALSE(refusal.any());
  EXPECT_TRUE(schemaThere(place.schema)) << "the schema takes its name back";
  EXPECT_FALSE(schemaThere(moved));
  EXPECT_EQ(ReadServerMarker(marker), place);

  // A server that cannot be reached destroys nothing: the marker comes back.
  ServerPlace gone = place;
  gone.host = tmp.path() + "/no-server-here";
  QFile::remove(marker);
  ASSERT_TRUE(WriteNewFileWhole(marker, ServerMarkerText(gone)));
  // The server cannot be reached to drop the schema, so the destroy fails with a refusal and the
  // marker is put back as it was.
  const DestroyOutcome destroyed = DestroyDatabaseFiles(marker);
  EXPECT_FALSE(destroyed.done());
  EXPECT_TRUE(destroyed.refusal.any());
  EXPECT_EQ(entries(), QStringList{place.schema + ".vdl"}) << "no folder left aside";
  EXPECT_EQ(ReadServerMarker(marker), gone);
  EXPECT_TRUE(schemaThere(place.schema));
}

TEST_F(TeamDatabases, AReadOnlyUserHasEveryWriteCommandOff) {
  const QString schema = named("Shared");
  CreateServerSchema(*admin, schema);
  QStringList six;
  // Builds the schema-qualified name of each table the program's layout defines, each part quoted
  // through serverName.
  for (int t = 0; t < TableCount; ++t)
    six << serverName(schema) + '.' + serverName(QLatin1String(layout(TableId(t)).name));
  const QString tables = six.join(", ");
  // vdl_reader gets only SELECT, and vdl_editor also gets INSERT, UPDATE and DELETE, on the same
  // tables of the shared schema.
  admin->exec("GRANT USAGE ON SCHEMA " + serverName(schema) + " TO vdl_reader, vdl_editor; GRANT SELECT ON " +
                    tables + " TO vdl_reader, vdl_editor; GRANT INSERT, UPDATE, DELETE ON " + tables +
                    " TO vdl_editor");
  struct Case {
    const char* user;
    bool writes;
  };
  for (const Case& c : {Case{"vdl_reader", false}, Case{"vdl_editor", true}}) {
    SCOPED_TRACE(c.user);
    // Writes Shared_vdl_reader.vdl and Shared_vdl_editor.vdl, both pointing at the same schema.
    const QString marker = markerAs(QStringLiteral("Shared_") + c.user, schema, c.user);
    {
      ScriptedDialogs d;
      d.pick(marker);
      // Only the reader gets a box on opening, the read-only rights text, which one OK closes. The
      // editor opens with no box.
      if (!c.writes) d.answer(mbOK);
      click("ToolButton2");
      if (!c.writes) {
        ASSERT_EQ(d.messages().size(), 1u);
        EXPECT_EQ(d.lastMessage().text, ReadOnlyRightsText());
      }
    }
    ASSERT_TRUE(DatabaseIsOpen);
    EXPECT_EQ(Form1->windowTitle().endsWith(" — read only"), !c.writes) << Form1->windowTitle().toStdString();
    // Each write button of the four pages and the destroy button must be on exactly when the user
    // writes.
    const QWidget* writers[] = {
        Form1->personsPage->BitBtn2,    Form1->personsPage->BitBtn3,    Form1->personsPage->BitBtn4,
        Form1->sourcesPage->BitBtn16,   Form1->sourcesPage->BitBtn17,   Form1->sourcesPage->BitBtn18,
        Form1->multimediaPage->BitBtn13, Form1->multimediaPage->BitBtn14, Form1->multimediaPage->BitBtn15,
        Form1->familiesPage->BitBtn35,  Form1->ToolButton9};
    for (const QWidget* w : writers) EXPECT_EQ(w->isEnabled(), c.writes) << w->objectName().toStdString();
    EXPECT_EQ(Form1->familiesPage->DBMemo3->isReadOnly(), !c.writes);
    // The pages that turn their buttons back on after a visit keep them off.
    Form1->PageControl1->setCurrentWidget(Form1->_multimedia);
    Form1->PageControl1->setCurrentWidget(Form1->_sources);
    EXPECT_EQ(Form1->multimediaPage->BitBtn13->isEnabled(), c.writes);
    EXPECT_EQ(Form1->sourcesPage->BitBtn16->isEnabled(), c.writes);
    // ToolButton20 closes the database, and the destroy button comes back on. Closing also lets
    // the next case open its own marker.
    click("ToolButton20");
    EXPECT_TRUE(Form1->ToolButton9->isEnabled()) << "closed, nothing is read-only";
  }

  // Renaming or destroying through the reader's marker is refused before
  // any question, with nothing changed on either side.
  for (const char* tool : {"ToolButton12", "ToolButton9"}) {
    SCOPED_TRACE(tool);
    ScriptedDialogs d;
    // Both commands are refused from the reader's marker with one box. Form6 never appears, and
    // the marker and the schema both remain.
    d.pick(data + "Shared_vdl_reader.vdl").answer(mbOK);
    click(tool);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_TRUE(d.lastMessage().text.contains(ReadOnlyRightsText())) << d.lastMessage().text.toStdString();
    EXPECT_FALSE(Form6->isVisible());
    EXPECT_TRUE(QFileInfo::exists(data + "Shared_vdl_reader.vdl"));
    EXPECT_TRUE(schemaThere(schema));
  }
}

}  // namespace
}  // namespace vdl::test
