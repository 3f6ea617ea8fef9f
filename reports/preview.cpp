/*
 * Shows a search report one page at a time in a dialog, with zoom, paging, printing and saving as
 * PDF. The constructor builds the tool bar and a scroll area that holds a label, connects the
 * buttons and draws the first page. Every paging or zoom action goes through showPage or setZoom,
 * which clamp the value and call render. render redraws only the current page into image_ and
 * updates the page label and the arrows. The print and PDF handlers are wrapped by guarded, so an
 * exception is shown and the dialog stays open.
 */
#include "reports/preview.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/printer.h"
#include "platform/seams.h"
#include "platform/settings.h"
#include "platform/system.h"

namespace vdl {

namespace {

QPushButton* toolButton(QWidget* parent, const char* name, const char* icon, int width = 34) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  if (icon) {
    // The icon is loaded from the program's resources as :/icons/<name>.svg.
    b->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(icon))));
    b->setIconSize(QSize(18, 18));
  }
  b->setMinimumWidth(width);
  b->setFixedHeight(28);
  // Keeps a button from becoming the dialog's default button just because it has focus.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

ReportPreview::ReportPreview(const TQuickReport1& report, QWidget* parent)
    : QDialog(parent), report_(report) {
  setObjectName("ReportPreview");
  setWindowTitle(L("Print preview", "Aperçu avant impression"));
  resize(900, 980);

  auto* bar = new QHBoxLayout;
  zoomOut = toolButton(this, "zoomOut", nullptr);
  zoomOut->setText("−");
  zoomIn = toolButton(this, "zoomIn", nullptr);
  zoomIn->setText("+");
  firstPage = toolButton(this, "firstPage", nullptr);
  firstPage->setText("|◀");
  priorPage = toolButton(this, "priorPage", nullptr);
  priorPage->setText("◀");
  nextPage = toolButton(this, "nextPage", nullptr);
  nextPage->setText("▶");
  lastPage = toolButton(this, "lastPage", nullptr);
  lastPage->setText("▶|");
  pageLabel = new QLabel(this);
  pageLabel->setObjectName("pageLabel");
  pageLabel->setMinimumWidth(130);
  pageLabel->setAlignment(Qt::AlignCenter);
  printButton = toolButton(this, "printButton", "btn_print", 90);
  printButton->setText(L("Print…", "Imprimer…"));
  pdfButton = toolButton(this, "pdfButton", "btn_folder", 130);
  pdfButton->setText(L("Save as PDF…", "Enregistrer en PDF…"));
  closeButton = toolButton(this, "closeButton", "btn_ok", 90);
  closeButton->setText(L("Close", "Fermer"));
  zoomOut->setToolTip(L("Zoom out", "Réduire"));
  zoomIn->setToolTip(L("Zoom in", "Agrandir"));
  firstPage->setToolTip(L("First page", "Première page"));
  priorPage->setToolTip(L("Previous page", "Page précédente"));
  nextPage->setToolTip(L("Next page", "Page suivante"));
  lastPage->setToolTip(L("Last page", "Dernière page"));
  // The arrows and signs mean nothing read aloud: their hints name them.
  for (QWidget* w : std::initializer_list<QWidget*>{zoomOut, zoomIn, firstPage, priorPage, nextPage, lastPage})
    w->setAccessibleName(w->toolTip());
  for (QWidget* w : {static_cast<QWidget*>(zoomOut), static_cast<QWidget*>(zoomIn)}) bar->addWidget(w);
  bar->addSpacing(12);
  for (QWidget* w : {firstPage, priorPage}) bar->addWidget(w);
  bar->addWidget(pageLabel);
  for (QWidget* w : {nextPage, lastPage}) bar->addWidget(w);
  bar->addStretch(1);
  for (QWidget* w : {printButton, pdfButton, closeButton}) bar->addWidget(w);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("previewArea");
  scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroll_->setBackgroundRole(QPalette::Dark);
  sheet_ = new QLabel;
  sheet_->setObjectName("previewSheet");
  scroll_->setWidget(sheet_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(scroll_, 1);

  // Each step multiplies or divides by 1.25, and setZoom clamps the result to 0.1 through 1.5.
  // From 0.34, zoom in gives 0.425 and zoom out gives 0.272.
  connect(zoomOut, &QPushButton::clicked, this, [this] { setZoom(zoom_ / 1.25); });
  connect(zoomIn, &QPushButton::clicked, this, [this] { setZoom(zoom_ * 1.25); });
  connect(firstPage, &QPushButton::clicked, this, [this] { showPage(1); });
  // showPage clamps paging past either end, so these handlers need no bounds of their own.
  connect(priorPage, &QPushButton::clicked, this, [this] { showPage(page_ - 1); });
  connect(nextPage, &QPushButton::clicked, this, [this] { showPage(page_ + 1); });
  connect(lastPage, &QPushButton::clicked, this, [this] { showPage(report_.pageCount()); });
  connect(printButton, &QPushButton::clicked, this, guarded([this] { PrintClick(); }));
  connect(pdfButton, &QPushButton::clicked, this, guarded([this] { PdfClick(); }));
  connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
  render();
}

void ReportPreview::showPage(int page) {
  // A report of zero pages still shows page 1, because the upper bound is at least 1.
  page_ = std::clamp(page, 1, std::max(1, report_.pageCount()));
  render();
}

void ReportPreview::setZoom(double zoom) {
  zoom_ = std::clamp(zoom, 0.1, 1.5);
  render();
}

void ReportPreview::render() {
  // Only the shown page is drawn: a result of thousands of pages costs one.
  const QSize size(qRound(kA4Width * zoom_), qRound(kA4Height * zoom_));
  image_ = QImage(size, QImage::Format_RGB32);
  // Converts dots per inch to dots per meter, an inch being 0.0254 m: 300 dpi would give 11811.
  const int dpm = qRound(kPrinterDpi / 0.0254);
  image_.setDotsPerMeterX(dpm);
  image_.setDotsPerMeterY(dpm);
  image_.fill(Qt::white);
  {
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The report draws in unscaled page units; the scale fits them to the zoomed image.
    painter.scale(zoom_, zoom_);
    // Text measured as the printer measures it, whatever the zoom.
    PainterCanvas canvas(painter, printerResolution());
    report_.drawPage(canvas, page_);
  }
  sheet_->setPixmap(QPixmap::fromImage(image_));
  // The label takes the image's size so that the scroll area covers the whole page.
  sheet_->resize(image_.size());
  const int pages = report_.pageCount();
  pageLabel->setText(L(QStringLiteral("Page %1 of %2"), QStringLiteral("Page %1 sur %2"))
                         .arg(page_)
                         .arg(pages));
  firstPage->setEnabled(page_ > 1);
  priorPage->setEnabled(page_ > 1);
  // With zero pages the label reads "Page 1 of 0" and all four arrows are disabled.
  nextPage->setEnabled(page_ < pages);
  lastPage->setEnabled(page_ < pages);
}

void ReportPreview::PrintClick() {
  std::unique_ptr<Printer> printer = choosePrinter(QStringLiteral("Breeding"), this);
  // A cancelled printer dialog gives null, and nothing is printed.
  if (!printer) return;
  WaitCursor busy;
  report_.print(*printer);
}

void ReportPreview::PdfClick() {
  // Proposed in the database folder, as the print dialog proposes its file:
  // never a name relative to wherever the dialog happens to start.
  const QString folder = DatabaseDirectory.isEmpty() ? withSeparator(QDir::homePath()) : DatabaseDirectory;
  const QString path = saveFileDialog(
      {L("Save the report as a PDF file", "Enregistrer le rapport en fichier PDF"),
       L("PDF files|*.pdf", "Fichiers PDF|*.pdf"), folder, folder + QStringLiteral("Breeding.pdf")},
      this);
  // An empty path from the dialog ends the save with nothing written.
  if (path.isEmpty()) return;
  // Written beside the file, then put in its place: a failed save leaves
  // any earlier file whole.
  const QString part = path + QStringLiteral(".part");
  try {
    WaitCursor busy;
    auto printer = pdfPrinter(part, QStringLiteral("Breeding"));
    report_.print(*printer);
  } catch (...) {
    QFile::remove(part);
    throw;
  }
  // The PDF writer does not report a disk that filled under it; a whole
  // PDF ends with its end-of-file mark.
  bool whole = false;
  // The file must be longer than 16 bytes and its last 16 bytes must contain %%EOF. A shorter,
  // unreadable or cut-off file counts as not whole.
  if (QFile f(part); f.open(QIODevice::ReadOnly) && f.size() > 16 && f.seek(f.size() - 16))
    whole = f.read(16).contains("%%EOF");
  // Renamed over an earlier file in one step, so that one of the two is
  // always there.
  std::error_code failed;
  // The error_code form of rename reports a failure in failed instead of throwing.
  if (whole)
    std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(path).toStdString(),
                            failed);
  // An incomplete file and a failed rename both remove the part file and end in the same error
  // message; nothing is done to the file at path.
  if (!whole || failed) {
    QFile::remove(part);
    messageBox(MsgKind::Error,
               L("Cannot write the file :\n\n" + path, "Impossible d'écrire le fichier :\n\n" + path),
               mbOK);
  }
}

void ShowPreview(const TQuickReport1& report) {
  auto* window = new ReportPreview(report, QApplication::activeWindow());
  // The window frees itself when closed, whether it is shown non-modally or run through exec.
  window->setAttribute(Qt::WA_DeleteOnClose);
  if (seam::state().active) {
    window->show();
    return;
  }
  window->exec();
}

}  // namespace vdl
