/*
 * Starts the program: sets its name and default font, creates every window, then shows the main
 * one.
 */
#include <QFont>

#include "platform/system.h"
#include "shell/fp.h"

int main(int argc, char** argv) {
  vdl::Application app(argc, argv);
  app.setApplicationName("Verdanthelion");
  app.setFont(QFont("Liberation Sans", 9));
  vdl::CreateForms();
  vdl::Form1->show();
  return app.exec();
}
