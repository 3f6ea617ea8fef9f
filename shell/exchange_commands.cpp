#include "shell/exchange_commands.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <optional>

#include "dbcontrols/dbcontrols.h"
#include "exchange/site.h"
#include "exchange/workbook_exchange.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "platform/system.h"
#include "shell/config.h"
#include "shell/database_commands.h"
#include "shell/fp.h"
#include "store/dm.h"
#include "store/session.h"
#include "views/fs6.h"
#include "views/input_blocker.h"
#include "views/pedigree_page.h"

namespace vdl {

namespace {

// The long exchange commands are shown on the PEDIGREE tab: the status line
// Label15 in red, ProgressBar1 with the abort button BitBtn34, and the
// counters. Nothing changes on screen before the work shows its first state,
// so that a refusal found before the work starts leaves the window alone.
class PedigreeWork : public LongWork {
 public:
  PedigreeWork(bool cancellable, const bool* abortFlag)
      : LongWork(cancellable), page_(*Form1->pedigreePage), abortFlag_(abortFlag) {
    showEachPercent();
  }

  // Takes the progress display away; the last state stays readable.
  void finish(ExchangeOutcome::Ending ending) {
    if (!started_ || finished_) return;
    finished_ = true;
    busy_.reset();
    end(ending);
  }

 protected:
  void show() final {
    if (finished_) return;
    if (!started_) {
      started_ = true;
      begin();
    }
    paint();
    processMessages();
    // The abort button only sets its flag: the work sees it at its next check.
    if (abortFlag_ && *abortFlag_) requestCancel();
  }
  virtual void begin() = 0;
  virtual void paint() = 0;
  virtual void end(ExchangeOutcome::Ending ending) = 0;

  // The bar steps once for each whole percent gained.
  void stepBar() {
    if (percent() < lastPercent_) lastPercent_ = 0;  // a new phase
    if (percent() > lastPercent_) {
      lastPercent_ = percent();
      QProgressBar* bar = page_.ProgressBar1;
      bar->setValue(std::min(bar->maximum(), bar->value() + 1));
    }
  }
  void restartBar() {
    page_.ProgressBar1->setValue(0);
    lastPercent_ = 0;
  }
  // Reading or writing a file, the phases without a text of their own.
  void busyWhile(bool on) {
    if (on && !busy_) busy_.emplace();
    if (!on) busy_.reset();
  }
  void setStatus(const QString& text) {
    QLabel* l = page_.Label15;
    l->setText(text);
    setTextColor(l, Qt::red);
    l->show();
  }

  PedigreePage& page_;
  QString shownPhase_;

 private:
  const bool* abortFlag_;
  bool started_ = false;
  bool finished_ = false;
  int lastPercent_ = 0;
  std::optional<WaitCursor> busy_;
};

// The export: the lists that it reads are locked and the other tabs hidden
// while it runs; Label7 names the sheet's counter, Edit13 counts its rows.
class ExportWork : public PedigreeWork {
 public:
  ExportWork() : PedigreeWork(true, &ExportAbortRequested) {}
  ~ExportWork() override { finish(ExchangeOutcome::Failed); }

 protected:
  void begin() override {
    PedigreePage& p = page_;
    p.ProgressBar1->show();
    p.BitBtn34->show();
    p.Label15->show();
    Form1->PageControl1->setCurrentWidget(Form1->_pedigree);
    lock(true);
    for (QWidget* w : {static_cast<QWidget*>(p.Label7), static_cast<QWidget*>(p.Edit13)}) {
      w->show();
      w->raise();
    }
  }
  void paint() override {
    PedigreePage& p = page_;
    if (!counters().empty()) {
      const auto& [caption, value] = counters().back();
      p.Label7->setText(caption);
      if (value >= 0) p.Edit13->setText(QString::number(value));
    }
    if (phaseText() != shownPhase_) {
      shownPhase_ = phaseText();
      busyWhile(shownPhase_.isEmpty());
      if (!shownPhase_.isEmpty()) {
        // Each sheet starts its bar from nothing.
        setStatus(shownPhase_);
        p.ProgressBar1->show();
        p.BitBtn34->show();
        restartBar();
      }
    }
    stepBar();
  }
  void end(ExchangeOutcome::Ending) override {
    PedigreePage& p = page_;
    p.ProgressBar1->hide();
    p.Label15->setText(QString());
    p.Label7->hide();
    p.Edit13->hide();
    p.BitBtn34->hide();
    lock(false);
  }

 private:
  // While the export runs, nothing else moves the data it reads.
  void lock(bool locked) {
    PedigreePage& p = page_;
    for (QWidget* w : {static_cast<QWidget*>(p.DBGrid4), static_cast<QWidget*>(p.DBGrid14),
                       static_cast<QWidget*>(p.Panel1)})
      w->setEnabled(!locked);
    if (Form7) Form7->SG1->setEnabled(!locked);
    Form1->setDatabaseTabsVisible(!locked);
  }
};

// The import's five counters, over the breed list and the note while they
// are shown; DBGrid4 and DBMemo1 come back when they go.
void showImportCounters(bool on) {
  PedigreePage& p = *Form1->pedigreePage;
  for (QWidget* w : std::initializer_list<QWidget*>{p.Label3, p.Label4, p.Label5, p.Label6,
                                                    p.Label7, p.Edit9, p.Edit10, p.Edit11,
                                                    p.Edit12, p.Edit13}) {
    w->setVisible(on);
    if (on) w->raise();
  }
  p.placeCounters(on);
  p.DBGrid4->setVisible(!on);
  p.DBMemo1->setVisible(!on);
}

// The import: the bar follows the reading, then all the sheets together;
// the counters appear once the new database is made and stay after a
// cancel or a failure, until a database is opened.
class ImportWork : public PedigreeWork {
 public:
  ImportWork() : PedigreeWork(true, &ImportAbortRequested) {}
  ~ImportWork() override { finish(ExchangeOutcome::Failed); }

