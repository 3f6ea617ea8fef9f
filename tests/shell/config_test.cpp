// Start-up reading of the registry and the configuration file, and the
// configuration dialog.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/shell/shell_fixture.h"

namespace vdl::test {
namespace {

using Config = ProgramDir;

TEST_F(Config, LanguageByteSelectsTheTexts) {
  const struct {
    char byte;
    char language;
    bool french;
  } cases[] = {{'E', 'E', false}, {'F', 'F', true}, {'X', 'X', false}, {'\0', '\0', false},
               {'e', 'e', false}};
  for (const auto& c : cases) {
    resetGlobals();
    writeAll(confPath(), configBytes(c.byte, QByteArray()));
    ScriptedDialogs dialogs;
    ReadStartupConfiguration();
    EXPECT_EQ(Language, c.language);
    EXPECT_EQ(L("en", "fr"), c.french ? "fr" : "en") << "byte " << int(c.byte);
    EXPECT_TRUE(dialogs.messages().empty());
  }
}

TEST_F(Config, EmptyOrShortDirectoryFieldUsesTheProgramDirectorySilently) {
  const struct {
    QByteArray bytes;
    char language;
  } cases[] = {
      {configBytes('E', QByteArray()), 'E'},
      {configBytes('E', "x", 40), 'F'},   // too short for the language byte
      {configBytes('E', "x", 45), 'E'},   // too short for the directory field
  };
  for (const auto& c : cases) {
    resetGlobals();
    writeAll(confPath(), c.bytes);
    ScriptedDialogs dialogs;
    ReadStartupConfiguration();
    EXPECT_EQ(Language, c.language);
    EXPECT_EQ(DatabaseDirectory, prog);
    EXPECT_EQ(readAll(confPath()), c.bytes) << "file rewritten";
    EXPECT_TRUE(dialogs.messages().empty());
  }
}

TEST_F(Config, ExistingDirectoryIsKept) {
  const QString data = withSeparator(tmp.path() + "/data");
  QDir().mkpath(data);
  writeAll(confPath(), configBytes('E', data.toLocal8Bit()));
  ScriptedDialogs dialogs;
  ReadStartupConfiguration();
  EXPECT_EQ(DatabaseDirectory, data);
  EXPECT_EQ(ProgramDirectory, prog);
  EXPECT_EQ(ConfigFilePath, confPath());
  EXPECT_EQ(QDir::currentPath() + "/", prog);
  EXPECT_FALSE(StartDate.isEmpty());
  EXPECT_FALSE(StartTime.isEmpty());
}

// A folder written relative, by hand, is the program folder's: resolved
// once at start, it stays right whatever the current directory becomes.
TEST_F(Config, RelativeDirectoryIsTakenFromTheProgramDirectory) {
  QDir().mkpath(prog + "orchards/2024");
  for (const char* typed : {"orchards/2024", "./orchards/2024/", "orchards/../orchards/2024"}) {
    SCOPED_TRACE(typed);
    resetGlobals();
    writeAll(confPath(), configBytes('E', typed));
    ScriptedDialogs dialogs;
    ReadStartupConfiguration();
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_EQ(DatabaseDirectory, prog + "orchards/2024/");
  }
  // The bytes of the file stay as the user wrote them.
  EXPECT_TRUE(readAll(confPath()).mid(45).startsWith("orchards/../orchards/2024"));
}

TEST_F(Config, MissingDirectoryIsReplacedInPlace) {
  const QByteArray missing = (tmp.path() + "/gone/").toLocal8Bit();
  for (char lang : {'E', 'F'}) {
    resetGlobals();
    const QByteArray before = configBytes(lang, missing);
    writeAll(confPath(), before);
    ScriptedDialogs dialogs;
    dialogs.answer(mbYes);
    ReadStartupConfiguration();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    const auto& m = dialogs.lastMessage();
    EXPECT_EQ(m.kind, MsgKind::Warning);
    EXPECT_EQ(m.buttons, MsgButtons(mbYes));
    const QString shown = QString::fromLocal8Bit(missing);
    EXPECT_EQ(m.text, lang == 'F'
                          ? "Le répertoire indiqué dans le fichier de configuration est : \n" + shown +
                                "\n\nCE REPERTOIRE N'EXISTE PAS !! \n\nUtilisation du répertoire "
                                "par défaut : \n" + prog
                          : "The directory indicated in the configuration file is : \n" + shown +
                                "\n\nTHIS DIRECTORY DOES NOT EXIST !! \n\nThe default directory : \n" +
                                prog + "\nwill be used.");
    EXPECT_EQ(DatabaseDirectory, prog);
    const QByteArray after = readAll(confPath());
    ASSERT_EQ(after.size(), 300);
    EXPECT_EQ(after.left(45), before.left(45)) << "bytes 0 to 44 touched";
    const QByteArray field = after.mid(45, 255);
    EXPECT_EQ(field.left(field.indexOf('\0')), prog.toLocal8Bit());
    EXPECT_EQ(DirectoryBuffer.left(255), field);
  }
}

TEST_F(Config, StartupMessagesAreFrenchBeforeTheLanguageIsRead) {
  // No configuration file.
  {
    ScriptedDialogs dialogs;
    dialogs.answer(mbOK);
    ReadStartupConfiguration();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.lastMessage().kind, MsgKind::Error);
    EXPECT_EQ(dialogs.lastMessage().text,
              "Impossible d'ouvrir le fichier \"Verdanthelion.conf\" en lecture");
    EXPECT_EQ(Language, 'F');
    EXPECT_TRUE(DatabaseDirectory.isEmpty());
  }
  // No registry key: the running program's folder, and the message in French.
  resetGlobals();
  QFile::remove(registry);
  {
    ScriptedDialogs dialogs;
    dialogs.answer(mbOK).answer(mbOK);
    ReadStartupConfiguration();
    ASSERT_GE(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].kind, MsgKind::Plain);
    EXPECT_EQ(dialogs.messages()[0].text, "La clé App Paths\\Verdanthelion_V1.0 n'existe pas");
    EXPECT_EQ(ProgramDirectory, withSeparator(QCoreApplication::applicationDirPath()));
  }
}

