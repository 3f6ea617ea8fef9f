#pragma once
// The ancestor chart window: the selected breed, six generations of its
// ancestors and its offspring, painted over a scrolled 11530-pixel width.
// A left click re-roots the chart, any other button prints the ancestry
// list.
#include <QPointer>
#include <QWidget>

class QScrollBar;

namespace vdl {

class TForm10 : public QWidget {
  Q_OBJECT
 public:
  TForm10();

  QScrollBar* HorzScrollBar;

  // BitBtn39: the main window waits, disabled, until the chart is hidden.
  void OpenFrom(QWidget* mainWindow);
  int scrollPosition() const;

  void FormCreate();
  void FormShow();
  void FormHide();
  void FormMouseUp(Qt::MouseButton button, int x, int y);
  // A left click: the clicked breed becomes the selected breed everywhere.
  void ChartClick(int x, int y);
  // Any other button: asks, then prints the ancestry list.
  void AncestryListClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void fitScrollBar();
  QPointer<QWidget> mainWindow_;  // may go first when the program ends
};

inline TForm10* Form10 = nullptr;

}  // namespace vdl
