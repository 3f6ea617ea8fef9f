/*
 * Sends one drawing code to three kinds of target: a QPainter on a QPrinter (a real printer or a
 * PDF file), and a recording that lists every text, line and shape by page. Canvas holds the font,
 * pen, brush and pen position, refuses drawing while its job is closed, and passes each measure or
 * drawing to a subclass hook. Printer enforces the job's order, beginDoc, newPage, endDoc or
 * abort, and calls the subclass's startJob, startPage, finishJob and dropJob. Each call to
 * canvas() copies the printing flag into the canvas, so any drawing outside a job throws
 * PrinterError. choosePrinter builds the job from the print dialog, or from a queued answer while
 * the test seam is active.
 */
#include "platform/printer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/seams.h"
#include "platform/settings.h"

namespace vdl {

// Both families are set, so Qt takes the named font where it exists and the fallback only where it
// does not; the name is compared case-insensitively, and any name other than the two matched falls
// back to the sans family.
QFont canvasQFont(const CanvasFont& f) {
  // The printouts name Windows fonts; Liberation has their metrics.
  QString fallback = QStringLiteral("Liberation Sans");
  if (f.name.compare("Times New Roman", Qt::CaseInsensitive) == 0)
    fallback = QStringLiteral("Liberation Serif");
  else if (f.name.compare("Courier New", Qt::CaseInsensitive) == 0)
    fallback = QStringLiteral("Liberation Mono");
  QFont q;
  q.setFamilies({f.name, fallback});
  // The size stays in points, so its height in units follows the device's resolution: 8 points on
  // a 300-dpi device is about 33 units.
  q.setPointSizeF(f.size);
  // Each style bit maps to one QFont flag, so a combined style such as fsBold | fsItalic (3) sets
  // both.
  q.setBold(f.style & fsBold);
  q.setItalic(f.style & fsItalic);
  q.setUnderline(f.style & fsUnderline);
  q.setStrikeOut(f.style & fsStrikeOut);
  // Columns are placed by summed advances, as the printer driver does.
  q.setKerning(false);
  return q;
}

// ---------------------------------------------------------------- Canvas

void Canvas::checkOpen() const {
  // Only drawing calls check this; moveTo, resetTools and measuring do not, so positions can be
  // set and text measured while no job is open.
  if (!open_) throw PrinterError("Printer is not currently printing");
}

void Canvas::textOut(int x, int y, const QString& text) {
  checkOpen();
  // The cell is measured once and used twice: as the background the subclass fills, and to advance
  // the pen. Text 100 units wide at (50, 20) leaves the pen at (150, 20), so a following textOut
  // at penPos() continues the line.
  const QSize cell = measure(text);
  drawText({x, y}, cell, text);
  penPos_ = {x + cell.width(), y};
}

void Canvas::moveTo(int x, int y) { penPos_ = {x, y}; }

void Canvas::lineTo(int x, int y) {
  checkOpen();
  drawLine(penPos_, {x, y});
  penPos_ = {x, y};
}

void Canvas::rectangle(int x1, int y1, int x2, int y2) {
  checkOpen();
  drawRectangle({x1, y1}, {x2, y2});
}

void Canvas::polygon(const QList<QPoint>& points) {
  checkOpen();
  // Fewer than two points draw nothing and raise nothing, though the open check has already run.
  if (points.size() < 2) return;
  drawPolygon(points);
}

void Canvas::resetTools() {
  // open_ is left alone: only Printer::canvas sets it.
  font = CanvasFont();
  pen = CanvasPen();
  brush = CanvasBrush();
  penPos_ = {};
}

// ---------------------------------------------------------- PainterCanvas

PainterCanvas::PainterCanvas(QPainter& painter, QPaintDevice* device)
    : painter_(painter), device_(device ? device : painter.device()) {}

// Measured on device_ rather than the painter, so the result is right before painter_.begin; the
// width is the summed advance, because kerning is off.
QSize PainterCanvas::measure(const QString& text) const {
  const QFontMetrics fm(canvasQFont(font), device_);
  return {fm.horizontalAdvance(text), fm.height()};
}

void PainterCanvas::drawText(QPoint at, QSize cell, const QString& text) {
  const QFont f = canvasQFont(font);
  painter_.setFont(f);
  // The cell is filled with the brush colour first, so the text stands on an opaque background of
  // exactly its measured size.
  painter_.fillRect(QRect(at, cell), brush.color);
  painter_.setPen(font.color);
  // QPainter::drawText takes the baseline, so the ascent is added to turn the given top-left point
  // into it.
  painter_.drawText(at.x(), at.y() + QFontMetrics(f, device_).ascent(), text);
}

void PainterCanvas::usePen() {
  // The brush is set here too because drawRect and drawPolygon fill with it; drawLine ignores it.
  painter_.setPen(QPen(pen.color, pen.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter_.setBrush(brush.color);
}

void PainterCanvas::drawLine(QPoint from, QPoint to) {
  usePen();
  painter_.drawLine(from, to);
}

void PainterCanvas::drawRectangle(QPoint topLeft, QPoint bottomRight) {
  usePen();
  // normalized() makes width and height positive when the corners are given the other way round,
  // so rectangle(100, 100, 0, 0) covers the same area as rectangle(0, 0, 100, 100).
  painter_.drawRect(QRect(topLeft, bottomRight).normalized());
}

void PainterCanvas::drawPolygon(const QList<QPoint>& points) {
  usePen();
  // QPainter closes the outline from the last point back to the first.
  painter_.drawPolygon(points.data(), int(points.size()));
}

// -------------------------------------------------------- RecordingCanvas

const PrintedText* PrintedDocument::findText(const QString& text, int page) const {
  // A linear scan in drawing order, so the first match is the earliest drawn.
  for (const auto& t : texts)
    if (t.text == text && (page == 0 || t.page == page)) return &t;
  return nullptr;
}

RecordingCanvas::RecordingCanvas() : doc_(std::make_shared<PrintedDocument>()) {
  // Starting at 1 puts anything drawn before the first newPage on page 1.
  doc_->pages = 1;
}

// Built once on first call and kept for the program's life; only the image's dots per metre
// matter, since QFontMetrics reads the resolution from the device.
QPaintDevice* printerResolution() {
  // A blank image at the printer's resolution stands in for the printer.
  static QImage device = [] {
    QImage img(1, 1, QImage::Format_ARGB32);
    // 300 dpi divided by 0.0254 metres per inch gives 11811 dots per metre.
    const int dpm = qRound(kPrinterDpi / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    return img;
  }();
  return &device;
}

QSize RecordingCanvas::measure(const QString& text) const {
  const QFontMetrics fm(canvasQFont(font), printerResolution());
  return {fm.horizontalAdvance(text), fm.height()};
}

void RecordingCanvas::drawText(QPoint at, QSize cell, const QString& text) {
  // Each record takes the document's current page number, so after newPage later drawings land on
  // the next page; the brush colour is kept as the text's background.
  doc_->texts.push_back({doc_->pages, at, text, font, brush.color, cell});
}

void RecordingCanvas::drawLine(QPoint from, QPoint to) {
  doc_->lines.push_back({doc_->pages, from, to, pen});
}

void RecordingCanvas::drawRectangle(QPoint topLeft, QPoint bottomRight) {
  // The two corners are stored as given, not normalized.
  doc_->rectangles.push_back({doc_->pages, {topLeft, bottomRight}, pen, brush.color});
}

void RecordingCanvas::drawPolygon(const QList<QPoint>& points) {
  doc_->polygons.push_back({doc_->pages, points, pen, brush.color});
}

// ---------------------------------------------------------------- Printer

Canvas& Printer::canvas() {
  Canvas& c = surface();
  // This copy is the only way the canvas learns that a job opened or closed, which is why endDoc
  // and abort call canvas() and discard the result.
  c.open_ = printing_;
  return c;
}

void Printer::beginDoc() {
  if (printing_) throw PrinterError("Printing in progress");
  // startJob runs before printing_ is set, so if it throws the printer stays idle and beginDoc may
  // be tried again.
  startJob();
  printing_ = true;
  aborted_ = false;
  // Done only after printing_ is true: canvas() must open the canvas first, and setScale throws
  // while no job is open.
  canvas().resetTools();
  setScale(1);
}

void Printer::setScale(double factor) {
  if (!printing_) throw PrinterError("Printer is not currently printing");
  scale_ = factor;
  applyScale(factor);
}

void Printer::endDoc() {
  if (!printing_) throw PrinterError("Printer is not currently printing");
  // The flag and the canvas are closed before finishJob, so even when finishJob throws, the job
  // counts as ended and further drawing is refused.
  printing_ = false;
  canvas();
  finishJob();
}

void Printer::newPage() {
  if (!printing_) throw PrinterError("Printer is not currently printing");
  startPage();
  // The pen goes back to the top-left corner of the new page.
  canvas().moveTo(0, 0);
}

void Printer::abort() {
  // Outside a job abort does nothing, whereas the other job calls throw.
  if (!printing_) return;
  printing_ = false;
  aborted_ = true;
  canvas();
  dropJob();
}

// ---------------------------------------------------------- DevicePrinter

namespace {

// Shared by the dialog and PDF paths, so both lay out pages in 300-dpi units.
void setUpA4(QPrinter& p) {
  p.setPageSize(QPageSize(QPageSize::A4));
  p.setPageOrientation(QPageLayout::Portrait);
  p.setResolution(kPrinterDpi);
}

}  // namespace

// The canvas measures on the QPrinter, since the painter has no device until startJob begins it;
// printer_ and painter_ are declared before canvas_, so both exist when it is built.
DevicePrinter::DevicePrinter(std::unique_ptr<QPrinter> printer)
    : printer_(std::move(printer)),
      painter_(std::make_unique<QPainter>()),
      canvas_(std::make_unique<PainterCanvas>(*painter_, printer_.get())) {}

DevicePrinter::~DevicePrinter() {
  // Ends the painter left active when a job never reached endDoc or abort.
  if (painter_->isActive()) painter_->end();
}

// From the page's millimetres: Qt's device size goes through whole points,
// which makes an A4 sheet 2479 units wide instead of 2480.
int DevicePrinter::pageWidth() const {
  // paintRect excludes the page margins: with none, A4's 210 mm gives 210 × 300 / 25.4 = 2480.3,
  // rounded to 2480.
  const QRectF mm = printer_->pageLayout().paintRect(QPageLayout::Millimeter);
  return qRound(mm.width() * printer_->resolution() / 25.4);
}
int DevicePrinter::pageHeight() const {
  const QRectF mm = printer_->pageLayout().paintRect(QPageLayout::Millimeter);
  return qRound(mm.height() * printer_->resolution() / 25.4);
}
Canvas& DevicePrinter::surface() { return *canvas_; }

void DevicePrinter::startJob() {
  printer_->setDocName(title());
  if (!painter_->begin(printer_.get())) {
    // The message names the output file for a PDF job and the printer otherwise.
    const QString where =
        printer_->outputFileName().isEmpty()
            ? L("the printer \"%1\"", "l'imprimante \"%1\"").arg(printer_->printerName())
            : QStringLiteral("\"%1\"").arg(printer_->outputFileName());
    throw PrinterError(L("Cannot print on %1", "Impossible d'imprimer sur %1").arg(where).toStdString());
  }
}

void DevicePrinter::finishJob() {
  // end() always runs first; its failure, or an error state left on the printer, makes the job
  // fail.
  if (!painter_->end() || printer_->printerState() == QPrinter::Error)
    throw PrinterError(L("The print job failed", "L'impression a échoué").toStdString());
}

void DevicePrinter::startPage() {
  if (!printer_->newPage())
    throw PrinterError(L("Cannot start a new page", "Impossible de commencer une nouvelle page").toStdString());
}

void DevicePrinter::dropJob() {
  // The printer is aborted before the painter ends, and a PDF file written so far is then deleted.
  printer_->abort();
  if (painter_->isActive()) painter_->end();
  // A file written so far is not the document the user asked for.
  if (!printer_->outputFileName().isEmpty()) QFile::remove(printer_->outputFileName());
}

void DevicePrinter::applyScale(double factor) {
  // setTransform replaces rather than multiplies the current transform, so each call sets the
  // absolute scale: setScale(0.9) twice stays 0.9.
  painter_->setTransform(QTransform::fromScale(factor, factor));
}

std::unique_ptr<DevicePrinter> pdfPrinter(const QString& path, const QString& title) {
  auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
  p->setOutputFormat(QPrinter::PdfFormat);
  p->setOutputFileName(path);
  p->setCreator(QCoreApplication::applicationName());
  setUpA4(*p);
  // With the full page and no margins, device (0, 0) is the sheet's corner and pageWidth covers
  // the whole 2480 units.
  p->setFullPage(true);
  p->setPageMargins(QMarginsF(0, 0, 0, 0));
  auto job = std::make_unique<DevicePrinter>(std::move(p));
  job->setTitle(title);
  return job;
}

// ------------------------------------------------------- RecordingPrinter

void RecordingPrinter::startJob() {
  // Each job gets a fresh document, so documents handed out by earlier jobs keep their contents;
  // onBegin sees it before anything is drawn.
  auto doc = std::make_shared<PrintedDocument>();
  doc->title = title();
  doc->pages = 1;
  canvas_.doc_ = doc;
  if (onBegin) onBegin(doc);
}

void RecordingPrinter::finishJob() { canvas_.doc_->ended = true; }
// The page count starts at 1 and each newPage adds one: two newPage calls make 3 pages.
void RecordingPrinter::startPage() { ++canvas_.doc_->pages; }
void RecordingPrinter::dropJob() { canvas_.doc_->aborted = true; }
void RecordingPrinter::applyScale(double factor) { canvas_.doc_->scale = factor; }

// ---------------------------------------------------------- choosePrinter

std::unique_ptr<Printer> choosePrinter(const QString& title, QWidget* parent) {
  // Each dialog is logged by title; an empty answer queue is logged as a problem and treated as a
  // cancel.
  auto& seam = seam::state();
  if (seam.active) {
    seam.printDialogs.push_back(title);
    if (seam.printAnswers.empty()) {
      seam.problems.push_back("unanswered print dialog: " + title);
      return nullptr;
    }
    const seam::PrintAnswer answer = seam.printAnswers.front();
    seam.printAnswers.pop_front();
    switch (answer.kind) {
      case seam::PrintAnswer::Cancel: return nullptr;
      case seam::PrintAnswer::Pdf: return pdfPrinter(answer.path, title);
      case seam::PrintAnswer::Record: {
        auto rec = std::make_unique<RecordingPrinter>();
        rec->setTitle(title);
        // Each document this printer begins goes to the seam's printed list, so a test still sees
        // every job after the printer is gone.
        rec->onBegin = [](std::shared_ptr<PrintedDocument> doc) {
          seam::state().printed.push_back(std::move(doc));
        };
        return rec;
      }
    }
    // Reached only for an answer kind outside the three handled.
    return nullptr;
  }

  auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
  setUpA4(*p);
  p->setDocName(title);
  if (!parent) parent = QApplication::activeWindow();
  // The dialog proposes its PDF file in the current folder when it is made:
  // there it is the database folder, where the user's files are, not the
  // program's.
  const QString current = QDir::currentPath();
  if (!DatabaseDirectory.isEmpty()) QDir::setCurrent(DatabaseDirectory);
  QPrintDialog dlg(p.get(), parent);
  // Restored at once, so code after the dialog still sees the same current directory.
  QDir::setCurrent(current);
  // The printouts always draw every page.
  dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
  dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  if (dlg.exec() != QDialog::Accepted) return nullptr;
  // Picking another printer may have brought its own resolution.
  p->setResolution(kPrinterDpi);
  auto job = std::make_unique<DevicePrinter>(std::move(p));
  job->setTitle(title);
  return job;
}

}  // namespace vdl