// A hand-edited directory without its separator still leads into that
// folder; a registry entry without a path says so, naming where it looked.
TEST_F(Config, DirectoryWithoutSeparatorAndRegistryWithoutPath) {
  const QString data = tmp.path() + "/orchards";
  QDir().mkpath(data);
  writeAll(confPath(), configBytes('E', data.toLocal8Bit()));
  {
    ScriptedDialogs dialogs;
    ReadStartupConfiguration();
    EXPECT_EQ(DatabaseDirectory, withSeparator(data));
  }
  for (const QString& entry : {QStringLiteral(""), QStringLiteral("Path=\n"),
                               QStringLiteral("Other=x\n")}) {
    SCOPED_TRACE(entry.toStdString());
    resetGlobals();
    writeAll(registry, ("[HKEY_LOCAL_MACHINE\\" + kRegistryKey + "]\n" + entry).toUtf8());
    ScriptedDialogs dialogs;
    dialogs.answer(mbOK).answer(mbOK);
    ReadStartupConfiguration();
    ASSERT_GE(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text,
              "La clé App Paths\\Verdanthelion_V1.0 n'a pas de valeur \"Path\" (fichier de registre " +
                  registry + ")");
    EXPECT_EQ(ProgramDirectory, withSeparator(QCoreApplication::applicationDirPath()));
  }
}

// The configuration dialog, through its window.
class ConfigDialog : public ProgramDir {
 protected:
  void SetUp() override {
    ProgramDir::SetUp();
    installWithDatabaseDirectory();
    ScriptedDialogs quiet;
    createForms();
    dlg = Form9;
  }
  QComboBox* combo() { return dlg->findChild<QComboBox*>("ComboBox1"); }
  QLineEdit* edit() { return dlg->findChild<QLineEdit*>("Edit1"); }
  void click(const char* name) {
    QTest::mouseClick(dlg->findChild<QPushButton*>(name), Qt::LeftButton);
  }
  TForm9* dlg = nullptr;
};

