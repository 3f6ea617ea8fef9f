#pragma once
// The command that writes the web site of the open database's breeds into
// the folder "html" of the database directory.
#include <QString>
#include <functional>

namespace vdl {

struct SiteRun {
  // The date and time the program was started, shown in the pages.
  QString startDate, startTime;
  // Brings the PEDIGREE tab to the front, where the run shows its progress.
  std::function<void()> showPedigreePage;
};

// The site folder of the current database directory.
QString SiteDirectory();

// Copies the fixed files that the site folder lacks, writes the letter
// pages, the banner, the welcome page and one page per designator, and
// reports the counts. The pages are written aside and put in place together
// at the end, so that a failed run leaves the site as it was.
void GenerateSite(const SiteRun& run);

}  // namespace vdl
