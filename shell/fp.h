#pragma once
// The main window: the toolbar of commands and the page control with one tab
// per record view.
#include <QMainWindow>
#include <QToolButton>
#include <functional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace vdl {
class CopyWatch;
class FamiliesPage;
class PedigreePage;
class PersonsPage;
class SourcesPage;
class MultimediaPage;
class SeekPage;
}
class QToolBar;

namespace vdl {

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  TForm1();

  QToolBar* ToolBar1;
  QToolButton *ToolButton2, *ToolButton20, *ToolButton6, *ToolButton12, *ToolButton9,
      *ToolButton1, *ToolButton5, *ToolButton4, *ToolButton3, *ToolButton14, *ToolButton13,
      *ToolButton16, *ToolButton7, *ToolButton17, *ToolButton15, *ToolButton8, *ToolButton11,
      *ToolButton10;
  QTabWidget* PageControl1;
  QWidget *_pedigree, *_persons, *_events, *_multimedia, *_seek, *_families, *_sources,
      *_repositories;
  PedigreePage* pedigreePage;
  PersonsPage* personsPage;
  SourcesPage* sourcesPage;
  MultimediaPage* multimediaPage;
  FamiliesPage* familiesPage;
  SeekPage* seekPage;
  QLabel* Label15;  // status line of the PEDIGREE tab
  QProgressBar* ProgressBar1;
  QPushButton* BitBtn34;
  QLabel* Label72;  // record counter of the <SEEK> tab
  // Follows what other copies of the program commit to the open database.
  CopyWatch* copyWatch;

  // Sets every fixed text of every window for the current language.
  void ApplyLanguage();

  // Command rows of the two window states.
  void applyNoDatabaseCommandRows();
  void applyDatabaseOpenCommandRows();
  // Turns off what writes when the server lets this user only read the
  // open database (DatabaseReadOnly), and on again.
  void applyWriteRights();
  // Enables or disables the Modify, Create and Delete buttons of all tabs.
  void setTabButtonsEnabled(bool on);
  // Shows or hides the tabs that need an open database.
  void setDatabaseTabsVisible(bool on);
  // Highlights one tab and no other.
  void markTab(QWidget* page);
  bool tabHighlighted(QWidget* page) const;
  void setStatus(const QString& text, const QColor& color);
  // What the status label shows of `text`: shortened at its end when it
  // is wider than the label, whole in its tooltip.
  QString statusShown(const QString& text) const;

  void FormCreate();
  void FormShow();
  void ToolButton17Click();  // configuration
  void ToolButton15Click();  // to-do program
  void ToolButton8Click();   // calendar
  void ToolButton11Click();  // help
  void ToolButton10Click();  // quit
  void PreviewSearchResults();  // BitBtn1 of the <SEEK> tab
  void PageControl1Change(int index);

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  QToolButton* addTool(const char* name);
  QWidget* addPage(const char* name);
  void startCompanion(const QString& file);
  bool shown_ = false;
};

inline TForm1* Form1 = nullptr;


// Creates every window and the data module once, in start-up order.
void CreateForms();

}  // namespace vdl
