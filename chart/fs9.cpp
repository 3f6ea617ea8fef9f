#include "chart/fs9.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include "chart/chart.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/printer.h"
#include "platform/settings.h"
#include "platform/system.h"
#include "store/dm.h"
#include "store/notifier.h"
#include "store/session.h"

namespace vdl {

TForm10::TForm10() : QWidget(nullptr) {
  setObjectName("Form10");
  setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_QuitOnClose, false);
  // Black also beyond the 2000 pixels that each paint clears, should the
  // window be enlarged that far.
  setBackground(this, Qt::black);
  QFont f;
  f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
  f.setPixelSize(11);
  setFont(f);
  resize(1017, 764);

  HorzScrollBar = new QScrollBar(Qt::Horizontal, this);
  HorzScrollBar->setObjectName("HorzScrollBar");
  // The bar keeps the desktop's colours, not the chart's black.
  QPalette desktop = QApplication::palette(HorzScrollBar);
  desktop.setResolveMask(~QPalette::ResolveMask(0));
  HorzScrollBar->setPalette(desktop);
  connect(HorzScrollBar, &QScrollBar::valueChanged, this, [this] { update(); });
  // An open chart follows the selected breed, however it changed.
  connect(&notifier(), &Notifier::pedigreeRefreshed, this, [this] {
    if (!isVisible()) return;
    guarded([this] { WalkChartAncestors(); })();
    update();
  });
  FormCreate();
}

void TForm10::FormCreate() {
  HorzScrollBar->setSingleStep(10);
  HorzScrollBar->setTracking(true);  // repaint while the thumb is dragged
  HorzScrollBar->setVisible(true);
  fitScrollBar();
}

// The bar spans the window's width; its range is the chart less what shows.
void TForm10::fitScrollBar() {
  const int h = HorzScrollBar->sizeHint().height();
  HorzScrollBar->setGeometry(0, height() - h, width(), h);
  HorzScrollBar->setPageStep(width());
  HorzScrollBar->setRange(0, std::max(0, kChartWidth - width()));
}

int TForm10::scrollPosition() const { return HorzScrollBar->value(); }

void TForm10::OpenFrom(QWidget* mainWindow) {
  mainWindow_ = mainWindow;
  if (mainWindow_) mainWindow_->setEnabled(false);
  show();
  raise();
  activateWindow();
}

void TForm10::FormShow() {
  setWindowTitle(DatabaseTitle);
  HorzScrollBar->setValue((kChartWidth - width()) / 2);
  WalkChartAncestors();
}

void TForm10::FormHide() {
  if (mainWindow_) mainWindow_->setEnabled(true);
}

void TForm10::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A window restored from the task bar is not shown anew.
  if (e->spontaneous()) return;
  centreOnScreen(this);
  guarded([this] { FormShow(); })();
}

void TForm10::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  if (!e->spontaneous()) FormHide();
}

void TForm10::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  fitScrollBar();
}

void TForm10::paintEvent(QPaintEvent*) { PaintChart(*this, scrollPosition()); }

void TForm10::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  guarded([&] { FormMouseUp(e->button(), at.x(), at.y()); })();
}

void TForm10::FormMouseUp(Qt::MouseButton button, int x, int y) {
  if (button == Qt::LeftButton)
    ChartClick(x, y);
  else
    AncestryListClick();
}

void TForm10::ChartClick(int x, int y) {
  WaitCursor wait;
  // The boxes are tested against the offspring of the last paint, which is
  // what the user clicked on; nothing else runs before the test.
  const ChartHit hit = ChartHitAt(x + scrollPosition(), y);
  int id = 0;
  if (hit.entry > 0) id = AncestorTable[hit.entry].PersonId;
  if (hit.offspringRow >= 0) id = OffspringIds[hit.offspringRow];
  if (id <= 0) return;
  // The PEDIGREE page selects the breed and refreshes, which walks the
  // chart again; it opens on the middle once more.
  emit notifier().selectBreedRequested(id);
  HorzScrollBar->setValue((kChartWidth - width()) / 2);
  repaint();
}

void TForm10::AncestryListClick() {
  if (messageBox(MsgKind::Warning,
                 L("Do you want to print this ancestry list ?",
                   "Voulez-vous imprimer cette liste d'ascendants ?"),
                 mbYes | mbCancel) == mbCancel)
    return;
  std::unique_ptr<Printer> printer = choosePrinter(L("Ancestry list", "Liste d'ascendants"), this);
  if (!printer) return;
  PrintAncestryList(*printer, windowTitle());
}

}  // namespace vdl
