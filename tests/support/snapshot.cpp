// Looks at the program as a user would: opens a database in the real main
// window and saves pictures of its pages. Usage:
//   vdl_snapshot <program dir> <marker file> <out prefix> [tab ...]
#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QTableView>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <QScrollBar>

#include "chart/chart.h"
#include "chart/fs9.h"
#include "platform/dialogs.h"
#include "platform/seams.h"
#include "platform/settings.h"
#include "platform/system.h"
#include "shell/fp.h"
#include "shell/fs8.h"
#include "store/dm.h"
#include "views/pedigree_page.h"

int main(int argc, char** argv) {
  vdl::Application app(argc, argv);
  app.setApplicationName("Verdanthelion");
  app.setFont(QFont("Liberation Sans", 9));
  // Exits with 2 before any window exists unless the program dir, marker file and out prefix are
  // all given; every saved file name is the out prefix with a suffix appended directly, so a
  // prefix ending in a directory separator puts the pictures in that directory.
  if (argc < 4) return 2;
  const QString prog = QString::fromLocal8Bit(argv[1]);
  const QString marker = QString::fromLocal8Bit(argv[2]);
  const QString out = QString::fromLocal8Bit(argv[3]);
  vdl::CreateForms();
  // The short waits after showing or clicking let queued events run, so each grab sees the window
  // laid out and updated.
  vdl::Form1->show();
  QTest::qWait(100);
  auto& seam = vdl::seam::state();
  seam.active = true;
  // The marker path is queued before ToolButton2 is clicked, so the file pick that the click asks
  // for is answered with it and the database opens without a dialog.
  seam.pickedPaths.push_back(marker);
  QTest::mouseClick(vdl::Form1->findChild<QToolButton*>("ToolButton2"), Qt::LeftButton);
  QTest::qWait(100);
  // The seam stays active for every mode except the progress and help modes, which switch it off
  // around their windows.
  vdl::Form1->grab().save(out + "_pedigree.png");
  // The remaining arguments are modes run in order on one shared window state: a language set by E
  // or F, or a breed chosen by a search, stays in force for the modes after it.
  for (int i = 4; i < argc; ++i) {
    const QString tab = QString::fromLocal8Bit(argv[i]);
    if (tab == "modify" || tab == "details") {
      vdl::Form1->PageControl1->setCurrentWidget(vdl::Form1->_persons);
      QTest::qWait(50);
      if (tab == "modify") {
        QTest::mouseClick(vdl::Form1->findChild<QWidget*>("BitBtn2"), Qt::LeftButton);
      } else {
        vdl::Form1->PageControl1->setCurrentWidget(vdl::Form1->_pedigree);
        QTest::mousePress(vdl::Form1->findChild<QWidget*>("Label43"), Qt::LeftButton);
      }
      QTest::qWait(100);
      // Every visible top-level window other than the main one is saved, named after its
      // objectName, so whatever dialog the click opened is captured.
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != vdl::Form1) w->grab().save(out + tab + "_" + w->objectName() + ".png");
      continue;
    }
    if (tab == "E" || tab == "F") {
      // The language as the configuration would give it, for the next modes.
      vdl::Language = tab[0].toLatin1();
      vdl::Form1->ApplyLanguage();
      continue;
    }
    if (tab == "config") {
      vdl::Form9->show();
      QTest::qWait(100);
      vdl::Form9->grab().save(out + "config.png");
      vdl::Form9->hide();
      continue;
    }
    if (tab == "progress") {
      // The progress window of a backup, as it stands half way.
      seam.active = false;
      {
        // The window lives only inside this block, so it is gone before the seam is switched back
        // on.
        vdl::ProgressWindow window("Backup of Apple pedigrees", vdl::Form1);
        window.update("Apple_pedigrees_P.db   (file 5 of 15)\n1.2 MB of 2.5 MB", 48);
        QTest::qWait(100);
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->isVisible() && w->objectName() == "ProgressWindow") w->grab().save(out + "progress.png");
      }
      seam.active = true;
      continue;
    }
    if (tab == "familylist") {
      vdl::Form1->PageControl1->setCurrentWidget(vdl::Form1->_families);
      QTest::mouseClick(vdl::Form1->findChild<QWidget*>("BitBtn36"), Qt::LeftButton);
      QTest::qWait(100);
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == "Form7") w->grab().save(out + "familylist.png");
      continue;
    }
    if (tab == "search" || tab == "searchfr") {
      // A search on the breed name, its first hit clicked.
      if (tab == "searchfr") {
        vdl::Language = 'F';
        vdl::Form1->ApplyLanguage();
      }
      vdl::Form1->PageControl1->setCurrentWidget(vdl::Form1->_seek);
      vdl::Form1->findChild<QLineEdit*>("Edit_1")->setText("G%");
      QTest::mouseClick(vdl::Form1->findChild<QWidget*>("BitBtn5"), Qt::LeftButton);
      auto* grid = vdl::Form1->findChild<QTableView*>("DBGrid1");
      // Clicks the centre of the cell at row 0, column 1, which selects the first hit of the
      // search.
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                        grid->visualRect(grid->model()->index(0, 1)).center());
      QTest::qWait(100);
      vdl::Form1->grab().save(out + tab + ".png");
      continue;
    }
    if (tab == "sheets") {
      // The breed sheet of the selected breed, the sources and the family
      // list, each printed to a PDF.
      seam.printAnswers.push_back({vdl::seam::PrintAnswer::Pdf, out + "sheet.pdf"});
      QTest::mouseClick(vdl::Form1->findChild<QWidget*>("BitBtn37"), Qt::LeftButton);
      vdl::Form1->PageControl1->setCurrentWidget(vdl::Form1->_sources);
      seam.printAnswers.push_back({vdl::seam::PrintAnswer::Pdf, out + "sources.pdf"});
      QTest::mouseClick(vdl::Form1->findChild<QWidget*>("BitBtn7"), Qt::LeftButton);
      vdl::Form1->PageControl1->setCurrentWidget(vdl::Form1->_families);
      QTest::mouseClick(vdl::Form1->findChild<QWidget*>("BitBtn36"), Qt::LeftButton);
      QTest::qWait(200);
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == "Form7") {
          // One answer is queued for each visible Form7 window, just before its print button is
          // clicked.
          seam.printAnswers.push_back({vdl::seam::PrintAnswer::Pdf, out + "families.pdf"});
          QTest::mouseClick(w->findChild<QWidget*>("BitBtn1"), Qt::LeftButton);
        }
      continue;
    }
    if (tab == "report") {
      // The preview of a search on every breed, and its PDF.
      vdl::Form1->PageControl1->setCurrentWidget(vdl::Form1->_seek);
      vdl::Form1->findChild<QLineEdit*>("Edit_1")->setText("%");
      QTest::mouseClick(vdl::Form1->findChild<QWidget*>("BitBtn5"), Qt::LeftButton);
      QTest::mouseClick(vdl::Form1->findChild<QWidget*>("BitBtn1"), Qt::LeftButton);
      QTest::qWait(100);
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == "ReportPreview") {
          w->grab().save(out + "report.png");
          // The queued path answers the file pick raised by the PDF button, before the preview is
          // closed.
          seam.pickedPaths.push_back(out + "report.pdf");
          QTest::mouseClick(w->findChild<QWidget*>("pdfButton"), Qt::LeftButton);
          w->close();
        }
      continue;
    }
    if (tab.startsWith("chart")) {
      // chart[=variety]: the ancestor chart of that breed and its ancestry
      // list as a PDF, then re-rooted on a great-grandparent, and that one's
      // list.
      const QString variety = tab.section('=', 1);
      vdl::Form1->PageControl1->setCurrentWidget(vdl::Form1->_pedigree);
      // Re-roots only when a breed with that Given name is found; otherwise the chart is drawn for
      // the breed already selected.
      if (!variety.isEmpty() && vdl::DM->Query4->locate("Given", variety, false))
        vdl::RefreshPedigree();
      QTest::mouseClick(vdl::Form1->findChild<QWidget*>("BitBtn39"), Qt::LeftButton);
      QTest::qWait(200);
      vdl::Form10->grab().save(out + "chart.png");
      // A yes and then a PDF destination are queued, in that order, for the right click on the
      // chart.
      seam.answers.push_back(vdl::mbYes);
      seam.printAnswers.push_back({vdl::seam::PrintAnswer::Pdf, out + "ancestry_root.pdf"});
      QTest::mouseClick(vdl::Form10, Qt::RightButton, {}, QPoint(500, 600));
      // Scrolled to each filled grandparent, then to its first
      // great-grandparent, which is then clicked.
      for (int n = 4; n < 8; ++n) {
        if (vdl::AncestorTable[n].PersonId == 0) continue;
        // Scrolls so that the corner of box n lies 400 pixels right of the view's left edge, or as
        // far as the scroll bar allows.
        vdl::Form10->HorzScrollBar->setValue(vdl::BoxCorner(n).x() - 400);
        QTest::qWait(100);
        vdl::Form10->grab().save(out + QStringLiteral("chart_%1.png").arg(n));
      }
      int entry = 8;
      while (entry < 15 && vdl::AncestorTable[entry].PersonId == 0) ++entry;
      vdl::Form10->HorzScrollBar->setValue(vdl::BoxCorner(entry).x() - 300);
      QTest::qWait(100);
      vdl::Form10->grab().save(out + "chart_scrolled.png");
      const int p = vdl::Form10->scrollPosition();
      // BoxCorner gives chart coordinates, so the current scroll position is subtracted to click
      // inside the box as it is shown.
      QTest::mouseClick(vdl::Form10, Qt::LeftButton, {}, vdl::BoxCorner(entry) + QPoint(60 - p, 20));
      QTest::qWait(200);
      vdl::Form10->grab().save(out + "chart_rerooted.png");
      // Scrolls back to the left edge so the re-rooted chart is saved from its start.
      vdl::Form10->HorzScrollBar->setValue(0);
      QTest::qWait(100);
      vdl::Form10->grab().save(out + "chart_left.png");
      seam.answers.push_back(vdl::mbYes);
      seam.printAnswers.push_back({vdl::seam::PrintAnswer::Pdf, out + "ancestry.pdf"});
      QTest::mouseClick(vdl::Form10, Qt::RightButton, {}, QPoint(500, 600));
      vdl::Form10->hide();
      continue;
    }
    if (tab == "help") {
      seam.active = false;
      // The help file name is appended directly to the program dir, which therefore needs its
      // trailing separator.
      vdl::showHelp(prog + "Verdanthelion.hlp");
      QTest::qWait(100);
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "HelpViewer") w->grab().save(out + "help.png");
      seam.active = true;
      continue;
    }
    // Any other mode is taken as the object name of a page of the main window; a name that matches
    // no child is skipped without a picture.
    if (auto* page = vdl::Form1->findChild<QWidget*>(tab)) {
      vdl::Form1->PageControl1->setCurrentWidget(page);
      QTest::qWait(50);
      vdl::Form1->grab().save(out + tab + ".png");
    }
  }
  // Messages the seam collected during the run are printed so the caller can see them, and the
  // exit code is 0 whatever they say.
  for (const auto& m : seam.messages) fprintf(stderr, "message: %s\n", qPrintable(m.text));
  return 0;
}
