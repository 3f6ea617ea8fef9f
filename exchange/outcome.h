#pragma once
// How a long exchange command ended, and what the user is to be told: the
// commands return it, and whoever ran them shows the message.
#include <QString>

namespace vdl {

struct ExchangeOutcome {
  enum Ending { Done, Cancelled, Failed };
  Ending ending = Done;
  // The success, or why nothing (or only part) was done. Empty when there
  // is nothing to tell, as after a cancel.
  QString message;
  // A failure to write the file: told after a beep, in a plain box.
  bool beep = false;
};

// `outcome`, ended by a failure that `message` tells.
template <class Outcome>
Outcome failed(Outcome outcome, const QString& message, bool beep = false) {
  outcome.ending = ExchangeOutcome::Failed;
  outcome.message = message;
  outcome.beep = beep;
  return outcome;
}

// `outcome`, ended with nothing to tell: cancelled, or nothing to do.
template <class Outcome>
Outcome cancelled(Outcome outcome) {
  outcome.ending = ExchangeOutcome::Cancelled;
  return outcome;
}

}  // namespace vdl
