/*
 * Maps message kinds and buttons to titles, captions and result numbers, and picks a box's default
 * and cancel buttons from fixed priority lists. kAllButtons gives the enumeration order that
 * InOrder follows, and through it the form's layout and the clipboard text.
 */
#include "app/messages/kinds.h"

#include "platform/apptitle.h"

namespace messages {

namespace {

// Must list every MessageButton in enumeration order; a button left out would never be laid out or
// copied.
constexpr MessageButton kAllButtons[] = {
    MessageButton::kYes,   MessageButton::kNo,      MessageButton::kOk,
    MessageButton::kCancel, MessageButton::kAbort,  MessageButton::kRetry,
    MessageButton::kIgnore, MessageButton::kAll,    MessageButton::kNoToAll,
    MessageButton::kYesToAll, MessageButton::kHelp, MessageButton::kClose};

// The priority list decides, not the set's order: the first choice present wins, and an empty set
// gives nothing.
std::optional<MessageButton> FirstOf(ButtonSet buttons,
                                     std::initializer_list<MessageButton> choices) {
  for (MessageButton b : choices) {
    if (buttons.Has(b)) return b;
  }
  return std::nullopt;
}

}  // namespace

std::vector<MessageButton> ButtonSet::InOrder() const {
  std::vector<MessageButton> result;
  for (MessageButton b : kAllButtons) {
    if (Has(b)) result.push_back(b);
  }
  return result;
}

QString KindTitle(MessageKind kind) {
  switch (kind) {
    case MessageKind::kWarning: return QStringLiteral("Warning");
    case MessageKind::kError: return QStringLiteral("Error");
    case MessageKind::kInformation: return QStringLiteral("Information");
    case MessageKind::kConfirmation: return QStringLiteral("Confirm");
    case MessageKind::kCustom: break;
  }
  return platform::ApplicationTitle();
}

QString ButtonCaption(MessageButton button) {
  switch (button) {
    case MessageButton::kYes: return QStringLiteral("&Yes");
    case MessageButton::kNo: return QStringLiteral("&No");
    case MessageButton::kOk: return QStringLiteral("OK");
    case MessageButton::kCancel: return QStringLiteral("Cancel");
    case MessageButton::kAbort: return QStringLiteral("&Abort");
    case MessageButton::kRetry: return QStringLiteral("&Retry");
    case MessageButton::kIgnore: return QStringLiteral("&Ignore");
    case MessageButton::kAll: return QStringLiteral("&All");
    case MessageButton::kNoToAll: return QStringLiteral("N&o to All");
    case MessageButton::kYesToAll: return QStringLiteral("Yes to &All");
    case MessageButton::kHelp: return QStringLiteral("&Help");
    case MessageButton::kClose: return QStringLiteral("&Close");
  }
  return QString();
}

// Cancel gives 2, the same as kClosedResult, so callers cannot tell Cancel from Esc or the close
// command.
int ButtonResult(MessageButton button) {
  switch (button) {
    case MessageButton::kYes: return 6;
    case MessageButton::kNo: return 7;
    case MessageButton::kOk: return 1;
    case MessageButton::kCancel: return 2;
    case MessageButton::kAbort: return 3;
    case MessageButton::kRetry: return 4;
    case MessageButton::kIgnore: return 5;
    case MessageButton::kAll: return 8;
    case MessageButton::kNoToAll: return 9;
    case MessageButton::kYesToAll: return 10;
    case MessageButton::kHelp: return kNoResult;
    case MessageButton::kClose: return 11;
  }
  return kNoResult;
}

std::optional<MessageButton> DefaultButton(ButtonSet buttons) {
  // {Yes, No} gives Yes and {Retry, Cancel} gives Retry; {No} alone gives nothing, so no button is
  // default.
  return FirstOf(buttons, {MessageButton::kOk, MessageButton::kYes, MessageButton::kRetry});
}

std::optional<MessageButton> CancelButton(ButtonSet buttons) {
  // {Yes, No} gives No. {OK} alone gives OK, so Esc ends a plain notice. {Yes} alone gives
  // nothing, and Esc is ignored.
  return FirstOf(buttons, {MessageButton::kCancel, MessageButton::kNo, MessageButton::kOk});
}

QString ClipboardBlock(const QString& title, const QString& text, ButtonSet buttons) {
  const QString crlf = QStringLiteral("\r\n");
  const QString dashes = QString(27, u'-') + crlf;
  QString captions;
  // Each caption is followed by three spaces, the last one too; for OK and Cancel the line reads
  // "OK   Cancel   ".
  for (MessageButton b : buttons.InOrder()) captions += ButtonCaption(b) + QStringLiteral("   ");
  // The marks are removed after joining, so "N&o to All" becomes "No to All".
  captions.remove(u'&');
  return dashes + title + crlf + dashes + text + crlf + dashes + captions + crlf + dashes;
}

}  // namespace messages
