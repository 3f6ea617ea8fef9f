#include "platform/settings.h"

#include <QDir>

namespace vdl {

QString withSeparator(const QString& dir) {
  if (dir.isEmpty() || dir.endsWith('/') || dir.endsWith(QDir::separator())) return dir;
  return dir + QDir::separator();
}

}  // namespace vdl
