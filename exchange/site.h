#pragma once
// The command that writes the web site of the open database's breeds into
// the folder "html" of the database directory.
#include <QString>
#include <array>
#include <functional>

#include "exchange/outcome.h"
#include "exchange/site_pages.h"
#include "platform/long_work.h"

namespace vdl {

struct SiteRun {
  // The date and time the program was started, shown in the pages.
  QString startDate, startTime;
  // Asked before the pages of an earlier run are replaced; false ends the
  // run with nothing written.
  std::function<bool(const QString& question)> overwrite;
};

struct SiteOutcome : ExchangeOutcome {
  // The designators listed on each letter page, and their total.
  std::array<int, kSiteLetterPages> counts{};
  int total = 0;
};

// The site folder of the current database directory.
QString SiteDirectory();

// The counter of rows read in each pass of the run.
inline constexpr const char* kSiteRowsCounter = "rows";

// Copies the fixed files that the site folder lacks, writes the letter
// pages, the banner, the welcome page and one page per designator, and
// reports the counts. Two phases, one per pass over the breeds, with the
// rows read as a counter; no cancel. The pages are written aside and put in
// place together at the end, so that a failed run leaves the site as it was.
SiteOutcome GenerateSite(const SiteRun& run, LongWork& work);

}  // namespace vdl
