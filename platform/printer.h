#pragma once
// The printer and its canvas. Printouts are drawn line by line at fixed
// places in device units of 300 per inch on an A4 page, the top-left corner of
// a text at the given point; the same drawing code goes to the real printer,
// a PDF file, a picture or a recording that tests read back.
#include <QColor>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QFont;
class QPainter;
class QPaintDevice;
class QPrinter;
class QWidget;

namespace vdl {

constexpr int kPrinterDpi = 300;
constexpr int kA4Width = 2480;   // 210 mm
constexpr int kA4Height = 3508;  // 297 mm

// Raised for what stops a print job: no printer, an unwritable file, drawing
// outside a job. The application shows it like any other error.
class PrinterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum FontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using FontStyles = unsigned;

// A job starts with this font, as the printer's canvas does.
struct CanvasFont {
  QString name = QStringLiteral("MS Sans Serif");
  int size = 8;  // points on paper
  QColor color = Qt::black;
  FontStyles style = 0;

  bool bold() const { return style & fsBold; }
  bool italic() const { return style & fsItalic; }
  bool operator==(const CanvasFont&) const = default;
};

struct CanvasPen {
  QColor color = Qt::black;
  int width = 1;  // device units
  bool operator==(const CanvasPen&) const = default;
};

struct CanvasBrush {
  QColor color = Qt::white;  // fills shapes and the cell behind each text
  bool operator==(const CanvasBrush&) const = default;
};

// A device that measures text as a 300-dpi printer does, for canvases that
// draw elsewhere (a preview at any zoom, a recording).
QPaintDevice* printerResolution();

// The Qt font for a canvas font. Names this system lacks (the Windows ones)
// fall back to the Liberation font of the same metrics: Serif for Times New
// Roman, Mono for Courier New, Sans for the rest.
QFont canvasQFont(const CanvasFont& font);

// A drawing surface in device units. Set `font`, `pen` and `brush`, then draw;
// each drawing takes them as they are at that moment.
class Canvas {
 public:
  virtual ~Canvas() = default;

  CanvasFont font;
  CanvasPen pen;
  CanvasBrush brush;

  // Writes `text` with its top-left corner at (x, y) on a cell of the brush
  // colour, and leaves the pen position after the text.
  void textOut(int x, int y, const QString& text);
  int textWidth(const QString& text) const { return measure(text).width(); }
  int textHeight(const QString& text) const { return measure(text).height(); }

  void moveTo(int x, int y);
  void lineTo(int x, int y);  // draws with the pen, then moves there
  QPoint penPos() const { return penPos_; }

  // Outlined with the pen and filled with the brush.
  void rectangle(int x1, int y1, int x2, int y2);
  void polygon(const QList<QPoint>& points);

  // Black plain font, 1-unit black pen, white brush, pen at (0, 0).
  void resetTools();

 protected:
  virtual QSize measure(const QString& text) const = 0;
  virtual void drawText(QPoint at, QSize cell, const QString& text) = 0;
  virtual void drawLine(QPoint from, QPoint to) = 0;
  virtual void drawRectangle(QPoint topLeft, QPoint bottomRight) = 0;
  virtual void drawPolygon(const QList<QPoint>& points) = 0;

 private:
  friend class Printer;
  void checkOpen() const;
  QPoint penPos_;
  bool open_ = true;  // false while its printer has no job
};

// Draws with a QPainter on its device, whose resolution sets the units.
class PainterCanvas : public Canvas {
 public:
  // Text is measured on `device`, or on the painter's device when none is
  // given, so that it can be measured before the painter begins.
  explicit PainterCanvas(QPainter& painter, QPaintDevice* device = nullptr);

 protected:
  QSize measure(const QString& text) const override;
  void drawText(QPoint at, QSize cell, const QString& text) override;
  void drawLine(QPoint from, QPoint to) override;
  void drawRectangle(QPoint topLeft, QPoint bottomRight) override;
  void drawPolygon(const QList<QPoint>& points) override;

