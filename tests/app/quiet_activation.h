// A drive layout on which the window's first activation finds all it looks
// for and so shows no box: the suite's folders, which it would otherwise
// create and announce, and the data directory C:\Morvalla with its logo.
#pragma once

#include "tests/app/window/fixtures.h"
#include "tests/support/temp_layout.h"

namespace apptest {

// C:\Netdir and C:\Ve280\Repback.
inline void MakeSuiteFolders(const testsupport::TempLayout& layout) {
  layout.MakeDir("Netdir");
  layout.MakeDir("Ve280/Repback");
}

// The suite's folders and C:\Morvalla\Logo.jpg.
inline void PrepareQuietActivation(const testsupport::TempLayout& layout) {
  layout.WriteFile("Morvalla/Logo.jpg", fixtures::LogoJpeg());
  MakeSuiteFolders(layout);
}

}  // namespace apptest
