/*
 * Builds the two set-up page addresses by joining build-time host macros to fixed paths, and opens
 * each through ShellOpenFile, which passes addresses with a scheme through unchanged.
 */
#include "weblinks/webpages.h"

#include "weblinks/fmxutils.h"

namespace weblinks {

QString PdfPrinterPage() {
  return QStringLiteral("http://" INSTALL_PDF_PRINTER_HOST "/products/pdf/download.php");
}

QString UpdatesPage() {
  return QStringLiteral("http://" INSTALL_UPDATES_HOST "/tornvik/html/komplett.html");
}

void OpenPdfPrinterPage() { ShellOpenFile(PdfPrinterPage(), QString(), QString(), 0); }

void OpenUpdatesPage() { ShellOpenFile(UpdatesPage(), QString(), QString(), 0); }

}  // namespace weblinks
