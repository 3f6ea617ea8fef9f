// Start-up reading of the registry and the configuration file, and the
// configuration dialog.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "shell/fp.h"
#include "shell/fs8.h"
#include "tests/shell/shell_fixture.h"

namespace vdl::test {
namespace {

using Config = ProgramDir;

// Each case writes a configuration file whose byte at offset 40 is `c.byte`; the test expects
// `Language` to take that byte as it is, and no message to appear for any of the five values.
TEST_F(Config, LanguageByteSelectsTheTexts) {
  const struct {
    char byte;
    char language;
    bool french;
  } cases[] = {{'E', 'E', false}, {'F', 'F', true}, {'X', 'X', false}, {'\0', '\0', false},
               {'e', 'e', false}};
  for (const auto& c : cases) {
    // Globals are reset on every pass so that one case's `Language` cannot carry over into the
    // next case.
    resetGlobals();
    writeAll(confPath(), configBytes(c.byte, QByteArray()));
    ScriptedDialogs dialogs;
    ReadStartupConfiguration();
    EXPECT_EQ(Language, c.language);
    // `L` returns its second text only for 'F'. The values 'X', '\0' and lowercase 'e' all fall
    // through to English, so `Language` can hold a byte that shows English texts without being
    // 'E'.
    EXPECT_EQ(L("en", "fr"), c.french ? "fr" : "en") << "byte " << int(c.byte);
    EXPECT_TRUE(dialogs.messages().empty());
  }
}

// Per the case comments, the last argument of `configBytes` cuts the file short. A 40-byte file
// has no byte 40, so `Language` keeps its start-up 'F'. A 45-byte file has the language byte but
// no directory at offset 45. Either way the program directory is used, with no message.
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
    // Unlike a missing directory, an empty or absent field must leave the file byte for byte as it
    // was.
    EXPECT_EQ(readAll(confPath()), c.bytes) << "file rewritten";
    EXPECT_TRUE(dialogs.messages().empty());
  }
}

// A readable directory that exists is taken as the database directory. The start-up read also
// fills the program directory, the configuration path and the start date and time, and the fixture
// runs with the program directory as the current directory.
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
  // The three spellings must all resolve to one clean path under `prog`, ending with a separator.
  // Only the resolved value changes; the stored bytes do not.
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

// A field naming a folder that does not exist brings one warning in the file's language. Then the
// program directory is written over the field alone, for both 'E' and 'F'.
TEST_F(Config, MissingDirectoryIsReplacedInPlace) {
  const QByteArray missing = (tmp.path() + "/gone/").toLocal8Bit();
  for (char lang : {'E', 'F'}) {
    resetGlobals();
    const QByteArray before = configBytes(lang, missing);
    writeAll(confPath(), before);
    ScriptedDialogs dialogs;
    // The queued `mbYes` is the reply given to the warning, which offers only that button.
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
    // 300 bytes is the fixed size: 45 leading bytes plus the 255-byte directory field.
    ASSERT_EQ(after.size(), 300);
    // Only the field may change; the language byte and everything before it must survive the
    // rewrite.
    EXPECT_EQ(after.left(45), before.left(45)) << "bytes 0 to 44 touched";
    const QByteArray field = after.mid(45, 255);
    // The field holds `prog` up to the first NUL. `DirectoryBuffer` must match all 255 bytes,
    // padding included.
    EXPECT_EQ(field.left(field.indexOf('\0')), prog.toLocal8Bit());
    EXPECT_EQ(DirectoryBuffer.left(255), field);
  }
}

