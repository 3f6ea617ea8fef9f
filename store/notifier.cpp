#include "store/notifier.h"

namespace vdl {

Notifier& notifier() {
  static Notifier* n = new Notifier;  // lives as long as the program
  return *n;
}

}  // namespace vdl
