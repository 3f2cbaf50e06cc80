// A drive layout with the three browser controls on it, drawing one model.
#pragma once

#include <QWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/browser/directory_list_box.h"
#include "app/browser/drive_combo_box.h"
#include "app/browser/file_list_box.h"
#include "platform/drives.h"
#include "platform/environment.h"
#include "tests/support/temp_layout.h"

namespace browsertest {

namespace fs = std::filesystem;

// Builds one line in the layout of the Linux mountinfo table: mount and parent ids, device
// numbers, root, mount point, options, the "-" separator, file-system type, source and super
// options.
inline std::string MountLine(const std::string& device, const std::string& mountPoint,
                             const std::string& fsType, const std::string& source) {
  return "40 1 " + device + " / " + mountPoint + " rw - " + fsType + " " + source + " rw\n";
}

// Writes bits into the user.DOSATTRIB extended attribute. The result is true only when setxattr
// succeeds, which needs a file system with user attributes.
inline bool MarkDos(const std::string& hostPath, const char* bits) {
  return setxattr(hostPath.c_str(), "user.DOSATTRIB", bits, std::strlen(bits), 0) == 0;
}

// Drives described by an injected mount table and registry file; C: is a
// plain fixed drive without a label.
class Browser : public ::testing::Test {
 protected:
  Browser() {
    platform::DriveSources sources;
    // The lambdas read mounts and registry at each call, not at construction. A test that changes
    // mounts after MakeControls therefore changes what the next drive query sees.
    sources.mountTable = [this] { return QByteArray::fromStdString(mounts); };
    sources.registry = [this](const std::string&) { return QByteArray::fromStdString(registry); };
    // No drive has a label and none is removable, so drive texts show empty labels.
    sources.fileSystemLabel = [](const platform::MountEntry&) { return QString(); };
    sources.isRemovable = [](const platform::MountEntry&) { return false; };
    // The injected sources stay in force for the fixture's whole life.
    sources_ = std::make_unique<platform::ScopedDriveSources>(std::move(sources));
  }

  // The three controls on a window, linked, created on the current directory.
  void MakeControls(const QString& mask = QStringLiteral("*.ini")) {
    // The window owns every control and the model through Qt parents. The raw pointers below are
    // valid only while window lives, so tests that loop reset window and call MakeControls again.
    window = std::make_unique<QWidget>();
    drives = new TDriveComboBox(window.get());
    dirs = new TDirectoryListBox(window.get());
    files = new TFileListBox(window.get());
    drives->setGeometry(0, 0, 145, 19);
    dirs->setGeometry(0, 25, 145, 97);
    files->setGeometry(0, 128, 145, 97);
    model = new browser::BrowserModel(window.get());
    // All three controls get the same model, which is what links them.
    drives->SetBrowser(model);
    dirs->SetBrowser(model);
    files->SetBrowser(model);
    files->SetMask(mask);
    window->resize(160, 240);
    window->show();
  }

  std::string mounts;
  std::string registry;
  testsupport::TempLayout layout;
  std::unique_ptr<QWidget> window;
  browser::BrowserModel* model = nullptr;
  TDriveComboBox* drives = nullptr;
  TDirectoryListBox* dirs = nullptr;
  TFileListBox* files = nullptr;

 private:
  std::unique_ptr<platform::ScopedDriveSources> sources_;
};

}  // namespace browsertest
