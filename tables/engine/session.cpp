/*
 * Keeps the process's single session, which Get creates on first use. EnsureStarted runs the
 * replaceable starter until it returns 0. OpenTable passes Table::Open through WithPasswords,
 * which retries it with the known passwords and then the prompt.
 */
#include "tables/engine/session.h"

#include "tables/engine/engine_errors.h"

namespace tables::engine {

namespace {
// The engine keeps nothing of its own outside the table directories, so
// starting it cannot fail unless a test says so.
std::uint16_t StartEngine() { return 0; }
}  // namespace

Session::Session() : starter_(&StartEngine) {}

Session& Session::Get() {
  static Session session;
  return session;
}

void Session::EnsureStarted() {
  if (started_) return;
  // A nonzero code throws before started_ is set, so the next call runs the starter again.
  const std::uint16_t code = starter_();
  if (code != 0) throw EDBEngineError(code, {}, &EngineErrorText, false);
  started_ = true;
}

Session::Starter Session::SetStarter(Starter starter) {
  Starter old = std::move(starter_);
  starter_ = std::move(starter);
  return old;
}

void Session::ResetForTest() {
  started_ = false;
  passwords_.clear();
}

void Session::AddPassword(const QString& password) {
  // Empty and duplicate passwords are skipped, because WithPasswords always tries the empty
  // password first anyway.
  if (!password.isEmpty() && !passwords_.contains(password)) passwords_.append(password);
}

void Session::RemovePassword(const QString& password) { passwords_.removeAll(password); }

void Session::WithPasswords(const platform::FilePath& dbPath,
                            const std::function<void(const QString&)>& action) {
  for (;;) {
    std::exception_ptr refused;
    // A fresh copy is taken on each round, so passwords the prompt adds are tried on the next
    // round.
    QStringList tries = passwords_;
    tries.prepend(QString());
    for (const QString& password : tries) {
      try {
        action(password);
        return;
      } catch (const EDBEngineError& e) {
        // Only a missing-rights refusal moves on to the next password; any other error ends the
        // attempt at once. The last refusal is kept to rethrow.
        if (e.ErrorCode() != kNoTableRights) throw;
        refused = std::current_exception();
      }
    }
    // A true answer restarts the whole round, empty password included. `refused` is set here
    // because every try in the round was refused.
    if (!prompt_ || !prompt_(dbPath.Name())) std::rethrow_exception(refused);
  }
}

std::unique_ptr<Table> Session::OpenTable(const platform::FilePath& dbPath, OpenOptions options) {
  std::unique_ptr<Table> table;
  WithPasswords(dbPath, [&](const QString& password) {
    // `options` is a copy, so each try sets its own password; `table` keeps the one open that
    // succeeded.
    options.password = password;
    table = Table::Open(dbPath, options);
  });
  return table;
}

}  // namespace tables::engine