 protected:
  void begin() override {
    page_.ProgressBar1->show();
    page_.BitBtn34->show();
    restartBar();
  }
  void paint() override {
    PedigreePage& p = page_;
    if (counters().empty()) {  // reading the workbook
      busyWhile(phaseText().isEmpty());
      stepBar();
      return;
    }
    if (!countersShown_) {
      countersShown_ = true;
      busyWhile(false);
      restartBar();
      showImportCounters(true);
      p.Label7->setText(L("Number of repositories", "Nombre de conservatoires"));
    }
    QLineEdit* boxes[] = {p.Edit10, p.Edit9, p.Edit11, p.Edit12, p.Edit13};
    for (int i = 0; i < int(std::size(boxes)); ++i) {
      const qint64 value = counter(QLatin1String(kImportCounters[i]));
      boxes[i]->setText(value < 0 ? QString() : QString::number(value));
    }
    if (!phaseText().isEmpty() && phaseText() != shownPhase_) {
      shownPhase_ = phaseText();
      setStatus(shownPhase_);
    }
    stepBar();
  }
  void end(ExchangeOutcome::Ending ending) override {
    PedigreePage& p = page_;
    p.ProgressBar1->hide();
    p.BitBtn34->hide();
    if (shownPhase_.isEmpty()) return;  // no sheet began
    if (ending == ExchangeOutcome::Cancelled)
      p.Label15->hide();
    else
      p.Label15->setText(QString());
  }

 private:
  bool countersShown_ = false;
};

// The site: Label7 tells the pass, Edit13 counts its rows, and no click or
// key reaches the windows until the run is over.
class SiteWork : public PedigreeWork {
 public:
  SiteWork() : PedigreeWork(false, nullptr) {}
  ~SiteWork() override { finish(ExchangeOutcome::Failed); }

 protected:
  void begin() override {
    Form1->PageControl1->setCurrentWidget(Form1->_pedigree);
    page_.Edit13->clear();
    page_.Edit13->show();
    page_.Label7->show();
    blocker_.emplace();
  }
  void paint() override {
    page_.Label7->setText(phaseText());
    const qint64 rows = counter(QLatin1String(kSiteRowsCounter));
    if (rows >= 0) page_.Edit13->setText(QString::number(rows));
  }
  void end(ExchangeOutcome::Ending) override {
    page_.Label7->hide();
    page_.Edit13->hide();
    blocker_.reset();
  }

 private:
  std::optional<InputBlocker> blocker_;
};

void tell(const ExchangeOutcome& outcome) {
  if (outcome.message.isEmpty()) return;
  if (outcome.ending == ExchangeOutcome::Done) {
    messageBox(MsgKind::Information, outcome.message, mbOK);
  } else if (outcome.beep) {
    beep();
    showMessage(outcome.message);
  } else {
    messageBox(MsgKind::Error, outcome.message, mbOK);
  }
}

}  // namespace

void ExportWorkbookCommand() {
  if (!DatabaseIsOpen || !DM || !Form1) return;
  ExportAbortRequested = false;
  ExportOutcome outcome;
  {
    ExportWork work;
    outcome = ExportWorkbook(work);
    work.finish(outcome.ending);
  }
  tell(outcome);
}

void ImportWorkbookCommand() {
  if (!DM || !Form1) return;
  Form1->pedigreePage->Image3->hide();
  OpenDialog& dlg = DM->OpenDialog4;
  dlg.filter = QStringLiteral("Excel files|*.xls");
  dlg.initialDir = DatabaseDirectory;
  dlg.fileName.clear();
  dlg.title = L("Excel file to import", "Choix du fichier Excel à importer");
  if (!dlg.execute()) {
    showImportCounters(false);
    return;
  }
  const QString chosen = dlg.fileName;
  CloseDatabase();

  ImportAbortRequested = false;
  ImportOutcome outcome;
  {
    ImportWork work;
    outcome = ImportWorkbook(chosen, work);
    work.finish(outcome.ending);
  }
  tell(outcome);
  if (outcome.ending == ExchangeOutcome::Done) showImportCounters(false);
}

void GenerateSiteCommand() {
  if (!DatabaseIsOpen || !DM || !Form1) return;
  SiteRun run{StartDate, StartTime, [](const QString& question) {
                return messageBox(MsgKind::Warning, question, mbOK | mbCancel) == mbOK;
              }};
  SiteOutcome outcome;
  {
    SiteWork work;
    outcome = GenerateSite(run, work);
    work.finish(outcome.ending);
  }
  tell(outcome);
}

}  // namespace vdl
