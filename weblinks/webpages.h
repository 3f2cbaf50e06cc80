// The two web pages of the set-up work, opened in the desktop's browser.
//
// The host names are values of the build (CMake cache variables
// INSTALL_PDF_PRINTER_HOST and INSTALL_UPDATES_HOST), so that a shop builds
// with its own; the paths are fixed.
#pragma once

#include <QString>

namespace weblinks {

// "http://" + PDF printer host + "/products/pdf/download.php"
QString PdfPrinterPage();
// "http://" + update host + "/tornvik/html/komplett.html"
QString UpdatesPage();

// The work of the buttons "PDFPrinter" and "Uppdateringar": open the page
// with empty parameters, empty directory and show command 0. The result is
// dropped; when no browser can open the page nothing is shown.
void OpenPdfPrinterPage();
void OpenUpdatesPage();

}  // namespace weblinks
