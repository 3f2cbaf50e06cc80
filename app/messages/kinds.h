// What a message box is made of: its kind and its buttons.
//
// The kind fixes the title and the icon; the buttons always stand in the
// order of `MessageButton` and end the box with their result number. These
// numbers reach the callers (1 is consent) and must not change.
#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace messages {

enum class MessageKind { kWarning, kError, kInformation, kConfirmation, kCustom };

// In the order in which the buttons stand, left to right.
enum class MessageButton {
  kYes, kNo, kOk, kCancel, kAbort, kRetry, kIgnore, kAll, kNoToAll, kYesToAll, kHelp, kClose
};

// Result of a box that no button ended.
inline constexpr int kNoResult = 0;
// Result of a box closed by its window's close command.
inline constexpr int kClosedResult = 2;

class ButtonSet {
 public:
  constexpr ButtonSet() = default;
  constexpr ButtonSet(std::initializer_list<MessageButton> buttons) {
    for (MessageButton b : buttons) bits_ |= Bit(b);
  }

  constexpr bool Has(MessageButton b) const { return (bits_ & Bit(b)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr bool operator==(const ButtonSet&) const = default;

  // The buttons of the set in their fixed order.
  std::vector<MessageButton> InOrder() const;

 private:
  static constexpr std::uint16_t Bit(MessageButton b) {
    return static_cast<std::uint16_t>(1u << static_cast<unsigned>(b));
  }
  std::uint16_t bits_ = 0;
};

// "Warning", "Error", "Information", "Confirm", or for the custom kind the
// application title.
QString KindTitle(MessageKind kind);

// The caption with its "&" access-key mark ("&Yes", "OK", "N&o to All").
QString ButtonCaption(MessageButton button);

// The number the button ends the box with; the help button gives
// kNoResult because it does not end the box.
int ButtonResult(MessageButton button);

// Pressed by Enter and focused at start: OK, else Yes, else Retry.
std::optional<MessageButton> DefaultButton(ButtonSet buttons);

// Pressed by Esc: Cancel, else No, else OK.
std::optional<MessageButton> CancelButton(ButtonSet buttons);

// The text that Ctrl+C puts on the clipboard: title, text and the captions
// without "&", each part between lines of 27 "-", every line ending CR LF.
QString ClipboardBlock(const QString& title, const QString& text, ButtonSet buttons);

}  // namespace messages
