// Stand-ins for the desktop around the web links.
//
// FakeOpener puts an `xdg-open` script first on PATH that appends one line
// per call to a record file: its working directory and its arguments, tab
// separated. Told to fail, it behaves like an opener without a browser: a
// complaint on its standard error and exit status 3.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace weblinks_test {

// Sets PATH for the life of the object and puts the old one back.
class ScopedPath {
 public:
  explicit ScopedPath(const QByteArray& path);
  ~ScopedPath();
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;

 private:
  QByteArray previous_;
};

struct OpenerCall {
  QString workingDirectory;
  QStringList arguments;
};

class FakeOpener {
 public:
  FakeOpener();
  ~FakeOpener();

  void SetFailing(bool failing);
  // The text the failing opener writes to its standard error.
  static QByteArray Complaint() { return "xdg-open: no method available for opening"; }

  // Waits (up to 10 s) until `count` calls are recorded, then a little longer
  // so that a surplus call shows too; returns every call recorded.
  std::vector<OpenerCall> CallsAfter(int count) const;

 private:
  std::vector<OpenerCall> ReadCalls() const;

  QTemporaryDir dir_;
  QString record_;
  ScopedPath* path_ = nullptr;
};

// Sends this process's standard error to a file for the life of the object.
class CapturedStderr {
 public:
  CapturedStderr();
  ~CapturedStderr();
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;

  // What was written so far.
  QByteArray Text() const;

 private:
  QTemporaryDir dir_;
  QString file_;
  int saved_ = -1;
};

// Whether some window of the application is visible (a message box, say).
bool AnyWindowShown();

}  // namespace weblinks_test