TEST_F(ConfigDialog, ShowsLanguageAndDirectoryWithTheLanguageLocked) {
  dlg->show();
  EXPECT_EQ(dlg->windowTitle(), "Configuration    Verdanthelion   V1.2");
  EXPECT_TRUE(dlg->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(dlg->isModal());
  EXPECT_EQ(combo()->currentText(), "E");
  EXPECT_FALSE(combo()->isEnabled());
  EXPECT_EQ(edit()->text(), data);
  const std::pair<const char*, const char*> hints[] = {
      {"ComboBox1", "Enter E (English) or F (French)"},
      {"Edit1", "Select a directory where your databases will be stored"},
      {"BitBtn3", "Choose a directory"},
      {"BitBtn1", "Close this window"},
      {"BitBtn2", "Write above data"}};
  for (const auto& [name, hint] : hints)
    EXPECT_EQ(dlg->findChild<QWidget*>(name)->toolTip(), QString::fromUtf8(hint)) << name;
  EXPECT_EQ(dlg->findChild<QPushButton*>("BitBtn1")->text(), "Cancel");
  EXPECT_EQ(dlg->findChild<QPushButton*>("BitBtn2")->text(), "Validation");
}

TEST_F(ConfigDialog, ChosenDirectoryIsKeptAfterCancelButNotWritten) {
  const QByteArray before = readAll(confPath());
  const QString other = tmp.path() + "/other";
  QDir().mkpath(other);
  dlg->show();
  {
    ScriptedDialogs dialogs;
    dialogs.pick(other);
    click("BitBtn3");
    EXPECT_EQ(DatabaseDirectory, withSeparator(other));
    // A folder that does not exist yet is created after a confirmation.
    dialogs.answer(mbYes).pick(tmp.path() + "/brand-new");
    click("BitBtn3");
    EXPECT_TRUE(QDir(tmp.path() + "/brand-new").exists());
  }
  EXPECT_EQ(DatabaseDirectory, withSeparator(tmp.path() + "/brand-new"));
  EXPECT_EQ(edit()->text(), DatabaseDirectory);
  click("BitBtn1");
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(DatabaseDirectory, withSeparator(tmp.path() + "/brand-new"));
  EXPECT_EQ(readAll(confPath()), before);
}

TEST_F(ConfigDialog, ValidationWritesOnlyTheTwoFields) {
  const QByteArray before = readAll(confPath());
  dlg->show();
  edit()->setText(tmp.path() + "/typed");  // without its separator
  ScriptedDialogs dialogs;
  click("BitBtn2");
  EXPECT_FALSE(dlg->isVisible());
  const QByteArray after = readAll(confPath());
  ASSERT_EQ(after.size(), 300);
  EXPECT_EQ(after.left(40), before.left(40));
  EXPECT_EQ(after.mid(41, 4), before.mid(41, 4));
  EXPECT_EQ(after[40], 'E');
  const QByteArray expected = withSeparator(tmp.path() + "/typed").toLocal8Bit();
  EXPECT_EQ(after.mid(45, expected.size()), expected);
  EXPECT_EQ(after[45 + expected.size()], '\0');
  EXPECT_EQ(DatabaseDirectory, QString::fromLocal8Bit(expected));
}

TEST_F(ConfigDialog, ValidationCreatesAMissingFileWithZerosElsewhere) {
  QFile::remove(confPath());
  Language = '\0';  // an empty language box stores English
  dlg->show();
  ScriptedDialogs dialogs;
  click("BitBtn2");
  const QByteArray after = readAll(confPath());
  ASSERT_EQ(after.size(), 300);
  EXPECT_EQ(after.left(40), QByteArray(40, '\0'));
  EXPECT_EQ(after[40], 'E');
  EXPECT_EQ(after.mid(41, 4), QByteArray(4, '\0'));
  EXPECT_EQ(Language, 'E');
}

TEST_F(ConfigDialog, TooLongDirectoryIsRefusedAndNothingIsWritten) {
  const QByteArray before = readAll(confPath());
  const QString oldDir = DatabaseDirectory;
  dlg->show();
  edit()->setText("/" + QString(254, 'd'));  // 256 bytes with the separator
  ScriptedDialogs dialogs;
  dialogs.answer(mbOK);
  click("BitBtn2");
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.lastMessage().kind, MsgKind::Error);
  EXPECT_TRUE(dlg->isVisible()) << "the dialog stays open to correct the name";
  EXPECT_EQ(readAll(confPath()), before);
  EXPECT_EQ(DatabaseDirectory, oldDir);
}

TEST_F(ConfigDialog, UnwritableFileIsReportedAndTheDialogStillCloses) {
  ConfigFilePath = tmp.path() + "/no/such/folder/Verdanthelion.conf";
  Language = 'F';
  dlg->show();
  ScriptedDialogs dialogs;
  dialogs.answer(mbOK);
  click("BitBtn2");
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.lastMessage().text,
            "Le fichier \n\n" + ConfigFilePath + "\n\nne peut pas étre reécrit");
  EXPECT_FALSE(dlg->isVisible());
  // The captions were re-applied in the language that stays in effect.
  EXPECT_EQ(dlg->findChild<QPushButton*>("BitBtn1")->text(), "Annule");
  EXPECT_EQ(Form1->Label72->text(), "Aucune base de données ouverte");
}

}  // namespace
}  // namespace vdl::test
