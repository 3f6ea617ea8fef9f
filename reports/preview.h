#pragma once
// The preview window of the search report: one page at a time, zoom, paging,
// printing through the print dialog and saving as a PDF file.
#include <QDialog>
#include <QImage>

#include "reports/search_report.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace vdl {

class ReportPreview : public QDialog {
  Q_OBJECT
 public:
  explicit ReportPreview(const TQuickReport1& report, QWidget* parent = nullptr);

  QPushButton *zoomOut, *zoomIn, *firstPage, *priorPage, *nextPage, *lastPage, *printButton,
      *pdfButton, *closeButton;
  QLabel* pageLabel;

  int page() const { return page_; }
  double zoom() const { return zoom_; }
  void showPage(int page);
  void setZoom(double zoom);
  // The page as shown, for tests and tools.
  const QImage& pageImage() const { return image_; }

  void PrintClick();
  void PdfClick();

 private:
  void render();
  TQuickReport1 report_;
  QScrollArea* scroll_;
  QLabel* sheet_;
  QImage image_;
  int page_ = 1;
  double zoom_ = 0.34;  // the page's width fits the window
};

// Opens the preview of `report`; returns when it is closed (at once under
// the test seam, which leaves the window open).
void ShowPreview(const TQuickReport1& report);

}  // namespace vdl
