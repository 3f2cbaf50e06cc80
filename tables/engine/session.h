// The engine's one session per process: started lazily, it keeps the
// passwords given during the run and opens tables with them.
//
// Start: the first table operation starts the engine. A start that fails
// fails that operation with the initialize text and the code, and the next
// operation tries again; once started the engine stays started.
//
// Passwords: a table that needs one is tried with every password known to
// the session; when none fits, the password prompt is asked. A prompt that
// adds a password and answers true makes the operation try again; false
// lets it fail with the engine's error, as does the lack of a prompt. The
// program installs its dialog "Enter password" as the prompt.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

#include "tables/engine/table.h"

namespace tables::engine {

class Session {
 public:
  static Session& Get();

  // Returns 0 when the engine is ready, else the engine's error code.
  using Starter = std::function<std::uint16_t()>;
  // Asked with the table's file when no known password opens it.
  using PasswordPrompt = std::function<bool(const QString& table)>;

  // Starts the engine unless it runs. Throws EDBEngineError with the
  // initialize text on failure.
  void EnsureStarted();
  bool Started() const { return started_; }

  // Replaces how the engine starts (tests make it fail); returns the old one.
  Starter SetStarter(Starter starter);
  // Forgets that the engine was started (tests).
  void ResetForTest();

  void SetPasswordPrompt(PasswordPrompt prompt) { prompt_ = std::move(prompt); }
  void AddPassword(const QString& password);
  void RemovePassword(const QString& password);
  void RemoveAllPasswords() { passwords_.clear(); }
  const QStringList& Passwords() const { return passwords_; }

  // Opens `dbPath` with the known passwords, asking for more when none fits.
  std::unique_ptr<Table> OpenTable(const platform::FilePath& dbPath, OpenOptions options);

  // Runs `action` with each known password (the empty one first) until one
  // is not refused for missing table rights; asks the prompt when all are.
  void WithPasswords(const platform::FilePath& dbPath, const std::function<void(const QString&)>& action);

 private:
  Session();

  bool started_ = false;
  Starter starter_;
  PasswordPrompt prompt_;
  QStringList passwords_;
};

}  // namespace tables::engine
