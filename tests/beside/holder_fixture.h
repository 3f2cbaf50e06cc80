// The window on a throw-away data directory, and another program holding
// files of it: the Windows holder under wine (as the suite's programs hold
// tables) or a native child process.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/app/window/keytable_fixture.h"
#include "tests/faults/sweep.h"
#include "tests/support/wine_peer.h"

namespace besidetest {

// Who holds, and how: options of the holder program ("--lock", "0:1") and
// files below C:\Morvalla ("Kassa.DB"). A native holder opens its one file for
// reading and writing.
struct Hold {
  bool windows = true;
  std::vector<std::string> args;
};

inline bool IsOption(const std::string& arg) { return arg.rfind("--", 0) == 0 || arg.find(':') != std::string::npos; }

class BesideSuite : public keytabletest::KeyTableWindow {
 protected:
  void Click8() { Run(&app::TForm2::Button8Click); }
  std::string Folder() const { return layout_.Host("Morvalla"); }
  faulttest::Snapshot Files() const { return faulttest::TakeSnapshot(Folder()); }

  // Starts the holder and waits until it holds; fails the test otherwise.
  std::unique_ptr<testsupport::ChildProcess> StartHolder(const Hold& hold) {
    std::vector<std::string> args;
    for (const std::string& a : hold.args) {
      const bool file = !IsOption(a) && (args.empty() || args.back() != "--lock");
      args.push_back(!file ? a : hold.windows ? testsupport::WindowsPathOf(Folder() + "/" + a) : Folder() + "/" + a);
    }
    std::unique_ptr<testsupport::ChildProcess> child =
        hold.windows ? testsupport::WinProgram::Start("holder", args)
                     : testsupport::ChildProcess::Start({"sh", "-c", "exec 3<>\"$0\"; echo holding; exec cat", args.at(0)});
    EXPECT_TRUE(child->WaitForLine("holding")) << child->Diagnostics();
    return child;
  }

  // Lets the holder go and waits for its end.
  static void Release(testsupport::ChildProcess& holder) {
    holder.CloseInput();
    EXPECT_EQ(0, holder.Wait()) << holder.Diagnostics();
  }

  // Exactly one failure shown; its text.
  QString TheOneFailure() {
    EXPECT_EQ(failures_.size(), 1) << failures_.join(u'|').toStdString();
    const QString text = failures_.isEmpty() ? QString() : failures_.front();
    failures_.clear();
    return text;
  }
};

// The entries of `files` whose names start with one of `prefixes`.
inline faulttest::Snapshot Only(const faulttest::Snapshot& files, const std::vector<std::string>& prefixes) {
  faulttest::Snapshot out;
  for (const auto& [name, bytes] : files) {
    for (const std::string& p : prefixes) {
      if (name.rfind(p, 0) == 0) out.emplace(name, bytes);
    }
  }
  return out;
}

}  // namespace besidetest