// Until the language byte has been read, `Language` is 'F', so early failures speak French.
// Without a configuration file, the error leaves `DatabaseDirectory` empty.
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
  // Deleting the registry file means the App Paths key is not found, so the running executable's
  // folder becomes the program directory.
  QFile::remove(registry);
  {
    ScriptedDialogs dialogs;
    // Two OK replies are queued because more messages may follow the first, so only the first one
    // is checked.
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
  // The folder is written without a trailing separator, and the read must add one.
  const QString data = tmp.path() + "/orchards";
  QDir().mkpath(data);
  writeAll(confPath(), configBytes('E', data.toLocal8Bit()));
  {
    ScriptedDialogs dialogs;
    ReadStartupConfiguration();
    EXPECT_EQ(DatabaseDirectory, withSeparator(data));
  }
  // A key with no values, an empty `Path=` and only another value all give the same "no Path
  // value" message, which names the registry file it read.
  for (const QString& entry : {QStringLiteral(""), QStringLiteral("Path=\n"),
                               QStringLiteral("Other=x\n")}) {
    SCOPED_TRACE(entry.toStdString());
    resetGlobals();
    // The entry is written under a `HKEY_LOCAL_MACHINE` section named after `kRegistryKey`.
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

// The install as run.sh does it, on a home of its own: a new install keeps
// the databases in a folder of their own, named after the program, where
// the sample goes and where the program and its choosers then look; an
// existing configuration stays as it was.
class Install : public ProgramDir {
 protected:
  // A program to install: the configuration file and the sample as the
  // build delivers them, and one file of the program's own.
  QString stage() {
    // The staging tree sits under the test's temporary folder, so each call rebuilds it from the
    // build's delivered files.
    const QString s = tmp.path() + "/stage/";
    QDir().mkpath(s + "sample/Apple_pictures");
    QFile::copy(QStringLiteral(VDL_STAGE_DIR) + "Verdanthelion.conf", s + "Verdanthelion.conf");
    // Only plain files at these two levels are copied; the `mkpath` above has already created both
    // folders.
    for (const QString& sub : {QStringLiteral("sample/"), QStringLiteral("sample/Apple_pictures/")})
      for (const QString& f : QDir(QStringLiteral(VDL_STAGE_DIR) + sub).entryList(QDir::Files))
        QFile::copy(QStringLiteral(VDL_STAGE_DIR) + sub + f, s + sub + f);
    // A file that belongs to the program itself, so the install has something besides the sample
    // to put in `prog`.
    writeAll(s + "icone02.gif", "the program's own picture");
    return s;
  }
  // Runs the installer into `prog` with `home` as the user's home.
  void install(const QString& home) {
    QProcess p;
    // `HOME` and the XDG folders point into the test home, so the installer's documents, data and
    // config paths all land there.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    p.setProcessEnvironment(env);
    p.start("bash", {QStringLiteral(VDL_SOURCE_DIR "tools/install.sh"), stage(), prog});
    // The installer gets 60 seconds. A failing exit shows its standard error in the assertion.
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Later reads use the registry file the installer wrote under the test home.
    setRegistryFile(home + "/.config/Verdanthelion/registry.ini");
  }
};

// With a Documents folder the databases go to `Documents/Verdanthelion/`, otherwise to the XDG
// data folder. The sample lands there and not in `prog`, and the configuration field names that
// folder.
TEST_F(Install, ANewInstallGetsADatabaseFolderOfItsOwnWithTheSample) {
  struct Case {
    const char* what;
    bool documents;     // the home has a documents folder
    const char* bases;  // where the databases go, under the home
  };
  const Case cases[] = {{"in the documents", true, "/Documents/Verdanthelion/"},
                        {"in the data folder without documents", false,
                         "/.local/share/Verdanthelion/"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptying `prog` makes each case a new install rather than an existing one.
    QDir(prog).removeRecursively();
    // The home name ends in 0 or 1, so the two cases never share a home.
    const QString home = tmp.path() + "/home-" + QString::number(c.documents);
    QDir().mkpath(c.documents ? home + "/Documents" : home);
    install(home);
    const QString bases = home + c.bases;
    EXPECT_TRUE(QFileInfo::exists(bases + "Apple_pedigrees.vdl"));
    EXPECT_TRUE(QFileInfo::exists(bases + "Apple_pictures"));
    EXPECT_FALSE(QFileInfo::exists(prog + "Apple_pedigrees.vdl"));
    const QByteArray conf = readAll(confPath());
    ASSERT_EQ(conf.size(), 300);
    // `indexOf('\0', 45) - 45` is the length of the NUL-terminated path in the field.
    EXPECT_EQ(conf.mid(45, conf.indexOf('\0', 45) - 45), bases.toLocal8Bit());

    // The program starts there, the configuration dialog shows it, and a
    // chooser opens there, away from the program's own files.
    destroyForms();
    resetGlobals();
    ScriptedDialogs d;
    createForms();
    Form1->show();
    EXPECT_TRUE(d.messages().empty());
    EXPECT_EQ(ProgramDirectory, prog);
    EXPECT_EQ(DatabaseDirectory, bases);
    Form9->show();
    EXPECT_EQ(Form9->findChild<QLineEdit*>("Edit1")->text(), bases);
    Form9->hide();
    // The file chooser is scripted to return nothing. Only the folder it was opened in matters
    // here.
    d.pick(QString());
    QTest::mouseClick(Form1->ToolButton2, Qt::LeftButton);
    ASSERT_EQ(d.state().fileDialogs.size(), 1u);
    EXPECT_EQ(withSeparator(d.state().fileDialogs[0].initialDir), bases);
  }
}

// An installer run over an existing configuration leaves the file unchanged. It puts the sample in
// the folder that file names, which is `prog` when the field is empty, and creates no Documents
// folder.
TEST_F(Install, AnExistingConfigurationIsKeptAsItIs) {
  const QString home = tmp.path() + "/home";
  QDir().mkpath(home + "/Documents");
  const QString chosen = withSeparator(tmp.path() + "/orchards");
  QDir().mkpath(chosen);
  struct Case {
    const char* what;
    QByteArray field;
    QString sampleIn;
  };
  const Case cases[] = {{"the program folder, from an empty field", QByteArray(), prog},
                        {"a folder the user chose", chosen.toLocal8Bit(), chosen}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray before = configBytes('E', c.field);
    writeAll(confPath(), before);
    install(home);
    EXPECT_EQ(readAll(confPath()), before);
    EXPECT_TRUE(QFileInfo::exists(c.sampleIn + "Apple_pedigrees.vdl"));
    EXPECT_FALSE(QFileInfo::exists(home + "/Documents/Verdanthelion"));
  }
}

// The configuration dialog, through its window.
class ConfigDialog : public ProgramDir {
 protected:
  // The forms are built with messages absorbed by `quiet`, after a configuration with a database
  // directory is in place. `dlg` is the configuration dialog.
  void SetUp() override {
    ProgramDir::SetUp();
    installWithDatabaseDirectory();
    ScriptedDialogs quiet;
    createForms();
    dlg = Form9;
  }
  QComboBox* combo() { return dlg->findChild<QComboBox*>("ComboBox1"); }
  QLineEdit* edit() { return dlg->findChild<QLineEdit*>("Edit1"); }
  // Buttons are found by object name, so a renamed widget makes `findChild` return null here.
  void click(const char* name) {
    QTest::mouseClick(dlg->findChild<QPushButton*>(name), Qt::LeftButton);
  }
  TForm9* dlg = nullptr;
};

// The dialog shows the stored language with its box disabled and the current database directory.
// It stays on top without being modal.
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

// A folder picked through BitBtn3 becomes the database directory at once, separator added. A
// folder that is missing is created after a Yes. Cancel then hides the dialog and keeps the
// choice, but writes nothing.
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

// Validation rewrites byte 40 and the field at offset 45, adding the separator and a closing NUL.
// Bytes 0 to 39 and 41 to 44 stay as they were, and the dialog closes.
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

// With no file, Validation creates a 300-byte one that is zero outside the two fields. A '\0'
// language is stored and kept as 'E'.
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

// "/" plus 254 letters is 255 bytes, and the added separator makes 256, one more than the field
// holds. So an error is shown, the dialog stays open, and neither the file nor `DatabaseDirectory`
// changes.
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
  // The parent folders do not exist, so the file cannot be opened for writing.
  ConfigFilePath = tmp.path() + "/no/such/folder/Verdanthelion.conf";
  Language = 'F';
  dlg->show();
  ScriptedDialogs dialogs;
  dialogs.answer(mbOK);
  click("BitBtn2");
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_EQ(dialogs.lastMessage().text,
            "Le fichier \n\n" + ConfigFilePath + "\n\nne peut pas étre reécrit");
  // The write failure is reported in French, yet the dialog still closes. The captions, including
  // `Form1`'s label, are redrawn in French.
  EXPECT_FALSE(dlg->isVisible());
  // The captions were re-applied in the language that stays in effect.
  EXPECT_EQ(dlg->findChild<QPushButton*>("BitBtn1")->text(), "Annule");
  EXPECT_EQ(Form1->Label72->text(), "Aucune base de données ouverte");
}

}  // namespace
}  // namespace vdl::test
