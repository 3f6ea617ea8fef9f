#pragma once
// A program directory in a temporary folder, registered as the installer
// does, with a configuration file of the test's choosing.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/system.h"
#include "chart/fs9.h"
#include "shell/config.h"
#include "shell/fp.h"
#include "shell/fs8.h"
#include "store/dm.h"
#include "store/fs5.h"
#include "views/fs2.h"
#include "views/fs3.h"
#include "views/fs6.h"
#include "store/session.h"
#include "tests/support/dialogs.h"
#include "tests/support/fixtures.h"

namespace vdl::test {

class ProgramDir : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    prog = withSeparator(tmp.path() + "/prog");
    QDir().mkpath(prog);
    registry = tmp.path() + "/registry.ini";
    setRegistryFile(registry);
    registerProgram(prog);
    resetGlobals();
  }
  void TearDown() override {
    destroyForms();
    setRegistryFile(QString());
    seam::state().reset();
  }

  void registerProgram(const QString& dir) {
    writeAll(registry, ("[HKEY_LOCAL_MACHINE\\" + kRegistryKey + "]\nPath=" + dir + "\n").toUtf8());
  }
  static void resetGlobals() {
    Language = 'F';
    ProgramDirectory.clear();
    ConfigFilePath.clear();
    DatabaseDirectory.clear();
    StartDate.clear();
    StartTime.clear();
    DirectoryBuffer.fill('\0', 256);
    DatabaseIsOpen = false;
  }
  // A 300-byte configuration file; bytes outside the two fields hold a
  // pattern so that a test sees whether they were touched.
  QByteArray configBytes(char language, const QByteArray& dir, int size = 300) {
    QByteArray b(300, '\0');
    for (int i = 0; i < 300; ++i) b[i] = char('a' + i % 26);
    b[40] = language;
    QByteArray field(255, '\0');
    field.replace(0, dir.size(), dir);
    b.replace(45, 255, field);
    return b.left(size);
  }
  QString confPath() const { return prog + "Verdanthelion.conf"; }

  // Templates in the program directory and a database directory named in
  // the configuration file, as an installed program has them.
  void installWithDatabaseDirectory() {
    for (const auto& e : databaseFileSet())
      QFile::copy(QStringLiteral(VDL_STAGE_DIR) + e.templ, prog + e.templ);
    data = withSeparator(tmp.path() + "/data");
    QDir().mkpath(data);
    writeAll(confPath(), configBytes('E', data.toLocal8Bit()));
  }

  void createForms() { CreateForms(); }

  // The installed program's main window on screen, no database open.
  void showInstalledMainWindow() {
    installWithDatabaseDirectory();
    ScriptedDialogs quiet;
    createForms();
    Form1->show();
  }
  static void destroyForms() {
    delete Form10;
    Form10 = nullptr;
    delete Form9;
    Form9 = nullptr;
    delete Form7;
    Form7 = nullptr;
    delete Form6;
    Form6 = nullptr;
    delete Form4;
    Form4 = nullptr;
    delete Form3;
    Form3 = nullptr;
    delete DM;
    DM = nullptr;
    delete Form1;
    Form1 = nullptr;
  }

  QTemporaryDir tmp;
  QString prog;
  QString data;
  QString registry;
};

}  // namespace vdl::test
