#pragma once
// Answers the program's message boxes and file dialogs for a test, and fails
// the test when a box appears that it did not expect or an answer is left.
#include <gtest/gtest.h>

#include <QString>
#include <initializer_list>

#include "platform/seams.h"

namespace vdl::test {

class ScriptedDialogs {
 public:
  ScriptedDialogs() {
    seam::state().reset();
    seam::state().active = true;
  }
  ~ScriptedDialogs() { verify(); }

  ScriptedDialogs& answer(MsgButton b) {
    seam::state().answers.push_back(b);
    return *this;
  }
  ScriptedDialogs& pick(const QString& path) {
    seam::state().pickedPaths.push_back(path);
    return *this;
  }
  ScriptedDialogs& print(seam::PrintAnswer a) {
    seam::state().printAnswers.push_back(a);
    return *this;
  }
  const std::vector<seam::ShownMessage>& messages() const { return seam::state().messages; }
  const seam::ShownMessage& lastMessage() const { return seam::state().messages.back(); }
  seam::Dialogs& state() const { return seam::state(); }

  void verify() {
    auto& s = seam::state();
    for (const auto& p : s.problems) ADD_FAILURE() << p.toStdString();
    EXPECT_TRUE(s.answers.empty()) << s.answers.size() << " message answer(s) left unused";
    EXPECT_TRUE(s.pickedPaths.empty()) << s.pickedPaths.size() << " picked path(s) left unused";
    EXPECT_TRUE(s.printAnswers.empty()) << s.printAnswers.size() << " print answer(s) left unused";
    s.problems.clear();
    s.answers.clear();
    s.pickedPaths.clear();
    s.printAnswers.clear();
  }

 private:
};

}  // namespace vdl::test
