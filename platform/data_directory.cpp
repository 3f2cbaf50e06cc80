/*
 * Joins a data-directory path and a file name, adding one backslash only where the directory lacks
 * one.
 */
#include "platform/data_directory.h"

#include "platform/winpath.h"

namespace platform {

QString InDataDirectory(const QString& directory, const QString& name) {
  if (directory.isEmpty()) return name;
  if (winpath::IsSeparator(directory.back())) return directory + name;
  return directory + u'\\' + name;
}

}  // namespace platform
