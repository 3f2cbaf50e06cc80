#include "app/messages/box_hook.h"

namespace messages {

namespace {
MessageBoxHook& Hook() {
  static MessageBoxHook hook;
  return hook;
}
}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

std::optional<int> AskMessageBoxHook(const BoxRequest& request) {
  if (!Hook()) return std::nullopt;
  // A copy, so that a hook may replace itself while it answers.
  const MessageBoxHook hook = Hook();
  return hook(request);
}

ScopedMessageBoxHook::ScopedMessageBoxHook(MessageBoxHook hook) : previous_(std::move(Hook())) {
  Hook() = std::move(hook);
}

ScopedMessageBoxHook::~ScopedMessageBoxHook() { Hook() = std::move(previous_); }

}  // namespace messages
