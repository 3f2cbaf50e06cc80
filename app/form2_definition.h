// The window definition of `Form2`: every control in declaration order (which
// is also the stacking order: a later control lies above an earlier one),
// with its kind, place, size, initial text, keyboard order and start state.
// The window is built from this at construction and nowhere moves a control
// except the text pane (placed at 8,8 when shown) and `Label7` (grows with
// its text).
#pragma once

#include <QString>

#include <span>

namespace app {

enum class ControlKind {
  kImage,
  kLabel,
  kEdit,
  kMemo,
  kButton,
  kComboBox,
  kDriveComboBox,
  kDirectoryListBox,
  kFileListBox,
  kDBGrid,
};

struct ControlDefinition {
  const char* name;
  ControlKind kind;
  int left, top, width, height;
  const char* text;  // UTF-8; caption, initial text or item text
  int tabOrder;      // -1: not focusable
  bool visible;
};

struct FormDefinition {
  const char* caption;
  int clientWidth;
  int clientHeight;
  const char* fontFamily;
  int fontPixelHeight;
};

const FormDefinition& Form2Definition();
std::span<const ControlDefinition> Form2Controls();

}  // namespace app