 private:
  void usePen();
  QPainter& painter_;
  QPaintDevice* device_;
};

// What a recording canvas saw. Pages count from 1.
struct PrintedText {
  int page;
  QPoint pos;
  QString text;
  CanvasFont font;
  QColor background;
  QSize size;  // the text cell
};

struct PrintedLine {
  int page;
  QPoint from, to;
  CanvasPen pen;
};

struct PrintedShape {
  int page;
  QList<QPoint> points;  // a rectangle's two corners, or the polygon's corners
  CanvasPen pen;
  QColor fill;
};

struct PrintedDocument {
  QString title;
  int pages = 0;
  double scale = 1;  // see Printer::setScale
  bool ended = false;
  bool aborted = false;
  std::vector<PrintedText> texts;
  std::vector<PrintedLine> lines;
  std::vector<PrintedShape> rectangles;
  std::vector<PrintedShape> polygons;

  // The first text equal to `text`, on `page` or (0) any page; null if none.
  const PrintedText* findText(const QString& text, int page = 0) const;
};

// Lists everything drawn, measuring text as a 300-dpi printer would.
class RecordingCanvas : public Canvas {
 public:
  RecordingCanvas();
  PrintedDocument& document() { return *doc_; }
  const PrintedDocument& document() const { return *doc_; }

 protected:
  QSize measure(const QString& text) const override;
  void drawText(QPoint at, QSize cell, const QString& text) override;
  void drawLine(QPoint from, QPoint to) override;
  void drawRectangle(QPoint topLeft, QPoint bottomRight) override;
  void drawPolygon(const QList<QPoint>& points) override;

 private:
  friend class RecordingPrinter;
  std::shared_ptr<PrintedDocument> doc_;
};

// A print job in the manner of the class library's printer: beginDoc, draw on
// canvas(), newPage between pages, endDoc (or abort to throw the job away).
// Each beginDoc starts on a fresh canvas state (see Canvas::resetTools).
class Printer {
 public:
  virtual ~Printer() = default;

  void setTitle(const QString& title) { title_ = title; }  // the job's name
  QString title() const { return title_; }

  void beginDoc();
  void endDoc();
  void newPage();
  void abort();

  // Draws what follows at `factor` times its size, so that a printout laid
  // out for a taller page than this printer's still fits on it. 1 at each
  // beginDoc; set it once the job has begun.
  void setScale(double factor);
  double scale() const { return scale_; }

  bool printing() const { return printing_; }
  bool aborted() const { return aborted_; }
  virtual int pageWidth() const = 0;  // device units
  virtual int pageHeight() const = 0;

  // The canvas to draw on; drawing is refused while no job is open, measuring
  // text is not.
  Canvas& canvas();

 protected:
  virtual Canvas& surface() = 0;
  virtual void startJob() = 0;
  virtual void finishJob() = 0;
  virtual void startPage() = 0;
  virtual void dropJob() = 0;
  virtual void applyScale(double) {}

 private:
  double scale_ = 1;
  QString title_;
  bool printing_ = false;
  bool aborted_ = false;
};

// A job on a QPrinter: a real printer or a PDF file.
class DevicePrinter : public Printer {
 public:
  explicit DevicePrinter(std::unique_ptr<QPrinter> printer);
  ~DevicePrinter() override;  // ends an unfinished job as far as it got

  int pageWidth() const override;
  int pageHeight() const override;

 protected:
  Canvas& surface() override;
  void startJob() override;
  void finishJob() override;
  void startPage() override;
  void dropJob() override;
  void applyScale(double factor) override;

 private:
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<PainterCanvas> canvas_;
};

// Records every job instead of printing it.
class RecordingPrinter : public Printer {
 public:
  RecordingPrinter() = default;
  // Told of each new document when its job begins.
  std::function<void(std::shared_ptr<PrintedDocument>)> onBegin;

  const PrintedDocument& document() const { return canvas_.document(); }
  int pageWidth() const override { return kA4Width; }
  int pageHeight() const override { return kA4Height; }

 protected:
  Canvas& surface() override { return canvas_; }
  void startJob() override;
  void finishJob() override;
  void startPage() override;
  void dropJob() override;
  void applyScale(double factor) override;

 private:
  RecordingCanvas canvas_;
};

// Asks where to print with the print dialog, A4 portrait at 300 dpi. Returns
// null when the user cancels. Under the test seam the queued answer is taken
// instead: cancel, a PDF file or a recording printer.
std::unique_ptr<Printer> choosePrinter(const QString& title, QWidget* parent = nullptr);

// A job that writes an A4 PDF file, the whole sheet being the page.
std::unique_ptr<DevicePrinter> pdfPrinter(const QString& path, const QString& title = QString());

}  // namespace vdl
