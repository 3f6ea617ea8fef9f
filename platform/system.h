#pragma once
// Services of the operating system the program relies on: the registry, the
// shell's "open", the help viewer, beep, sleep and message pumping.
#include <QApplication>
#include <QString>
#include <optional>

namespace vdl {

// Reads a string value under HKEY_LOCAL_MACHINE. Returns nothing when the key
// does not exist. Off Windows the registry is an INI file written by the
// installer: sections are key paths, entries are values.
std::optional<QString> readRegistryString(const QString& keyPath, const QString& valueName,
                                          bool* keyExists = nullptr);
// Where the INI registry lives off Windows; tests point it elsewhere.
QString registryFile();
void setRegistryFile(const QString& path);

// Starts a program or opens a document without waiting for it. Returns false
// when nothing could be started.
bool shellOpen(const QString& path);

// Suffix of executables on this platform ("" here, ".exe" on Windows).
QString executableSuffix();

// Opens the help file at its contents in the help viewer; false on failure.
bool showHelp(const QString& helpFile);

void beep();
void sleepMs(int ms);
void processMessages();
// True while processMessages() runs: a timer that fires then finds a command
// in the middle of its work, not an idle program.
bool pumpingMessages();

// The application object: shows any exception that reaches the event loop as
// an error box and lets the program go on.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Shows an exception the way the application's default handler does.
void showException(const std::exception& e);

}  // namespace vdl

namespace vdl {

// Wraps a handler so that an exception it raises is shown as the default
// error display does, and the program goes on.
template <class F>
auto guarded(F fn) {
  return [fn](auto&&...) {
    try {
      fn();
    } catch (const std::exception& e) {
      showException(e);
    }
  };
}

}  // namespace vdl
