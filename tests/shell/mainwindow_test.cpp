// The main window frame: toolbar, tabs, start state and the commands that
// start other programs.
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "tests/shell/shell_fixture.h"

namespace vdl::test {
namespace {

class MainWindow : public ProgramDir {
 protected:
  void SetUp() override {
    ProgramDir::SetUp();
    // The configuration gets the fixture's language byte and an empty directory field, so the
    // window starts with no database directory configured.
    writeAll(confPath(), configBytes(language, QByteArray()));
    // The scripted dialogs stay alive through form creation and showing, so any dialog raised at
    // start-up goes to them rather than blocking the test.
    ScriptedDialogs quiet;
    createForms();
    Form1->show();
  }
  // The result is dereferenced without a check, so a renamed or missing button crashes the test
  // rather than failing an expectation.
  QToolButton* tool(const char* name) { return Form1->findChild<QToolButton*>(name); }
  // Read once by SetUp when the configuration is written; a subclass must change it before calling
  // MainWindow::SetUp.
  char language = 'E';
};

TEST_F(MainWindow, ToolbarButtonsInOrderWithHintsAndPictures) {
  const std::pair<const char*, const char*> expected[] = {
      {"ToolButton2", "Open an existing database"},
      {"ToolButton20", "Close current database"},
      {"ToolButton6", "Create a new database"},
      {"ToolButton12", "Rename a database"},
      {"ToolButton9", "Destroy a database"},
      {"ToolButton4", "Import from a Excel file"},
      {"ToolButton3", "Export as a Excel file"},
      {"ToolButton14", "Unzip a back-up toward a database"},
      {"ToolButton13", "Backup the currently opened database"},
      {"ToolButton16", "Generate html files for Internet"},
      {"ToolButton7", "Check for doubles"},
      {"ToolButton17", "Configuration of Verdanthelion"},
      {"ToolButton15", "Open the 'To Do' notepad"},
      {"ToolButton8", "Open the perpetual calendar"},
      {"ToolButton11", "Open the help file"},
      {"ToolButton10", "Quit Verdanthelion"},
  };
  // Buttons are gathered in the toolbar's action order, skipping hidden actions and widgets that
  // are not tool buttons, so ToolButton1 and ToolButton5 do not shift the expected positions.
  std::vector<QToolButton*> visible;
  for (QAction* a : Form1->ToolBar1->actions())
    if (auto* b = qobject_cast<QToolButton*>(Form1->ToolBar1->widgetForAction(a)); b && a->isVisible())
      visible.push_back(b);
  ASSERT_EQ(visible.size(), std::size(expected));
  int lastX = -1;
  for (size_t i = 0; i < visible.size(); ++i) {
    EXPECT_EQ(visible[i]->objectName(), expected[i].first);
    EXPECT_EQ(visible[i]->toolTip(), expected[i].second);
    EXPECT_FALSE(visible[i]->icon().isNull()) << expected[i].first;
    EXPECT_EQ(visible[i]->size(), QSize(40, 39));
    // A strictly growing x shows that the on-screen order matches the action order and that no two
    // buttons overlap.
    EXPECT_GT(visible[i]->x(), lastX);
    lastX = visible[i]->x();
  }
  EXPECT_FALSE(tool("ToolButton1")->isVisible());
  EXPECT_FALSE(tool("ToolButton5")->isVisible());
}

TEST_F(MainWindow, StartsWithoutDatabase) {
  EXPECT_EQ(Form1->windowTitle(), "Verdanthelion  V 0.2");
  EXPECT_EQ(Form1->size(), QSize(1009, 730));
  const std::pair<const char*, bool> enabled[] = {
      {"ToolButton12", true}, {"ToolButton14", true}, {"ToolButton3", false},
      {"ToolButton13", false}, {"ToolButton16", false}, {"ToolButton7", false},
      {"ToolButton2", true},  {"ToolButton17", true}};
  for (const auto& [name, on] : enabled) EXPECT_EQ(tool(name)->isEnabled(), on) << name;
  auto* pages = Form1->PageControl1;
  // With no database open, the pedigree page is the only tab whose visibility is true.
  for (int i = 0; i < pages->count(); ++i)
    EXPECT_EQ(pages->isTabVisible(i), pages->widget(i) == Form1->_pedigree)
        << pages->widget(i)->objectName().toStdString();
  EXPECT_EQ(pages->currentWidget(), Form1->_pedigree);
  EXPECT_TRUE(Form1->tabHighlighted(Form1->_pedigree));
  EXPECT_EQ(Form1->Label72->text(), "No database opened");
  // Queries 1 to 11 must all name the program directory as their database until a database is
  // opened.
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(DM->query(i)->databaseName(), prog);
}

TEST_F(MainWindow, MissingCompanionReportsTheFullPath) {
  ScriptedDialogs dialogs;
  // Two answers are queued, one for each error box that the two clicks below are expected to
  // raise.
  dialogs.answer(mbOK).answer(mbOK);
  // The calendar and To_Do programs are absent from the temporary program directory, so each click
  // reports the full path that it tried.
  QTest::mouseClick(tool("ToolButton8"), Qt::LeftButton);
  QTest::mouseClick(tool("ToolButton15"), Qt::LeftButton);
  ASSERT_EQ(dialogs.messages().size(), 2u);
  EXPECT_EQ(dialogs.messages()[0].kind, MsgKind::Error);
  EXPECT_EQ(dialogs.messages()[0].text, "Cannot open file :\n\n" + prog + "calendar" + executableSuffix());
  EXPECT_EQ(dialogs.messages()[1].text, "Cannot open file :\n\n" + prog + "To_Do" + executableSuffix());
}

TEST_F(MainWindow, CalendarIsStartedFromTheProgramDirectory) {
  const QString calendar = prog + "calendar" + executableSuffix();
  // The staged calendar executable is copied in, so the launch finds the file and raises no error.
  ASSERT_TRUE(QFile::copy(QStringLiteral(VDL_STAGE_DIR) + "calendar" + executableSuffix(), calendar));
  ScriptedDialogs dialogs;
  // Intercepting records the launch request instead of starting a real process.
  dialogs.state().interceptShell = true;
  QTest::mouseClick(tool("ToolButton8"), Qt::LeftButton);
  ASSERT_EQ(dialogs.state().shellRequests.size(), 1u);
  EXPECT_EQ(dialogs.state().shellRequests[0].path, calendar);
  EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(MainWindow, HelpOpensTheFileOfTheLanguage) {
  // 'X' is neither 'E' nor 'F' and must fall back to the English help file; the global Language is
  // set directly, bypassing the configuration file.
  for (char lang : {'E', 'F', 'X'}) {
    Language = lang;
    const QString file = prog + (lang == 'F' ? "VERDANTHELION_FR.HLP" : "Verdanthelion.hlp");
    ScriptedDialogs dialogs;
    dialogs.answer(mbOK);
    QTest::mouseClick(tool("ToolButton11"), Qt::LeftButton);
    ASSERT_EQ(dialogs.state().helpFiles.size(), 1u);
    EXPECT_EQ(dialogs.state().helpFiles[0], file);
    // No help file exists in the temporary folder, so each language yields exactly one error
    // message.
    ASSERT_EQ(dialogs.messages().size(), 1u) << "help file is missing in this folder";
    EXPECT_EQ(dialogs.lastMessage().text,
              (lang == 'F' ? "Impossible d'ouvrir le fichier d'aide :\n\n"
                           : "Cannot open help file :\n\n") + file);
  }
}

TEST_F(MainWindow, ConfigurationButtonShowsTheDialog) {
  QTest::mouseClick(tool("ToolButton17"), Qt::LeftButton);
  EXPECT_TRUE(Form9->isVisible());
}

class FrenchMainWindow : public MainWindow {
 protected:
  void SetUp() override {
    // Setting the language before the base SetUp makes the configuration file carry 'F' when the
    // forms are created.
    language = 'F';
    MainWindow::SetUp();
  }
};

TEST_F(FrenchMainWindow, TextsAreFrench) {
  EXPECT_EQ(tool("ToolButton2")->toolTip(), "Ouvrir une base de données existante");
  EXPECT_EQ(Form1->Label72->text(), "Aucune base de données ouverte");
  // Texts outside the constructor's language pass are applied only by this call, so the labels and
  // tab texts checked below depend on it.
  Form1->ApplyLanguage();
  EXPECT_EQ(Form1->Label15->text(), QString(10, ' '));
  EXPECT_EQ(Form1->PageControl1->tabText(1), "PERSONNES");
  EXPECT_EQ(Form1->PageControl1->tabText(4), "<RECHERCHE>");
  EXPECT_EQ(Form9->findChild<QWidget*>("Label2")->property("text").toString(),
            "Répértoire de sauvegarde");
}

}  // namespace
}  // namespace vdl::test
