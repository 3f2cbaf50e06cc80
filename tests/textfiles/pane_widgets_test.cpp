#include "textfiles/pane_widgets.h"

#include <gtest/gtest.h>

int placeholder_widgets = 0;
