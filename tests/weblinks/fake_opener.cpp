/*
 * Provides fixtures for weblink tests that run an opener as a child process. FakeOpener writes an
 * executable shell script named xdg-open into a temporary folder and puts that folder first on
 * PATH through a ScopedPath it owns. Each run of the script appends one line to a record file, and
 * the script fails on demand through an environment variable. ReadCalls parses the record back,
 * and CallsAfter waits for it to fill. CapturedStderr points file descriptor 2 at a temporary file
 * for its lifetime, and AnyWindowShown reports whether any widget is visible.
 */
#include "tests/weblinks/fake_opener.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace weblinks_test {

namespace {

constexpr char kFailVariable[] = "FAKE_XDG_OPEN_FAILS";

// Long enough for a stray second start of the opener to have written.
constexpr int kSettleMs = 300;

}  // namespace

// Keeps the old PATH so the destructor can put it back.
ScopedPath::ScopedPath(const QByteArray& path) : previous_(qgetenv("PATH")) {
  qputenv("PATH", path);
}

ScopedPath::~ScopedPath() { qputenv("PATH", previous_); }

FakeOpener::FakeOpener() {
  if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
  record_ = dir_.filePath(QStringLiteral("calls"));
  const QString script = dir_.filePath(QStringLiteral("xdg-open"));
  QFile file(script);
  if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the fake opener");
  // Appends pwd -P, then each argument after a tab; a run in /tmp with "a b" and "c" writes
  // "/tmp\ta b\tc". If the variable is non-empty, the script then prints Complaint() to standard
  // error and exits with 3.
  file.write("#!/bin/sh\n"
             "{ printf '%s' \"$(pwd -P)\"; for a in \"$@\"; do printf '\\t%s' \"$a\"; done;"
             " printf '\\n'; } >> '" +
             record_.toUtf8() +
             "'\n"
             "if [ -n \"$" +
             QByteArray(kFailVariable) + "\" ]; then echo '" + Complaint() +
             "' >&2; exit 3; fi\n");
  file.close();
  // Owner-only read, write and execute, so the shell can run it.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // Deleting path_ restores the previous PATH.
  path_ = new ScopedPath(dir_.path().toUtf8() + ":" + qgetenv("PATH"));
}

FakeOpener::~FakeOpener() {
  delete path_;
  // Unsets the variable so failing mode does not carry into later tests.
  qunsetenv(kFailVariable);
}

void FakeOpener::SetFailing(bool failing) {
  if (failing) {
    // Each script run reads the variable, so this affects only openers started after the call.
    qputenv(kFailVariable, "1");
  } else {
    qunsetenv(kFailVariable);
  }
}

std::vector<OpenerCall> FakeOpener::ReadCalls() const {
  std::vector<OpenerCall> calls;
  QFile file(record_);
  // With no record file the opener never ran, so the list is empty.
  if (!file.open(QIODevice::ReadOnly)) return calls;
  const QList<QByteArray> lines = file.readAll().split('\n');
  for (const QByteArray& line : lines) {
    // Skips the empty piece after the final newline.
    if (line.isEmpty()) continue;
    QStringList fields = QString::fromUtf8(line).split(u'\t');
    OpenerCall call;
    call.workingDirectory = fields.takeFirst();
    call.arguments = fields;
    calls.push_back(call);
  }
  return calls;
}

std::vector<OpenerCall> FakeOpener::CallsAfter(int count) const {
  // Polls every 10 ms until count calls appear or 10 s pass, then returns whatever there is, even
  // if it is fewer.
  QDeadlineTimer deadline(10000);
  while (static_cast<int>(ReadCalls().size()) < count && !deadline.hasExpired()) {
    QThread::msleep(10);
  }
  // Waits even once count is reached, so an unexpected second start is also in the result.
  QThread::msleep(kSettleMs);
  return ReadCalls();
}

CapturedStderr::CapturedStderr() {
  if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
  file_ = dir_.filePath(QStringLiteral("stderr"));
  // Flushes so text buffered earlier reaches the real standard error, not the file.
  std::fflush(stderr);
  saved_ = ::dup(2);
  // After dup2, fd 2 refers to the file, so the extra descriptor can close.
  const int fd = ::open(file_.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(fd, 2);
  ::close(fd);
}

CapturedStderr::~CapturedStderr() {
  // Flushes buffered text into the file before fd 2 switches back to the saved descriptor.
  std::fflush(stderr);
  ::dup2(saved_, 2);
  ::close(saved_);
}

QByteArray CapturedStderr::Text() const {
  // Flushes so everything written so far is in the file, which is read in full.
  std::fflush(stderr);
  QFile file(file_);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool AnyWindowShown() {
  // Handles pending events first, so windows just shown or closed are counted correctly.
  QCoreApplication::processEvents();
  if (QApplication::activeModalWidget() != nullptr) return true;
  for (const QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible()) return true;
  }
  return false;
}

}  // namespace weblinks_test
