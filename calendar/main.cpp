/*
 * Starts the application and shows the perpetual calendar window until it closes.
 */
#include "calendar/CalendarApp.h"
#include "calendar/Calendarfp.h"

int main(int argc, char** argv) {
  vdl::calendar::Application app(argc, argv);
  vdl::calendar::TFP FP;
  FP.show();
  return app.exec();
}
