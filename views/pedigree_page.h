#pragma once
// The PEDIGREE tab: the breed list, the selected breed with its parents and
// grandparents, its note, picture and offspring.
#include <QLabel>
#include <QWidget>
#include <memory>

class QLineEdit;
class QProgressBar;
class QTimer;
class QPushButton;

namespace vdl {

class Ancestry;
class DBGrid;
class DBMemo;

// A label that reports clicks, as the pedigree's jump lines need.
class ClickLabel : public QLabel {
  Q_OBJECT
 public:
  ClickLabel(const char* name, QWidget* parent);
 signals:
  void pressed(Qt::MouseButton b);
  void released(Qt::MouseButton b);
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
};

// Panel1: the frame of the pedigree, with its tree lines.
class PedigreeFrame : public QWidget {
  Q_OBJECT
 public:
  explicit PedigreeFrame(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
};

class PedigreePage : public QWidget {
  Q_OBJECT
 public:
  explicit PedigreePage(QWidget* parent = nullptr);
  ~PedigreePage() override;

  DBGrid* DBGrid4;
  PedigreeFrame* Panel1;
  QWidget *Panel2, *Panel3, *Panel4, *Panel5, *Panel6, *Panel7, *Panel8;
  ClickLabel *Label43, *Label37, *Label40, *Label25, *Label28, *Label31, *Label34;
  QLabel *Label44, *Label45, *Label38, *Label39, *Label41, *Label42, *Label26, *Label27,
      *Label29, *Label30, *Label32, *Label33, *Label35, *Label36;
  DBMemo* DBMemo1;
  QLabel* Image1;
  DBGrid* DBGrid14;
  QLabel* Image3;
  QPushButton* BitBtn39;
  QLabel *LabelInbreeding, *LabelLoop;
  QPushButton* BitBtn37;
  QLabel* Label15;
  QProgressBar* ProgressBar1;
  QPushButton* BitBtn34;
  // Counters of the workbook exchange and the site, hidden between runs.
  QLabel *Label3, *Label4, *Label5, *Label6, *Label7;
  QLineEdit *Edit10, *Edit9, *Edit11, *Edit12, *Edit13;

  void applyLanguage();
  // The tab became the active page.
  void TabShow();
  // Binds the controls to the data module once it exists.
  void bindData();
  // Hides the counters and brings back the breed list and the note.
  void hideCounters();
  // Puts the phase caption Label7 and its counter Edit13 with the four other
  // counters, or on their own under the breed list.
  void placeCounters(bool allFive);
  // Recomputes the whole view from the selected breed.
  void Refresh();
  // The inbreeding line of breed `id` and, when it is its own ancestor, the
  // loop it sits on.
  void showInbreeding(int id);
  // Empties the parents' and grandparents' panels and the picture.
  void clearPedigree();
  // Refreshes for the selected breed, or empties the view when the open
  // database has no breed left.
  void showSelectedBreed();
  // The selected breed changed and no refresh has shown it yet.
  bool selectionPending() const { return selectionPending_; }

  void DBGrid4MouseUp(Qt::MouseButton b, int col, int row);
  void JumpTo(int id);
  void DBGrid14MouseUp(Qt::MouseButton b, int col, int row);
  void Label43MouseDown();
  void Label43MouseUp();

 private:
  void showPicture(const QString& file);
  // A change of the selected breed is shown once the command that made it
  // is over: a command that refreshes on its own makes it unnecessary, and
  // moves in a row (a held arrow key) give one refresh.
  void selectionChanged();
  void scheduleFollow();
  void followSelection();
  bool selectionPending_ = false;
  bool followPosted_ = false;
  QTimer* followRetry_ = nullptr;
  // Breeds and families read for the inbreeding line, kept from one
  // refresh to the next until a breed is written or the database closes:
  // moving through a family reads each ancestor once.
  std::unique_ptr<Ancestry> ancestry_;
  QPixmap picture_;
};

inline PedigreePage* PedigreeView = nullptr;

// The pedigree refresh, for every window that changes the selected breed.
// A change of the selected breed that no command refreshes for is shown
// anyway, once the program is idle again.
void RefreshPedigree();
// Refreshes now if the selected breed changed since the last refresh; for
// handlers that must show the new breed before they return.
void FollowSelectedBreed();
// Makes breed `id` the selected one of the breed lists. A breed that is no
// longer there leaves the selection alone and, for an id above 0, is
// reported in a warning. The pedigree is not refreshed.
bool SelectBreed(int id);
// The colour of a breed's panel for its sex letter.
QColor SexColour(const QString& sex);
// "Inbreeding F = 0.1250   (over 5 generations)" in the current language;
// with `nearest`, the generations F was counted over when not all.
QString InbreedingText(double f, int generations, int nearest = 0);
// The three lines that show a breed in a panel.
QStringList BreedLines(const QString& given, const QString& surname, const QString& year,
                       const QString& country, const QString& habit, const QString& colour);

}  // namespace vdl
