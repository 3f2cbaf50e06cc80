/*
 * Checks the two page openers through FakeOpener. Each call of OpenPdfPrinterPage or
 * OpenUpdatesPage must start the opener exactly once, with the configured address as its only
 * argument. A failing opener must not throw, show a window or pass its complaint to this process's
 * standard error.
 */
#include "weblinks/webpages.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/qt_print.h"
#include "tests/weblinks/fake_opener.h"

namespace weblinks {
namespace {

using weblinks_test::AnyWindowShown;
using weblinks_test::CapturedStderr;
using weblinks_test::FakeOpener;
using weblinks_test::OpenerCall;

struct Page {
  const char* name;
  // Holds the plain function, so both tests can loop over the pages the same way.
  std::function<void()> open;
  QString address;  // from the hosts this build was configured with
};

const Page kPages[] = {
    {"PDFPrinter", OpenPdfPrinterPage,
     QStringLiteral("http://" INSTALL_PDF_PRINTER_HOST "/products/pdf/download.php")},
    {"Uppdateringar", OpenUpdatesPage,
     QStringLiteral("http://" INSTALL_UPDATES_HOST "/tornvik/html/komplett.html")},
};

TEST(WebPagesTest, EachCallOpensItsAddressOnce) {
  for (const Page& page : kPages) {
    SCOPED_TRACE(page.name);
    // One opener per page, so the record for each page counts from zero.
    FakeOpener opener;
    page.open();
    std::vector<OpenerCall> calls = opener.CallsAfter(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].arguments, QStringList{page.address});

    page.open();
    calls = opener.CallsAfter(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].arguments, QStringList{page.address});
  }
}

TEST(WebPagesTest, AFailingOpenerShowsNothingAndThrowsNothing) {
  for (const Page& page : kPages) {
    SCOPED_TRACE(page.name);
    FakeOpener opener;
    opener.SetFailing(true);
    CapturedStderr err;
    EXPECT_NO_THROW(page.open());
    EXPECT_EQ(opener.CallsAfter(1).size(), 1u);
    EXPECT_FALSE(AnyWindowShown());
    EXPECT_FALSE(err.Text().contains(FakeOpener::Complaint()));
  }
}

}  // namespace
}  // namespace weblinks
